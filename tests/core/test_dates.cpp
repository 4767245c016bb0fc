#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "runner/core/console.h"
#include "runner/core/dates.h"
#include "runner/core/function_table.h"
#include "runner/core/core_host.h"

namespace {

double CallReal(const char* name, std::vector<double> args) {
  int32_t id = -1;
  EXPECT_TRUE(Function_Find(name, &id)) << name;
  std::vector<RValue> values;
  for (double a : args) values.push_back(MakeReal(a));
  RValue result = MakeUndefined();
  const RFunction* f = Function_Entry(id);
  if (f) f->routine(&result, nullptr, nullptr, static_cast<int>(values.size()), values.data());
  return result.Kind() == KIND_REAL ? result.real : -999;
}

class Dates : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Function_Count() == 0) Date_RegisterBuiltins();
    Date_SetUtc(true);
  }
  void TearDown() override { Date_SetUtc(false); }
  static double Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return CallReal("date_create_datetime", {double(y), double(mo), double(d), double(h), double(mi), double(s)});
  }
};

}  // namespace

TEST_F(Dates, EpochAndConversions) {
  EXPECT_DOUBLE_EQ(Make(1970, 1, 1), 25569.0 + 0.5 / 86400);
  EXPECT_EQ(Date_ToSeconds(Date_FromSeconds(86400 * 365)), 86400 * 365);
  double now = CallReal("date_current_datetime", {});
  EXPECT_EQ(CallReal("date_current_date", {}), now);  // all three give the full value (same second)
}

TEST_F(Dates, Validity) {
  struct Case {
    int y, m, d;
    double valid;
  } cases[] = {{1969, 12, 31, 0}, {2016, 2, 29, 1}, {2015, 2, 29, 0}, {2015, 13, 1, 0},
               {2015, 4, 31, 0},  {2000, 2, 29, 1}, {1900, 2, 29, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(CallReal("date_valid_date", {double(c.y), double(c.m), double(c.d)}), c.valid)
        << c.y << "-" << c.m << "-" << c.d;
  EXPECT_EQ(CallReal("date_valid_time", {23, 59, 59}), 1);
  EXPECT_EQ(CallReal("date_valid_time", {-1, 0, 0}), 0);
  EXPECT_EQ(CallReal("date_valid_datetime", {2020, 1, 1, 24, 0, 0}), 0);
}

TEST_F(Dates, PartsOfADate) {
  double jan1 = Make(2015, 1, 1);
  EXPECT_EQ(CallReal("date_get_day_of_year", {jan1}), 1);
  EXPECT_EQ(CallReal("date_get_week", {Make(2015, 1, 7)}), 0);
  EXPECT_EQ(CallReal("date_get_week", {Make(2015, 1, 8)}), 1);
  double noon = Make(2015, 6, 15, 12, 30, 45);
  EXPECT_EQ(CallReal("date_get_year", {noon}), 2015);
  EXPECT_EQ(CallReal("date_get_month", {noon}), 6);
  EXPECT_EQ(CallReal("date_get_day", {noon}), 15);
  EXPECT_EQ(CallReal("date_get_hour", {noon}), 12);
  EXPECT_EQ(CallReal("date_get_minute", {noon}), 30);
  EXPECT_EQ(CallReal("date_get_second", {noon}), 45);
  EXPECT_EQ(CallReal("date_get_weekday", {noon}), 1);  // a Monday
  EXPECT_EQ(CallReal("date_get_hour_of_year", {Make(2015, 1, 2, 3)}), 27);
  EXPECT_EQ(CallReal("date_days_in_month", {Make(2016, 2, 10)}), 29);
  EXPECT_EQ(CallReal("date_days_in_year", {Make(2016, 2, 10)}), 366);
  EXPECT_EQ(CallReal("date_leap_year", {Make(2015, 2, 10)}), 0);
}

TEST_F(Dates, IncrementsNormalise) {
  double d = CallReal("date_inc_month", {Make(2015, 1, 31), 1});
  EXPECT_EQ(CallReal("date_get_month", {d}), 3);
  EXPECT_EQ(CallReal("date_get_day", {d}), 3);
  double w = CallReal("date_inc_week", {Make(2015, 1, 1), 2});
  EXPECT_EQ(CallReal("date_get_day", {w}), 15);
}

// A fractional amount is added to the field before the sum is made whole:
// half a week is 3.5 days on the 1st (day 4), and 5 h less 1.5 h is 3 h.
TEST_F(Dates, FractionalIncrementsAddToTheFieldFirst) {
  EXPECT_EQ(CallReal("date_get_day", {CallReal("date_inc_week", {Make(2015, 1, 1), 0.5})}), 4);
  EXPECT_EQ(CallReal("date_get_hour", {CallReal("date_inc_hour", {Make(2015, 1, 1, 5), -1.5})}), 3);
  EXPECT_EQ(CallReal("date_get_minute", {CallReal("date_inc_minute", {Make(2015, 1, 1, 5, 10), 2.9})}), 12);
}

TEST_F(Dates, SpansAndComparisons) {
  double a = Make(2015, 1, 1, 6), b = Make(2015, 1, 3, 18);
  EXPECT_DOUBLE_EQ(CallReal("date_day_span", {a, b}), CallReal("date_day_span", {b, a}));
  EXPECT_NEAR(CallReal("date_hour_span", {a, b}), 60, 1e-6);
  EXPECT_EQ(CallReal("date_compare_date", {Make(2015, 1, 1, 1), Make(2015, 1, 1, 23)}), 0);
  EXPECT_EQ(CallReal("date_compare_datetime", {a, b}), -1);
  EXPECT_EQ(CallReal("date_compare_time", {a, b}), -1);
  EXPECT_EQ(CallReal("date_date_of", {b}), std::trunc(b));
}

// Each span is the distance in days times its unit, to the last bit: scaling
// through another factor first rounds some distances differently (the first
// pair's second span did). The year, month and week units are the reals
// 1/365.25, 12/365.25 and 1/7, which round some distances otherwise than a
// division does (the second pair's three spans).
TEST_F(Dates, SpansAreTheDistanceTimesTheUnitExactly) {
  const struct { double a, b; } kPairs[] = {{43487.224102672015, 43491.97558877966}, {42026.335983, 43674.938164}};
  for (const auto& pair : kPairs) {
    const double days = pair.b - pair.a;
    const struct {
      const char* name;
      double expected;
    } kSpans[] = {
        {"date_day_span", days},
        {"date_hour_span", days * 24},
        {"date_minute_span", days * 1440},
        {"date_second_span", days * 86400},
        {"date_week_span", days * (1.0 / 7)},
        {"date_year_span", days * (1.0 / 365.25)},
        {"date_month_span", days * (12.0 / 365.25)},
    };
    for (const auto& span : kSpans) {
      EXPECT_EQ(CallReal(span.name, {pair.a, pair.b}), span.expected) << span.name << " " << pair.a;
      EXPECT_EQ(CallReal(span.name, {pair.b, pair.a}), span.expected) << span.name << " " << pair.a;
    }
  }
}

TEST_F(Dates, UtcSettingIsIndependentOfTheMachineZone) {
  setenv("TZ", "America/New_York", 1);
  tzset();
  double noonUtc = Make(2020, 7, 1, 12);
  EXPECT_EQ(CallReal("date_get_hour", {noonUtc}), 12);
  EXPECT_EQ(CallReal("date_get_timezone", {}), 1);
  unsetenv("TZ");
  tzset();
}

// Dates before 1970 are failures: building one raises the fatal conversion
// error, and a value before 1970 cannot be taken apart.
TEST_F(Dates, DatesBefore1970Fail) {
  static std::vector<std::string> errors;
  errors.clear();
  Core_InstallHost({.reportError = [](const char* text, bool fatal) {
    if (fatal) errors.emplace_back(text);
  }});
  g_ErrorState.childGame = true;  // a fatal error ends only the (absent) child game, not the test
  const double early = Make(1960, 5, 4, 3);
  const double time = CallReal("date_create_time", {12, 0, 0});
  const double ok = Make(1970, 1, 2);
  Core_InstallHost({});
  g_ErrorState.childGame = false;
  const std::string text = "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect";
  EXPECT_EQ(errors, (std::vector<std::string>{text, text}));  // the 1960 date and the time of day; not 1970
  EXPECT_DOUBLE_EQ(early, 25569.0 - 0.5 / 86400);             // (t + 0.5) / 86400 + 25569 with t = -1
  EXPECT_DOUBLE_EQ(time, early);
  EXPECT_GT(ok, 25569);
  const double before = 25000;  // in 1968
  EXPECT_EQ(CallReal("date_get_year", {before}), -1);
  EXPECT_EQ(CallReal("date_inc_day", {before, 1}), -1);
  // A sum that lands before 1970 converts back as the failed conversion.
  EXPECT_DOUBLE_EQ(CallReal("date_inc_year", {Make(1971, 6, 1), -5}), early);
  EXPECT_DOUBLE_EQ(CallReal("date_inc_day", {Make(1970, 1, 2, 12), -2}), early);
  EXPECT_GT(CallReal("date_inc_day", {Make(1970, 1, 2, 12), -1}), 25569);
  EXPECT_EQ(CallReal("date_days_in_month", {before}), 0);
  EXPECT_EQ(CallReal("date_days_in_year", {before}), 365);
  EXPECT_EQ(Date_Format(before, "%c"), "invalid time");
}

// Fields at the least integer and dates too far off for 64-bit seconds are
// no dates: each is the failed conversion, with no arithmetic wrapping
// around on the way (the sanitizers' build stops at any that does).
TEST_F(Dates, FieldsAndDatesOutOfRangeAreNoDates) {
  Core_InstallHost({.reportError = [](const char*, bool) {}});
  g_ErrorState.childGame = true;
  const double failed = 25569.0 - 0.5 / 86400;
  constexpr double kLeast = -2147483648.0;
  struct Case {
    const char* what;
    double value;
  };
  const Case made[] = {
      {"the least year", Make(INT32_MIN, 1, 1)},
      {"the least month", Make(2000, INT32_MIN, 1)},
      {"a date of the least year and month", CallReal("date_create_date", {kLeast, kLeast, 1})},
  };
  Core_InstallHost({});
  g_ErrorState.childGame = false;
  for (const Case& c : made) EXPECT_DOUBLE_EQ(c.value, failed) << c.what;
  for (const double far : {1e300, -1e300, 1e15, -1e15}) {
    SCOPED_TRACE(far);
    EXPECT_EQ(CallReal("date_get_year", {far}), -1);
    EXPECT_EQ(CallReal("date_inc_day", {far, 1}), -1);
    EXPECT_EQ(Date_Format(far, "%c"), "invalid time");
  }
}

TEST_F(Dates, WeekdaysAndLeapYears) {
  struct Case {
    int y, m, d;
    double weekday, leap;
  } cases[] = {{1970, 1, 1, 4, 0}, {2000, 2, 29, 2, 1}, {2100, 3, 1, 1, 0}, {2024, 12, 31, 2, 1}};
  for (const auto& c : cases) {
    const double d = Make(c.y, c.m, c.d, 12);
    EXPECT_EQ(CallReal("date_get_weekday", {d}), c.weekday) << c.y;
    EXPECT_EQ(CallReal("date_leap_year", {d}), c.leap) << c.y;
  }
}

TEST(DatesText, FormatsAndInvalid) {
  Date_SetUtc(true);
  EXPECT_EQ(Date_Format(std::nan(""), "%c"), "invalid time");
  EXPECT_FALSE(Date_Format(Date_FromSeconds(0), "%X").empty());
  Date_SetUtc(false);
}
