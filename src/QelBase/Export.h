#pragma once

/// Marks what hosts may use. Everything else in the libraries has hidden visibility.
#define QEL_EXPORT __attribute__((visibility("default")))
