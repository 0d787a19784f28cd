#include "certificate-library/DataCRL.h"

#include <cstdio>

#include "certificate-library/OrvX509FileTimeToSystemTimeException.h"

namespace orv::certlib {

namespace {
// The system's file-time conversion refuses values with the high bit set and
// years past 30827; so do we, rather than print a wrapped date.
constexpr int ANO_MAXIMO = 30827;
}  // namespace

DataCRL::DataCRL(orv::os::FileTime utc) : utc_(utc) {
    if (utc.ticks() > static_cast<std::uint64_t>(INT64_MAX)) throw OrvX509FileTimeToSystemTimeException();
    campos_ = utc.toCalendar();
    if (campos_.year > ANO_MAXIMO) throw OrvX509FileTimeToSystemTimeException();
}

std::string DataCRL::formatar() const {
    char texto[40];
    std::snprintf(texto, sizeof texto, "%02d/%02d/%04d %02d:%02d:%02d", campos_.day, campos_.month, campos_.year,
                  campos_.hour, campos_.minute, campos_.second);
    return texto;
}

}  // namespace orv::certlib
