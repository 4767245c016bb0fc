/*
 * Carries out the script value operations that need the runner: texts, conversions, array
 * elements, and comparing or adding operands that are not both reals. Where the runner produces a
 * new value, it fills an undefined RValue that Adopt then takes over, giving the payload one
 * owner. Element access folds row and column into a single index.
 */
#include "game/common/value.h"

#include <cmath>
#include <cstring>

#include "runner/core/memory.h"
#include "runner/core/string_builtins.h"

namespace game {

Value::Value(const char* text) : v_(MakeUndefined()) { RValue_SetString(&v_, text ? text : ""); }

Value::Value(std::string_view text) : v_(MakeUndefined()) {
  RValue_SetStringLen(&v_, text.data(), static_cast<uint32_t>(text.size()));
}

Value& Value::operator=(Value&& other) noexcept {
  // Without this test, moving a value onto itself would release its payload and leave it
  // undefined.
  if (this != &other) {
    RValue_Release(&v_);
    v_ = other.v_;
    other.v_ = MakeUndefined();
  }
  return *this;
}

Value Value::Adopt(RValue value) {
  Value v;
  v.v_ = value;
  return v;
}

bool Value::IsNumber() const {
  switch (Kind()) {
    case KIND_REAL:
    case KIND_INT32:
    case KIND_INT64:
    case KIND_BOOL: return true;
    default: return false;
  }
}

double Value::Converted() const { return Kind() == KIND_BOOL ? v_.real : RValue_ToReal(&v_); }

int32_t Value::Int() const { return Kind() == KIND_BOOL ? static_cast<int32_t>(v_.real) : RValue_ToInt32(&v_); }

std::string Value::Text() const {
  char* text = String_FromValue(&v_);
  std::string s = text ? text : "";
  KW_FREE(text);
  return s;
}


Value Value::At(int32_t row, int32_t column) const {
  RValue out = MakeUndefined();
  RValue_GetElement(&out, const_cast<RValue*>(&v_), row * ARRAY_ROW_STRIDE + column);
  return Adopt(out);
}

void Value::Set(int32_t row, int32_t column, const Value& value) {
  RValue* element = RValue_GetElementForWrite(&v_, row * ARRAY_ROW_STRIDE + column);
  RValue_Copy(element, &value.v_);
}

int32_t Value::Length() const {
  if (!IsArray() || !v_.arr || v_.arr->rowCount < 1) return 0;
  // Only row 0 counts: rows of 3 and 5 elements give 3.
  return v_.arr->rows[0].length;
}

int detail::CompareOther(const Value& a, const Value& b) {
  if (a.IsNumber() && b.IsNumber()) return CompareNumbers(a.Real(), b.Real());
  if (a.IsString() && b.IsString()) {
    const char* x = RValue_GetText(&a.Raw());
    const char* y = RValue_GetText(&b.Raw());
    int c = std::strcmp(x ? x : "", y ? y : "");
    // The operators test for exactly -1 or 1, so strcmp's result is reduced to its sign. Bytes
    // decide: "10" sorts before "9".
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (a.IsUndefined() && b.IsUndefined()) return 0;
  // A result of 2 makes != true and the other five comparisons false.
  return 2;
}

Value detail::AddOther(const Value& a, const Value& b) {
  RValue out = MakeUndefined();
  RValue_AddValue(&out, &a.Raw(), &b.Raw());
  return Value::Adopt(out);
}

}  // namespace game
