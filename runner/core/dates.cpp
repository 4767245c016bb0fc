#include "runner/core/dates.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale>

#include "runner/core/args.h"
#include "runner/core/binder.h"
#include "runner/core/console.h"
#include "runner/core/core_lifetime.h"
#include "runner/core/function_table.h"
#include "runner/core/numeric.h"

namespace {


// Linux's time functions are thread-safe only in their _r forms. Times
// before 1970 are not dates of this runner: they fail like an unreadable
// time, although the C library could break them down.
bool BreakdownSeconds(int64_t t, bool utc, std::tm& out) {
  if (t < 0) return false;
  std::time_t tt = static_cast<std::time_t>(t);
  return (utc ? gmtime_r(&tt, &out) : localtime_r(&tt, &out)) != nullptr;
}

}  // namespace

void Date_SetUtc(bool utc) { g_CoreProcess.utc = utc; }
bool Date_IsUtc() { return g_CoreProcess.utc; }

bool Date_IsLeapYear(int year) { return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0); }

int Date_DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return kDays[month - 1] + (month == 2 && Date_IsLeapYear(year) ? 1 : 0);
}

double Date_FromSeconds(int64_t t) { return (static_cast<double>(t) + 0.5) / 86400.0 + kDateUnixEpoch; }

// Seconds since 1970 of a date-time, truncated toward zero. Values close to
// the 1970 epoch convert like every other value; one too far off for 64 bits
// gives the least count, which no date breaks down from.
int64_t Date_ToSeconds(double date) { return Num_TruncToInt64((date - kDateUnixEpoch) * 86400.0); }

bool Date_Breakdown(double date, std::tm& out) {
  if (!std::isfinite(date)) return false;
  return BreakdownSeconds(Date_ToSeconds(date), g_CoreProcess.utc, out);
}

bool Date_BreakdownUtc(double date, std::tm& out) {
  if (!std::isfinite(date)) return false;
  return BreakdownSeconds(Date_ToSeconds(date), true, out);
}

bool Date_Build(std::tm fields, double& out) {
  fields.tm_isdst = -1;
  std::time_t t = g_CoreProcess.utc ? timegm(&fields) : mktime(&fields);
  // Anything before 1970 (and a conversion the C library refuses) fails.
  if (t < 0) return false;
  out = Date_FromSeconds(static_cast<int64_t>(t));
  return true;
}

std::tm Date_CurrentTm() {
  std::tm now{};
  BreakdownSeconds(static_cast<int64_t>(std::time(nullptr)), g_CoreProcess.utc, now);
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
  locale_t user = newlocale(LC_ALL_MASK, "", nullptr);
  if (!user) user = newlocale(LC_ALL_MASK, "C", nullptr);
  locale_t previous = uselocale(user);
  char buf[1024];
  size_t n = std::strftime(buf, sizeof buf, format, &tm);
  uselocale(previous);
  freelocale(user);
  return std::string(buf, n);
}

// ---- built-ins ----

namespace {

double Create(std::tm fields) {
  double date = 0;
  if (!Date_Build(fields, date)) {
    VXError("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
    date = Date_FromSeconds(-1);
  }
  return date;
}

// A field less its base (the year less 1900, the month less 1), held at the
// ends of the field's range: a script's year near the least integer is no
// date, and must not wrap around into one.
int FieldFrom(int32_t value, int base) {
  return static_cast<int>(
      std::clamp<int64_t>(int64_t{value} - base, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

double DateCreateDatetime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second) {
  std::tm f{};
  f.tm_year = std::max(0, FieldFrom(year, 1900));
  f.tm_mon = FieldFrom(month, 1);
  f.tm_mday = day;
  f.tm_hour = hour;
  f.tm_min = minute;
  f.tm_sec = second;
  return Create(f);
}

double DateCreateDate(int32_t year, int32_t month, int32_t day) {
  std::tm f{};
  f.tm_year = FieldFrom(year, 1900);
  f.tm_mon = FieldFrom(month, 1);
  f.tm_mday = day;
  return Create(f);
}

// A time of day on day 0 of January 1900: always before 1970, so always the
// conversion error.
double DateCreateTime(int32_t hour, int32_t minute, int32_t second) {
  std::tm f{};
  f.tm_mday = 0;
  f.tm_hour = hour;
  f.tm_min = minute;
  f.tm_sec = second;
  return Create(f);
}

bool ValidTime(int32_t h, int32_t m, int32_t s) {
  return static_cast<uint32_t>(h) < 24 && static_cast<uint32_t>(m) < 60 && static_cast<uint32_t>(s) < 60;
}
bool ValidDate(int32_t y, int32_t mo, int32_t d) {
  return y >= 1970 && mo >= 1 && mo <= 12 && d >= 1 && d <= Date_DaysInMonth(y, mo);
}

// The time of day is read only for a valid date.
BUILTIN_ROUTINE(F_DateValidDatetime) {
  *result = MakeReal(ValidDate(VXGetInt32(args, 0), VXGetInt32(args, 1), VXGetInt32(args, 2)) &&
                             ValidTime(VXGetInt32(args, 3), VXGetInt32(args, 4), VXGetInt32(args, 5))
                         ? 1
                         : 0);
}

// The step is read only for a date that breaks down.
template <int std::tm::*Field, int Scale>
BUILTIN_ROUTINE(F_DateInc) {
  std::tm tm{};
  if (!Date_BreakdownUtc(VXGetReal(args, 0), tm)) {
    *result = MakeReal(-1);
    return;
  }
  // The real amount (in days for a week) is added to the whole field, and the
  // sum becomes whole: a half week moves the date three days on.
  tm.*Field = Num_TruncToInt32(tm.*Field + VXGetReal(args, 1) * Scale);
  tm.tm_isdst = 0;
  // A sum before 1970 is no date of this runner: the conversion back fails
  // (-1) as building such a date does, whatever the C library could count.
  std::time_t t = timegm(&tm);
  if (t < 0) t = -1;
  *result = MakeReal(Date_FromSeconds(static_cast<int64_t>(t)));
}

enum class Part { Year, Month, Week, Day, Hour, Minute, Second, Weekday };

template <Part P>
int32_t DateGet(double date) {
  std::tm tm{};
  if (!Date_Breakdown(date, tm)) return -1;
  switch (P) {
    case Part::Year: return tm.tm_year + 1900;
    case Part::Month: return tm.tm_mon + 1;
    case Part::Week: return tm.tm_yday / 7;
    case Part::Day: return tm.tm_mday;
    case Part::Hour: return tm.tm_hour;
    case Part::Minute: return tm.tm_min;
    case Part::Second: return tm.tm_sec;
    case Part::Weekday: return tm.tm_wday;
  }
  return 0;
}

template <int Divisor, int DayOffset>
double DateOfYear(double date) {
  std::tm tm{};
  if (!Date_Breakdown(date, tm)) return 0;
  int64_t s = Date_SecondsOfYear(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday + DayOffset, tm.tm_hour, tm.tm_min,
                                 tm.tm_sec);
  return static_cast<double>(s / Divisor);  // NOLINT(bugprone-integer-division): whole units
}

double DateDayOfYear(double date) {
  std::tm tm{};
  if (!Date_Breakdown(date, tm)) return 0;
  // NOLINTNEXTLINE(bugprone-integer-division): whole days
  return static_cast<double>(Date_SecondsOfYear(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday + 1, 0, 0, 0) / 86400);
}

// The distance in days, scaled to the unit in one step each, so that the
// day span is exactly the difference and the hour, minute and second spans
// exactly its multiples. Years, months and weeks are a multiplication by the
// unit's share of a day held as a real (1/365.25, 12/365.25, 1/7), which
// rounds some distances otherwise than dividing by the unit would.
constexpr double kYearsPerDay = 1.0 / 365.25;
constexpr double kMonthsPerDay = 12.0 / 365.25;
constexpr double kWeeksPerDay = 1.0 / 7;
double DayDistance(double a, double b) { return std::fabs(a - b); }
double YearSpan(double a, double b) { return DayDistance(a, b) * kYearsPerDay; }
double MonthSpan(double a, double b) { return DayDistance(a, b) * kMonthsPerDay; }
double WeekSpan(double a, double b) { return DayDistance(a, b) * kWeeksPerDay; }
template <int UnitsPerDay>
double UnitSpan(double a, double b) {
  return DayDistance(a, b) * UnitsPerDay;
}

int Compare(double a, double b) { return a == b ? 0 : (a > b ? 1 : -1); }

int CompareDate(int32_t a, int32_t b) { return Compare(a, b); }
int CompareTime(double a, double b) { return Compare(a - std::trunc(a), b - std::trunc(b)); }
int32_t DateOf(int32_t date) { return date; }
double TimeOf(double a) { return a - std::trunc(a); }

template <const char* Format>
std::string DateString(double date) {
  return Date_Format(date, Format);
}
constexpr char kDatetimeFormat[] = "%c";
constexpr char kDateFormat[] = "%x";
constexpr char kTimeFormat[] = "%X";

int32_t DaysInMonth(double date) {
  std::tm tm{};
  return Date_Breakdown(date, tm) ? Date_DaysInMonth(tm.tm_year + 1900, tm.tm_mon + 1) : 0;
}
bool IsLeap(double date) {
  std::tm tm{};
  return Date_Breakdown(date, tm) && Date_IsLeapYear(tm.tm_year + 1900);
}
int32_t DaysInYear(double date) { return IsLeap(date) ? 366 : 365; }
bool IsToday(double date) {
  std::tm tm{};
  std::tm now = Date_CurrentTm();
  return Date_Breakdown(date, tm) && tm.tm_year == now.tm_year && tm.tm_mon == now.tm_mon && tm.tm_yday == now.tm_yday;
}
int32_t SetTimezone(double utc) {
  Date_SetUtc(utc != 0);
  return 0;
}

using binder::Bind;
using binder::Raw;

const binder::BuiltinEntry kDateBuiltins[] = {
    Bind<Date_Now>("date_current_datetime"),
    Bind<Date_Now>("date_current_date"),
    Bind<Date_Now>("date_current_time"),
    Bind<DateCreateDatetime>("date_create_datetime"),
    Bind<DateCreateDate>("date_create_date"),
    Bind<DateCreateTime>("date_create_time"),
    Raw("date_valid_datetime", F_DateValidDatetime, 6),
    Bind<ValidDate>("date_valid_date"),
    Bind<ValidTime>("date_valid_time"),
    Raw("date_inc_year", F_DateInc<&std::tm::tm_year, 1>, 2),
    Raw("date_inc_month", F_DateInc<&std::tm::tm_mon, 1>, 2),
    Raw("date_inc_week", F_DateInc<&std::tm::tm_mday, 7>, 2),
    Raw("date_inc_day", F_DateInc<&std::tm::tm_mday, 1>, 2),
    Raw("date_inc_hour", F_DateInc<&std::tm::tm_hour, 1>, 2),
    Raw("date_inc_minute", F_DateInc<&std::tm::tm_min, 1>, 2),
    Raw("date_inc_second", F_DateInc<&std::tm::tm_sec, 1>, 2),
    Bind<DateGet<Part::Year>>("date_get_year"),
    Bind<DateGet<Part::Month>>("date_get_month"),
    Bind<DateGet<Part::Week>>("date_get_week"),
    Bind<DateGet<Part::Day>>("date_get_day"),
    Bind<DateGet<Part::Hour>>("date_get_hour"),
    Bind<DateGet<Part::Minute>>("date_get_minute"),
    Bind<DateGet<Part::Second>>("date_get_second"),
    Bind<DateGet<Part::Weekday>>("date_get_weekday"),
    Bind<DateDayOfYear>("date_get_day_of_year"),
    Bind<DateOfYear<3600, 0>>("date_get_hour_of_year"),
    Bind<DateOfYear<60, 0>>("date_get_minute_of_year"),
    Bind<DateOfYear<1, 0>>("date_get_second_of_year"),
    Bind<YearSpan>("date_year_span"),
    Bind<MonthSpan>("date_month_span"),
    Bind<WeekSpan>("date_week_span"),
    Bind<DayDistance>("date_day_span"),
    Bind<UnitSpan<24>>("date_hour_span"),
    Bind<UnitSpan<1440>>("date_minute_span"),
    Bind<UnitSpan<86400>>("date_second_span"),
    Bind<Compare>("date_compare_datetime"),
    Bind<CompareDate>("date_compare_date"),
    Bind<CompareTime>("date_compare_time"),
    Bind<DateOf>("date_date_of"),
    Bind<TimeOf>("date_time_of"),
    Bind<DateString<kDatetimeFormat>>("date_datetime_string"),
    Bind<DateString<kDateFormat>>("date_date_string"),
    Bind<DateString<kTimeFormat>>("date_time_string"),
    Bind<DaysInMonth>("date_days_in_month"),
    Bind<DaysInYear>("date_days_in_year"),
    Bind<IsLeap>("date_leap_year"),
    Bind<IsToday>("date_is_today"),
    Bind<SetTimezone>("date_set_timezone"),
    Bind<Date_IsUtc>("date_get_timezone"),
};

}  // namespace

void Date_RegisterBuiltins() { Builtin_Register(kDateBuiltins); }
