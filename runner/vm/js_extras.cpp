// Date (time values and their calendar arithmetic), RegExp (declared, not
// implemented) and JSON.parse (json-c).
#include <json-c/json.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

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
  // The text of a Date made from the same arguments. Date.prototype.toString
  // is one of the unimplemented methods, so converting the Date through it
  // would make every plain call of Date raise; the text is written here, in
  // the form toISOString gives.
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
    // A boolean member is the bool itself (typeof gives "boolean"), not the
    // real 1 or 0 the runner's scalar reader would make of it.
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

  // RegExp: declared, not implemented; calling or constructing one, and each
  // of its methods, raises the ReferenceError of an unimplemented function.
  g_VMGame.regexpProto = NewObject(r.objectProto, "RegExp");
  for (const char* name : {"toString", "exec", "test"}) Method(g_VMGame.regexpProto, name, Unimplemented, 0);
  Constructor(global, "RegExp", Unimplemented, Unimplemented, 0, g_VMGame.regexpProto, kMethodAttributes);

  // JSON: a plain object.
  VXObjectBase* json = NewObject(r.objectProto, "Object");
  Method(json, "parse", JsonParse, 0);
  Method(json, "stringify", JsonStringify, 0);
  Define(global, "JSON", ObjectValue(json), 0);
}

}  // namespace js
