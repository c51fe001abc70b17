#include "Emitters.h"

#include <QelBase/internal/Escape.h>

#include <algorithm>
#include <exception>
#include <set>
#include <unordered_set>

#include "Names.h"
#include "Text.h"

namespace qelgen {
namespace {

constexpr std::string_view kUmbrellaHeader = R"(
// Everything at once. A source that needs only a few classes compiles faster with their headers.
#pragma once

#include <QelBase/QelBase.h>
#include <QelKOVIX/frame/EXPRESS_CLASSES_KOVIX_Factory.h>
#include <QelKOVIX/inverse/EXPRESS_CLASSES_KOVIX_Utility.h>

${includes}
)";

constexpr std::string_view kUnitySource = R"(
// These classes are compiled as one unit, which saves reading the same headers for each of them.

${includes}
)";

constexpr std::string_view kUnitySourceName = "/Unity.cpp";  // Which no class's name can meet.

// The sources of classes, which are compiled through the unity source of their directory.
bool IsClassSource(const std::string& path) {
  return path.ends_with(".cpp") && !path.ends_with(kUnitySourceName) &&
         (path.starts_with("types/") || path.starts_with("entities/"));
}

bool IsIdentifierPart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Calls `visit` with each identifier of the code in `text`, and with the numbers, but not with what
// stands in literals, in comments and in the header names of #include lines.
template <class Visit>
void ForEachWord(std::string_view text, Visit visit) {
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    std::size_t end = at + 1;
    if (IsIdentifierPart(c)) {
      while (end < text.size() && IsIdentifierPart(text[end])) ++end;
      visit(text.substr(at, end - at));
    } else if (c == '"' || c == '\'') {
      while (end < text.size() && text[end] != c) end += text[end] == '\\' ? 2 : 1;
      ++end;
    } else if (text.substr(at, 2) == "//" || text.substr(at, 8) == "#include") {
      end = std::min(text.find('\n', at), text.size());
    }
    at = end;
  }
}

// The schema's names, by which a fault in what is generated is reported at its source.
std::vector<Word> NamesOf(const Declarations& declarations) {
  std::vector<Word> names = declarations.definedTypes;
  for (const auto* lists : {&declarations.enumerations, &declarations.selects}) {
    for (const ListDeclaration& list : *lists) {
      names.push_back(list.name);
      names.insert(names.end(), list.items.begin(), list.items.end());
    }
  }
  for (const EntityDeclaration& entity : declarations.entities) {
    names.push_back(entity.name);
    for (const AttributeDeclaration& attribute : entity.attributes) names.push_back(attribute.name);
  }
  return names;
}

// Reports `macro`, which the generated `path` uses, at the longest of the schema's names that it
// holds, the one that the emitters made it of.
[[noreturn]] void ReportMacro(const std::string& path, const std::string& macro,
                              const Declarations& declarations) {
  const std::vector<Word> names = NamesOf(declarations);
  const Word* source = nullptr;
  for (const Word& name : names) {
    if (macro.find(name.text) == std::string::npos) continue;
    if (source == nullptr || name.text.size() > source->text.size()) source = &name;
  }
  if (source == nullptr) {
    throw std::logic_error(
        Fill("the generated ${path} uses the macro ${macro}", {{"path", path}, {"macro", macro}}));
  }
  throw SchemaError(source->where,
                    Fill("the generated ${path} makes ${macro} of ${name}, and "
                         "${macro} is a macro of the compiler or the standard headers",
                         {{"path", path}, {"macro", macro}, {"name", source->text}}));
}

// The generated code must not meet a macro, in any identifier that it makes of a schema's name,
// as Visit${name} or ${name}_class, nor in one of its own. A name that is a macro itself has been
// renamed, or refused, by the model; this checks what the emitters made of the names.
void CheckIdentifiers(const Files& files, const Macros& macros, const Declarations& declarations) {
  const std::unordered_set<std::string_view> isMacro(macros.begin(), macros.end());
  for (const auto& file : files) {
    ForEachWord(file.second, [&](std::string_view word) {
      if (isMacro.contains(word)) ReportMacro(file.first, std::string(word), declarations);
    });
  }
}

}  // namespace

std::vector<std::string> TranslationUnits(const Files& files) {
  std::vector<std::string> units;
  for (const auto& file : files) {
    if (file.first.ends_with(".cpp") && !IsClassSource(file.first)) units.push_back(file.first);
  }
  return units;
}

void EmitCollections(Files& out) {
  std::set<std::string> headers;
  std::map<std::string, std::set<std::string>> sourcesByDirectory;
  for (const auto& file : out) {
    const std::string& path = file.first;
    if (path.ends_with(".h")) {
      headers.insert(Include(path));
    } else if (IsClassSource(path)) {
      sourcesByDirectory[path.substr(0, path.rfind('/'))].insert(Include(path));
    }
  }
  out["QelKOVIX.h"] = Finish("*", Fill(kUmbrellaHeader, {{"includes", Join(headers, "\n")}}));
  for (const auto& [directory, sources] : sourcesByDirectory) {
    out[directory + std::string(kUnitySourceName)] =
        Finish(directory, Fill(kUnitySource, {{"includes", Join(sources, "\n")}}));
  }
}

Files Emit(const Model& model) {
  Files out;
  EmitEnumerations(model, out);
  EmitSelects(model, out);
  EmitEntities(model, out);
  EmitVisitor(model, out);
  EmitRegistration(model, out);
  EmitResolutionSteps(model, out);
  EmitCollections(out);
  return out;
}

Macros ReadMacroListings(const std::vector<std::filesystem::path>& listings) {
  Macros macros;
  for (const auto& listing : listings) macros.merge(ReadMacros(ReadFile(listing)));
  return macros;
}

Files Generate(const Declarations& declarations, const Macros& macros) {
  Files files = Emit(Model(declarations, macros));
  CheckIdentifiers(files, macros, declarations);
  return files;
}

Outcome GenerateSources(const std::filesystem::path& schemaDirectory,
                        const std::filesystem::path& outputDirectory,
                        const std::vector<std::filesystem::path>& macroListings) {
  try {
    const Files files = Generate(ReadDeclarations(ReadSchemaFiles(schemaDirectory)),
                                 ReadMacroListings(macroListings));
    WriteGeneratedFiles(outputDirectory, files);
    return {"", TranslationUnits(files)};
  } catch (const SchemaError& error) {
    // Its text is escaped already, and escaping goes byte by byte, so the whole report is escaped.
    return {QEL_BASE::Escape(schemaDirectory.string() + '/') + error.what(), {}};
  } catch (const FileError& error) {
    return {error.what(), {}};
  } catch (const std::exception& error) {
    return {"qelgen: error: " + QEL_BASE::Escape(error.what()), {}};
  }
}

}  // namespace qelgen
