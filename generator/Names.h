// From names of the schema to names in C++.
#pragma once

#include <string>

#include "Model.h"

namespace qelgen {

/// The name of an attribute or a literal, with an underscore after a keyword or a well-known macro.
std::string Identifier(const std::string& name);

/// Paths below QelKOVIX/, without an extension.
std::string PathOf(const Entity& entity);
std::string PathOfType(const std::string& name);

/// The line that includes a file below QelKOVIX/, or the header of a class.
std::string Include(const std::string& file);
std::string IncludeEntity(const Entity& entity);
std::string IncludeType(const std::string& name);

}  // namespace qelgen
