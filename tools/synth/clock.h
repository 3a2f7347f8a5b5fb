// The Carrington clock of the program as the generator uses it: the JDCar
// table of 2000 rotations from 1985 that the main program builds, and the
// conversions between Julian dates, calendar dates and the Carrington variable.
#pragma once

#include <string>
#include <vector>

namespace hv::synth {

struct Clock {
    std::vector<double> jdcar; // Julian dates of the rotation starts; entry k is XC = k
    int icar = 0;              // the true Carrington variable is ICAR + XC
};

// The main program's table: 2000 rotation starts from 1985 day 1.0, to 0.01 day.
Clock make_clock();

// Julian date of the true Carrington variable ROT, interpolated linearly in the
// table as the main program places its period; false outside the table.
bool jd_of_rotation(const Clock& clock, double rot, double& jd);

// Table-relative Carrington variable of the Earth at the Julian date JD.
float xc_of_jd(const Clock& clock, double jd);

// Julian date at which the Earth's true Carrington variable is ROT (to the
// precision of the clock's 4-byte variable, a few minutes); false outside
// the table.
bool jd_of_earth_rotation(const Clock& clock, double rot, double& jd);

// Year and day of year (1.0 = January 1, 0 UT) of the Julian date JD, and back.
void ydoy_of_jd(double jd, int& iyr, double& doy);
double jd_of_ydoy(int iyr, double doy);

// Calendar date of the Julian date JD: year, month, day and hours UT.
struct Date {
    int year = 0, month = 0, day = 0;
    double hours = 0.0;
};
Date date_of_jd(double jd);
// Julian date of 0 UT of a calendar date; false for a date that does not exist.
bool jd_of_date(int year, int month, int day, double& jd);
// "YYYY-MM-DDThh:mm" of the Julian date JD, rounded to the minute.
std::string iso_minute(double jd);

// A whole hour of a calendar day, as the hourly in-situ files date it.
struct Hour {
    int year = 0, month = 0, day = 0, idoy = 0, hour = 0;
    double jd = 0.0;
    double doy() const { return idoy + hour / 24.0; } // day of year as the readers form it
};
// The whole hours H with JD1 <= H < JD2.
std::vector<Hour> hours_between(double jd1, double jd2);

} // namespace hv::synth
