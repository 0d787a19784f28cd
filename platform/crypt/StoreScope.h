#pragma once
// The two store locations of CryptoAPI's system stores.

namespace orv::crypt {

enum class StoreScope {
    CurrentUser,   // orv::os::userStoreRoot()
    LocalMachine,  // orv::os::machineStoreRoot(); read-only when not writable
};

}  // namespace orv::crypt
