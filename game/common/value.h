// Value: a script value that owns what it holds, for game code.
//
// A Value wraps one RValue and releases it when it goes away, so game code
// can pass values around like numbers and strings. It has the same layout as
// an RValue, which lets borrowed script arguments be read as Values without a
// copy.
//
// Comparisons and arithmetic follow the script rules: numbers compare with
// the tolerance MathEpsilon (a == b when |a - b| <= MathEpsilon, a > b when
// a - b > MathEpsilon), texts compare by their bytes and + joins two texts. A
// value has no truth of its own: IsSet (game/common/numeric.h) is the rule.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runner/core/value.h"

namespace game {

namespace detail {
// True when the value holds a counted payload (a text, an array, an owned
// pointer): only such a value has anything to release.
inline bool HoldsPayload(const RValue& v) { return v.Kind() - KIND_STRING <= KIND_PTR - KIND_STRING; }
// *dst = src as RValue_Copy assigns. A real stored over a value that holds
// nothing to release is the plain copy RValue_Copy makes of it.
inline void CopyInto(RValue* dst, const RValue& src) {
  if (src.Kind() == KIND_REAL && !HoldsPayload(*dst)) {
    *dst = src;
  } else {
    RValue_Copy(dst, &src);
  }
}
}  // namespace detail

class Value {
 public:
  Value() : v_(MakeUndefined()) {}
  // Numbers, truth values and texts convert implicitly, as they do in
  // scripts; true is the real 1.
  Value(double d) : v_(MakeReal(d)) {}
  Value(int i) : v_(MakeReal(i)) {}
  Value(int64_t i) : v_(MakeReal(static_cast<double>(i))) {}
  Value(bool b) : v_(MakeReal(b ? 1.0 : 0.0)) {}
  Value(const char* text);
  Value(std::string_view text);
  Value(const std::string& text) : Value(std::string_view(text)) {}
  Value(const Value& other) : v_(MakeUndefined()) { detail::CopyInto(&v_, other.v_); }
  Value(Value&& other) noexcept : v_(other.v_) { other.v_ = MakeUndefined(); }
  Value& operator=(const Value& other) {
    detail::CopyInto(&v_, other.v_);
    return *this;
  }
  Value& operator=(Value&& other) noexcept;
  ~Value() { RValue_Free(&v_); }

  // A copy of a value the runner owns (a slot, a result, an argument).
  static Value Of(const RValue& value) {
    Value v;
    detail::CopyInto(&v.v_, value);
    return v;
  }
  // Takes over a value: `value` must not be released by its holder afterwards.
  static Value Adopt(RValue value);

  uint32_t Kind() const { return v_.Kind(); }
  bool IsUndefined() const { return Kind() == KIND_UNDEFINED || Kind() == KIND_UNSET; }
  bool IsString() const { return Kind() == KIND_STRING; }
  bool IsArray() const { return Kind() == KIND_ARRAY; }
  bool IsNumber() const;

  // The number, converted as the runner converts values (a text is parsed;
  // undefined and other kinds are a conversion error).
  double Real() const { return Kind() == KIND_REAL ? v_.real : Converted(); }
  // The number truncated toward zero (instance ids, list indices).
  int32_t Int() const;
  // The text form, as the `string` built-in writes it.
  std::string Text() const;
  // Truth is IsSet(value) (game/common/numeric.h), never a conversion.
  explicit operator bool() const = delete;

  // Row 0 element i, or element [row, column]; the real 0 outside the array.
  Value operator[](int32_t i) const { return At(0, i); }
  Value At(int32_t row, int32_t column) const;
  // Writes an element, making this value an array when it is not one.
  void Set(int32_t i, const Value& value) { Set(0, i, value); }
  void Set(int32_t row, int32_t column, const Value& value);
  // Number of elements in row 0 (array_length_1d); 0 for a non-array.
  int32_t Length() const;

  const RValue& Raw() const { return v_; }
  RValue* Raw() { return &v_; }
  // Gives up ownership: the caller owns the returned value.
  RValue Release() {
    RValue v = v_;
    v_ = MakeUndefined();
    return v;
  }

 private:
  // Real() of a value that is not a real.
  double Converted() const;
  RValue v_;
};
static_assert(sizeof(Value) == sizeof(RValue) && std::is_standard_layout_v<Value>);

// Script comparison: -1, 0 or 1 for a < b, a == b, a > b; 2 when the two
// cannot be ordered (a text against a number, undefined against a value).
namespace detail {
int CompareOther(const Value& a, const Value& b);
Value AddOther(const Value& a, const Value& b);
// Compare of two numbers.
inline int CompareNumbers(double a, double b) {
  const double d = a - b;
  // Numbers at least the epsilon's bound apart need not read it.
  if (d >= kMathEpsilonBound) return 1;
  if (d <= -kMathEpsilonBound) return -1;
  if (d != d) return 2;  // NaN: unordered
  if (d > MathEpsilon) return 1;
  if (d < -MathEpsilon) return -1;
  return 0;
}
}  // namespace detail
inline int Compare(const Value& a, const Value& b) {
  if (a.Kind() == KIND_REAL && b.Kind() == KIND_REAL) return detail::CompareNumbers(a.Raw().real, b.Raw().real);
  return detail::CompareOther(a, b);
}
inline bool operator==(const Value& a, const Value& b) { return Compare(a, b) == 0; }
inline bool operator!=(const Value& a, const Value& b) { return Compare(a, b) != 0; }
inline bool operator<(const Value& a, const Value& b) { return Compare(a, b) == -1; }
inline bool operator>(const Value& a, const Value& b) { return Compare(a, b) == 1; }
inline bool operator<=(const Value& a, const Value& b) {
  int c = Compare(a, b);
  return c == -1 || c == 0;
}
inline bool operator>=(const Value& a, const Value& b) {
  int c = Compare(a, b);
  return c == 1 || c == 0;
}

// + adds numbers and joins texts; the others work on numbers.
inline Value operator+(const Value& a, const Value& b) {
  if (a.Raw().kind == KIND_REAL && b.Raw().kind == KIND_REAL) return Value(a.Raw().real + b.Raw().real);
  return detail::AddOther(a, b);
}
inline Value operator-(const Value& a, const Value& b) { return Value(a.Real() - b.Real()); }
inline Value operator*(const Value& a, const Value& b) { return Value(a.Real() * b.Real()); }
inline Value operator/(const Value& a, const Value& b) { return Value(a.Real() / b.Real()); }
inline Value operator-(const Value& a) { return Value(-a.Real()); }

}  // namespace game
