// Date-times as days since 30 December 1899, the fraction being the time of day.
#pragma once

#include <string>

namespace r08 {

struct CivilTime {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// The proleptic Gregorian calendar's leap years and month lengths (month 1 to 12).
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

double EncodeDateTime(const CivilTime& t);
CivilTime DecodeDateTime(double days);
double NowLocal();  // the machine's local date and time

// "dd/mm/yyyy", "dd/mm/yyyy hh:mm:ss", ISO "yyyy-mm-ddThh:mm:ss".
std::string FormatDate(double days);
std::string FormatDateTime(double days);
std::string FormatIso(double days);
// Formats with a pattern of the letters d, m, y, h, n (minutes), s; other characters copied.
std::string FormatPattern(double days, const std::string& pattern);
// Parses "yyyy-mm-dd" or "dd/mm/yyyy"; returns false on bad input.
bool ParseDate(const std::string& text, double* days);

}  // namespace r08
