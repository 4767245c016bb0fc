// How the physics built-ins read their arguments: every argument is a number,
// whatever its kind (reals and bools by their payload, the integer kinds
// widened, anything else 0). The readings never report anything, so a routine
// may take them all before it looks for a world, a body or a fixture.
#pragma once

#include <cstdint>

#include "runner/core/numeric.h"
#include "runner/core/value.h"

namespace physics_args {

inline double Arg(const RValue* args, int i) {
  const RValue& v = args[i];
  switch (v.Kind()) {
    case KIND_REAL:
    case KIND_BOOL: return v.real;
    case KIND_INT32: return v.v32;
    case KIND_INT64: return static_cast<double>(v.v64);
    default: return 0;
  }
}

// The readings as parameter types of bound routines.
struct Real {
  double value;
  operator double() const { return value; }
  static Real FromArgument(const RValue* args, int, int i) { return {Arg(args, i)}; }
};
struct Float {
  float value;
  operator float() const { return value; }
  static Float FromArgument(const RValue* args, int, int i) { return {static_cast<float>(Arg(args, i))}; }
};
// Rounded half to even.
struct Int {
  int32_t value;
  operator int32_t() const { return value; }
  static Int FromArgument(const RValue* args, int, int i) { return {Num_RoundToInt32(Arg(args, i))}; }
};
struct Trunc {
  int32_t value;
  operator int32_t() const { return value; }
  static Trunc FromArgument(const RValue* args, int, int i) { return {Num_TruncToInt32(Arg(args, i))}; }
};
struct Flags {
  uint32_t value;
  operator uint32_t() const { return value; }
  static Flags FromArgument(const RValue* args, int, int i) {
    return {static_cast<uint32_t>(Num_TruncToInt64(Arg(args, i)))};
  }
};
// The switches of the fixture and world built-ins compare the real itself.
struct On {
  bool value;
  operator bool() const { return value; }
  static On FromArgument(const RValue* args, int, int i) { return {Arg(args, i) > 0.5}; }
};
// The switches of the joint built-ins are rounded first: 0.5 is off.
struct JointOn {
  bool value;
  operator bool() const { return value; }
  static JointOn FromArgument(const RValue* args, int, int i) { return {Int::FromArgument(args, 0, i) > 0.5}; }
};

}  // namespace physics_args
