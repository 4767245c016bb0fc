// Date-time values: days since 30 December 1899 00:00 as a real, the fraction
// being the time of day (25569 is 1 January 1970). Broken down and built up
// in local time or in UTC, by one process-wide setting.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

inline constexpr double kDateUnixEpoch = 25569.0;

// The zone setting: false local time (the default), true UTC.
void Date_SetUtc(bool utc);
bool Date_IsUtc();

bool Date_IsLeapYear(int year);
// Days of a month (1-12) of a year.
int Date_DaysInMonth(int year, int month);

double Date_FromSeconds(int64_t t);
int64_t Date_ToSeconds(double date);

// Breaks a date-time down in the zone setting (or in UTC when `utc`); false
// when the C library cannot.
bool Date_Breakdown(double date, std::tm& out);
bool Date_BreakdownUtc(double date, std::tm& out);
// Builds a date-time from calendar fields in the zone setting; false when the
// conversion fails.
bool Date_Build(std::tm fields, double& out);
// The current time broken down in the zone setting.
std::tm Date_CurrentTm();
double Date_Now();

// Whole seconds since 1 January 00:00 of the year (0 for a negative year).
int64_t Date_SecondsOfYear(int year, int month, int day, int hour, int minute, int second);

// "%c", "%x" or "%X" in the user's locale; "invalid time" when the date
// cannot be broken down.
std::string Date_Format(double date, const char* format);

// Registers the date built-ins (part of the Misc group).
void Date_RegisterBuiltins();
