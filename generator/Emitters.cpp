#include "Emitters.h"

#include <QelBase/internal/Escape.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <set>
#include <system_error>
#include <unordered_set>
#include <utility>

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

constexpr std::string_view kFingerprintHeader = R"(
#pragma once

#include <QelBase/Export.h>

// The fingerprint of the headers of the schema. Each source of a host that includes one of them
// refers to this symbol, which only the library generated with the same headers defines: the
// loader refuses to start a host with another library, and no linker drops it as unneeded.
extern "C" QEL_EXPORT const char ${symbol};

namespace STEP_KOVIX {

// Kept by the compiler (used) and by the linker (retain), even where it collects unused sections.
[[gnu::used, gnu::retain]] static const char* const kSchemaOfTheseHeaders =
    &${symbol};

}  // namespace STEP_KOVIX
)";

constexpr std::string_view kFingerprintSource = R"(
#include <QelBase/Export.h>

// What the headers of the same schema refer to, in every host that includes them.
extern "C" QEL_EXPORT const char ${symbol} = 0;
)";

constexpr std::string_view kFingerprintPath = "frame/SchemaFingerprint";

// 64-bit FNV-1a over the paths and contents of the headers, but for its own.
std::string FingerprintOf(const Files& files) {
  std::uint64_t hash = 0xcbf29ce484222325;
  const auto mix = [&](std::uint64_t byte) { hash = (hash ^ byte) * 0x100000001b3; };
  const auto add = [&](std::string_view text) {
    // Each text after its length, so that no two lists of texts make the same bytes.
    for (int shift = 0; shift < 64; shift += 8) mix((text.size() >> shift) & 0xff);
    for (const char c : text) mix(static_cast<unsigned char>(c));
  };
  for (const auto& [path, text] : files) {
    if (path.ends_with(".h")) {
      add(path);
      add(text);
    }
  }
  std::string hex;
  for (int shift = 60; shift >= 0; shift -= 4) hex += "0123456789abcdef"[(hash >> shift) & 0xf];
  return hex;
}

// Each class has a source of its own in types/ or in entities/<area>/.
bool IsClassSource(const std::string& path) {
  return path.ends_with(".cpp") && (path.starts_with("types/") || path.starts_with("entities/"));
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
// as Visit${name} or ${name}_class, nor in one of its own, but for the project's own macro, which
// it uses. A name that is a macro itself has been renamed, or refused, by the model; this checks
// what the emitters made of the names.
void CheckIdentifiers(const Files& files, const Macros& macros, const Declarations& declarations) {
  const std::unordered_set<std::string_view> isMacro(macros.begin(), macros.end());
  for (const auto& file : files) {
    ForEachWord(file.second, [&](std::string_view word) {
      if (isMacro.contains(word) && !IsOwnName(word)) {
        ReportMacro(file.first, std::string(word), declarations);
      }
    });
  }
}

}  // namespace

void EmitCollections(Files& out) {
  std::set<std::string> headers;
  for (const auto& file : out) {
    if (file.first.ends_with(".h")) headers.insert(Include(file.first));
  }
  out["QelKOVIX.h"] = Finish("*", Fill(kUmbrellaHeader, {{"includes", Join(headers, "\n")}}));

  const std::string symbol = "QelKOVIX_schema_" + FingerprintOf(out);
  const std::string path(kFingerprintPath);
  out[path + ".h"] = Finish("*", Fill(kFingerprintHeader, {{"symbol", symbol}}));
  out[path + ".cpp"] = Finish("*", Fill(kFingerprintSource, {{"symbol", symbol}}));
}

std::vector<std::vector<std::span<const Entity>>> Batches(const Model& model) {
  constexpr std::size_t kBatchSize = 64;
  std::vector<std::vector<std::span<const Entity>>> chunks(kChunkStarts.size());
  const std::span<const Entity> entities = model.entities;
  for (std::size_t begin = 0; begin < entities.size();) {
    const auto* next =
        std::upper_bound(kChunkStarts.begin(), kChunkStarts.end(), entities[begin].number);
    const int chunkEnd = next == kChunkStarts.end() ? std::numeric_limits<int>::max() : *next;
    std::size_t end = begin + 1;
    while (end < entities.size() && end - begin < kBatchSize && entities[end].number < chunkEnd) {
      ++end;
    }
    chunks[next - kChunkStarts.begin() - 1].push_back(entities.subspan(begin, end - begin));
    begin = end;
  }
  return chunks;
}

std::string NameOfBatch(std::span<const Entity> batch) {
  std::string name = std::to_string(batch.front().number);
  return std::string(4 - std::min<std::size_t>(name.size(), 4), '0') + name;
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
  // Most names stand in every listing, so each is taken once, by a hash of its text.
  std::vector<std::string> texts;
  texts.reserve(listings.size());
  for (const auto& listing : listings) texts.push_back(ReadFile(listing));
  std::unordered_set<std::string_view> names;
  for (const std::string& text : texts) {
    for (const std::string_view name : MacroNames(text)) names.insert(name);
  }
  macros.insert(names.begin(), names.end());
  return macros;
}

Generated Generate(const Declarations& declarations, const Macros& macros) {
  const Model model(declarations, macros);
  Generated generated{Emit(model), {}};
  CheckIdentifiers(generated.files, macros, declarations);
  std::vector<std::string>& order = generated.order;
  for (const auto& file : generated.files) {
    if (file.first.ends_with(".cpp") && !IsClassSource(file.first)) order.push_back(file.first);
  }
  // The types' before the entities', so that an entity added or removed with the last type number
  // moves no other class into another batch.
  for (const auto& file : generated.files) {
    if (file.first.starts_with("types/") && IsClassSource(file.first)) order.push_back(file.first);
  }
  for (const Entity& entity : model.entities) order.push_back(PathOf(entity) + ".cpp");
  for (const auto& file : generated.files) {
    if (!file.first.ends_with(".cpp")) order.push_back(file.first);
  }
  return generated;
}

Outcome GenerateSources(const std::filesystem::path& schemaDirectory,
                        const std::filesystem::path& outputDirectory,
                        const std::vector<std::filesystem::path>& macroListings) {
  // What a file that cannot be read or written is: of the call, then of the schema, then of the
  // output.
  Status ofFileError = Status::kNotWritten;
  try {
    std::error_code error;
    if (!std::filesystem::is_directory(std::filesystem::status(schemaDirectory, error))) {
      throw FileError(schemaDirectory, error ? "cannot be read: " + error.message()
                                             : std::string("is not a directory"));
    }
    const Macros macros = ReadMacroListings(macroListings);
    ofFileError = Status::kSchemaRefused;
    SchemaPlaces places;
    const Files schema = ReadSchemaFiles(schemaDirectory, &places);
    Generated generated = Generate(ReadDeclarations(schema), macros);
    ofFileError = Status::kNotWritten;
    const Rewritten rewritten = WriteGeneratedFiles(outputDirectory, generated.files, places);
    std::string report;
    if (rewritten.count > 0) {
      report = QEL_BASE::Escape(Fill(
          "Rewrote ${count} generated file${s} that differed from what qelgen makes, the first "
          "${first}",
          {{"count", std::to_string(rewritten.count)},
           {"s", rewritten.count == 1 ? "" : "s"},
           {"first", rewritten.first.string()}}));
    }
    return {Status::kDone, std::move(report), std::move(generated.order)};
  } catch (const SchemaError& error) {
    // Its text is escaped already, and escaping goes byte by byte, so the whole report is escaped.
    return {Status::kSchemaRefused,
            QEL_BASE::Escape(schemaDirectory.string() + '/') + error.what(),
            {}};
  } catch (const FileError& error) {
    return {ofFileError, error.what(), {}};
  } catch (const std::exception& error) {
    return {Status::kFailed, "qelgen: error: " + QEL_BASE::Escape(error.what()), {}};
  }
}

}  // namespace qelgen
