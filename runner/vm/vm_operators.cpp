// Operator instructions: arithmetic, bitwise, shifts, unary, comparison,
// conversion and discard.
//
// Two-operand handlers take the right-hand operand from the stack top (first
// data type) and the left-hand operand from beneath it (second data type).
// A .v operand computes in the type its value kind maps to. The typed form
// reports misuse through VM_Error; the script-object form (selected by bits
// 8-11) converts through the object model and raises script exceptions.
#include <cinttypes>
#include <cstddef>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runner/core/numeric.h"
#include "runner/core/text.h"
#include "runner/vm/object_model.h"
#include "runner/vm/vm_internal.h"
#include "runner/vm/vm_quick.h"

using namespace vm;

namespace {

// Working type of an operand that is not a number or a string.
constexpr uint8_t kWorkUndefined = 9;
constexpr uint8_t kWorkNone = 0xFF;

enum class Fault { kNone, kStringItem, kStringVar, kArray, kPointer, kUndefined, kMalformed, kUnset };

// How a .v operand's kind maps to a working type.
enum class Mapping { kArithmetic, kCompare, kConvert };

struct Operand {
  uint8_t itemType = 0;  // the instruction's data type
  uint8_t work = kWorkNone;
  Fault fault = Fault::kNone;
  double d = 0;
  float f = 0;
  int32_t i = 0;
  int64_t l = 0;
  RefString* s = nullptr;
  RValue value = MakeUndefined();  // a .v operand, released with the operand
  bool ownsString = false;         // a .s item's reference, released with the operand

  void Release() {
    if (itemType == kTypeVar) {
      RValue_Free(&value);
      value = MakeUndefined();
    } else if (ownsString) {
      RefString_Release(s);
    }
    s = nullptr;
    ownsString = false;
  }
  // Hands the string's reference to the caller (conv passes it on).
  RefString* TakeString() {
    RefString* r = s;
    if (itemType == kTypeVar) {
      value = MakeUndefined();
    } else {
      ownsString = false;
    }
    s = nullptr;
    return r;
  }
};

Operand ReadOperand(uint8_t type, const uint8_t* p, Mapping mapping) {
  Operand o;
  o.itemType = type;
  switch (type) {
    case kTypeDouble:
      o.work = kTypeDouble;
      o.d = Load<double>(p);
      break;
    case kTypeFloat:
      o.work = kTypeFloat;
      o.f = Load<float>(p);
      break;
    case kTypeInt32:
      o.work = kTypeInt32;
      o.i = Load<int32_t>(p);
      break;
    case kTypeInt64:
      o.work = kTypeInt64;
      o.l = Load<int64_t>(p);
      break;
    case kTypeBool:
      o.work = kTypeBool;
      o.i = Load<int32_t>(p);
      break;
    case kTypeString:
      o.work = kTypeString;
      o.s = TakeStringItem(p);
      o.ownsString = true;
      o.fault = Fault::kStringItem;
      break;
    case kTypeVar: {
      o.value = LoadValue(p);
      const uint32_t kind = o.value.kind;  // read whole: flag bits above the kind make it malformed
      switch (kind) {
        case KIND_REAL:
        case KIND_BOOL:
          o.work = kTypeDouble;
          o.d = o.value.real;
          break;
        case KIND_STRING:
          o.work = kTypeString;
          o.s = o.value.str;
          o.fault = Fault::kStringVar;
          break;
        case KIND_INT32:
          o.work = kTypeInt32;
          o.i = o.value.v32;
          break;
        case KIND_INT64:
          o.work = kTypeInt64;
          o.l = o.value.v64;
          break;
        case KIND_ARRAY:
        case KIND_PTR:
        case KIND_OBJECT:
          if (mapping == Mapping::kCompare) {
            o.work = kTypeInt32;
            o.i = static_cast<int32_t>(o.value.v64);
          } else {
            o.fault = kind == KIND_ARRAY ? Fault::kArray : kind == KIND_PTR ? Fault::kPointer : Fault::kMalformed;
          }
          break;
        case KIND_UNDEFINED:
          if (mapping == Mapping::kCompare) {
            o.work = kWorkUndefined;
            o.i = static_cast<int32_t>(o.value.v64);
          } else if (mapping == Mapping::kConvert) {
            o.work = kTypeBool;
            o.i = static_cast<int32_t>(o.value.v64);
          } else {
            o.fault = Fault::kUndefined;
          }
          break;
        case KIND_NULL:
          if (mapping == Mapping::kConvert) {
            o.work = kTypeBool;
            o.i = static_cast<int32_t>(o.value.v64);
          } else {
            o.fault = Fault::kMalformed;
          }
          break;
        case KIND_UNSET: o.fault = mapping == Mapping::kConvert ? Fault::kUnset : Fault::kMalformed; break;
        default: o.fault = Fault::kMalformed; break;
      }
      break;
    }
    default: break;
  }
  return o;
}

// ---- results ----

enum class ResultKind { kNone, kReal, kInt32, kInt64, kBool, kString };

struct Result {
  ResultKind kind = ResultKind::kNone;
  double d = 0;
  int32_t i = 0;
  int64_t l = 0;
  RefString* s = nullptr;
  bool tooLong = false;  // a text longer than kLongestText (kind kNone)
};

Result TooLong() {
  Result r;
  r.tooLong = true;
  return r;
}

Result Real(double d) {
  Result r;
  r.kind = ResultKind::kReal;
  r.d = d;
  return r;
}
Result Int32(int32_t i) {
  Result r;
  r.kind = ResultKind::kInt32;
  r.i = i;
  return r;
}
Result Int64(int64_t l) {
  Result r;
  r.kind = ResultKind::kInt64;
  r.l = l;
  return r;
}
Result Bool(bool b) {
  Result r;
  r.kind = ResultKind::kBool;
  r.i = b ? 1 : 0;
  return r;
}
Result String(RefString* s) {
  Result r;
  r.kind = ResultKind::kString;
  r.s = s;
  return r;
}

// Writes the result of a two-operand instruction at `base` (the address just
// past both operands): a .v item when either operand was a .v, else a raw item.
uint8_t* PushResult(uint8_t* base, const Result& r, bool asValue) {
  if (asValue) {
    RValue v = MakeUndefined();
    switch (r.kind) {
      case ResultKind::kReal: v = MakeReal(r.d); break;
      case ResultKind::kInt32: v = MakeInt32(r.i); break;
      case ResultKind::kInt64: v = MakeInt64(r.l); break;
      case ResultKind::kBool: v = MakeReal(r.i); break;
      case ResultKind::kString:
        v.str = r.s;
        v.flags = 0;
        v.kind = KIND_STRING;
        break;
      case ResultKind::kNone: return base;
    }
    base -= 16;
    StoreValue(base, v);
    return base;
  }
  switch (r.kind) {
    case ResultKind::kReal:
      base -= 8;
      Store(base, r.d);
      break;
    case ResultKind::kInt64:
      base -= 8;
      Store(base, r.l);
      break;
    case ResultKind::kInt32:
    case ResultKind::kBool:
      base -= 4;
      Store(base, r.i);
      break;
    case ResultKind::kString:
      base -= 4;
      PutStringItem(base, r.s);
      break;
    case ResultKind::kNone: break;
  }
  return base;
}

uint8_t* PushValue(uint8_t* sp, const RValue& v) {
  sp -= 16;
  StoreValue(sp, v);
  return sp;
}

// ---- integer helpers (wrapping, never trapping) ----

int32_t Wrap32(int64_t x) { return static_cast<int32_t>(static_cast<uint32_t>(x)); }
int64_t Add64(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t Sub64(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
int64_t Mul64(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
int64_t Div64(int64_t a, int64_t b) { return (b == -1) ? Sub64(0, a) : a / b; }
int64_t Rem64(int64_t a, int64_t b) { return (b == -1) ? 0 : a % b; }
int32_t Div32(int32_t a, int32_t b) { return (b == -1) ? Wrap32(-static_cast<int64_t>(a)) : a / b; }
int32_t Rem32(int32_t a, int32_t b) { return (b == -1) ? 0 : a % b; }

int64_t AsInt64(const Operand& o) {
  switch (o.work) {
    case kTypeDouble: return Num_TruncToInt64(o.d);
    case kTypeInt64: return o.l;
    default: return o.i;
  }
}

double AsReal(const Operand& o) {
  switch (o.work) {
    case kTypeDouble: return o.d;
    case kTypeInt64: return static_cast<double>(o.l);
    case kTypeFloat: return o.f;
    default: return o.i;
  }
}

bool IsNumber(uint8_t work) { return work == kTypeDouble || work == kTypeInt32 || work == kTypeInt64; }

const char* TextOf(const RefString* s) { return (s && s->text) ? s->text : ""; }
uint32_t LengthOf(const RefString* s) { return (s && s->text) ? s->length : 0; }

// ---- the messages of the typed forms ----

enum class Op { kAdd, kSub, kMul, kDiv, kRem, kMod, kAnd, kOr, kXor, kShl, kShr };

const char* OpName(Op op) {
  static const char* const names[] = {"DoAdd", "DoSub", "DoMul", "DoDiv", "DoRem", "DoMod",
                                      "DoAnd", "DoOr",  "DoXor", "DoShl", "DoShr"};
  return names[static_cast<int>(op)];
}

bool AcceptsStrings(Op op) { return op == Op::kAdd || op == Op::kMul; }

const char* KindWords(Fault f) {
  switch (f) {
    case Fault::kArray: return "illegal array use";
    case Fault::kPointer: return "illegal pointer use";
    case Fault::kUndefined: return "undefined value";
    default: return "Malformed variable";
  }
}

// The text for a faulty operand (1: the right-hand operand on top, 2: the left).
std::string FaultText(Op op, int n, Fault f) {
  const std::string name = OpName(op);
  const std::string num = " :" + std::to_string(n) + ": ";
  const char* cannot = "Execution Engine - Cannot operate on string type";
  if (f == Fault::kStringItem || f == Fault::kStringVar) {
    const bool item = f == Fault::kStringItem;
    switch (op) {
      case Op::kSub:
      case Op::kAnd:
        if (op == Op::kAnd && !item) return name + num + cannot;
        return name + " :: " + cannot;
      case Op::kDiv:
      case Op::kRem:
      case Op::kMod: return (item || n == 2) ? name + " :: " + cannot : name + num + cannot;
      case Op::kOr:
        if (!item) return name + num + cannot;
        return n == 1 ? name + " :: " + cannot : name + num + cannot;
      case Op::kShl: return n == 1 ? name + " :: " + cannot : name + num + cannot;
      default:  // xor, shr
        return name + num + cannot;
    }
  }
  if (op == Op::kMul) {
    if (f == Fault::kMalformed || (f == Fault::kArray && n == 2)) return "Variable is malformed";
    return KindWords(f);
  }
  if (op == Op::kShl && n == 1) return name + " :: " + KindWords(f);
  return name + num + KindWords(f);
}

std::string NoComputationText(Op op) {
  if (op == Op::kSub) return "DoSub:: Execution Error";
  return std::string(OpName(op)) + " :: Execution Error";
}

bool ReportFault(VMContext* ctx, Op op, const Operand& right, const Operand& left) {
  const Operand* bad[2] = {&right, &left};
  for (int n = 0; n < 2; ++n) {
    Fault f = bad[n]->fault;
    if (f == Fault::kNone) continue;
    if ((f == Fault::kStringItem || f == Fault::kStringVar) && AcceptsStrings(op)) continue;
    VM_Error(ctx, "%s", FaultText(op, n + 1, f).c_str());
    return true;
  }
  return false;
}

// ---- arithmetic ----

Result RepeatText(const Operand& count, const RefString* text) {
  const int32_t n = count.work == kTypeDouble ? Num_TruncToInt32(count.d) : count.i;
  const uint32_t len = LengthOf(text);
  if (n <= 0 || len == 0) return String(RefString_Create(""));
  const uint64_t total = static_cast<uint64_t>(len) * static_cast<uint64_t>(n);
  if (total > kLongestText) return TooLong();
  RefString* out = RefString_CreateSized(static_cast<uint32_t>(total));
  for (int32_t k = 0; k < n; ++k) std::memcpy(out->text + static_cast<size_t>(k) * len, text->text, len);
  return String(out);
}

// The two texts one after the other; like a repeated text, one that would
// pass the longest text a string record holds is no result (tooLong).
Result Concat(const RefString* a, const RefString* b) {
  const uint32_t la = LengthOf(a);
  const uint32_t lb = LengthOf(b);
  if (static_cast<uint64_t>(la) + lb > kLongestText) return TooLong();
  RefString* out = RefString_CreateSized(la + lb);
  if (la) std::memcpy(out->text, a->text, la);
  if (lb) std::memcpy(out->text + la, b->text, lb);
  return String(out);
}

// Computes L op R; kNone when the pair has no computation; `divideByZero`
// is set when the right-hand operand is a zero divisor.
Result Arithmetic(Op op, const Operand& l, const Operand& r, bool* divideByZero) {
  if (l.work == kTypeString && r.work == kTypeString) return op == Op::kAdd ? Concat(l.s, r.s) : Result{};
  if (op == Op::kMul && r.work == kTypeString && (l.work == kTypeDouble || l.work == kTypeInt32)) {
    return RepeatText(l, r.s);
  }
  if (!IsNumber(l.work) || !IsNumber(r.work)) return Result{};
  if (l.work == kTypeDouble || r.work == kTypeDouble) {
    const double a = AsReal(l);
    const double b = AsReal(r);
    switch (op) {
      case Op::kAdd: return Real(a + b);
      case Op::kSub: return Real(a - b);
      case Op::kMul: return Real(a * b);
      case Op::kDiv: return Real(a / b);
      case Op::kRem:
        if (l.work == kTypeInt32 && r.work == kTypeDouble) {
          const int32_t divisor = Num_TruncToInt32(b);
          if (divisor == 0 || std::fabs(b) < 1) return *divideByZero = true, Result{};
          return Real(Div32(l.i, divisor));
        } else {
          const int64_t divisor = AsInt64(r);
          if (divisor == 0) return *divideByZero = true, Result{};
          return Real(static_cast<double>(Div64(AsInt64(l), divisor)));
        }
      case Op::kMod:
        if (r.work == kTypeDouble ? std::fabs(b) < 1e-10 : b == 0) return *divideByZero = true, Result{};
        return Real(std::fmod(a, b));
      default: return Result{};
    }
  }
  if (l.work == kTypeInt64 || r.work == kTypeInt64) {
    const int64_t a = AsInt64(l);
    const int64_t b = AsInt64(r);
    switch (op) {
      case Op::kAdd: return Int64(Add64(a, b));
      case Op::kSub: return Int64(Sub64(a, b));
      case Op::kMul: return Int64(Mul64(a, b));
      case Op::kDiv:
      case Op::kRem:
        if (b == 0) return *divideByZero = true, Result{};
        return Int64(Div64(a, b));
      case Op::kMod:
        if (b == 0) return *divideByZero = true, Result{};
        return Int64(Rem64(a, b));
      default: return Result{};
    }
  }
  const int32_t a = l.i;
  const int32_t b = r.i;
  switch (op) {
    case Op::kAdd: return Int32(Wrap32(static_cast<int64_t>(a) + b));
    case Op::kSub: return Int32(Wrap32(static_cast<int64_t>(a) - b));
    case Op::kMul: return Int32(Wrap32(static_cast<int64_t>(a) * b));
    case Op::kDiv:
    case Op::kRem:
      if (b == 0) return *divideByZero = true, Result{};
      return Int32(Div32(a, b));
    case Op::kMod:
      if (b == 0) return *divideByZero = true, Result{};
      return Int32(Rem32(a, b));
    default: return Result{};
  }
}

// ---- bitwise and shifts ----

Result Bitwise(Op op, const Operand& l, const Operand& r) {
  auto apply = [op](int64_t a, int64_t b) -> int64_t {
    switch (op) {
      case Op::kAnd: return a & b;
      case Op::kOr: return a | b;
      default: return a ^ b;
    }
  };
  if (l.work == kTypeBool && r.work == kTypeBool) {
    switch (op) {
      case Op::kAnd: return Bool(l.i == 1 && r.i == 1);
      case Op::kOr: return Bool(l.i == 1 || r.i == 1);
      default: return Bool((l.i != 0) != (r.i != 0));
    }
  }
  const bool boolReal = (l.work == kTypeBool && r.work == kTypeDouble) ||
                        (l.work == kTypeDouble && r.work == kTypeBool);
  if (boolReal) {
    if (op == Op::kXor) return Result{};
    return Real(static_cast<double>(apply(AsInt64(l), AsInt64(r))));
  }
  if (!IsNumber(l.work) || !IsNumber(r.work)) return Result{};
  if (l.work == kTypeDouble || r.work == kTypeDouble) return Real(static_cast<double>(apply(AsInt64(l), AsInt64(r))));
  if (l.work == kTypeInt64 || r.work == kTypeInt64) return Int64(apply(AsInt64(l), AsInt64(r)));
  return Int32(static_cast<int32_t>(apply(l.i, r.i)));
}

int64_t Shift64(int64_t value, int64_t count, bool left, bool zeroFill) {
  const uint32_t n = static_cast<uint32_t>(count) & 0xFF;
  if (left) return n >= 64 ? 0 : static_cast<int64_t>(static_cast<uint64_t>(value) << n);
  if (zeroFill) return n >= 64 ? 0 : static_cast<int64_t>(static_cast<uint64_t>(value) >> n);
  return n >= 64 ? (value < 0 ? -1 : 0) : (value >> n);
}

int32_t Shift32(int32_t value, int64_t count, bool left, bool zeroFill) {
  const uint32_t n = static_cast<uint32_t>(count) & 31;
  if (left) return static_cast<int32_t>(static_cast<uint32_t>(value) << n);
  if (zeroFill) return static_cast<int32_t>(static_cast<uint32_t>(value) >> n);
  return value >> n;
}

Result Shift(const Operand& l, const Operand& r, bool left, bool zeroFill) {
  if (!IsNumber(l.work) || !IsNumber(r.work)) return Result{};
  const int64_t count = AsInt64(r);
  if (l.work == kTypeDouble) {
    const int64_t v = Shift64(Num_TruncToInt64(l.d), count, left, zeroFill);
    return Real(zeroFill ? static_cast<double>(static_cast<uint64_t>(v)) : static_cast<double>(v));
  }
  if (l.work == kTypeInt32 && r.work == kTypeDouble) {
    const int32_t v = Shift32(l.i, count, left, zeroFill);
    return Real(zeroFill ? static_cast<double>(static_cast<uint32_t>(v)) : static_cast<double>(v));
  }
  if (l.work == kTypeInt32 && r.work == kTypeInt32) return Int32(Shift32(l.i, count, left, zeroFill));
  const int64_t v = Shift64(AsInt64(l), count, left, zeroFill);
  if (r.work == kTypeDouble)
    return Real(zeroFill ? static_cast<double>(static_cast<uint64_t>(v)) : static_cast<double>(v));
  return Int64(v);
}

// ---- the script-object forms ----

struct ScriptTexts {
  const char* unsetLeft;
  const char* unsetRight;
  const char* convertLeft;
  const char* convertRight;
};

// Reads both operands as values (right first); false when an unset one
// raised a ReferenceError. The operands are off the stack either way.
bool ReadScriptOperands(uint32_t word, uint8_t*& sp, VMContext* ctx, RValue* left, RValue* right, const char* unsetLeft,
                        const char* unsetRight) {
  sp = VM_PopValue(right, FirstType(word), sp);
  sp = VM_PopValue(left, SecondType(word), sp);
  if (left->Kind() == KIND_UNSET || right->Kind() == KIND_UNSET) {
    OM_ThrowReferenceError(ctx, left->Kind() == KIND_UNSET ? unsetLeft : unsetRight);
    RValue_Free(left);
    RValue_Free(right);
    return false;
  }
  return true;
}

// Converts a value to a number; false (after raising the TypeError for
// status 1) when the handler must return.
bool ScriptNumber(VMContext* ctx, const RValue* v, double* out, const char* failText) {
  const int status = OM_ToNumber(ctx, out, v);
  if (status == kJSFailed) OM_ThrowTypeError(ctx, failText);
  return status == kJSDone;
}

double ScriptRemainder(double l, double r) {
  if (std::isnan(l) || std::isnan(r) || std::isinf(l) || r == 0) return NAN;
  if (std::isinf(r) || l == 0) return l;
  return std::fmod(l, r);
}

uint8_t* ScriptArithmetic(Op op, uint32_t word, uint8_t* sp, VMContext* ctx) {
  static const ScriptTexts kAdd1 = {"could not find variable before '+' operator",
                                    "could not find variable after '+' operator",
                                    "Could not convert left-hand-side of add operator to a number",
                                    "Could not convert right-hand-side of add operator to a number"};
  static const ScriptTexts kAdd2 = {"could not find variable before '+'", "could not find variable after '+'",
                                    "Could not convert left-hand-side of add operator to a number # 2",
                                    "Could not convert right-hand-side of add operator to a number # 2"};
  static const ScriptTexts kSub = {"could not find variable before '-'", "could not find variable after '-'",
                                   "Could not convert left-hand-side of subtraction operator to a number",
                                   "Could not convert right-hand-side of subtraction operator to a number"};
  static const ScriptTexts kMul = {"could not find lhs variable on multiply", "could not find lhs variable on multiply",
                                   "Could not convert left-hand-side of '*' operator to a number",
                                   "Could not convert right-hand-side of '*' operator to a number"};
  static const ScriptTexts kDiv = {"could not find lhs variable on div", "could not find lhs variable on div",
                                   kMul.convertLeft, kMul.convertRight};
  static const ScriptTexts kMod = {"could not find lhs variable on mod", "could not find lhs variable on mod",
                                   "Could not convert left-hand-side of '%' operator to a number",
                                   "Could not convert right-hand-side of '%' operator to a number"};
  const uint32_t form = OperatorForm(word);
  const ScriptTexts& t = op == Op::kAdd   ? (form == 1 ? kAdd1 : kAdd2)
                         : op == Op::kSub ? kSub
                         : op == Op::kMul ? kMul
                         : op == Op::kDiv ? kDiv
                                          : kMod;
  RValue left = MakeUndefined();
  RValue right = MakeUndefined();
  if (!ReadScriptOperands(word, sp, ctx, &left, &right, t.unsetLeft, t.unsetRight)) return sp;

  if (op == Op::kAdd && form == 1) {
    RValue pl = MakeUndefined();
    RValue pr = MakeUndefined();
    int status = OM_ToPrimitive(ctx, &pl, &left);
    if (status == kJSFailed) OM_ThrowTypeError(ctx, "Could not convert left-hand-side of add operator to a primitive");
    if (status == kJSDone) {
      status = OM_ToPrimitive(ctx, &pr, &right);
      if (status == kJSFailed) {
        OM_ThrowTypeError(ctx, "Could not convert right-hand-side of add operator to a primitive");
      }
    }
    if (status == kJSDone) {
      if (pl.Kind() == KIND_STRING || pr.Kind() == KIND_STRING) {
        RValue sl = MakeUndefined();
        RValue sr = MakeUndefined();
        status = OM_ToString(ctx, &sl, &pl);
        if (status == kJSDone) status = OM_ToString(ctx, &sr, &pr);
        if (status == kJSFailed) OM_ThrowTypeError(ctx, "Could not convert operand of add operator to a string");
        if (status == kJSDone) {
          const Result joined = Concat(sl.Kind() == KIND_STRING ? sl.str : nullptr,
                                       sr.Kind() == KIND_STRING ? sr.str : nullptr);
          if (joined.tooLong) {
            VM_Error(ctx, "%s", kTextTooLongError);
          } else {
            sp = PushResult(sp, joined, true);
          }
        }
        RValue_Free(&sl);
        RValue_Free(&sr);
      } else {
        double a = 0;
        double b = 0;
        if (ScriptNumber(ctx, &pl, &a, t.convertLeft) && ScriptNumber(ctx, &pr, &b, t.convertRight)) {
          sp = PushValue(sp, MakeReal(a + b));
        }
      }
    }
    RValue_Free(&pl);
    RValue_Free(&pr);
  } else {
    double a = 0;
    double b = 0;
    if (ScriptNumber(ctx, &left, &a, t.convertLeft) && ScriptNumber(ctx, &right, &b, t.convertRight)) {
      double value = 0;
      switch (op) {
        case Op::kAdd: value = a + b; break;
        case Op::kSub: value = a - b; break;
        case Op::kMul: value = a * b; break;
        case Op::kDiv: value = a / b; break;
        default: value = ScriptRemainder(a, b); break;
      }
      sp = PushValue(sp, MakeReal(value));
    }
  }
  RValue_Free(&left);
  RValue_Free(&right);
  return sp;
}

uint8_t* ScriptBitwise(Op op, uint32_t word, uint8_t* sp, VMContext* ctx) {
  const bool zeroFill = (word & 0x8000) != 0;
  ScriptTexts t{};
  switch (op) {
    case Op::kAnd:
      t = {"could not find variable before '&'", "could not find variable after '&'",
           "DoAdd - could not convert lhs expr to a number", "DoAdd - could not convert rhs expr to a number"};
      break;
    case Op::kOr:
      t = {"could not find variable before '|'", "could not find variable after '|'",
           "DoOr - could not convert lhs expr to a number", "DoOr - could not convert rhs expr to a number"};
      break;
    case Op::kXor:
      t = {"could not find variable before '^'", "could not find variable after '^'",
           "DoXor - could not convert lhs expr to a number", "DoXor - could not convert rhs expr to a number"};
      break;
    case Op::kShl:
      t = {"could not find variable before '<<'", "could not find variable after '<<'",
           "DoOr - could not convert lhs expr to a number", "DoOr - could not convert rhs expr to a number"};
      break;
    default:
      t = {"could not find variable before '>>'", "could not find variable after '>>'",
           zeroFill ? "DoOr - could not convert lhs expr to a number #1"
                    : "DoOr - could not convert lhs expr to a number #2",
           zeroFill ? "DoOr - could not convert rhs expr to a number #1"
                    : "DoOr - could not convert rhs expr to a number #2"};
      break;
  }
  RValue left = MakeUndefined();
  RValue right = MakeUndefined();
  if (!ReadScriptOperands(word, sp, ctx, &left, &right, t.unsetLeft, t.unsetRight)) return sp;
  int32_t li = 0;
  int32_t ri = 0;
  uint32_t lu = 0;
  uint32_t ru = 0;
  int status;
  const bool unsignedLeft = op == Op::kShr && zeroFill;
  const bool unsignedRight = op == Op::kShr;
  status = unsignedLeft ? OM_ToUint32(ctx, &lu, &left) : OM_ToInt32(ctx, &li, &left);
  if (status == kJSFailed) OM_ThrowTypeError(ctx, t.convertLeft);
  if (status == kJSDone) {
    status = unsignedRight ? OM_ToUint32(ctx, &ru, &right) : OM_ToInt32(ctx, &ri, &right);
    if (status == kJSFailed) OM_ThrowTypeError(ctx, t.convertRight);
  }
  if (status == kJSDone) {
    double value = 0;
    switch (op) {
      case Op::kAnd: value = li & ri; break;
      case Op::kOr: value = li | ri; break;
      case Op::kXor: value = li ^ ri; break;
      case Op::kShl: value = static_cast<int32_t>(static_cast<uint32_t>(li) << (static_cast<uint32_t>(ri) & 31)); break;
      default: value = zeroFill ? static_cast<double>(lu >> (ru & 31)) : static_cast<double>(li >> (ru & 31)); break;
    }
    sp = PushValue(sp, MakeReal(value));
  }
  RValue_Free(&left);
  RValue_Free(&right);
  return sp;
}

// ---- the shared two-operand handler ----

uint8_t* TwoOperands(Op op, uint32_t word, uint8_t* sp, VMContext* ctx) {
  const uint32_t form = OperatorForm(word);
  switch (op) {
    case Op::kAdd:
      if (form == 1 || form == 2) return ScriptArithmetic(op, word, sp, ctx);
      break;
    case Op::kSub:
    case Op::kMul:
    case Op::kDiv:
    case Op::kMod:
      if (form == 1) return ScriptArithmetic(op, word, sp, ctx);
      break;
    case Op::kRem: break;
    default:
      if (form != 0) return ScriptBitwise(op, word, sp, ctx);
      break;
  }
  const uint8_t rightType = FirstType(word);
  const uint8_t leftType = SecondType(word);
  uint8_t* base = sp + VM_StackTypeSize(rightType) + VM_StackTypeSize(leftType);
  if (op <= Op::kDiv) {
    double a, b;
    if (QuickReal(rightType, sp, &b) && QuickReal(leftType, sp + VM_StackTypeSize(rightType), &a)) {
      const double r = op == Op::kAdd ? a + b : op == Op::kSub ? a - b : op == Op::kMul ? a * b : a / b;
      return PushResult(base, Real(r), rightType == kTypeVar || leftType == kTypeVar);
    }
  }
  Operand right = ReadOperand(rightType, sp, Mapping::kArithmetic);
  Operand left = ReadOperand(leftType, sp + VM_StackTypeSize(rightType), Mapping::kArithmetic);

  const bool isBitwise = op == Op::kAnd || op == Op::kOr || op == Op::kXor || op == Op::kShl || op == Op::kShr;
  Result result;
  if (!ReportFault(ctx, op, right, left)) {
    bool divideByZero = false;
    if (isBitwise) {
      // Bit 15 (zero filling) belongs to shr alone: shl ignores it.
      result = (op == Op::kShl || op == Op::kShr)
                   ? Shift(left, right, op == Op::kShl, op == Op::kShr && (word & 0x8000) != 0)
                   : Bitwise(op, left, right);
    } else {
      result = Arithmetic(op, left, right, &divideByZero);
    }
    if (divideByZero) {
      VM_Error(ctx, "%s :: Divide by zero", OpName(op));
    } else if (result.tooLong) {
      VM_Error(ctx, "%s", kTextTooLongError);
    } else if (result.kind == ResultKind::kNone) {
      VM_Error(ctx, "%s", NoComputationText(op).c_str());
    }
  }
  left.Release();
  right.Release();
  return PushResult(base, result, rightType == kTypeVar || leftType == kTypeVar);
}

}  // namespace

VM_HANDLER(DoAdd) {
  (void)operand;
  return TwoOperands(Op::kAdd, word, sp, ctx);
}
VM_HANDLER(DoSub) {
  (void)operand;
  return TwoOperands(Op::kSub, word, sp, ctx);
}
VM_HANDLER(DoMul) {
  (void)operand;
  return TwoOperands(Op::kMul, word, sp, ctx);
}
VM_HANDLER(DoDiv) {
  (void)operand;
  return TwoOperands(Op::kDiv, word, sp, ctx);
}
VM_HANDLER(DoRem) {
  (void)operand;
  return TwoOperands(Op::kRem, word, sp, ctx);
}
VM_HANDLER(DoMod) {
  (void)operand;
  return TwoOperands(Op::kMod, word, sp, ctx);
}
VM_HANDLER(DoAnd) {
  (void)operand;
  return TwoOperands(Op::kAnd, word, sp, ctx);
}
VM_HANDLER(DoOr) {
  (void)operand;
  return TwoOperands(Op::kOr, word, sp, ctx);
}
VM_HANDLER(DoXor) {
  (void)operand;
  return TwoOperands(Op::kXor, word, sp, ctx);
}
VM_HANDLER(DoShl) {
  (void)operand;
  return TwoOperands(Op::kShl, word, sp, ctx);
}
VM_HANDLER(DoShr) {
  (void)operand;
  return TwoOperands(Op::kShr, word, sp, ctx);
}

// ---------------------------------------------------------------------------
// neg and not (in place)

namespace {

uint8_t* ScriptUnary(bool isNeg, uint32_t word, uint8_t* sp, VMContext* ctx) {
  const uint32_t form = OperatorForm(word);
  RValue v = MakeUndefined();
  sp = VM_PopValue(&v, FirstType(word), sp);
  const char* unset = isNeg ? (form == 1 ? "could not find lhs variable in unary-"
                                         : "could not find lhs variable in unary - #2")
                            : (form == 1 ? "could not find lhs variable in logical not"
                                         : "could not find lhs variable in binary not");
  if (v.Kind() == KIND_UNSET) {
    OM_ThrowReferenceError(ctx, unset);
    return sp;
  }
  if (isNeg) {
    double d = 0;
    if (ScriptNumber(ctx, &v, &d, "Unary - could not convert expr to a number")) {
      sp = PushValue(sp, MakeReal(form == 1 ? -d : d));
    }
  } else if (form == 1) {
    bool b = false;
    if (OM_ToBoolean(ctx, &b, &v) == kJSDone) {
      sp -= 4;
      Store<int32_t>(sp, b ? 0 : 1);
    }
  } else {
    int32_t i = 0;
    const int status = OM_ToInt32(ctx, &i, &v);
    if (status == kJSFailed) OM_ThrowTypeError(ctx, "Unary ~ could not convert expr to a number");
    if (status == kJSDone) sp = PushValue(sp, MakeReal(~i));
  }
  RValue_Free(&v);
  return sp;
}

}  // namespace

VM_HANDLER(DoNeg) {
  (void)operand;
  const uint32_t form = OperatorForm(word);
  if (form == 1 || form == 2) return ScriptUnary(true, word, sp, ctx);
  switch (FirstType(word)) {
    case kTypeDouble: Store(sp, Load<uint64_t>(sp) ^ 0x8000000000000000ull); break;
    case kTypeFloat: Store(sp, Load<uint32_t>(sp) ^ 0x80000000u); break;
    case kTypeInt32:
    case kTypeBool: Store(sp, static_cast<int32_t>(0u - Load<uint32_t>(sp))); break;
    case kTypeInt64: Store(sp, static_cast<int64_t>(0ull - Load<uint64_t>(sp))); break;
    case kTypeString: VM_Error(ctx, "DoNeg :: Execution Engine - Cannot operate on string type"); break;
    case kTypeVar: {
      RValue v = LoadValue(sp);
      bool failed = false;
      switch (v.kind) {
        case KIND_REAL:
        case KIND_BOOL: v.real = -v.real; break;
        case KIND_INT32: v.v32 = static_cast<int32_t>(0u - static_cast<uint32_t>(v.v32)); break;
        case KIND_INT64: v.v64 = static_cast<int64_t>(0ull - static_cast<uint64_t>(v.v64)); break;
        case KIND_STRING:
          VM_Error(ctx, "DoNeg :1: Execution Engine - Cannot operate on string type");
          failed = true;
          break;
        case KIND_ARRAY:
          VM_Error(ctx, "DoNeg :1: illegal array use");
          failed = true;
          break;
        case KIND_PTR:
          VM_Error(ctx, "DoNeg :1: illegal pointer use");
          failed = true;
          break;
        case KIND_UNDEFINED:
          VM_Error(ctx, "DoNeg :1: undefined value");
          failed = true;
          break;
        default: VM_Error(ctx, "DoNeg :1: Malformed variable"); break;
      }
      // A failed operation consumes its operand: nothing of it stays on
      // the stack of the stopped run.
      if (failed) {
        RValue_Free(&v);
        v = MakeUndefined();
      }
      StoreValue(sp, v);
      break;
    }
    default: break;
  }
  return sp;
}

VM_HANDLER(DoNot) {
  (void)operand;
  const uint32_t form = OperatorForm(word);
  if (form == 1 || form == 2) return ScriptUnary(false, word, sp, ctx);
  switch (FirstType(word)) {
    case kTypeDouble: Store(sp, static_cast<double>(~Num_TruncToInt64(Load<double>(sp)))); break;
    case kTypeFloat: Store(sp, static_cast<float>(~Num_TruncToInt32(Load<float>(sp)))); break;
    case kTypeInt32: Store(sp, ~Load<int32_t>(sp)); break;
    case kTypeInt64: Store(sp, ~Load<int64_t>(sp)); break;
    case kTypeBool: Store<int32_t>(sp, Load<int32_t>(sp) == 0 ? 1 : 0); break;
    case kTypeString: VM_Error(ctx, "DoNot :: Execution Engine - Cannot operate on string type"); break;
    case kTypeVar: {
      RValue v = LoadValue(sp);
      bool failed = false;
      switch (v.kind) {
        case KIND_REAL:
        case KIND_BOOL: v.real = static_cast<double>(~Num_TruncToInt64(v.real)); break;
        case KIND_INT32: v.v32 = ~v.v32; break;
        case KIND_INT64: v.v64 = ~v.v64; break;
        case KIND_STRING:
          VM_Error(ctx, "DoNot :: Execution Engine - Cannot operate on string type");
          failed = true;
          break;
        case KIND_ARRAY:
          VM_Error(ctx, "DoNot :: illegal array use");
          failed = true;
          break;
        default: VM_Error(ctx, "DoNot :: Malformed variable"); break;
      }
      // A failed operation consumes its operand: nothing of it stays on
      // the stack of the stopped run.
      if (failed) {
        RValue_Free(&v);
        v = MakeUndefined();
      }
      StoreValue(sp, v);
      break;
    }
    default: break;
  }
  return sp;
}

// ---------------------------------------------------------------------------
// set

namespace {

// -1, 0 or 1 as strcmp orders the texts. A string without text equals an
// empty one and, against any other text, compares as 1 on either side.
int CompareTexts(const RefString* a, const RefString* b) {
  const bool aMissing = !a || !a->text;
  const bool bMissing = !b || !b->text;
  if (aMissing || bMissing) return *TextOf(a) == '\0' && *TextOf(b) == '\0' ? 0 : 1;
  const int c = std::strcmp(a->text, b->text);
  return (c > 0) - (c < 0);
}

// The typed comparison of kinds 1 to 6.
bool TypedCompare(uint32_t kind, Operand& l, Operand& r) {
  auto decide = [kind](double d) { return DecideReal(kind, d); };
  auto decideExact = [kind](int64_t c) {
    switch (kind) {
      case 1: return c < 0;
      case 2: return c <= 0;
      case 3: return c == 0;
      case 4: return c != 0;
      case 5: return c >= 0;
      case 6: return c > 0;
      default: return false;
    }
  };
  const uint8_t a = l.work;
  const uint8_t b = r.work;
  if (IsNumber(a) && IsNumber(b)) {
    if (a == kTypeDouble || b == kTypeDouble) return decide(AsReal(l) - AsReal(r));
    const int64_t x = AsInt64(l);
    const int64_t y = AsInt64(r);
    return decideExact((x > y) - (x < y));
  }
  if (a == kTypeBool && (b == kTypeBool || b == kTypeInt32)) return decideExact(static_cast<int64_t>(l.i) - r.i);
  if (b == kTypeBool && a == kTypeInt32) return decideExact(static_cast<int64_t>(l.i) - r.i);
  if ((a == kTypeDouble && b == kTypeBool) || (a == kTypeBool && b == kTypeDouble)) {
    return decideExact(Num_TruncToInt32(AsReal(l) - AsReal(r)));
  }
  if ((a == kTypeBool && b == kTypeString) || (a == kTypeString && b == kTypeBool)) {
    const int64_t x = a == kTypeString ? (l.s ? 1 : 0) : l.i;
    const int64_t y = b == kTypeString ? (r.s ? 1 : 0) : r.i;
    return decideExact(x - y);
  }
  if (a == kTypeString && b == kTypeString) return decideExact(CompareTexts(l.s, r.s));
  if (a == kWorkUndefined && b == kWorkUndefined) return decideExact(static_cast<int64_t>(l.i) - r.i);
  return kind == 4;
}

uint8_t* ScriptCompare(uint32_t kind, uint32_t word, uint8_t* sp, VMContext* ctx) {
  RValue left = MakeUndefined();
  RValue right = MakeUndefined();
  sp = VM_PopValue(&right, FirstType(word), sp);
  sp = VM_PopValue(&left, SecondType(word), sp);
  int status = kJSDone;
  bool truth = false;
  const bool leftUnset = left.Kind() == KIND_UNSET;
  const bool rightUnset = right.Kind() == KIND_UNSET;
  if (kind >= 7 && kind <= 10) {
    if (leftUnset || rightUnset) {
      OM_ThrowReferenceError(ctx, "could not find lhs variable on assignment");
      status = kJSException;
    } else {
      const bool leftFirst = kind == 7 || kind == 10;
      RValue r = MakeUndefined();
      status = leftFirst ? OM_RelationalCompare(ctx, &r, &left, &right, true)
                         : OM_RelationalCompare(ctx, &r, &right, &left, false);
      const bool defined = r.Kind() != KIND_UNDEFINED;
      const bool isTrue = defined && r.real == 1.0;
      truth = (kind == 7 || kind == 8) ? isTrue : (defined && !isTrue);
      RValue_Free(&r);
    }
  } else if (kind == 11) {
    if (leftUnset || rightUnset) {
      OM_ThrowReferenceError(ctx,
                             leftUnset ? "could not find variable before 'in'" : "could not find variable after 'in'");
      status = kJSException;
    } else if (right.Kind() != KIND_OBJECT) {
      OM_ThrowTypeError(ctx, "right-hand side of in operator must be an object");
      status = kJSException;
    } else {
      RValue key = MakeUndefined();
      status = OM_ToString(ctx, &key, &left);
      if (status == kJSFailed) OM_ThrowTypeError(ctx, "could not convert left-hand side of in operator to a string");
      // Present is what a read along the chain finds. A read of an array
      // index at or past the length (or of a string object's position at or
      // past its end) also gives undefined, but such an index is not in the
      // object: taken as present, every index would be.
      if (status == kJSDone) status = OM_HasProperty(ctx, &truth, right.obj, RValue_GetText(&key));
      RValue_Free(&key);
    }
  } else if (kind == 12 || kind == 13) {
    if (leftUnset || rightUnset) {
      OM_ThrowReferenceError(
          ctx, leftUnset ? "could not find variable before comparison" : "could not find variable after comparison");
      status = kJSException;
    } else {
      RValue r = MakeUndefined();
      status = OM_AbstractEquality(ctx, &r, &left, &right);
      truth = kind == 12 ? r.real == 1.0 : r.real == 0.0;
      RValue_Free(&r);
    }
  } else {
    if (leftUnset || rightUnset) {
      OM_ThrowReferenceError(
          ctx, leftUnset ? "could not find variable before '==='/'!=='" : "could not find variable after '==='/'!=='");
      status = kJSException;
    } else {
      status = OM_StrictEquals(ctx, &truth, &left, &right);
      if (kind == 15) truth = !truth;
    }
  }
  RValue_Free(&left);
  RValue_Free(&right);
  if (status != kJSDone) return sp;
  sp -= 4;
  Store<int32_t>(sp, truth ? 1 : 0);
  return sp;
}

}  // namespace

VM_HANDLER(DoSet) {
  (void)operand;
  const uint32_t kind = OperatorForm(word);
  if (kind >= 7) return ScriptCompare(kind, word, sp, ctx);
  const uint8_t rightType = FirstType(word);
  const uint8_t leftType = SecondType(word);
  uint8_t* base = sp + VM_StackTypeSize(rightType) + VM_StackTypeSize(leftType);
  if (double a, b; QuickReal(rightType, sp, &b) && QuickReal(leftType, sp + VM_StackTypeSize(rightType), &a)) {
    base -= 4;
    Store<int32_t>(base, DecideReal(kind, a - b) ? 1 : 0);
    return base;
  }
  Operand right = ReadOperand(rightType, sp, Mapping::kCompare);
  Operand left = ReadOperand(leftType, sp + VM_StackTypeSize(rightType), Mapping::kCompare);
  bool truth = false;
  if (right.fault == Fault::kMalformed || right.fault == Fault::kUndefined) {
    VM_Error(ctx, "DoSet :1: Malformed variable");
  } else if (left.fault == Fault::kMalformed || left.fault == Fault::kUndefined) {
    VM_Error(ctx, "DoSet :2: Malformed variable");
  } else {
    truth = TypedCompare(kind, left, right);
  }
  left.Release();
  right.Release();
  base -= 4;
  Store<int32_t>(base, truth ? 1 : 0);
  return base;
}

// ---------------------------------------------------------------------------
// conv

namespace {

RefString* NumberText(const char* format, ...) __attribute__((format(printf, 1, 2)));
RefString* NumberText(const char* format, ...) {
  char buffer[64];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return RefString_Create(buffer);
}

int32_t ReadInt32Text(const char* text) {
  if (!text) return 0;
  const long long v = std::strtoll(text, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Writes a value of the destination type at base (the stack top after the
// source was removed) and returns the new top; null when the destination has
// no item form. With isText the value is the string record text, which may
// be null (a string without a record).
uint8_t* WriteConverted(uint8_t destination, uint8_t* base, double d, float f, int64_t l, bool asBoolKind, bool isText,
                        RefString* text) {
  switch (destination) {
    case kTypeDouble:
      base -= 8;
      Store(base, d);
      return base;
    case kTypeFloat:
      base -= 4;
      Store(base, f);
      return base;
    case kTypeInt32:
    case kTypeBool:
      base -= 4;
      Store(base, static_cast<int32_t>(l));
      return base;
    case kTypeInt64:
      base -= 8;
      Store(base, l);
      return base;
    case kTypeString:
      base -= 4;
      PutStringItem(base, text);
      return base;
    case kTypeVar: {
      RValue v = MakeReal(d);
      if (asBoolKind) v.kind = KIND_BOOL;
      if (isText) {
        v.str = text;
        v.kind = KIND_STRING;
      }
      base -= 16;
      StoreValue(base, v);
      return base;
    }
    default: return nullptr;
  }
}

bool ConvertibleType(uint8_t t) { return t <= kTypeString; }

uint8_t* ScriptConvert(uint32_t word, uint8_t* sp, VMContext* ctx) {
  RValue v = MakeUndefined();
  sp = VM_PopValue(&v, FirstType(word), sp);
  if (v.Kind() == KIND_UNSET) {
    OM_ThrowReferenceError(ctx, "could not find lhs variable on conv");
    return sp;
  }
  if (OperatorForm(word) & 1) {
    bool b = false;
    if (OM_ToBoolean(ctx, &b, &v) == kJSDone) {
      sp -= 4;
      Store<int32_t>(sp, b ? 1 : 0);
    }
  } else {
    double d = 0;
    if (ScriptNumber(ctx, &v, &d, "DoConv - could not convert expr to a number")) sp = PushValue(sp, MakeReal(d));
  }
  RValue_Free(&v);
  return sp;
}

}  // namespace

VM_HANDLER(DoConv) {
  (void)operand;
  const uint32_t form = OperatorForm(word);
  if (form & 3) return ScriptConvert(word, sp, ctx);
  const uint8_t sourceType = FirstType(word);
  const uint8_t destination = SecondType(word);
  Operand src = ReadOperand(sourceType, sp, Mapping::kConvert);
  if (src.fault == Fault::kUnset) {
    src.value = MakeUndefined();  // the unset value stays where it is
    OM_ThrowReferenceError(ctx, "DoConv :1: Could not find variable");
    return sp;
  }
  uint8_t* base = sp + VM_StackTypeSize(sourceType);
  switch (src.fault) {
    case Fault::kArray:
      VM_Error(ctx, "DoConv :1: illegal array use");
      src.Release();
      return base;
    case Fault::kPointer:
      VM_Error(ctx, "DoConv :1: illegal pointer use");
      src.Release();
      return base;
    case Fault::kMalformed:
    case Fault::kUndefined:
      VM_Error(ctx, "DoConv :1: Malformed variable");
      src.Release();
      return base;
    default: break;
  }
  if (!ConvertibleType(sourceType) || !ConvertibleType(destination)) {
    VM_Error(ctx, "DoConv :: Execution Error");
    src.Release();
    return base;
  }

  double d = 0;
  float f = 0;
  bool floatFromSource = false;
  int64_t l = 0;
  bool boolKind = false;
  RefString* text = nullptr;
  bool isText = false;
  switch (src.work) {
    case kTypeDouble:
    case kTypeFloat: {
      const double x = src.work == kTypeFloat ? static_cast<double>(src.f) : src.d;
      d = x;
      if (destination == kTypeInt32) l = Num_TruncToInt32(x);
      if (destination == kTypeInt64) l = Num_TruncToInt64(x);
      if (destination == kTypeBool) l = x > 0.5 ? 1 : 0;
      if (destination == kTypeString) text = NumberText("%g", x);
      break;
    }
    case kTypeInt32:
      d = src.i;
      l = destination == kTypeBool ? (src.i > 0 ? 1 : 0) : src.i;
      if (destination == kTypeString) text = NumberText("%d", src.i);
      break;
    case kTypeInt64:
      d = static_cast<double>(src.l);
      // Rounded once: a 64-bit integer taken to float by way of double can
      // round twice and land on the other neighbour.
      f = static_cast<float>(src.l);
      floatFromSource = true;
      l = destination == kTypeBool    ? (src.l > 0 ? 1 : 0)
          : destination == kTypeInt32 ? static_cast<int32_t>(src.l)
                                      : src.l;
      if (destination == kTypeString) text = NumberText("%" PRId64, src.l);
      break;
    case kTypeBool:
      d = src.i != 0 ? 1.0 : 0.0;
      l = src.i != 0 ? 1 : 0;
      boolKind = true;
      if (destination == kTypeString) text = RefString_Create(src.i != 0 ? "true" : "false");
      break;
    case kTypeString: {
      const char* s = src.s ? src.s->text : nullptr;
      if (destination == kTypeString || destination == kTypeVar) {
        text = src.TakeString();
        isText = true;
      } else {
        d = Num_ParseDecimal(s);
        l = destination == kTypeBool ? (s && std::strcmp(s, "true") == 0 ? 1 : 0) : ReadInt32Text(s);
      }
      break;
    }
    default: break;
  }
  src.Release();
  // Only a .b working type (a .b item, or an undefined or null value) gives a
  // bool-kind value; bool, int32 and int64 values become reals.
  if (!floatFromSource) f = static_cast<float>(d);
  uint8_t* top = WriteConverted(destination, base, d, f, l, boolKind, isText || text != nullptr, text);
  return top ? top : base;
}

// ---------------------------------------------------------------------------
// popz (and break, which shares its table entry)

VM_HANDLER(DoPopNull) {
  if (OpcodeByte(word) == 0xFF) return DoBreak(word, sp, operand, ctx, true);
  switch (FirstType(word)) {
    case kTypeDouble:
    case kTypeInt64: return sp + 8;
    case kTypeFloat:
    case kTypeInt32:
    case kTypeBool: return sp + 4;
    case kTypeVar: {
      RValue v = LoadValue(sp);
      if (v.Kind() == KIND_UNSET) OM_ThrowReferenceError(ctx, "DoPopNull : Could not find variable");
      RValue_Free(&v);
      StoreValue(sp, MakeUndefined());
      return sp + 16;
    }
    case kTypeString: RefString_Release(TakeStringItem(sp)); return sp + 4;
    default: return sp;
  }
}

// ---------------------------------------------------------------------------
// reading operands as values

uint8_t* VM_PopValue(RValue* result, uint32_t type, uint8_t* sp) {
  switch (type) {
    case kTypeDouble: *result = MakeReal(Load<double>(sp)); return sp + 8;
    case kTypeFloat: *result = MakeReal(Load<float>(sp)); return sp + 4;
    case kTypeInt32: *result = MakeReal(Load<int32_t>(sp)); return sp + 4;
    case kTypeInt64: *result = MakeReal(static_cast<double>(Load<int64_t>(sp))); return sp + 8;
    case kTypeBool:
      *result = MakeReal(Load<int32_t>(sp));
      result->kind = KIND_BOOL;
      return sp + 4;
    case kTypeVar: *result = LoadValue(sp); return sp + 16;
    case kTypeString:
      result->str = TakeStringItem(sp);  // a null item stays a string without a record
      result->flags = 0;
      result->kind = KIND_STRING;
      return sp + 4;
    case kTypeUndefined: *result = MakeUndefined(); return sp;
    default: return sp;
  }
}
