/*
 * Checks that the value set with setLastError belongs to each thread: a new thread reads 0, its
 * own write leaves the caller's value alone, and all 32 bits are kept.
 */
#include "platform/os/LastError.h"

#include <thread>

#include <gtest/gtest.h>

namespace {

TEST(PlatformOsLastError, EachThreadKeepsItsOwnValue) {
    orv::os::setLastError(5);
    std::uint32_t seenInThread = 99;
    std::thread([&] {
        seenInThread = orv::os::lastError();  // a new thread starts at 0
        orv::os::setLastError(1234);
    }).join();
    EXPECT_EQ(seenInThread, 0u);
    EXPECT_EQ(orv::os::lastError(), 5u);
    orv::os::setLastError(0xFFFFFFFFu);
    EXPECT_EQ(orv::os::lastError(), 0xFFFFFFFFu);
    orv::os::setLastError(0);
}

}  // namespace
