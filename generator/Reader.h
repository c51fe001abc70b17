// The schema as it is written: well-formed, but with no name looked up yet. docs/architecture.md
// describes the notation.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Files.h"
#include "SchemaError.h"

namespace qelgen {

/// The longest string literal that every compiler takes: a name has at most as many characters,
/// and a longer list of names is written in several.
inline constexpr std::size_t kLongestLiteral = 65536;

struct Word {
  std::string text;
  Location where;
};

/// An enumeration with its literals, or a select with its member types.
struct ListDeclaration {
  Word name;
  std::vector<Word> items;
};

enum class Role { New, Redeclared, Inverse };

struct AttributeDeclaration {
  Role role = Role::New;
  Word name;
  Word type;     // Of an inverse attribute: the entity that refers,
  Word forward;  // and the attribute through which it does.
};

struct EntityDeclaration {
  Word name;
  std::string area;
  int number = 0;
  std::vector<Word> supertypes;
  std::vector<AttributeDeclaration> attributes;
};

struct SubtypeEntry {
  std::string schema;  // Empty for an entity of this schema.
  Word name;
  bool again = false;  // Meant to stand in the list a second time.
};

struct SubtypeList {
  Word entity;
  std::vector<SubtypeEntry> entries;
};

struct Declarations {
  std::vector<ListDeclaration> enumerations;
  std::vector<ListDeclaration> selects;
  std::vector<Word> definedTypes;
  std::vector<EntityDeclaration> entities;
  std::vector<Word> foreignSchemas;
  std::vector<SubtypeList> subtypeLists;
  std::vector<Word> steps;
};

/// Throws SchemaError at the first syntax error.
Declarations ReadDeclarations(const Files& files);

}  // namespace qelgen
