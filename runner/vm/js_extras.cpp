// Date (time values and their calendar arithmetic), RegExp (matched by
// PCRE2 under match, depth and heap limits, so that no pattern or subject can
// hang the game or overflow its stack), JSON.parse (json-c) and the string
// methods that search: replace, match and search.
#define PCRE2_CODE_UNIT_WIDTH 8

#include <json-c/json.h>
#include <pcre2.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "runner/core/args.h"
#include "runner/vm/js_internal.h"
#include "runner/vm/js_runtime.h"
#include "runner/vm/vm_lifetime.h"

namespace js {

// ---------------------------------------------------------------------------
// Calendar arithmetic on time values (milliseconds since 1970 UTC).

namespace date {

constexpr double kMsPerDay = 86400000.0;
// The runtime's NaN: every mantissa bit set, as the global NaN holds it.
const double kNaN = std::bit_cast<double>(0x7FFFFFFFFFFFFFFFull);
const double kMonthStart[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

double DaysInYear(double y) {
  return std::fmod(y, 4) == 0 && (std::fmod(y, 100) != 0 || std::fmod(y, 400) == 0) ? 366 : 365;
}
double DayFromYear(double y) {
  return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) + std::floor((y - 1601) / 400);
}
double TimeFromYear(double y) { return kMsPerDay * DayFromYear(std::floor(y)); }
double YearFromTime(double t) {
  double y = std::floor(t / (kMsPerDay * 365.2425)) + 1970;
  while (TimeFromYear(y) > t) --y;
  while (TimeFromYear(y + 1) <= t) ++y;
  return y;
}
int InLeapYear(double t) { return DaysInYear(YearFromTime(t)) != 365 ? 1 : 0; }
double DayWithinYear(double t) { return std::floor(t / kMsPerDay) - DayFromYear(YearFromTime(t)); }
int MonthFromTime(double t) {
  const double d = DayWithinYear(t);
  const int leap = InLeapYear(t);
  static const int kEnds[12] = {31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
  for (int m = 0; m < 12; ++m) {
    if (d < kEnds[m] + (m > 0 ? leap : 0)) return m;
  }
  return -1;
}
double DateFromTime(double t) {
  const double d = DayWithinYear(t);
  const int m = MonthFromTime(t);
  if (m == 0) return d + 1;
  if (m == 1) return d - 30;
  if (m < 0) return d - 333 - InLeapYear(t);
  return d - (kMonthStart[m] - 1) - InLeapYear(t);
}
bool Finite(std::initializer_list<double> values) {
  for (double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}
double MakeTime(double h, double m, double s, double ms) {
  if (!Finite({h, m, s, ms})) return kNaN;
  return std::floor(h) * 3600000 + std::floor(m) * 60000 + std::floor(s) * 1000 + std::floor(ms);
}
double MakeDay(double y, double m, double dt) {
  if (!Finite({y, m, dt})) return kNaN;
  const double ym = std::floor(y) + std::floor(std::floor(m) / 12);
  const double month = std::floor(m) - 12 * std::floor(std::floor(m) / 12);
  // A month count too large for its remainder to survive rounding names no
  // day that a time value can hold.
  if (!(month >= 0 && month < 12)) return kNaN;
  const int mn = static_cast<int>(month);
  double day = std::floor((TimeFromYear(ym) + kMonthStart[mn] * kMsPerDay) / kMsPerDay);
  if (mn >= 2 && DaysInYear(ym) == 366) day += 1;
  return day + std::floor(dt) - 1;
}
double MakeDate(double day, double time) {
  if (!Finite({day, time})) return kNaN;
  return day * kMsPerDay + time;
}
double TimeClip(double t) {
  if (!std::isfinite(t) || std::fabs(t) > 8.64e15) return kNaN;
  return std::floor(t);
}

// YYYY-MM-DDTHH:mm:ss.sss followed by an optional +hh:mm / -hh:mm offset;
// fields after the first that does not match keep their defaults.
double Parse(const char* text) {
  double f[7] = {1970, 1, 1, 0, 0, 0, 0};
  const int widths[7] = {4, 2, 2, 2, 2, 2, 3};
  const char seps[7] = {'-', '-', 'T', ':', ':', '.', 0};
  const char* p = text ? text : "";
  bool complete = true;
  for (int i = 0; i < 7; ++i) {
    double v = 0;
    int k = 0;
    for (; k < widths[i] && p[k] >= '0' && p[k] <= '9'; ++k) v = v * 10 + (p[k] - '0');
    if (k < widths[i]) {
      complete = false;
      break;
    }
    f[i] = v;
    p += k;
    if (seps[i]) {
      if (*p != seps[i]) {
        complete = false;
        break;
      }
      ++p;
    }
  }
  // The offset's two fields are read like the others: hours take their value
  // when both are digits, and the minutes only after a ":".
  double sign = 1, oh = 0, om = 0;
  if (complete && (*p == '+' || *p == '-')) {
    sign = *p == '-' ? -1 : 1;
    const auto twoDigits = [](const char* q) { return q[0] >= '0' && q[0] <= '9' && q[1] >= '0' && q[1] <= '9'; };
    const char* q = p + 1;
    if (twoDigits(q)) {
      oh = (q[0] - '0') * 10 + (q[1] - '0');
      if (q[2] == ':' && twoDigits(q + 3)) om = (q[3] - '0') * 10 + (q[4] - '0');
    }
  }
  const double t = MakeDate(MakeDay(f[0], f[1] - 1, f[2]), MakeTime(f[3], f[4], f[5], f[6]));
  const double offset = MakeTime(oh, om, 0, 0);
  return std::isnan(t) || std::isnan(offset) ? kNaN : t - sign * offset;
}

double Now() { return static_cast<double>(std::time(nullptr)) * 1000.0; }

}  // namespace date

namespace {

#define ROUTINE(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)

RValue Arg(int argc, RValue* args, int i) { return i < argc ? args[i] : MakeUndefined(); }

void SetReal(RValue* result, double d) {
  RValue_Free(result);
  *result = MakeReal(d);
}

ROUTINE(Unimplemented) {
  (void)result, (void)self, (void)other, (void)argc, (void)args;
  ThrowReferenceError("unimplemented function");
}

// ---- Date ----

// The Date constructor reads its numbers with the runner's argument reader: a
// finite real as it is, NaN and infinities as 0, a text that is no number as
// NaN, and a kind that is no number as the reader's runtime error.
double ReaderArg(int argc, RValue* args, int i, double fallback) { return i < argc ? VXGetReal(args, i) : fallback; }

double DateFromArguments(int argc, RValue* args) {
  if (argc == 0) return date::Now();
  if (argc == 1) {
    if (args[0].Kind() == KIND_STRING) return date::Parse(RValue_GetText(&args[0]));
    return ReaderArg(argc, args, 0, 0);
  }
  double year = ReaderArg(argc, args, 0, 0);
  const double month = ReaderArg(argc, args, 1, 0);
  if (!std::isnan(year) && year >= 0 && year <= 99) year += 1900;
  return date::TimeClip(date::MakeDate(date::MakeDay(year, month, ReaderArg(argc, args, 2, 1)),
                                       date::MakeTime(ReaderArg(argc, args, 3, 0), ReaderArg(argc, args, 4, 0),
                                                      ReaderArg(argc, args, 5, 0), ReaderArg(argc, args, 6, 0))));
}

std::string IsoText(double t) {
  const auto mod = [](double a, double b) { return a - b * std::floor(a / b); };
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", static_cast<int>(date::YearFromTime(t)),
                date::MonthFromTime(t) + 1, static_cast<int>(date::DateFromTime(t)),
                static_cast<int>(mod(std::floor(t / 3600000), 24)), static_cast<int>(mod(std::floor(t / 60000), 60)),
                static_cast<int>(mod(std::floor(t / 1000), 60)), static_cast<int>(mod(t, 1000)));
  return buf;
}

ROUTINE(DateConstruct) {
  (void)self, (void)other;
  VXObjectBase* d = NewObject(g_VMGame.dateProto, "Date");
  Define(d, "[[PrimitiveValue]]", MakeReal(DateFromArguments(argc, args)), 0);
  RValue_Free(result);
  *result = ObjectValue(d);
}
ROUTINE(DateToISOString) {
  (void)other, (void)argc, (void)args;
  RValue* pv = OwnProperty(ThisObject(self), "[[PrimitiveValue]]");
  if (!pv) return ThrowRangeError("NoMessage");
  const double t = pv->real;
  // A time outside the calendar has no text.
  if (!std::isfinite(t) || std::fabs(t) > 8.64e15) return ThrowRangeError("Invalid time value");
  SetText(result, IsoText(t));
}
ROUTINE(DateCall) {
  (void)self, (void)other;
  // The text of a Date made from the same arguments.
  const double t = DateFromArguments(argc, args);
  SetText(result, std::isfinite(t) && std::fabs(t) <= 8.64e15 ? IsoText(t) : "Invalid Date");
}
ROUTINE(DateNow) {
  (void)self, (void)other, (void)argc, (void)args;
  SetReal(result, date::Now());
}
// Each field given is read by the runner's real reader, as new Date reads
// them: a text that is no number is NaN (and so is the time), a kind that is
// no number is the reader's runtime error.
ROUTINE(DateUTC) {
  (void)self, (void)other;
  double year = ReaderArg(argc, args, 0, 0);
  if (!std::isnan(year) && year >= 0 && year <= 99) year += 1900;
  SetReal(result,
          date::TimeClip(date::MakeDate(date::MakeDay(year, ReaderArg(argc, args, 1, 0), ReaderArg(argc, args, 2, 1)),
                                        date::MakeTime(ReaderArg(argc, args, 3, 0), ReaderArg(argc, args, 4, 0),
                                                       ReaderArg(argc, args, 5, 0), ReaderArg(argc, args, 6, 0)))));
}
// The first argument must be a string: any other kind is the string reader's
// runtime error (an object or a string without text reads as no text).
ROUTINE(DateParse) {
  (void)self, (void)other;
  const char* text = argc > 0 ? VXGetString(args, 0) : nullptr;
  SetReal(result, date::Parse(text));
}

// ---- RegExp ----

// Bounds on a match: backtracking steps, nesting depth and heap. A hostile
// pattern or subject ends with a RangeError instead of hanging or
// overflowing the stack.
constexpr uint32_t kMatchLimit = 1000000;
constexpr uint32_t kDepthLimit = 2000;
constexpr uint32_t kHeapLimitKiB = 16 * 1024;
constexpr uint32_t kParensNestLimit = 200;
constexpr size_t kMaxPatternBytes = 32 * 1024;

// The compiled pattern a RegExp object owns (freed with the object's value).
class CompiledPattern : public OwnedPointee {
 public:
  explicit CompiledPattern(pcre2_code* code) : code(code) {}
  ~CompiledPattern() override { pcre2_code_free(code); }
  pcre2_code* code;
};

// Compiles a pattern; a refused one raises a SyntaxError and gives null.
pcre2_code* Compile(const std::string& source, const std::string& flags) {
  uint32_t options = PCRE2_UTF | PCRE2_ALT_BSUX;
  for (char f : flags) {
    if (f == 'i') options |= PCRE2_CASELESS;
    else if (f == 'm') options |= PCRE2_MULTILINE;
    else if (f != 'g') {
      ThrowSyntaxError("Invalid flags supplied to RegExp constructor");
      return nullptr;
    }
  }
  if (source.size() > kMaxPatternBytes) {
    ThrowSyntaxError("Invalid regular expression: the pattern is too long");
    return nullptr;
  }
  pcre2_compile_context* cc = pcre2_compile_context_create(nullptr);
  pcre2_set_parens_nest_limit(cc, kParensNestLimit);
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), options, &error, &offset,
                                   cc);
  pcre2_compile_context_free(cc);
  if (!code) {
    PCRE2_UCHAR text[256];
    pcre2_get_error_message(error, text, sizeof text);
    const std::string message = "Invalid regular expression: /" + source + "/: " + reinterpret_cast<char*>(text);
    ThrowSyntaxError(message.c_str());
  }
  return code;
}

struct Match {
  bool found = false;
  std::vector<std::pair<size_t, size_t>> groups;  // byte ranges; npos for an unmatched group
};

// One match from byte offset `start`; false (with an exception raised) when
// a limit was hit or the subject is not valid UTF-8.
bool Exec(pcre2_code* code, const std::string& subject, size_t start, Match* m) {
  pcre2_match_context* mc = pcre2_match_context_create(nullptr);
  pcre2_set_match_limit(mc, kMatchLimit);
  pcre2_set_depth_limit(mc, kDepthLimit);
  pcre2_set_heap_limit(mc, kHeapLimitKiB);
  pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
  const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start, 0, md, mc);
  bool ok = true;
  if (rc >= 0) {
    m->found = true;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    const uint32_t pairs = pcre2_get_ovector_count(md);
    for (uint32_t i = 0; i < pairs; ++i) {
      const bool set = static_cast<int>(i) < rc && ov[2 * i] != PCRE2_UNSET;
      m->groups.push_back(set ? std::make_pair(ov[2 * i], ov[2 * i + 1])
                              : std::make_pair(std::string::npos, std::string::npos));
    }
  } else if (rc != PCRE2_ERROR_NOMATCH) {
    ok = false;
    if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT) {
      ThrowRangeError("RegExp: the match ran past its limit");
    } else {
      PCRE2_UCHAR text[256];
      pcre2_get_error_message(rc, text, sizeof text);
      ThrowSyntaxError(reinterpret_cast<char*>(text));
    }
  }
  pcre2_match_data_free(md);
  pcre2_match_context_free(mc);
  return ok;
}

pcre2_code* PatternOf(VXObjectBase* o) {
  RValue* p = o ? OwnProperty(o, "[[Pattern]]") : nullptr;
  return p && p->Kind() == KIND_PTR && p->ptr ? static_cast<CompiledPattern*>(static_cast<OwnedPointee*>(p->ptr))->code
                                              : nullptr;
}

bool IsRegExp(const RValue* v) { return IsObject(v) && PatternOf(v->obj) != nullptr; }

bool FlagSet(VXObjectBase* o, const char* name) {
  RValue* v = OwnProperty(o, name);
  return v && ToBoolean(v);
}

VXObjectBase* NewRegExp(const std::string& source, const std::string& flags) {
  pcre2_code* code = Compile(source, flags);
  if (!code) return nullptr;
  VXObjectBase* r = NewObject(g_VMGame.regexpProto, "RegExp");
  RValue owned = MakePtr(new CompiledPattern(code));
  owned.flags = VALUE_FLAG_OWNS_POINTER;
  Define(r, "[[Pattern]]", MakeUndefined(), 0);
  // The property takes the pointer over (the copy of a pointer never owns it).
  *OwnProperty(r, "[[Pattern]]") = owned;
  RValue s = MakeUndefined();
  SetText(&s, source);
  Define(r, "source", s, 0);
  RValue_Free(&s);
  Define(r, "global", MakeBool(flags.find('g') != std::string::npos), 0);
  Define(r, "ignoreCase", MakeBool(flags.find('i') != std::string::npos), 0);
  Define(r, "multiline", MakeBool(flags.find('m') != std::string::npos), 0);
  Define(r, "lastIndex", MakeReal(0), kWritable);
  return r;
}

ROUTINE(RegExpConstruct) {
  (void)self, (void)other;
  const RValue p = Arg(argc, args, 0), f = Arg(argc, args, 1);
  std::string source = p.Kind() == KIND_UNDEFINED ? "(?:)" : Text(&p);
  if (IsRegExp(&p)) {
    RValue* s = OwnProperty(p.obj, "source");
    source = s ? Text(s) : source;
  }
  if (Pending()) return;
  const std::string flags = f.Kind() == KIND_UNDEFINED ? "" : Text(&f);
  if (VXObjectBase* r = NewRegExp(source, flags)) {
    RValue_Free(result);
    *result = ObjectValue(r);
  }
}

size_t Utf16Length(const std::string& s, size_t bytes) { return ToUtf16(s.substr(0, bytes).c_str()).size(); }
size_t ByteOffset(const std::string& s, double units) {
  if (units <= 0) return 0;
  const std::u16string u = ToUtf16(s.c_str());
  if (units >= u.size()) return s.size();
  return FromUtf16(u.substr(0, static_cast<size_t>(units))).size();
}

// exec: the match as an array (index and input set), or null; a global
// pattern starts at lastIndex and moves it.
bool RunExec(VXObjectBase* r, const std::string& subject, RValue* result) {
  const bool global = FlagSet(r, "global");
  size_t start = 0;
  if (global) {
    RValue last = MakeUndefined();
    Get(r, "lastIndex", &last);
    const double li = ToIntegerOr(&last, 0);
    RValue_Free(&last);
    if (li < 0 || li > static_cast<double>(ToUtf16(subject.c_str()).size())) {
      const RValue zero = MakeReal(0);
      Put(r, "lastIndex", &zero);
      RValue_Free(result);
      *result = ObjectValue(nullptr);
      return true;
    }
    start = ByteOffset(subject, li);
  }
  Match m;
  if (!Exec(PatternOf(r), subject, start, &m)) return false;
  RValue_Free(result);
  if (!m.found) {
    if (global) {
      const RValue zero = MakeReal(0);
      Put(r, "lastIndex", &zero);
    }
    *result = ObjectValue(nullptr);
    return true;
  }
  VXObjectBase* a = NewArray(0);
  for (size_t i = 0; i < m.groups.size(); ++i) {
    RValue v = MakeUndefined();
    if (m.groups[i].first != std::string::npos)
      SetText(&v, subject.substr(m.groups[i].first, m.groups[i].second - m.groups[i].first));
    ArraySet(a, static_cast<uint32_t>(i), &v);
    RValue_Free(&v);
  }
  Define(a, "index", MakeReal(static_cast<double>(Utf16Length(subject, m.groups[0].first))), kAllAttributes);
  RValue input = MakeUndefined();
  SetText(&input, subject);
  Define(a, "input", input, kAllAttributes);
  RValue_Free(&input);
  if (global) {
    size_t end = m.groups[0].second;
    if (end == m.groups[0].first) ++end;  // an empty match still moves on
    const RValue next = MakeReal(static_cast<double>(Utf16Length(subject, std::min(end, subject.size()))) +
                                 (end > subject.size() ? 1 : 0));
    Put(r, "lastIndex", &next);
  }
  *result = ObjectValue(a);
  return true;
}

VXObjectBase* ThisRegExp(CInstance* self) {
  VXObjectBase* o = ThisObject(self);
  if (!PatternOf(o)) {
    ThrowTypeError("RegExp method called on an object that is not a RegExp");
    return nullptr;
  }
  return o;
}

ROUTINE(RegExpExec) {
  (void)other;
  VXObjectBase* r = ThisRegExp(self);
  if (!r) return;
  const RValue s = Arg(argc, args, 0);
  RunExec(r, Text(&s), result);
}
ROUTINE(RegExpTest) {
  (void)other;
  VXObjectBase* r = ThisRegExp(self);
  if (!r) return;
  const RValue s = Arg(argc, args, 0);
  RValue m = MakeUndefined();
  const bool ok = RunExec(r, Text(&s), &m);
  const bool found = ok && IsObject(&m);
  RValue_Free(&m);
  if (!ok) return;
  RValue_Free(result);
  *result = MakeBool(found);
}
ROUTINE(RegExpToString) {
  (void)other, (void)argc, (void)args;
  VXObjectBase* r = ThisRegExp(self);
  if (!r) return;
  RValue* s = OwnProperty(r, "source");
  std::string text = "/" + (s ? Text(s) : std::string()) + "/";
  if (FlagSet(r, "global")) text += "g";
  if (FlagSet(r, "ignoreCase")) text += "i";
  if (FlagSet(r, "multiline")) text += "m";
  SetText(result, text);
}

// ---- JSON.parse ----

RValue FromJson(json_object* j, int depth);

VXObjectBase* ObjectFromJson(json_object* j, int depth) {
  VXObjectBase* o = NewObject(R().objectProto, "Object");
  json_object_object_foreach(j, key, value) {
    if (!value) continue;  // null members are left out
    RValue v = FromJson(value, depth + 1);
    Define(o, key, v, kAllAttributes);
    RValue_Free(&v);
  }
  return o;
}

RValue FromJson(json_object* j, int depth) {
  RValue v = MakeUndefined();
  switch (json_object_get_type(j)) {
    case json_type_null: return ObjectValue(nullptr);
    case json_type_boolean: return MakeBool(json_object_get_boolean(j));
    case json_type_double: return MakeReal(json_object_get_double(j));
    case json_type_int: return MakeReal(static_cast<double>(json_object_get_int64(j)));
    case json_type_string: SetText(&v, json_object_get_string(j)); return v;
    case json_type_object: return ObjectValue(ObjectFromJson(j, depth));
    case json_type_array: {
      // A JSON array becomes an array (what it becomes inside an object is this
      // system's choice; a number 0 in its place would lose the member).
      VXObjectBase* a = NewArray(0);
      const size_t n = json_object_array_length(j);
      for (size_t i = 0; i < n; ++i) {
        RValue e = FromJson(json_object_array_get_idx(j, i), depth + 1);
        ArraySet(a, static_cast<uint32_t>(i), &e);
        RValue_Free(&e);
      }
      return ObjectValue(a);
    }
  }
  return v;
}

ROUTINE(JsonParse) {
  (void)self, (void)other;
  const RValue a = Arg(argc, args, 0);
  RValue textValue = MakeUndefined();
  const int status = ToString(&textValue, &a);
  if (status == 2) return;
  if (status == 1) return ThrowTypeError("Could not convert JSON.parse argument to string before parsing");
  const char* t = RValue_GetText(&textValue);
  const std::string text = t ? t : "";
  RValue_Free(&textValue);
  // json-c's own nesting limit (32) keeps a deeply nested text off the stack.
  json_tokener* tok = json_tokener_new();
  json_object* parsed = json_tokener_parse_ex(tok, text.c_str(), static_cast<int>(text.size()));
  const json_tokener_error error = json_tokener_get_error(tok);
  const size_t stopped = json_tokener_get_parse_end(tok);
  json_tokener_free(tok);
  // A text the parser stopped in before its end, read or not, names where it
  // stopped; white space after a whole object is let through (a text read from
  // a file ends with a newline).
  if (stopped < text.size()) {
    size_t rest = stopped;
    while (error == json_tokener_success && rest < text.size() && std::strchr(" \t\r\n", text[rest])) ++rest;
    if (rest < text.size()) {
      json_object_put(parsed);
      char message[128];
      std::snprintf(message, sizeof message, "JSON.parse - unexpected non-whitespace character at pos %d of input",
                    static_cast<int>(stopped));
      return ThrowSyntaxError(message);
    }
  }
  if (error != json_tokener_success) {
    json_object_put(parsed);
    return ThrowSyntaxError("JSON.parse - error parsing input data");
  }
  RValue v = FromJson(parsed, 0);
  json_object_put(parsed);
  RValue_Free(result);
  *result = v;
}

#undef ROUTINE

}  // namespace

void InitExtras(VXObjectBase* global) {
  Realm& r = R();
  // Date: toISOString, now, UTC and parse; the other methods are declared
  // but not implemented.
  g_VMGame.dateProto = NewObject(r.objectProto, "Date");
  static const char* const kDateMethods[] = {"toString",
                                             "toDateString",
                                             "toTimeString",
                                             "toLocaleString",
                                             "toLocaleDateString",
                                             "toLocaleTimeString",
                                             "valueOf",
                                             "getTime",
                                             "getFullYear",
                                             "getUTCFullYear",
                                             "getMonth",
                                             "getUTCMonth",
                                             "getDate",
                                             "getUTCDate",
                                             "getDay",
                                             "getUTCDay",
                                             "getHours",
                                             "getUTCHours",
                                             "getMinutes",
                                             "getUTCMinutes",
                                             "getSeconds",
                                             "getUTCSeconds",
                                             "getMilliseconds",
                                             "getUTCMilliseconds",
                                             "getTimezoneOffset",
                                             "setTime",
                                             "setMilliseconds",
                                             "setUTCMilliseconds",
                                             "setSeconds",
                                             "setUTCSeconds",
                                             "setMinutes",
                                             "setUTCMinutes",
                                             "setHours",
                                             "setUTCHours",
                                             "setDate",
                                             "setUTCDate",
                                             "setMonth",
                                             "setUTCMonth",
                                             "setFullYear",
                                             "setUTCFullYear",
                                             "toUTCString",
                                             "toISOString",
                                             "toJSON"};
  for (const char* name : kDateMethods) {
    Method(g_VMGame.dateProto, name, std::strcmp(name, "toISOString") == 0 ? DateToISOString : Unimplemented, 0);
  }
  VXObjectBase* dateCtor = Constructor(global, "Date", DateCall, DateConstruct, 7, g_VMGame.dateProto,
                                       kMethodAttributes);
  Define(dateCtor, "now", ObjectValue(NewNativeFunction(DateNow, 0)), 0);
  Define(dateCtor, "UTC", ObjectValue(NewNativeFunction(DateUTC, 7)), 0);
  Define(dateCtor, "parse", ObjectValue(NewNativeFunction(DateParse, 0)), 0);

  // RegExp.
  g_VMGame.regexpProto = NewObject(r.objectProto, "RegExp");
  Method(g_VMGame.regexpProto, "toString", RegExpToString, 0);
  Method(g_VMGame.regexpProto, "exec", RegExpExec, 0);
  Method(g_VMGame.regexpProto, "test", RegExpTest, 0);
  Constructor(global, "RegExp", RegExpConstruct, RegExpConstruct, 0, g_VMGame.regexpProto, kMethodAttributes);

  // JSON: a plain object.
  VXObjectBase* json = NewObject(r.objectProto, "Object");
  Method(json, "parse", JsonParse, 0);
  Method(json, "stringify", JsonStringify, 0);
  Define(global, "JSON", ObjectValue(json), 0);
}

}  // namespace js
