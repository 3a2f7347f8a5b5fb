// Calendar dates as year and day of year, Julian dates and month names. The
// calendar is the historical one: Julian up to 1582, Gregorian from 1583, and
// the 355-day year 1582 that skips October 5 to 14.
#pragma once

#include <string>
#include <string_view>

namespace hv::time {

// What julian and julian8 convert: the tens digit of the value names the day
// count (0 Julian date, 1 Modified Julian Date, 2 days since 2000 January 1,
// 0 UT), the units digit the direction (0 from the date, 1 to the date).
enum class JulianMode : int {
    jd_from_date = 0,
    date_from_jd = 1,
    mjd_from_date = 10,
    date_from_mjd = 11,
    days2000_from_date = 20,
    date_from_days2000 = 21,
};

// Converts between year IYR with day of year DOY (1.0 = January 1, 0 UT) and
// a day count XJD, the count and the direction ID says. YR receives the epoch
// in Julian years in both directions.
void julian(JulianMode id, int& iyr, float& doy, double& xjd, double& yr);
void julian8(JulianMode id, int& iyr, double& doy, double& xjd, double& yr);

// Which way date_doy converts.
enum class DateDoy : int {
    doy_from_date = 0, // month and day of month -> day of year
    date_from_doy = 1, // day of year -> month and day of month
};

// Month and day <-> integer day of year. doy_from_date: from CMONTH (made
// upper case; when it is not a month name IMONTH is used and CMONTH set from
// it) and IDAY to IDOY. date_from_doy: from IDOY to IMONTH, IDAY and CMONTH.
// Invalid input (a value of ID outside the two directions included) ends the
// run with a message naming the fault.
void date_doy(DateDoy id, int iyr, std::string& cmonth, int& imonth, int& iday, int& idoy);
// The fault for which date_doy would end the run ("invalid month", "invalid
// iDay", ...: its message without "DATE_DOY: "), empty when the arguments
// make a date. Readers use it to skip a damaged line instead of stopping.
std::string_view date_doy_fault(DateDoy id, int iyr, std::string_view cmonth, int imonth, int iday,
                                int idoy);

// The computer clock's local time plus IOFFUT hours, as year and day of year.
void local2ut(int ioffut, int& iyr, float& doy);

// Length of year IYR in days (355 for 1582).
int days_in_year(int iyr);
// Leap year by the rule of the calendar in force (Julian up to 1582).
bool leap_year(int iyr);

namespace detail {
// Days from 2000 January 1 to January 1 of IYR (negative before 2000).
long long days_to_year(int iyr);
// Year and 0-based day offset within it of the day K counted from 2000
// January 1 (K = 0).
void year_of_day(long long k, int& iyr, int& day);
// Month and day of month of the integer day of year IDOY (validated by the
// caller); 1582 skips October 5 to 14.
void month_of_doy(int iyr, int idoy, int& imonth, int& iday);
// Length of month IMONTH of year IYR as the calendar counts it before the
// reform gap is applied (February 28 or 29).
int month_length(int iyr, int imonth);
} // namespace detail

} // namespace hv::time
