// Small helpers shared by the data-structure tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "runner/core/value.h"
#include "runner/data/ds.h"

inline RValue Str(const char* text) {
  RValue v = MakeUndefined();
  RValue_SetString(&v, text);
  return v;
}

inline std::string TextOf(const RValue* v) {
  const char* t = v ? RValue_GetText(v) : nullptr;
  return t ? t : "<none>";
}

// Every test starts with empty tables and the default precision.
class DsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Ds_DestroyAll();
    DS_SetPrecision(1e-08);
  }
  void TearDown() override { Ds_DestroyAll(); }
};
