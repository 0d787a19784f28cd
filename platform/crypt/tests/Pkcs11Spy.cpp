// A PKCS#11 module for the tests that stands between the suite and SoftHSM2:
// it counts the logins the token sees and plays a card that blocks its PIN
// after a few wrong tries, which SoftHSM2 does not do.
//
//   ORV_SPY_MODULE  the module it passes every call to (SoftHSM2 by default)
//   ORV_SPY_LOG     a file that gets one line per C_Login: "login <serial> <rv>"
//                   (never the PIN)
//   ORV_SPY_TRIES   when set, the number of wrong PINs that block a token's
//                   PIN: its flags then say CKF_USER_PIN_COUNT_LOW after a
//                   wrong PIN, CKF_USER_PIN_FINAL_TRY when one try is left and
//                   CKF_USER_PIN_LOCKED at the end, and C_Login answers
//                   CKR_PIN_LOCKED without reaching the token.
//
// The wrong tries are counted from the log, so that every process of a test
// (the test itself and the tools it runs) sees the same card.

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

#include <p11-kit/pkcs11.h>

namespace {

std::mutex spyMutex;
CK_FUNCTION_LIST spyList;
CK_FUNCTION_LIST_PTR realList = nullptr;

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string serialOf(const CK_TOKEN_INFO& info) {
    std::size_t n = sizeof info.serialNumber;
    while (n > 0 && (info.serialNumber[n - 1] == ' ' || info.serialNumber[n - 1] == '\0')) --n;
    return std::string(reinterpret_cast<const char*>(info.serialNumber), n);
}

// Wrong PINs since the last right one, for the token `serial`.
int wrongTries(const std::string& serial) {
    std::ifstream log(env("ORV_SPY_LOG"));
    std::string word, who;
    unsigned long rv = 0;
    int wrong = 0;
    while (log >> word >> who >> std::hex >> rv) {
        if (who != serial) continue;
        if (rv == CKR_OK) wrong = 0;
        else if (rv == CKR_PIN_INCORRECT) ++wrong;
    }
    return wrong;
}

int triesAllowed() {
    const std::string t = env("ORV_SPY_TRIES");
    return t.empty() ? 0 : std::atoi(t.c_str());
}

void record(const std::string& serial, CK_RV rv) {
    const std::string path = env("ORV_SPY_LOG");
    if (path.empty()) return;
    std::ofstream log(path, std::ios::app);
    log << "login " << serial << " " << std::hex << rv << "\n";
}

CK_RV spyGetTokenInfo(CK_SLOT_ID slot, CK_TOKEN_INFO_PTR info) {
    const CK_RV rv = realList->C_GetTokenInfo(slot, info);
    const int allowed = triesAllowed();
    if (rv != CKR_OK || allowed <= 0) return rv;
    std::lock_guard lock(spyMutex);
    const int wrong = wrongTries(serialOf(*info));
    info->flags &= ~static_cast<CK_FLAGS>(CKF_USER_PIN_COUNT_LOW | CKF_USER_PIN_FINAL_TRY | CKF_USER_PIN_LOCKED);
    if (wrong >= allowed) info->flags |= CKF_USER_PIN_LOCKED;
    else if (wrong == allowed - 1) info->flags |= CKF_USER_PIN_FINAL_TRY | CKF_USER_PIN_COUNT_LOW;
    else if (wrong > 0) info->flags |= CKF_USER_PIN_COUNT_LOW;
    return rv;
}

CK_RV spyLogin(CK_SESSION_HANDLE session, CK_USER_TYPE user, CK_UTF8CHAR_PTR pin, CK_ULONG pinLen) {
    CK_SESSION_INFO s{};
    CK_TOKEN_INFO t{};
    std::string serial = "?";
    if (realList->C_GetSessionInfo(session, &s) == CKR_OK && realList->C_GetTokenInfo(s.slotID, &t) == CKR_OK)
        serial = serialOf(t);
    std::lock_guard lock(spyMutex);
    const int allowed = triesAllowed();
    if (allowed > 0 && wrongTries(serial) >= allowed) {
        record(serial, CKR_PIN_LOCKED);
        return CKR_PIN_LOCKED;
    }
    const CK_RV rv = realList->C_Login(session, user, pin, pinLen);
    record(serial, rv);
    return rv;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) CK_RV C_GetFunctionList(CK_FUNCTION_LIST_PTR_PTR list) {
    if (!list) return CKR_ARGUMENTS_BAD;
    std::lock_guard lock(spyMutex);
    if (!realList) {
        std::string path = env("ORV_SPY_MODULE");
        if (path.empty()) path = "/usr/lib/softhsm/libsofthsm2.so";
        void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) return CKR_GENERAL_ERROR;
        auto get = reinterpret_cast<CK_C_GetFunctionList>(::dlsym(library, "C_GetFunctionList"));
        if (!get || get(&realList) != CKR_OK || !realList) return CKR_GENERAL_ERROR;
        spyList = *realList;
        spyList.C_GetTokenInfo = spyGetTokenInfo;
        spyList.C_Login = spyLogin;
    }
    *list = &spyList;
    return CKR_OK;
}
