// Date-time arithmetic on day numbers (days since 30 December 1899) and their text forms.
#include "platform/base/datetime.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace r08 {
namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Counting the year from March puts the leap day at its end, so January and February belong to
  // the year before.
  y -= m <= 2;
  // Eras are 400-year cycles of 146097 days; subtracting 399 first makes the division round down
  // for negative years.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the year counted from 1 March: month 3 gives 0, and month 1 (index 10) gives 306 plus
  // day minus 1.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The constant makes 1970-01-01 day 0: that date gives era 4, year of era 369, day of year 306
  // and day of era 135080, and 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Inverse of DaysFromCivil: adds the same offset back, splits the count into era and day of era,
// then recovers the year of the era, the day counted from March and the month.
void CivilFromDays(long long z, int* y, int* m, int* d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long yy = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = static_cast<int>(yy + (*m <= 2));
}

// Day number of 30 December 1899 counted from 1970, which is -25569; subtracting it turns a count
// from 1970 into this module's day number.
const long long kEpochOffset = DaysFromCivil(1899, 12, 30);

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Month must be 1 to 12, because it indexes kDays directly.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

double EncodeDateTime(const CivilTime& t) {
  double days = static_cast<double>(DaysFromCivil(t.year, t.month, t.day) - kEpochOffset);
  // The time of day as a share of 86400000 milliseconds: 18:00 gives 0.75.
  double fraction = (t.hour * 3600000.0 + t.minute * 60000.0 + t.second * 1000.0 + t.millisecond) /
                    86400000.0;
  // Before the epoch the fraction still counts forward within the day, as in OLE dates.
  return days >= 0 ? days + fraction : days - fraction;
}

CivilTime DecodeDateTime(double value) {
  double whole = std::trunc(value);
  double fraction = std::fabs(value - whole);
  // Rounded to the millisecond; a fraction that rounds up to a whole day carries into the next day
  // away from zero, so 0.9999999999 becomes day 1 at 00:00.
  long long ms = std::llround(fraction * 86400000.0);
  if (ms >= 86400000) {
    ms -= 86400000;
    whole += value >= 0 ? 1 : -1;
  }
  CivilTime t;
  CivilFromDays(static_cast<long long>(whole) + kEpochOffset, &t.year, &t.month, &t.day);
  t.hour = static_cast<int>(ms / 3600000);
  t.minute = static_cast<int>(ms / 60000 % 60);
  t.second = static_cast<int>(ms / 1000 % 60);
  t.millisecond = static_cast<int>(ms % 1000);
  return t;
}

double NowLocal() {
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  // The milliseconds come from the same clock reading as the seconds, so the two parts agree.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  CivilTime t{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
              local.tm_min,        local.tm_sec,      static_cast<int>(ms)};
  return EncodeDateTime(t);
}

std::string FormatPattern(double days, const std::string& pattern) {
  CivilTime t = DecodeDateTime(days);
  std::string out;
  for (std::size_t i = 0; i < pattern.size();) {
    char c = pattern[i];
    std::size_t n = 1;
    while (i + n < pattern.size() && pattern[i + n] == c) ++n;
    char buf[16];
    switch (c) {
      case 'd': std::snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", t.day); out += buf; break;
      case 'm': std::snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", t.month); out += buf; break;
      case 'y':
        std::snprintf(buf, sizeof buf, n <= 2 ? "%02d" : "%04d", n <= 2 ? t.year % 100 : t.year);
        out += buf;
        break;
      case 'h': std::snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", t.hour); out += buf; break;
      case 'n': std::snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", t.minute); out += buf; break;
      case 's': std::snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", t.second); out += buf; break;
      // Any other character is copied as many times as it ran, so "//" stays "//".
      default: out.append(n, c); break;
    }
    i += n;
  }
  return out;
}

std::string FormatDate(double days) { return FormatPattern(days, "dd/mm/yyyy"); }
std::string FormatDateTime(double days) { return FormatPattern(days, "dd/mm/yyyy hh:nn:ss"); }
std::string FormatIso(double days) { return FormatPattern(days, "yyyy-mm-ddThh:nn:ss"); }

bool ParseDate(const std::string& text, double* days) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  // Only exactly 10 characters are accepted, which rules out trailing text; the empty branches
  // only choose the order in which the fields were read.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) == 3 && text.size() == 10) {
  } else if (std::sscanf(text.c_str(), "%2d/%2d/%4d%c", &d, &m, &y, &tail) == 3 && text.size() == 10) {
  } else {
    return false;
  }
  // Years below 100 are refused, and the day is checked against the real length of the month, so
  // day 29 of month 2 passes only in a leap year.
  if (m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m) || y < 100) return false;
  *days = EncodeDateTime(CivilTime{y, m, d});
  return true;
}

}  // namespace r08
