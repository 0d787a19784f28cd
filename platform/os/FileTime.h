#pragma once
// Windows-style timestamps: 100-nanosecond ticks since 1601-01-01 UTC.
// Conversions between UTC and local time use the process time zone (TZ).

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace orv::os {

struct CalendarTime {
    int year = 1601, month = 1, day = 1;           // month 1-12
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    int dayOfWeek = 0;                             // 0 Sunday (filled by conversions)
};

class FileTime {
public:
    constexpr FileTime() = default;
    constexpr explicit FileTime(std::uint64_t ticks) : ticks_(ticks) {}

    static FileTime now();                             // UTC
    // Throws std::out_of_range for instants before 1601 or past the FILETIME range.
    static FileTime fromUnix(std::time_t seconds, std::uint32_t nanoseconds = 0);
    // nullopt when the fields are out of range.
    static std::optional<FileTime> fromCalendar(const CalendarTime& t);

    std::uint64_t ticks() const { return ticks_; }
    std::time_t toUnix() const;                        // whole seconds, may be negative
    CalendarTime toCalendar() const;                   // fields of this value as stored

    // Interpret this value as UTC and give the local time for it, and back.
    // The zone is the process TZ, read again on each call; a local time that
    // falls in a daylight-saving gap or overlap is resolved by mktime. Throw
    // std::out_of_range when the result leaves the FILETIME range.
    FileTime utcToLocal() const;
    FileTime localToUtc() const;

    // "dd/mm/yyyy hh:mm:ss" of the stored fields: the fixed date text.
    std::string toText() const;
    // Reads the fixed date text back ("dd/mm/yyyy hh:mm:ss"; the time part may be
    // absent, meaning 00:00:00). nullopt on anything else.
    static std::optional<FileTime> fromText(const std::string& text);

    auto operator<=>(const FileTime&) const = default;

private:
    std::uint64_t ticks_ = 0;
};

}  // namespace orv::os
