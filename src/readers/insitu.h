// Hourly averages of spacecraft near Earth (ACE level 0 and level 2, Wind,
// SOHO CELIAS) as one-point lines of sight at the Earth, appended behind the
// IPS observations of an observation set: velocities (_v readers) into the
// velocity set, densities (_d readers) into the g-level set.
#pragma once

#include "tomography/obsset.h"
#include "util/units.h"

#include <string_view>

namespace hv::readers {

// Reads the hours whose Earth Carrington variable lies in XCBEG..XCEND from the
// yearly files of the template CWILD ("????" standing for the four-digit year)
// and appends them at entries NL+1, NL+2, ... of SET; NIN receives their
// number. Only hours with VVMIN <= velocity <= VVMAX are taken; each is traced
// back radially at its velocity to the source-surface distance RRS (AU).
// JDCAR holds the NCAR rotation starts of the run. ICAR is not used. Appending
// stops when the arrays (NSMAX entries, at most SET's capacity) are full.
// A file that cannot be opened ends the run; a line that cannot be read is
// reported with its file name and line number and skipped.
void readace8_v(util::Units& units, std::string_view cwild, int ncar, const double* jdcar,
                float xcbeg, float xcend, float vvmax, float vvmin, int icar, float rrs, int nsmax,
                int nl, int& nin, tomography::ObsSet& set);
void readace28_v(util::Units& units, std::string_view cwild, int ncar, const double* jdcar,
                 float xcbeg, float xcend, float vvmax, float vvmin, int icar, float rrs, int nsmax,
                 int nl, int& nin, tomography::ObsSet& set);
void readwind8_v(util::Units& units, std::string_view cwild, int ncar, const double* jdcar,
                 float xcbeg, float xcend, float vvmax, float vvmin, int icar, float rrs, int nsmax,
                 int nl, int& nin, tomography::ObsSet& set);
void readcelias8_v(util::Units& units, std::string_view cwild, int ncar, const double* jdcar,
                   float xcbeg, float xcend, float vvmax, float vvmin, int icar, float rrs,
                   int nsmax, int nl, int& nin, tomography::ObsSet& set);

// The density readers: the same selection and trace-back (by velocity), the
// density as read stored as the g-value. NSMAX2 is not used.
void readace8_d(util::Units& units, std::string_view cwild, int ncar, const double* jdcar,
                float xcbeg, float xcend, float vvmax, float vvmin, int icar, float rrs, int nsmax,
                int nsmax2, int nl, int& nin, tomography::ObsSet& set);
void readace28_d(util::Units& units, std::string_view cwild, int ncar, const double* jdcar,
                 float xcbeg, float xcend, float vvmax, float vvmin, int icar, float rrs, int nsmax,
                 int nsmax2, int nl, int& nin, tomography::ObsSet& set);
void readwind8_d(util::Units& units, std::string_view cwild, int ncar, const double* jdcar,
                 float xcbeg, float xcend, float vvmax, float vvmin, int icar, float rrs, int nsmax,
                 int nsmax2, int nl, int& nin, tomography::ObsSet& set);
void readcelias8_d(util::Units& units, std::string_view cwild, int ncar, const double* jdcar,
                   float xcbeg, float xcend, float vvmax, float vvmin, int icar, float rrs,
                   int nsmax, int nsmax2, int nl, int& nin, tomography::ObsSet& set);

} // namespace hv::readers
