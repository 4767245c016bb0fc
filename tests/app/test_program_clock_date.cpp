// The clock and date variables in the program: a package built with the
// package builder runs an object whose Step event reads current_time and the
// current_* date parts, in local time and after date_set_timezone(1) in UTC.
// current_time is the runner's clock in milliseconds; the date parts follow
// the date functions' zone setting. The process runs in a zone 5:45 ahead of
// UTC, so local and UTC readings differ in the hour and the minute.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "runner/core/dates.h"
#include "tests/support/program_test.h"

namespace {

// What the Step event saw.
struct Reading {
  double time = -1;
  int64_t clockBefore = 0, clockAfter = 0;  // the runner's clock around the read, in milliseconds
  std::tm date{};
  std::time_t secondsBefore = 0, secondsAfter = 0;
};
Reading g_local, g_utc;
int g_steps = 0;

Reading Read(CInstance* self) {
  Reading r;
  r.clockBefore = Timing_Time() / 1000;
  r.secondsBefore = std::time(nullptr);
  r.time = ReadBuiltin("current_time", self);
  r.date.tm_year = static_cast<int>(ReadBuiltin("current_year", self)) - 1900;
  r.date.tm_mon = static_cast<int>(ReadBuiltin("current_month", self)) - 1;
  r.date.tm_mday = static_cast<int>(ReadBuiltin("current_day", self));
  r.date.tm_wday = static_cast<int>(ReadBuiltin("current_weekday", self));
  r.date.tm_hour = static_cast<int>(ReadBuiltin("current_hour", self));
  r.date.tm_min = static_cast<int>(ReadBuiltin("current_minute", self));
  r.secondsAfter = std::time(nullptr);
  r.clockAfter = Timing_Time() / 1000;
  return r;
}

void StepEvent(CInstance* self, CInstance*) {
  if (g_steps++ > 0) return;
  g_local = Read(self);
  CallBuiltin("date_set_timezone", {1}, self);
  g_utc = Read(self);
  CallBuiltin("date_set_timezone", {0}, self);
}
ScriptLink g_scripts[] = {{"ksc_Object_obj_clock_Step_0", nullptr, StepEvent}};
CodeLinkDescriptor g_descriptor = programrun::EventsOnly(g_scripts);

// Whether the reading's date parts are those of one of the seconds around
// it, broken down by `breakdown`.
template <typename Breakdown>
bool DateMatches(const Reading& r, Breakdown breakdown) {
  for (std::time_t t : {r.secondsBefore, r.secondsAfter}) {
    std::tm expected{};
    breakdown(&t, &expected);
    if (expected.tm_year == r.date.tm_year && expected.tm_mon == r.date.tm_mon && expected.tm_mday == r.date.tm_mday &&
        expected.tm_wday == r.date.tm_wday && expected.tm_hour == r.date.tm_hour && expected.tm_min == r.date.tm_min)
      return true;
  }
  return false;
}

std::string Text(const std::tm& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d (day %d) %02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_wday, t.tm_hour, t.tm_min);
  return text;
}

class ProgramClockDate : public ProgramTest {
 protected:
  void SetUp() override {
    const char* zone = std::getenv("TZ");
    savedZone_ = zone ? zone : "";
    hadZone_ = zone != nullptr;
    setenv("TZ", "VLM-5:45", 1);
    tzset();
    g_local = g_utc = Reading{};
    g_steps = 0;
    StartProgram(programrun::OneStepperGame("clock"), &g_descriptor);
  }
  void TearDown() override {
    ProgramTest::TearDown();
    Date_SetUtc(false);
    if (hadZone_) setenv("TZ", savedZone_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::string savedZone_;
  bool hadZone_ = false;
};

TEST_F(ProgramClockDate, CurrentTimeIsTheRunnersClockAndTheDateFollowsTheZoneSetting) {
  for (int tick = 0; tick < 5 && g_steps == 0; ++tick) programrun::Tick();
  ASSERT_GT(g_steps, 0) << "the Step event ran";
  for (const Reading* r : {&g_local, &g_utc}) {
    EXPECT_GE(r->time, static_cast<double>(r->clockBefore));
    EXPECT_LE(r->time, static_cast<double>(r->clockAfter));
  }
  EXPECT_TRUE(DateMatches(g_local, localtime_r)) << "local: " << Text(g_local.date);
  EXPECT_TRUE(DateMatches(g_utc, gmtime_r)) << "UTC: " << Text(g_utc.date);
}

}  // namespace
