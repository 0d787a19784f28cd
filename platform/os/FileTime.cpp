/*
 * Converts Windows-style tick counts to and from Unix seconds, calendar fields, local time and a
 * fixed "dd/mm/yyyy" text. Calendar fields pass through day counts from 1970-01-01 (daysFromCivil
 * and civilFromDays), shifted by kDays1601 so that tick zero is 1601-01-01. The local-time
 * conversions reread TZ and go through time_t with localtime_r or mktime. Bad fields give nullopt
 * from the calendar and text readers, while Unix and zone conversions that leave the range throw
 * std::out_of_range.
 */
#include "platform/os/FileTime.h"

#include <cstdio>
#include <stdexcept>

namespace orv::os {

namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kTicksPerMillisecond = 10'000;
constexpr std::int64_t kSecondsPerDay = 86'400;
constexpr std::int64_t kTicksPerDay = kSecondsPerDay * kTicksPerSecond;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochSeconds = 11'644'473'600;
// The last year a Windows SYSTEMTIME can hold.
constexpr int kMaxYear = 30827;

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as the last months of the previous year, so the leap day falls at
    // the end of the shifted year.
    y -= m <= 2;
    // Floors the division for negative years too; each era is 400 years of 146097 days.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the shifted year, with March 1 as 0: for m=1, d=1 it is (153*10+2)/5 = 306.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The final shift makes 1970-01-01 day 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil { std::int64_t y; unsigned m, d; };

// Inverse of daysFromCivil: day 0 gives 1970-01-01.
constexpr Civil civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // Adds back the year that January and February were moved into.
    return {y + (m <= 2), m, d};
}

constexpr std::int64_t kDays1601 = daysFromCivil(1601, 1, 1);
// Both epoch constants must agree: kDays1601 is -134774, and 134774 * 86400 = 11644473600.
static_assert(-kDays1601 * kSecondsPerDay == kUnixEpochSeconds);

constexpr bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1 to 12. fromCalendar checks the month before this call, and || short-circuits.
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Whole ticks from a signed count that must land inside the representable range.
FileTime checkedTicks(__int128 ticks, const char* what) {
    // Negative ticks fall before 1601. Values over INT64_MAX are refused so that toUnix's cast to
    // int64_t stays exact.
    if (ticks < 0 || ticks > static_cast<__int128>(INT64_MAX))
        throw std::out_of_range(what);
    return FileTime(static_cast<std::uint64_t>(ticks));
}

}  // namespace

FileTime FileTime::now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return fromUnix(ts.tv_sec, static_cast<std::uint32_t>(ts.tv_nsec));
}

FileTime FileTime::fromUnix(std::time_t seconds, std::uint32_t nanoseconds) {
    // __int128 keeps large time_t values from overflowing. Nanoseconds are truncated to 100 ns, so
    // 1999 ns gives 19 ticks, and seconds 0 gives 116444736000000000 ticks.
    __int128 ticks = (static_cast<__int128>(seconds) + kUnixEpochSeconds) * kTicksPerSecond +
                     nanoseconds / 100;
    return checkedTicks(ticks, "time outside the FILETIME range");
}

std::optional<FileTime> FileTime::fromCalendar(const CalendarTime& t) {
    if (t.year < 1601 || t.year > kMaxYear || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > daysInMonth(t.year, t.month) || t.hour < 0 || t.hour > 23 || t.minute < 0 ||
        t.minute > 59 || t.second < 0 || t.second > 59 || t.millisecond < 0 ||
        t.millisecond > 999)
        return std::nullopt;
    const std::int64_t days = daysFromCivil(t.year, static_cast<unsigned>(t.month),
                                            static_cast<unsigned>(t.day)) - kDays1601;
    // Year at least 1601 makes days non-negative, and kMaxYear keeps the sum inside uint64_t.
    const std::uint64_t ticks =
        static_cast<std::uint64_t>(days) * kTicksPerDay +
        static_cast<std::uint64_t>((t.hour * 3600 + t.minute * 60 + t.second)) * kTicksPerSecond +
        static_cast<std::uint64_t>(t.millisecond) * kTicksPerMillisecond;
    return FileTime(ticks);
}

std::time_t FileTime::toUnix() const {
    // Ticks are unsigned, so this division is already a floor.
    return static_cast<std::time_t>(static_cast<std::int64_t>(ticks_ / kTicksPerSecond) -
                                    kUnixEpochSeconds);
}

CalendarTime FileTime::toCalendar() const {
    // For example, 116444736000000000 ticks give 134774 days, and 134774 + kDays1601 = 0 is
    // 1970-01-01.
    const std::uint64_t days = ticks_ / kTicksPerDay;
    std::uint64_t rest = ticks_ % kTicksPerDay;
    const Civil c = civilFromDays(static_cast<std::int64_t>(days) + kDays1601);
    CalendarTime t;
    t.year = static_cast<int>(c.y);
    t.month = static_cast<int>(c.m);
    t.day = static_cast<int>(c.d);
    t.hour = static_cast<int>(rest / (3600 * kTicksPerSecond));
    rest %= 3600 * kTicksPerSecond;
    t.minute = static_cast<int>(rest / (60 * kTicksPerSecond));
    rest %= 60 * kTicksPerSecond;
    t.second = static_cast<int>(rest / kTicksPerSecond);
    rest %= kTicksPerSecond;
    t.millisecond = static_cast<int>(rest / kTicksPerMillisecond);
    // Day 0 is Monday, so it maps to 1 with Sunday as 0.
    t.dayOfWeek = static_cast<int>((days + 1) % 7);  // 1601-01-01 was a Monday
    return t;
}

FileTime FileTime::utcToLocal() const {
    // localtime_r need not look at TZ again; tests and users may have changed it.
    tzset();
    const std::time_t t = toUnix();
    std::tm tm{};
    if (!localtime_r(&t, &tm)) throw std::out_of_range("time outside the local calendar");
    // tm_gmtoff is seconds east of UTC: +3600 adds 36000000000 ticks.
    return checkedTicks(static_cast<__int128>(ticks_) +
                            static_cast<__int128>(tm.tm_gmtoff) * kTicksPerSecond,
                        "local time outside the FILETIME range");
}

FileTime FileTime::localToUtc() const {
    tzset();
    const CalendarTime c = toCalendar();
    std::tm tm{};
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_hour = c.hour;
    tm.tm_min = c.minute;
    tm.tm_sec = c.second;
    tm.tm_isdst = -1;  // let the zone rules decide, as Windows does
    tm.tm_wday = -1;   // mktime fills it on success; -1 is also a valid time_t
    const std::time_t t = std::mktime(&tm);
    // mktime can return -1 for a real second, so failure is told apart by tm_wday still being -1.
    if (t == static_cast<std::time_t>(-1) && tm.tm_wday == -1)
        throw std::out_of_range("time outside the local calendar");
    // mktime works in whole seconds, so the sub-second ticks of this value are added back.
    return checkedTicks(static_cast<__int128>(fromUnix(t).ticks()) + ticks_ % kTicksPerSecond,
                        "UTC time outside the FILETIME range");
}

std::string FileTime::toText() const {
    const CalendarTime c = toCalendar();
    // Room for a five-digit year, up to kMaxYear.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", c.day, c.month, c.year,
                  c.hour, c.minute, c.second);
    return buf;
}

std::optional<FileTime> FileTime::fromText(const std::string& text) {
    // Exactly "dd/mm/yyyy" or "dd/mm/yyyy hh:mm:ss", digits only where digits go.
    static constexpr const char* kPattern = "dd/mm/yyyy hh:mm:ss";
    const std::size_t len = text.size();
    // Checking the length first also keeps the loop from reading past the end of kPattern.
    if (len != 10 && len != 19) return std::nullopt;
    for (std::size_t i = 0; i < len; ++i) {
        const char p = kPattern[i];
        const char ch = text[i];
        // The letter positions of the pattern are digit slots.
        const bool digitSlot = p != '/' && p != ' ' && p != ':';
        if (digitSlot ? (ch < '0' || ch > '9') : ch != p) return std::nullopt;
    }
    auto num = [&](std::size_t pos, std::size_t n) {
        int v = 0;
        for (std::size_t i = 0; i < n; ++i) v = v * 10 + (text[pos + i] - '0');
        return v;
    };
    CalendarTime c;
    c.day = num(0, 2);
    c.month = num(3, 2);
    c.year = num(6, 4);
    // With no time part, hour, minute and second keep CalendarTime's defaults of 0.
    if (len == 19) {
        c.hour = num(11, 2);
        c.minute = num(14, 2);
        c.second = num(17, 2);
    }
    // Range checks happen here: "31/02/2024" or month 13 yields nullopt.
    return fromCalendar(c);
}

}  // namespace orv::os
