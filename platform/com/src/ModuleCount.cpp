/*
 * Counts live objects and explicit module locks in two atomic counters; the module may unload only
 * when both read zero, each read separately.
 */
#include "platform/com/ModuleCount.h"

#include <atomic>

namespace orv::com {

namespace {
std::atomic<long> gObjects{0};
std::atomic<long> gLocks{0};
}  // namespace

long moduleObjectCount() { return gObjects.load(); }
long moduleLockCount() { return gLocks.load(); }
void lockModule() { ++gLocks; }
void unlockModule() { --gLocks; }
bool moduleCanUnload() { return gObjects.load() == 0 && gLocks.load() == 0; }

namespace detail {
void objectCreated() { ++gObjects; }
void objectDestroyed() { --gObjects; }
}  // namespace detail

}  // namespace orv::com
