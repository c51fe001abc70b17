#pragma once

// Every header of the base runtime and of the schemas built on it includes this one before any
// header of the standard library, so a host compiled in an older mode of the language learns why
// at its first error, not at a name of C++20 deep in a header.
#if __cplusplus < 202002L
#error "QelBase and the schemas built on it need C++20: compile with -std=c++20 or later"
#endif

/// Marks what hosts may use. Everything else in the libraries has hidden visibility.
#define QEL_EXPORT __attribute__((visibility("default")))
