/*
 * Makes `kManyClasses` distinct entity classes from one template, an id from 0 up for each, and
 * puts the function that creates each class at its id in the table.
 */
#include "ManyClasses.h"

#include <utility>

namespace host {
namespace {

template <int kId>
struct Many : virtual QEL_BASE::QelEntity {
  static QEL_BASE::QelEntity* New() { return new Many; }
};

template <int... kIds>
constexpr std::array<QEL_BASE::QelEntityRuntimeType::Factory, sizeof...(kIds)> FactoriesOf(
    std::integer_sequence<int, kIds...> /*ids*/) {
  return {&Many<kIds>::New...};
}

}  // namespace

const std::array<QEL_BASE::QelEntityRuntimeType::Factory, kManyClasses> kManyFactories =
    FactoriesOf(std::make_integer_sequence<int, kManyClasses>());

}  // namespace host
