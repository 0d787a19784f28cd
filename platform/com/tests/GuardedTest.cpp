// The guard around every COM method: the body's value when it returns, the
// method's error value when anything escapes it.

#include <exception>
#include <functional>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/com/Guarded.h"

namespace orv::com {
namespace {

struct GuardCase {
    const char* name;
    std::function<int()> body;
    int plain;     // guarded(body, -1)
    int twoWay;    // guarded(body, -1, -2): -2 for memory
    int mapped;    // guarded(body, map): the map tells the exceptions apart
};

std::ostream& operator<<(std::ostream& os, const GuardCase& c) { return os << c.name; }

// Maps the escaping exception to a code by type: std::invalid_argument gives -10, any other
// std::exception (std::bad_alloc included) gives -11, and anything else gives -12. The catch order
// matters, since invalid_argument is itself a std::exception.
int mapa(std::exception_ptr e) noexcept {
    try {
        std::rethrow_exception(e);
    } catch (const std::invalid_argument&) {
        return -10;
    } catch (const std::exception&) {
        return -11;
    } catch (...) {
        return -12;
    }
}

class Guard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(Guard, GivesTheBodysValueOrTheErrorValue) {
    const auto& c = GetParam();
    EXPECT_EQ(guarded(c.body, -1), c.plain);
    EXPECT_EQ(guarded(c.body, -1, -2), c.twoWay);
    EXPECT_EQ(guarded(c.body, mapa), c.mapped);
    // out starts at 99 so the check below proves guardedOut overwrote it, with the error value
    // when the body throws, while the call itself still returns S_OK.
    int out = 99;
    EXPECT_EQ(guardedOut(&out, c.body, -1, -2), S_OK);
    EXPECT_EQ(out, c.twoWay);
    // A null out pointer makes guardedOut answer E_POINTER.
    EXPECT_EQ(guardedOut(static_cast<int*>(nullptr), c.body, -1), E_POINTER);
}

// runsOutOfMemory maps to -11 because bad_alloc is caught as a std::exception, and throwsAnything
// throws an int, which only the catch-all in mapa matches.
INSTANTIATE_TEST_SUITE_P(
    Bodies, Guard,
    ::testing::Values(GuardCase{"returns", [] { return 7; }, 7, 7, 7},
                      GuardCase{"throwsArgument", []() -> int { throw std::invalid_argument("x"); }, -1, -1, -10},
                      GuardCase{"runsOutOfMemory", []() -> int { throw std::bad_alloc(); }, -1, -2, -11},
                      GuardCase{"throwsAnything", []() -> int { throw 42; }, -1, -1, -12}),
    [](const auto& info) { return std::string(info.param.name); });

struct Thing {
    int value = 0;
};

TEST(Guard, AnObjectOutParameterStaysNullWhenTheBodyFails) {
    Thing made{5};
    Thing* out = &made;
    // The body fills out and then throws; guardedObject must leave out null afterwards, not
    // pointing at the half-made result.
    EXPECT_EQ(guardedObject(&out, [&] {
                  out = &made;
                  throw std::runtime_error("after filling");
                  return S_OK;
              }),
              S_OK);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(guardedObject(&out, [&] {
                  out = &made;
                  return S_OK;
              }),
              S_OK);
    EXPECT_EQ(out, &made);
    // A null pointer-to-pointer is rejected with E_POINTER.
    EXPECT_EQ(guardedObject(static_cast<Thing**>(nullptr), [] { return S_OK; }), E_POINTER);
}

}  // namespace
}  // namespace orv::com
