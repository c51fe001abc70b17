// What the selects of a schema reach through the selects among their member types.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Reader.h"

namespace qelgen {

/// For each of `selects`, the names among `enumerations` that a walk reaches which takes each type
/// once, depth first, from the select's member types in their order. Takes time near the size of
/// the selects and of what it answers, however deep they nest, but for some cycles of selects that
/// reach several enumerations, which Selects.cpp describes.
std::vector<std::vector<std::string>> EnumerationsOfSelects(
    const std::vector<ListDeclaration>& selects,
    const std::set<std::string, std::less<>>& enumerations);

}  // namespace qelgen
