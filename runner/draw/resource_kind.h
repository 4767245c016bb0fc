// The kind of a built-in's handle (binder.h) over a list of drawing
// resources: Find is the list's lookup, the one check of an id, and reports
// Missing for an id that names nothing.
#pragma once

#include <cstdint>

#include "runner/shell/error_report.h"

template <class T, T* (*Lookup)(int32_t), const char* Missing>
struct ResourceKind {
  using Item = T;
  static T* Find(int32_t id) {
    T* item = Lookup(id);
    if (!item) Error_Show_Action(Missing, false);
    return item;
  }
};
