#pragma once

#include <QelBase/QelBase.h>

// Classes of external linkage, which the registry's test and a library of its own both make. That
// library hides its symbols, so each class has an object of type information in each.
namespace host {

/// Of a plain name, "N4host5MODEL7BracketE", whose "L" before a length marks nothing.
namespace MODEL {
struct Bracket : virtual QEL_BASE::QelEntity {
  static QelEntity* New() { return new Bracket; }
};
}  // namespace MODEL

/// Local to a function of external linkage, which its name tells by bearing no mark.
inline QEL_BASE::QelEntity* InInlineFunction() {
  struct Local : virtual QEL_BASE::QelEntity {};
  return new Local;
}

struct InlineMaker {};

/// Local to an operator of external linkage, which its name does not say.
inline QEL_BASE::QelEntity* operator*(InlineMaker /*maker*/, int /*unused*/) {
  struct Local : virtual QEL_BASE::QelEntity {};
  return new Local;
}

inline QEL_BASE::QelEntity* InInlineOperator() { return InlineMaker() * 0; }

/// An instance of each of those classes, made in that library.
[[gnu::visibility("default")]] QEL_BASE::QelEntityPtr BracketOfOtherLibrary();
[[gnu::visibility("default")]] QEL_BASE::QelEntityPtr InInlineFunctionOfOtherLibrary();
[[gnu::visibility("default")]] QEL_BASE::QelEntityPtr InInlineOperatorOfOtherLibrary();

}  // namespace host
