// The schema, checked, with everything derived that the emitters need.
#pragma once

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Reader.h"

namespace qelgen {

inline constexpr int kFirstTypeNumber = 11;
inline constexpr std::string_view kSchemaName = "STEP_KOVIX";
/// The most ancestors that a class may have. They are its virtual bases, and the time and memory
/// that compilers take to build it grow steeply with their count: docs/architecture.md has figures.
inline constexpr std::size_t kMostAncestors = 64;

/// The names of macros that the generated code must not meet, by the listings that define them.
struct Macros {
  using Names = std::set<std::string, std::less<>>;

  /// Of the compiler, its flags and the C and C++ libraries: no name of the generated code meets
  /// one.
  Names ofLibraries;
  /// Those that only the POSIX headers define: attributes and literals keep clear of them, but a
  /// class may be named so.
  Names ofPosix;
  /// The files that they were read from.
  std::vector<std::filesystem::path> listings;
};

struct Enumeration {
  struct Literal {
    std::string text;
    std::string identifier;  // Its enumerator.
  };

  Word name;
  std::vector<Literal> literals;
};

struct Select {
  struct MemberType {
    std::string name;
    bool isEntity = false;
  };

  Word name;
  std::vector<MemberType> memberTypes;
  std::vector<std::string> enumerations;  // Among the member types, and those of nested selects.
};

struct Entity;

/// The member that one class holds for an attribute.
struct Member {
  Word name;
  std::string identifier;  // Of the member in C++.
  Role role = Role::New;
  std::string holder;  // A class of the base runtime, or a select or an enumeration.
  bool holderIsInSchema = false;
  const Entity* owner = nullptr;
  /// The member of the class that introduced the attribute; identifies it, where names may not.
  const Member* origin = nullptr;
};

struct Entity {
  Word name;
  std::string area;
  int number = 0;
  std::vector<const Entity*> supertypes;
  /// Each once and after its own ancestors: the order in which an instance builds its parts.
  std::vector<const Entity*> ancestors;
  std::vector<const Entity*> descendants;  // By type number.
  std::vector<Member> members;
  std::vector<const Member*> positions;  // What GetMember answers, by index.
  std::vector<std::string> subtypeList;  // Qualified, as in the runtime type record.
  /// The position of each attribute, by the member of the class that introduced it.
  std::unordered_map<const Member*, int> positionOfOrigin;

  /// "STEP_KOVIX::NAME", as the lists of a runtime type record have it.
  std::string QualifiedName() const;
  /// The ancestors, and then the class itself.
  std::vector<const Entity*> Parts() const;
  int ExplicitCount() const;
  int InverseCount() const;
  /// Not the position of the first own member, where a redeclared attribute precedes an inherited.
  int StartIndex() const;
  /// The position of the attribute that `member`, of this class or an ancestor, is a member for.
  int PositionOf(const Member& member) const;
};

struct ResolutionStep {
  struct Section {
    const Member* forward = nullptr;
    std::vector<const Member*> chain;  // Inverse members, by the type number of their owners.
  };

  const Entity* source = nullptr;
  std::vector<Section> sections;  // By position.
};

struct Model {
  /// Throws SchemaError at the first fault. The generated code must not meet `macros`. Takes time
  /// near the size of the schema and of what is generated of it, whatever its depth, but for the
  /// cycles of selects that EnumerationsOfSelects names.
  Model(const Declarations& declarations, const Macros& macros);
  Model(const Model&) = delete;  // Entities and members point at each other.
  Model& operator=(const Model&) = delete;

  std::vector<Enumeration> enumerations;  // In load order.
  std::vector<Select> selects;
  std::vector<Entity> entities;  // By type number.
  std::vector<ResolutionStep> steps;
};

}  // namespace qelgen
