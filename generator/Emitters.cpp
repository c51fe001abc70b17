#include "Emitters.h"

#include <QelBase/internal/Escape.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <map>
#include <optional>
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

// The schema's names of which the generated code makes identifiers, by which a macro that one of
// them meets is reported at its source.
struct Sources {
  explicit Sources(const Declarations& declarations) : types(declarations.definedTypes) {
    for (const auto* lists : {&declarations.enumerations, &declarations.selects}) {
      for (const ListDeclaration& list : *lists) types.push_back(list.name);
    }
    for (const ListDeclaration& enumeration : declarations.enumerations) {
      members.insert(members.end(), enumeration.items.begin(), enumeration.items.end());
      maps.emplace(MapName(enumeration.name.text), &enumeration.name);
    }
    for (const EntityDeclaration& entity : declarations.entities) {
      types.push_back(entity.name);
      for (const AttributeDeclaration& attribute : entity.attributes) {
        members.push_back(attribute.name);
      }
    }
    for (const Word& name : types) typeNames.insert(name.text);
  }

  struct Source {
    const Word* name = nullptr;
    bool isType = false;
  };

  // The name that `identifier` was made of, or none: an attribute or a literal that has it with an
  // underscore, an enumeration whose map it names, or, the longest where several fit, a type whose
  // name it holds between words of the generated code's own, as VisitPOINT, kChainOfPOINTAt3 or
  // POINT_class do. Such a word before a name ends with a letter in lower case, and one after it
  // begins with a capital or `_` and a letter in lower case, so a capital within a word, as the T
  // of memberTable, is no type's name.
  Source Of(std::string_view identifier) const {
    const auto isLower = [](char c) { return c >= 'a' && c <= 'z'; };
    const auto isOwnBefore = [&](std::string_view word) {
      return word.empty() || isLower(word.back());
    };
    const auto isOwnAfter = [&](std::string_view word) {
      return word.empty() || (word.size() > 1 && !isLower(word[0]) && isLower(word[1]));
    };
    for (const Word& member : members) {
      if (identifier == member.text + '_') return {&member, false};
    }
    if (const auto map = maps.find(identifier); map != maps.end()) return {map->second, true};
    Source source{nullptr, true};
    for (const Word& name : types) {
      if (source.name != nullptr && name.text.size() <= source.name->text.size()) continue;
      for (std::size_t at = identifier.find(name.text); at != std::string_view::npos;
           at = identifier.find(name.text, at + 1)) {
        if (isOwnBefore(identifier.substr(0, at)) &&
            isOwnAfter(identifier.substr(at + name.text.size()))) {
          source.name = &name;
          break;
        }
      }
    }
    return source;
  }

  std::vector<Word> types;  // Defined types, enumerations, selects and entities.
  std::set<std::string_view, std::less<>> typeNames;     // To find a type's own name at once.
  std::vector<Word> members;                             // Attributes and literals.
  std::map<std::string, const Word*, std::less<>> maps;  // Enumerations, by MapName.
};

// Reports `macro`, which the generated `path` uses, at the schema's name that the emitters made it
// of, or, where it is a word of the generated code's own, at the listing that defines it. Returns
// where a type may be named so: where the macro is one of POSIX alone, made of a type's name.
// The schema's names are taken at the first macro met, as sound code meets none; and the function
// is cold, so that the loop over every word of the generated code is laid out for that case.
[[gnu::cold]] void ReportMacro(const std::string& path, std::string_view macro,
                               const Macros& macros, const Declarations& declarations,
                               std::optional<Sources>& taken) {
  const Sources& sources = taken ? *taken : taken.emplace(declarations);
  const bool ofPosix = macros.ofPosix.contains(macro);
  if (ofPosix && sources.typeNames.contains(macro)) return;
  const Sources::Source source = sources.Of(macro);
  if (ofPosix && source.name != nullptr && source.isType) return;
  if (source.name != nullptr) {
    throw SchemaError(
        source.name->where,
        Fill(
            "the generated ${path} makes ${macro} of ${name}, and ${macro} is a macro of ${origin}",
            {{"path", path},
             {"macro", macro},
             {"name", source.name->text},
             {"origin", OriginOf(macro, macros)}}));
  }
  const std::filesystem::path listing = ListingOf(macro, macros.listings).withFlags;
  throw FileError(
      listing.empty() ? "the listings of macros" : listing,
      Fill("the compiler defines ${macro}, which the generated ${path} uses as a word of its own "
           "and qelgen cannot rename: this file lists the macros that the compiler defines with "
           "the build's flags (CMAKE_CXX_FLAGS, and CMAKE_CXX_FLAGS_<CONFIG> of the configuration "
           "in its name), so one of those flags, or a header, defines it; remove it there",
           {{"macro", macro}, {"path", path}}));
}

// The generated code must not meet a macro, in any identifier that it makes of a schema's name,
// as Visit${name} or ${name}_class, nor in one of its own, but for the project's own macro, which
// it uses. A name that is a macro itself has been renamed, or refused, by the model; this checks
// what the emitters made of the names. A type may be named as a macro of POSIX alone, and so may
// what is made of its name.
void CheckIdentifiers(const Files& files, const Macros& macros, const Declarations& declarations) {
  std::unordered_set<std::string_view> isMacro(macros.ofLibraries.begin(),
                                               macros.ofLibraries.end());
  isMacro.insert(macros.ofPosix.begin(), macros.ofPosix.end());
  std::optional<Sources> sources;
  for (const auto& file : files) {
    ForEachWord(file.second, [&](std::string_view word) {
      if (isMacro.contains(word) && word != kExportMacro) {
        ReportMacro(file.first, word, macros, declarations, sources);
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
  std::vector<std::string> texts;
  texts.reserve(listings.size());
  for (const auto& listing : listings) texts.push_back(ReadFile(listing));
  const std::vector<std::string_view> views(texts.begin(), texts.end());
  Macros macros = ReadMacros(views);
  macros.listings = listings;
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
  try {
    const Macros macros = ReadMacroListings(macroListings);
    SchemaPlaces places;
    const Files schema = ReadSchemaFiles(schemaDirectory, &places);
    const Declarations declarations = ReadDeclarations(schema);
    RefuseWhatTheBuildCannotFollow(schemaDirectory, places);
    Generated generated = Generate(declarations, macros);
    const Changes changes = WriteGeneratedFiles(outputDirectory, generated.files, places);
    std::vector<std::string> read(places.read.begin(), places.read.end());
    return {Status::kDone, Said(changes, outputDirectory), std::move(generated.order),
            std::move(read)};
  } catch (const SchemaError& error) {
    // Its text is escaped already, and escaping goes byte by byte, so the whole report is escaped.
    return {Status::kSchemaRefused,
            QEL_BASE::Escape(WithoutTrailingSlashes(schemaDirectory).string() + '/') + error.what(),
            {},
            {}};
  } catch (const FileError& error) {
    // A file that cannot be read or written is of the call or of the output, as is a macro of a
    // listing that meets a word of the generated code's own; but a name or a link of the schema's.
    return {
        error.IsOfTheSchema() ? Status::kSchemaRefused : Status::kNotWritten, error.what(), {}, {}};
  } catch (const std::exception& error) {
    return {Status::kFailed, "qelgen: error: " + QEL_BASE::Escape(error.what()), {}, {}};
  }
}

}  // namespace qelgen
