#pragma once
// The module-wide count that DllCanUnloadNow reads: live objects plus server
// locks (IClassFactory::LockServer) of this shared object.
//
// Each shared object that links the runtime has counts of its own: the
// runtime is built with hidden symbols and servers export only their four
// entry points (see orv_add_com_server), so a server's count is never merged
// with its host program's.

namespace orv::com {

long moduleObjectCount();
long moduleLockCount();
void lockModule();
void unlockModule();
// True when no object of this module is alive and no lock is held.
bool moduleCanUnload();

namespace detail {
void objectCreated();
void objectDestroyed();
}  // namespace detail

}  // namespace orv::com
