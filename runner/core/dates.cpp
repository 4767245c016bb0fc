#include "runner/core/dates.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale>

#include "runner/core/args.h"
#include "runner/core/console.h"
#include "runner/core/function_table.h"

namespace {

bool g_utc = false;

// Linux's time functions are thread-safe only in their _r forms. Times
// before 1970 are not dates of this runner: they fail like an unreadable
// time, although the C library could break them down.
bool BreakdownSeconds(int64_t t, bool utc, std::tm& out) {
  if (t < 0) return false;
  std::time_t tt = static_cast<std::time_t>(t);
  return (utc ? gmtime_r(&tt, &out) : localtime_r(&tt, &out)) != nullptr;
}

}  // namespace

void Date_SetUtc(bool utc) { g_utc = utc; }
bool Date_IsUtc() { return g_utc; }

bool Date_IsLeapYear(int year) { return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0); }

int Date_DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return kDays[month - 1] + (month == 2 && Date_IsLeapYear(year) ? 1 : 0);
}

double Date_FromSeconds(int64_t t) { return (static_cast<double>(t) + 0.5) / 86400.0 + kDateUnixEpoch; }

// Seconds since 1970 of a date-time, truncated toward zero. Values close to
// the 1970 epoch convert like every other value.
int64_t Date_ToSeconds(double date) { return static_cast<int64_t>((date - kDateUnixEpoch) * 86400.0); }

bool Date_Breakdown(double date, std::tm& out) {
  if (!std::isfinite(date)) return false;
  return BreakdownSeconds(Date_ToSeconds(date), g_utc, out);
}

bool Date_BreakdownUtc(double date, std::tm& out) {
  if (!std::isfinite(date)) return false;
  return BreakdownSeconds(Date_ToSeconds(date), true, out);
}

bool Date_Build(std::tm fields, double& out) {
  fields.tm_isdst = -1;
  std::time_t t = g_utc ? timegm(&fields) : mktime(&fields);
  // Anything before 1970 (and a conversion the C library refuses) fails.
  if (t < 0) return false;
  out = Date_FromSeconds(static_cast<int64_t>(t));
  return true;
}

std::tm Date_CurrentTm() {
  std::tm now{};
  BreakdownSeconds(static_cast<int64_t>(std::time(nullptr)), g_utc, now);
  return now;
}

double Date_Now() { return Date_FromSeconds(static_cast<int64_t>(std::time(nullptr))); }

int64_t Date_SecondsOfYear(int year, int month, int day, int hour, int minute, int second) {
  if (year < 0) return 0;
  int64_t days = day - 1;
  for (int m = 1; m < month && m <= 12; ++m) days += Date_DaysInMonth(year, m);
  return second + 60LL * minute + 3600LL * hour + 86400LL * days;
}

std::string Date_Format(double date, const char* format) {
  std::tm tm{};
  if (!Date_Breakdown(date, tm)) return "invalid time";
  // The user's locale, without switching the process-wide one while other
  // threads may be formatting too.
  locale_t user = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
  if (!user) user = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  locale_t previous = uselocale(user);
  char buf[1024];
  size_t n = std::strftime(buf, sizeof buf, format, &tm);
  uselocale(previous);
  freelocale(user);
  return std::string(buf, n);
}

// ---- built-ins ----

namespace {

void SetReal(RValue* r, double v) { *r = MakeReal(v); }
void SetText(RValue* r, const std::string& s) { RValue_SetStringLen(r, s.data(), static_cast<uint32_t>(s.size())); }

void Create(RValue* result, std::tm fields) {
  double date = 0;
  if (!Date_Build(fields, date)) {
    VXError("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
    date = Date_FromSeconds(-1);
  }
  SetReal(result, date);
}

BUILTIN_ROUTINE(F_DateCurrentDatetime) { SetReal(result, Date_Now()); }

BUILTIN_ROUTINE(F_DateCreateDatetime) {
  std::tm f{};
  f.tm_year = std::max(0, VXGetInt32(args, 0) - 1900);
  f.tm_mon = VXGetInt32(args, 1) - 1;
  f.tm_mday = VXGetInt32(args, 2);
  f.tm_hour = VXGetInt32(args, 3);
  f.tm_min = VXGetInt32(args, 4);
  f.tm_sec = VXGetInt32(args, 5);
  Create(result, f);
}

BUILTIN_ROUTINE(F_DateCreateDate) {
  std::tm f{};
  f.tm_year = VXGetInt32(args, 0) - 1900;
  f.tm_mon = VXGetInt32(args, 1) - 1;
  f.tm_mday = VXGetInt32(args, 2);
  Create(result, f);
}

// A time of day on day 0 of January 1900: always before 1970, so always the
// conversion error.
BUILTIN_ROUTINE(F_DateCreateTime) {
  std::tm f{};
  f.tm_mday = 0;
  f.tm_hour = VXGetInt32(args, 0);
  f.tm_min = VXGetInt32(args, 1);
  f.tm_sec = VXGetInt32(args, 2);
  Create(result, f);
}

bool ValidTime(int32_t h, int32_t m, int32_t s) {
  return static_cast<uint32_t>(h) < 24 && static_cast<uint32_t>(m) < 60 && static_cast<uint32_t>(s) < 60;
}
bool ValidDate(int32_t y, int32_t mo, int32_t d) {
  return y >= 1970 && mo >= 1 && mo <= 12 && d >= 1 && d <= Date_DaysInMonth(y, mo);
}

BUILTIN_ROUTINE(F_DateValidDatetime) {
  SetReal(result, ValidDate(VXGetInt32(args, 0), VXGetInt32(args, 1), VXGetInt32(args, 2)) &&
                          ValidTime(VXGetInt32(args, 3), VXGetInt32(args, 4), VXGetInt32(args, 5))
                      ? 1
                      : 0);
}
BUILTIN_ROUTINE(F_DateValidDate) {
  SetReal(result, ValidDate(VXGetInt32(args, 0), VXGetInt32(args, 1), VXGetInt32(args, 2)) ? 1 : 0);
}
BUILTIN_ROUTINE(F_DateValidTime) {
  SetReal(result, ValidTime(VXGetInt32(args, 0), VXGetInt32(args, 1), VXGetInt32(args, 2)) ? 1 : 0);
}

template <int std::tm::*Field, int Scale>
BUILTIN_ROUTINE(F_DateInc) {
  std::tm tm{};
  if (!Date_BreakdownUtc(VXGetReal(args, 0), tm)) {
    SetReal(result, -1);
    return;
  }
  tm.*Field += static_cast<int>(VXGetReal(args, 1)) * Scale;
  tm.tm_isdst = 0;
  SetReal(result, Date_FromSeconds(static_cast<int64_t>(timegm(&tm))));
}

enum class Part { Year, Month, Week, Day, Hour, Minute, Second, Weekday };

template <Part P>
BUILTIN_ROUTINE(F_DateGet) {
  std::tm tm{};
  if (!Date_Breakdown(VXGetReal(args, 0), tm)) {
    SetReal(result, -1);
    return;
  }
  int v = 0;
  switch (P) {
    case Part::Year: v = tm.tm_year + 1900; break;
    case Part::Month: v = tm.tm_mon + 1; break;
    case Part::Week: v = tm.tm_yday / 7; break;
    case Part::Day: v = tm.tm_mday; break;
    case Part::Hour: v = tm.tm_hour; break;
    case Part::Minute: v = tm.tm_min; break;
    case Part::Second: v = tm.tm_sec; break;
    case Part::Weekday: v = tm.tm_wday; break;
  }
  SetReal(result, v);
}

template <int Divisor, int DayOffset>
BUILTIN_ROUTINE(F_DateOfYear) {
  std::tm tm{};
  if (!Date_Breakdown(VXGetReal(args, 0), tm)) {
    SetReal(result, 0);
    return;
  }
  int64_t s = Date_SecondsOfYear(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday + DayOffset, tm.tm_hour, tm.tm_min,
                                 tm.tm_sec);
  SetReal(result, static_cast<double>(s / Divisor));
}

BUILTIN_ROUTINE(F_DateDayOfYear) {
  std::tm tm{};
  if (!Date_Breakdown(VXGetReal(args, 0), tm)) {
    SetReal(result, 0);
    return;
  }
  SetReal(result, static_cast<double>(Date_SecondsOfYear(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday + 1, 0, 0, 0) /
                                      86400));
}

template <int Numerator, int Denominator100>
BUILTIN_ROUTINE(F_DateSpan) {
  SetReal(result, std::fabs(VXGetReal(args, 0) - VXGetReal(args, 1)) * Numerator * 100.0 / Denominator100);
}

int Compare(double a, double b) { return a == b ? 0 : (a > b ? 1 : -1); }

BUILTIN_ROUTINE(F_DateCompareDatetime) { SetReal(result, Compare(VXGetReal(args, 0), VXGetReal(args, 1))); }
BUILTIN_ROUTINE(F_DateCompareDate) { SetReal(result, Compare(VXGetInt32(args, 0), VXGetInt32(args, 1))); }
BUILTIN_ROUTINE(F_DateCompareTime) {
  double a = VXGetReal(args, 0), b = VXGetReal(args, 1);
  SetReal(result, Compare(a - std::trunc(a), b - std::trunc(b)));
}
BUILTIN_ROUTINE(F_DateDateOf) { SetReal(result, VXGetInt32(args, 0)); }
BUILTIN_ROUTINE(F_DateTimeOf) {
  double a = VXGetReal(args, 0);
  SetReal(result, a - std::trunc(a));
}

BUILTIN_ROUTINE(F_DateDatetimeString) { SetText(result, Date_Format(VXGetReal(args, 0), "%c")); }
BUILTIN_ROUTINE(F_DateDateString) { SetText(result, Date_Format(VXGetReal(args, 0), "%x")); }
BUILTIN_ROUTINE(F_DateTimeString) { SetText(result, Date_Format(VXGetReal(args, 0), "%X")); }

BUILTIN_ROUTINE(F_DateDaysInMonth) {
  std::tm tm{};
  SetReal(result, Date_Breakdown(VXGetReal(args, 0), tm) ? Date_DaysInMonth(tm.tm_year + 1900, tm.tm_mon + 1) : 0);
}
BUILTIN_ROUTINE(F_DateDaysInYear) {
  std::tm tm{};
  SetReal(result, Date_Breakdown(VXGetReal(args, 0), tm) && Date_IsLeapYear(tm.tm_year + 1900) ? 366 : 365);
}
BUILTIN_ROUTINE(F_DateLeapYear) {
  std::tm tm{};
  SetReal(result, Date_Breakdown(VXGetReal(args, 0), tm) && Date_IsLeapYear(tm.tm_year + 1900) ? 1 : 0);
}
BUILTIN_ROUTINE(F_DateIsToday) {
  std::tm tm{};
  std::tm now = Date_CurrentTm();
  SetReal(result, Date_Breakdown(VXGetReal(args, 0), tm) && tm.tm_year == now.tm_year && tm.tm_mon == now.tm_mon &&
                          tm.tm_yday == now.tm_yday
                      ? 1
                      : 0);
}
BUILTIN_ROUTINE(F_DateSetTimezone) {
  Date_SetUtc(VXGetReal(args, 0) != 0);
  SetReal(result, 0);
}
BUILTIN_ROUTINE(F_DateGetTimezone) { SetReal(result, Date_IsUtc() ? 1 : 0); }

struct GroupEntry {
  const char* name;
  BuiltinRoutine routine;
  int argCount;
};

const GroupEntry kDateBuiltins[] = {
    {"date_current_datetime", F_DateCurrentDatetime, 0},
    {"date_current_date", F_DateCurrentDatetime, 0},
    {"date_current_time", F_DateCurrentDatetime, 0},
    {"date_create_datetime", F_DateCreateDatetime, 6},
    {"date_create_date", F_DateCreateDate, 3},
    {"date_create_time", F_DateCreateTime, 3},
    {"date_valid_datetime", F_DateValidDatetime, 6},
    {"date_valid_date", F_DateValidDate, 3},
    {"date_valid_time", F_DateValidTime, 3},
    {"date_inc_year", F_DateInc<&std::tm::tm_year, 1>, 2},
    {"date_inc_month", F_DateInc<&std::tm::tm_mon, 1>, 2},
    {"date_inc_week", F_DateInc<&std::tm::tm_mday, 7>, 2},
    {"date_inc_day", F_DateInc<&std::tm::tm_mday, 1>, 2},
    {"date_inc_hour", F_DateInc<&std::tm::tm_hour, 1>, 2},
    {"date_inc_minute", F_DateInc<&std::tm::tm_min, 1>, 2},
    {"date_inc_second", F_DateInc<&std::tm::tm_sec, 1>, 2},
    {"date_get_year", F_DateGet<Part::Year>, 1},
    {"date_get_month", F_DateGet<Part::Month>, 1},
    {"date_get_week", F_DateGet<Part::Week>, 1},
    {"date_get_day", F_DateGet<Part::Day>, 1},
    {"date_get_hour", F_DateGet<Part::Hour>, 1},
    {"date_get_minute", F_DateGet<Part::Minute>, 1},
    {"date_get_second", F_DateGet<Part::Second>, 1},
    {"date_get_weekday", F_DateGet<Part::Weekday>, 1},
    {"date_get_day_of_year", F_DateDayOfYear, 1},
    {"date_get_hour_of_year", F_DateOfYear<3600, 0>, 1},
    {"date_get_minute_of_year", F_DateOfYear<60, 0>, 1},
    {"date_get_second_of_year", F_DateOfYear<1, 0>, 1},
    {"date_year_span", F_DateSpan<1, 36525>, 2},
    {"date_month_span", F_DateSpan<12, 36525>, 2},
    {"date_week_span", F_DateSpan<1, 700>, 2},
    {"date_day_span", F_DateSpan<1, 100>, 2},
    {"date_hour_span", F_DateSpan<24, 100>, 2},
    {"date_minute_span", F_DateSpan<1440, 100>, 2},
    {"date_second_span", F_DateSpan<86400, 100>, 2},
    {"date_compare_datetime", F_DateCompareDatetime, 2},
    {"date_compare_date", F_DateCompareDate, 2},
    {"date_compare_time", F_DateCompareTime, 2},
    {"date_date_of", F_DateDateOf, 1},
    {"date_time_of", F_DateTimeOf, 1},
    {"date_datetime_string", F_DateDatetimeString, 1},
    {"date_date_string", F_DateDateString, 1},
    {"date_time_string", F_DateTimeString, 1},
    {"date_days_in_month", F_DateDaysInMonth, 1},
    {"date_days_in_year", F_DateDaysInYear, 1},
    {"date_leap_year", F_DateLeapYear, 1},
    {"date_is_today", F_DateIsToday, 1},
    {"date_set_timezone", F_DateSetTimezone, 1},
    {"date_get_timezone", F_DateGetTimezone, 0},
};

}  // namespace

void Date_RegisterBuiltins() {
  for (const GroupEntry& e : kDateBuiltins) Function_Add(e.name, e.routine, e.argCount, false);
}
