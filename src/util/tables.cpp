// Table search and interpolation: nrhunt, nrpolint, nrratint and the
// nrinterpol driver.
#include "util/tables.h"

#include "util/badvalue.h"
#include "util/say.h"
#include "util/splines.h"
#include "util/text.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace hv::util {

// On return, x lies between at(jlo) and at(jlo+1) of the 1-based table. jlo = 0 means before the
// first entry and n means past the last. A guess outside 1..n falls back to plain bisection over
// the sentinels 0 and n+1.
void nrhunt(const float* xx, int n, float x, int& jlo) {
    // 1-based table access.
    auto at = [xx](int i) { return xx[i - 1]; };
    const bool ascending = at(n) >= at(1);
    int jhi;
    if (jlo <= 0 || jlo > n) {
        jlo = 0;
        jhi = n + 1;
    } else {
        // Hunt outwards from the guess with doubling steps, then bisect.
        int inc = 1;
        // From an ascending guess jlo = 3 with x beyond it, jhi tries 4, 6, 10, 18 until it passes
        // x or runs past n.
        if ((x >= at(jlo)) == ascending) {
            for (;;) {
                jhi = jlo + inc;
                if (jhi > n) {
                    jhi = n + 1;
                    break;
                }
                if ((x >= at(jhi)) != ascending) break;
                jlo = jhi;
                inc += inc;
            }
        } else {
            jhi = jlo;
            for (;;) {
                jlo = jhi - inc;
                if (jlo < 1) {
                    jlo = 0;
                    break;
                }
                if ((x < at(jlo)) != ascending) break;
                jhi = jlo;
                inc += inc;
            }
        }
    }
    // Bisection keeps x on the jlo side of at(jlo) and short of at(jhi) until the two are
    // adjacent.
    while (jhi - jlo != 1) {
        const int jm = (jhi + jlo) / 2;
        if ((x >= at(jm)) == ascending)
            jlo = jm;
        else
            jhi = jm;
    }
    // The table ends belong to the table.
    if (x == at(n)) jlo = n - 1;
    // Checked after the last entry, so a table with equal ends gives 1.
    if (x == at(1)) jlo = 1;
}

void nrpolint(const float* xa, const float* ya, int n, float x, float& y, float& dy) {
    // The resulting y is the value at x of the polynomial through all n points. dy is the last
    // correction added, which serves as an error estimate.
    if (n > table_nmax) say("nrPolint", "E", "Stop", "maximum dimension XA,YA is NMAX=100");
    // c and d: the corrections of Neville's tableau, 1-based.
    float c[table_nmax + 1];
    float d[table_nmax + 1];
    // Strict "<" keeps the earlier point on ties.
    int ns = 1;
    float dif = std::abs(x - xa[0]);
    for (int i = 1; i <= n; ++i) {
        const float dift = std::abs(x - xa[i - 1]);
        if (dift < dif) {
            ns = i;
            dif = dift;
        }
        c[i] = ya[i - 1];
        d[i] = ya[i - 1];
    }
    y = ya[ns - 1];
    --ns;
    dy = 0.0f;
    // Each pass raises the order by one, and c and d hold the differences to the next column.
    // Starting at the nearest point keeps the summed corrections small.
    for (int m = 1; m < n; ++m) {
        for (int i = 1; i <= n - m; ++i) {
            const float ho = xa[i - 1] - x;
            const float hp = xa[i + m - 1] - x;
            const float w = c[i + 1] - d[i];
            float den = ho - hp;
            if (den == 0.0f) say("nrPolint", "E", "Stop", "identical input XA values");
            den = w / den;
            d[i] = hp * den;
            c[i] = ho * den;
        }
        // Take the path through the tableau that stays closest to the centre.
        dy = 2 * ns < n - m ? c[ns + 1] : d[ns--];
        y += dy;
    }
}

void nrratint(const float* xa, const float* ya, int n, float x, float& y, float& dy) {
    if (n > table_nmax) say("nrRatint", "E", "Stop", "Dimension XA must be less/equal NMAX");
    constexpr float tiny = 1.0e-25f; // keeps a zero value from giving 0/0
    float c[table_nmax + 1];
    float d[table_nmax + 1];
    int ns = 1;
    float hh = std::abs(x - xa[0]);
    for (int i = 1; i <= n; ++i) {
        const float h = std::abs(x - xa[i - 1]);
        // An exact hit must return here, because h below would be zero when x equals a table
        // abscissa.
        if (h == 0.0f) {
            y = ya[i - 1];
            dy = 0.0f;
            return;
        }
        if (h < hh) {
            ns = i;
            hh = h;
        }
        c[i] = ya[i - 1];
        d[i] = ya[i - 1] + tiny;
    }
    y = ya[ns - 1];
    --ns;
    dy = 0.0f;
    for (int m = 1; m < n; ++m) {
        for (int i = 1; i <= n - m; ++i) {
            const float w = c[i + 1] - d[i];
            const float h = xa[i + m - 1] - x;
            const float t = (xa[i - 1] - x) * d[i] / h;
            float dd = t - c[i + 1];
            // A zero denominator means the rational function has a pole at x.
            if (dd == 0.0f) say("nrRatint", "E", "Pole", "function has pole at " + flt2str(x, 6));
            dd = w / dd;
            d[i] = c[i + 1] * dd;
            c[i] = t * dd;
        }
        dy = 2 * ns < n - m ? c[ns + 1] : d[ns--];
        y += dy;
    }
}

void nrinterpol(InterpMethod method, int n, const float* xa, const float* ya, int m, const float* x,
                float* y) {
    // An empty table gives bad values, and a single point gives a constant.
    if (n < 1) {
        for (int j = 0; j < m; ++j) y[j] = badr4();
        return;
    }
    if (n == 1) {
        for (int j = 0; j < m; ++j) y[j] = ya[0];
        return;
    }
    // Natural ends over the whole table. More than spline_nmax points stop the run inside
    // nrspline.
    if (method == InterpMethod::spline) {
        float y2[spline_nmax];
        nrspline(xa, ya, n, spline_natural, spline_natural, y2);
        for (int j = 0; j < m; ++j) y[j] = nrsplint(xa, ya, y2, n, x[j]);
        return;
    }
    const int k = std::min(n, 4); // points used by the local methods
    // jlo carries over between outputs, so an ordered X makes each hunt start next to the previous
    // one.
    int jlo = 0;
    for (int j = 0; j < m; ++j) {
        nrhunt(xa, n, x[j], jlo);
        if (method == InterpMethod::linear) {
            // jlo = 0 uses the first pair and jlo = n the last, so points outside the table
            // extrapolate linearly.
            const int i = std::clamp(jlo, 1, n - 1); // end pairs extrapolate
            const float x1 = xa[i - 1];
            const float x2 = xa[i];
            y[j] = ya[i - 1] + (x[j] - x1) / (x2 - x1) * (ya[i] - ya[i - 1]);
            continue;
        }
        // The K points around the bracketing pair, kept inside the table.
        const int first = std::clamp(jlo - (k - 1) / 2, 1, n + 1 - k);
        float dy;
        if (method == InterpMethod::polynomial)
            nrpolint(xa + first - 1, ya + first - 1, k, x[j], y[j], dy);
        else
            nrratint(xa + first - 1, ya + first - 1, k, x[j], y[j], dy);
    }
}

} // namespace hv::util
