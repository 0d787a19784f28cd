#pragma once
// DataCRL: one date of a CRL (thisUpdate, nextUpdate) or of a revocation
// entry, kept as UTC calendar fields. The time is never moved to local time:
// CRL dates are shown in UTC.
//
// Text form (formatar): "dd/mm/yyyy HH:MM:SS", 24-hour clock, UTC. This is the
// Brazilian short date and 24-hour time, fixed here rather than taken from
// the machine's locale so that every process writes and reads the same text.

#include <cstdint>
#include <string>

#include "platform/os/FileTime.h"

namespace orv::certlib {

class DataCRL {
public:
    // The locale the text form follows (pt-BR). Kept with each record, as the
    // text is defined by it.
    static constexpr std::uint32_t LOCALIDADE_PADRAO = 0x0416;

    // From a UTC file time. Throws OrvX509FileTimeToSystemTimeException when
    // the value cannot be written as calendar fields (high bit set, or past
    // the year 30827), as the system conversion refuses them.
    explicit DataCRL(orv::os::FileTime utc);

    // The UTC instant as given.
    orv::os::FileTime getFileTime() const { return utc_; }
    // The calendar fields of that instant (UTC).
    const orv::os::CalendarTime& getDataHora() const { return campos_; }
    std::uint32_t getLocalidade() const { return localidade_; }

    // "dd/mm/yyyy HH:MM:SS" of the UTC fields.
    std::string formatar() const;

private:
    orv::os::FileTime utc_;
    orv::os::CalendarTime campos_;
    std::uint32_t localidade_ = LOCALIDADE_PADRAO;
};

}  // namespace orv::certlib
