#pragma once
// Local wall-clock times as one number of seconds, so that the log's stamps,
// the held times and "now" can be compared and subtracted. The count is of
// civil (calendar) seconds: around a clock change a difference is off by the
// hour the clock moved, as the log's own stamps are.
#include <cstdint>
#include <string>
#include <string_view>

#include "support/platform/clock.h"

int64_t CivilSeconds(int year, int month, int day, int hour, int minute, int second);
int64_t CivilSeconds(const platform::SystemTime& time);
// "YYYY-MM-DD HH:MM:SS" (the log's and the companion's stamp); false for
// anything else, an impossible date included.
bool ParseStamp(std::string_view text, int64_t& seconds);
// "YYYYMMDD"; the day's first second.
bool ParseDay(std::string_view text, int64_t& seconds);
std::string FormatStamp(int64_t seconds);
// "YYYYMMDD", as the daily log's file name carries it.
std::string DayText(int64_t seconds);
// The first second of the day `seconds` falls in, and the hour (0..23).
int64_t StartOfDay(int64_t seconds);
int HourOfDay(int64_t seconds);
