/*
 * Tests FileTime, a count of 100-nanosecond ticks from the start of 1601, and its conversions to
 * and from Unix seconds, calendar fields, the dd/mm/yyyy hh:mm:ss text form, and between UTC and
 * the process's local zone. The fixture gives each test a fresh TempStateTree. useZone sets TZ
 * through that tree and calls tzset, and TearDown destroys the tree before calling tzset again, so
 * the C library picks up the restored zone. Zone tests skip when the zoneinfo file is missing, and
 * one test uses date(1), run through runCapture, as a cross-check.
 */
#include "platform/os/FileTime.h"

#include <filesystem>
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "platform/os/Process.h"
#include "platform/os/testing/TempStateTree.h"

using orv::os::CalendarTime;
using orv::os::FileTime;

namespace {

// Ticks at the Unix epoch: 11644473600 seconds since 1601 times 10^7 ticks per second, as the
// fromUnix(-11644473600) == 0 check confirms.
constexpr std::uint64_t kUnixEpochTicks = 116444736000000000ULL;

// Each test gets its own tree; TZ is set through it and restored with it.
class PlatformOsFileTime : public ::testing::Test {
protected:
    void SetUp() override { tree_ = std::make_unique<orv::testing::TempStateTree>(); }
    // The reset must come first so TZ is restored before tzset re-reads it. Otherwise the next
    // test would inherit the last zone set.
    void TearDown() override {
        tree_.reset();
        tzset();
    }
    // GTEST_SKIP inside a helper only returns from the helper, so every caller must check
    // IsSkipped itself.
    void useZone(const char* tz) {
        if (!std::filesystem::exists(std::string("/usr/share/zoneinfo/") + tz))
            GTEST_SKIP() << "time zone data for " << tz << " not installed";
        tree_->set("TZ", tz);
        tzset();
    }
    std::unique_ptr<orv::testing::TempStateTree> tree_;
};

TEST_F(PlatformOsFileTime, FixedPoints) {
    EXPECT_EQ(FileTime::fromUnix(0).ticks(), kUnixEpochTicks);
    // 1.5 s adds 15,000,000 ticks, which makes one tick 100 ns.
    EXPECT_EQ(FileTime::fromUnix(1, 500'000'000).ticks(), kUnixEpochTicks + 15'000'000);
    EXPECT_EQ(FileTime::fromUnix(-11644473600).ticks(), 0u);
    // One second before tick 0 cannot be represented, so fromUnix throws std::out_of_range instead
    // of wrapping.
    EXPECT_THROW(FileTime::fromUnix(-11644473601), std::out_of_range);
    // 9,999,999 ticks is just under one second, so toUnix still reports second 0.
    EXPECT_EQ(FileTime(kUnixEpochTicks + 9'999'999).toUnix(), 0);
    EXPECT_EQ(FileTime(kUnixEpochTicks - 1).toUnix(), -1);  // floors, not truncates

    // Tick 0 is 1 January 1601, and dayOfWeek numbers Monday as 1 and Thursday as 4.
    const CalendarTime start = FileTime(0).toCalendar();
    EXPECT_EQ(start.year, 1601);
    EXPECT_EQ(start.dayOfWeek, 1);  // Monday
    const CalendarTime c = FileTime::fromUnix(1709251199, 999'000'000).toCalendar();  // 2024-02-29 23:59:59.999 Thu
    EXPECT_EQ((std::array{c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond, c.dayOfWeek}),
              (std::array{2024, 2, 29, 23, 59, 59, 999, 4}));
}

// A calendar value and whether fromCalendar should accept it.
struct CalendarCase {
    CalendarTime t;
    bool valid;
};

// The cases test both ends of the range (1601-01-01 up to 30827-12-31 23:59:59.999) and one step
// past each. They also cover the leap rules (2000 and 2024 are leap years, 1900 and 2023 are not),
// a 30-day month, and each field just outside its bounds, including a negative hour.
TEST_F(PlatformOsFileTime, CalendarFieldsAreRangeChecked) {
    const CalendarCase cases[] = {
        {{1601, 1, 1, 0, 0, 0, 0}, true},
        {{30827, 12, 31, 23, 59, 59, 999}, true},
        {{2024, 2, 29, 0, 0, 0, 0}, true},
        {{2000, 2, 29, 0, 0, 0, 0}, true},
        {{1600, 12, 31, 23, 59, 59, 999}, false},
        {{30828, 1, 1, 0, 0, 0, 0}, false},
        {{2023, 2, 29, 0, 0, 0, 0}, false},
        {{1900, 2, 29, 0, 0, 0, 0}, false},
        {{2024, 4, 31, 0, 0, 0, 0}, false},
        {{2024, 0, 1, 0, 0, 0, 0}, false},
        {{2024, 13, 1, 0, 0, 0, 0}, false},
        {{2024, 1, 0, 0, 0, 0, 0}, false},
        {{2024, 1, 1, 24, 0, 0, 0}, false},
        {{2024, 1, 1, 0, 60, 0, 0}, false},
        {{2024, 1, 1, 0, 0, 60, 0}, false},
        {{2024, 1, 1, 0, 0, 0, 1000}, false},
        {{2024, 1, 1, -1, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.t.year << "-" << c.t.month << "-" << c.t.day << " "
                                          << c.t.hour << ":" << c.t.minute << ":" << c.t.second << "."
                                          << c.t.millisecond);
        auto ft = FileTime::fromCalendar(c.t);
        ASSERT_EQ(ft.has_value(), c.valid);
        if (!ft) continue;
        // Accepted values must round-trip. dayOfWeek is left out of the comparison because the
        // cases do not supply it.
        const CalendarTime back = ft->toCalendar();
        EXPECT_EQ((std::array{back.year, back.month, back.day, back.hour, back.minute, back.second, back.millisecond}),
                  (std::array{c.t.year, c.t.month, c.t.day, c.t.hour, c.t.minute, c.t.second, c.t.millisecond}));
    }
}

// 20,000 random tick counts below the last valid instant must come back unchanged through
// toCalendar and fromCalendar. The fixed seed makes a failure reproducible.
TEST_F(PlatformOsFileTime, CalendarRoundTripOverTheWholeRange) {
    std::mt19937_64 rng(20240229);
    // This value was shown valid in the range test, so dereferencing the optional is sound here.
    const std::uint64_t top = FileTime::fromCalendar({30827, 12, 31, 23, 59, 59, 999})->ticks();
    for (int i = 0; i < 20000; ++i) {
        // Whole milliseconds: the calendar keeps nothing finer.
        const std::uint64_t ticks = (rng() % top) / 10'000 * 10'000;
        const auto back = FileTime::fromCalendar(FileTime(ticks).toCalendar());
        ASSERT_TRUE(back.has_value()) << ticks;
        ASSERT_EQ(back->ticks(), ticks);
    }
}

// An input text and the toText form it should produce.
struct TextCase {
    const char* text;
    const char* expected;  // nullptr: refused
};

// Only a two-digit day and month, a four-digit year, and an optional single space followed by
// two-digit hh:mm:ss are accepted. A missing time reads as midnight. Padding, other separators,
// suffixes, signs and years before 1601 are refused.
TEST_F(PlatformOsFileTime, DateTextIsStrict) {
    const TextCase cases[] = {
        {"01/12/2015 10:00:00", "01/12/2015 10:00:00"},
        {"29/02/2024 23:59:59", "29/02/2024 23:59:59"},
        {"31/12/2049", "31/12/2049 00:00:00"},
        {"01/01/1601 00:00:00", "01/01/1601 00:00:00"},
        {"29/02/2023 00:00:00", nullptr},
        {"31/04/2024", nullptr},
        {"00/01/2024", nullptr},
        {"01/13/2024", nullptr},
        {"01/01/2024 24:00:00", nullptr},
        {"01/01/2024 23:60:00", nullptr},
        {"01/01/2024 23:59:60", nullptr},
        {"1/1/2024", nullptr},
        {"01/01/24", nullptr},
        {"01-01-2024", nullptr},
        {"01/01/2024 1:00:00", nullptr},
        {"01/01/2024 10:00", nullptr},
        {" 01/01/2024", nullptr},
        {"01/01/2024 ", nullptr},
        {"01/01/2024T10:00:00", nullptr},
        {"01/01/2024 10:00:00Z", nullptr},
        {"+1/01/2024", nullptr},
        {"01/01/1600 00:00:00", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto ft = FileTime::fromText(c.text);
        ASSERT_EQ(ft.has_value(), c.expected != nullptr);
        if (ft) {
            EXPECT_EQ(ft->toText(), c.expected);
        }
    }
}

struct ZoneCase {
    const char* zone;
    const char* utc;
    const char* local;
};

// Sao Paulo kept daylight saving time until 2019 (UTC-2 in summer), none since.
TEST_F(PlatformOsFileTime, UtcAndLocalFollowTheProcessZone) {
    const ZoneCase cases[] = {
        {"America/Sao_Paulo", "01/12/2015 12:00:00", "01/12/2015 10:00:00"},
        {"America/Sao_Paulo", "01/07/2015 12:00:00", "01/07/2015 09:00:00"},
        {"America/Sao_Paulo", "01/12/2020 12:00:00", "01/12/2020 09:00:00"},
        {"America/Sao_Paulo", "01/01/2016 01:30:00", "31/12/2015 23:30:00"},
        {"America/Sao_Paulo", "15/06/2049 00:00:00", "14/06/2049 21:00:00"},
        {"UTC", "01/12/2015 12:00:00", "01/12/2015 12:00:00"},
        {"UTC", "29/02/2024 23:59:59", "29/02/2024 23:59:59"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.utc);
        useZone(c.zone);
        // The test must return by itself, since the skip in useZone only left the helper.
        if (IsSkipped()) return;
        const FileTime utc = *FileTime::fromText(c.utc);
        const FileTime local = *FileTime::fromText(c.local);
        EXPECT_EQ(utc.utcToLocal().toText(), c.local);
        EXPECT_EQ(local.localToUtc().toText(), c.utc);
    }
}

TEST_F(PlatformOsFileTime, SubSecondsSurviveZoneConversion) {
    useZone("America/Sao_Paulo");
    if (IsSkipped()) return;
    // Building from a valid calendar value, so the optional is dereferenced directly.
    const FileTime utc(*FileTime::fromCalendar({2015, 12, 1, 12, 0, 0, 123}));
    const FileTime withTicks(utc.ticks() + 4567);
    // 4567 ticks, less than a millisecond, are added to .123 and must survive utcToLocal followed
    // by localToUtc. The local calendar must still show millisecond 123.
    EXPECT_EQ(withTicks.utcToLocal().localToUtc(), withTicks);
    EXPECT_EQ(withTicks.utcToLocal().toCalendar().millisecond, 123);
}

// The C library is our source; date(1) is the independent judge.
TEST_F(PlatformOsFileTime, LocalTimeAgreesWithDate) {
    // For each zone, 8 seeded random instants are formatted by date -d @t in the same layout as
    // toText, with date running under the TZ set by useZone.
    for (const char* zone : {"America/Sao_Paulo", "UTC", "Europe/Lisbon"}) {
        useZone(zone);
        if (IsSkipped()) return;
        std::mt19937_64 rng(7);
        for (int i = 0; i < 8; ++i) {
            // 1990 .. 2030
            const std::time_t t = 631152000 + static_cast<std::time_t>(rng() % 1262304000);
            std::string out;
            ASSERT_EQ(orv::os::runCapture({"date", "-d", '@' + std::to_string(t), "+%d/%m/%Y %H:%M:%S"}, &out), 0);
            while (!out.empty() && out.back() == '\n') out.pop_back();
            EXPECT_EQ(FileTime::fromUnix(t).utcToLocal().toText(), out) << zone << " " << t;
        }
    }
}

}  // namespace
