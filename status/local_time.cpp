/*
 * Converts between stamp text ("YYYY-MM-DD HH:MM:SS" or "YYYYMMDD") and one count of civil seconds
 * from the epoch's first midnight, taking every day as 86400 seconds with no time zone. Parsing
 * checks layout, digits and the calendar before converting. Formatting and the day and hour
 * helpers split the count back through CivilFrom.
 */
#include "status/local_time.h"

#include <cstdio>

namespace {

constexpr int64_t kDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t year, int month, int day) {
  // The year is counted from March so the leap day falls at its end; January and February belong
  // to the year before.
  year -= month <= 2;
  // Floors the division for negative years, so each era is 400 years, or 146097 days.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  // Months are indexed from March as 0..11, and (153*m+2)/5 gives the days before month m. For the
  // fourth month of the year, m = 1 and the result is 30 (153+2 = 155, /5 = 31 in integer
  // arithmetic, minus the month's own start), consistent with 31 days before it.
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // Tracing the epoch's first day: year 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra
  // 135080, and 4*146097 + 135080 - 719468 = 0.
  return era * 146097 + dayOfEra - 719468;
}

struct Civil {
  int64_t year;
  int month, day, hour, minute, second;
};

Civil CivilFrom(int64_t seconds) {
  // Flooring keeps the time of day non-negative: -1 becomes day -1 with rest 86399, which is
  // 23:59:59 on the epoch's previous day.
  int64_t days = seconds / kDay;
  int64_t rest = seconds % kDay;
  if (rest < 0) {
    rest += kDay;
    --days;
  }
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  // Gives yearOfEra 0..399 by removing the leap days counted so far in the era.
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t mp = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February lie in the March-based year before, so one is added to their year.
  return {yearOfEra + era * 400 + (month <= 2), month, day, static_cast<int>(rest / 3600),
          static_cast<int>(rest % 3600 / 60), static_cast<int>(rest % 60)};
}

// `value` holds a partial number when false is returned.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

bool ValidDate(int year, int month, int day) {
  // Year 0 and below are refused, and the month is checked before it indexes kDays.
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

}  // namespace

int64_t CivilSeconds(int year, int month, int day, int hour, int minute, int second) {
  return DaysFromCivil(year, month, day) * kDay + hour * 3600 + minute * 60 + second;
}

int64_t CivilSeconds(const platform::SystemTime& time) {
  return CivilSeconds(time.year, time.month, time.day, time.hour, time.minute, time.second);
}

bool ParseStamp(std::string_view text, int64_t& seconds) {
  int year, month, day, hour, minute, second;
  // The fixed 19-character layout is checked first, so an unpadded field such as a one-digit month
  // fails.
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':') {
    return false;
  }
  if (!Digits(text, 0, 4, year) || !Digits(text, 5, 2, month) || !Digits(text, 8, 2, day) ||
      !Digits(text, 11, 2, hour) || !Digits(text, 14, 2, minute) || !Digits(text, 17, 2, second)) {
    return false;
  }
  // Seconds run only to 59, so a leap second is refused.
  if (!ValidDate(year, month, day) || hour > 23 || minute > 59 || second > 59) return false;
  seconds = CivilSeconds(year, month, day, hour, minute, second);
  return true;
}

bool ParseDay(std::string_view text, int64_t& seconds) {
  int year, month, day;
  if (text.size() != 8 || !Digits(text, 0, 4, year) || !Digits(text, 4, 2, month) || !Digits(text, 6, 2, day) ||
      !ValidDate(year, month, day)) {
    return false;
  }
  seconds = CivilSeconds(year, month, day, 0, 0, 0);
  return true;
}

std::string FormatStamp(int64_t seconds) {
  const Civil c = CivilFrom(seconds);
  char text[48];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d:%02d", static_cast<long long>(c.year), c.month, c.day,
                c.hour, c.minute, c.second);
  return text;
}

std::string DayText(int64_t seconds) {
  const Civil c = CivilFrom(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%04lld%02d%02d", static_cast<long long>(c.year), c.month, c.day);
  return text;
}

int64_t StartOfDay(int64_t seconds) {
  const Civil c = CivilFrom(seconds);
  // Subtracts the time of day; this also holds for negative counts because CivilFrom floors.
  return seconds - (c.hour * 3600 + c.minute * 60 + c.second);
}

int HourOfDay(int64_t seconds) { return CivilFrom(seconds).hour; }
