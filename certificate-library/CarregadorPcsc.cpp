// pcsc-lite, loaded when a card reader is first probed rather than when a
// server is loaded. Only the reader probe (CartaoLeitora.cpp) talks to it, and
// most processes that create an object never probe a reader.
//
// The library is built against pcsc-lite's headers and not linked with it;
// these definitions of the five entry points the probe calls are compiled
// hidden, so no shared object exports them in place of the real library's.
// When the library cannot be loaded, every call answers as pcsc-lite does
// when its service is absent (SCARD_E_NO_SERVICE), which the probe already
// reports as "no reader".

#include <winscard.h>  // pcsc-lite

#include "platform/os/SharedLibrary.h"

namespace {

using orv::os::bind;

struct Pcsc {
    decltype(&::SCardEstablishContext) establishContext = nullptr;
    decltype(&::SCardReleaseContext) releaseContext = nullptr;
    decltype(&::SCardListReaders) listReaders = nullptr;
    decltype(&::SCardConnect) connect = nullptr;
    decltype(&::SCardDisconnect) disconnect = nullptr;
};

// Opened once; null when it cannot be (then for good: a process does not
// retry on every probe).
const Pcsc* pcsc() {
    static const Pcsc* loaded = []() -> const Pcsc* {
        void* library = orv::os::openForGood("libpcsclite.so.1");
        if (!library) return nullptr;
        static Pcsc p;
        const bool all = bind(library, "SCardEstablishContext", p.establishContext) &&
                         bind(library, "SCardReleaseContext", p.releaseContext) &&
                         bind(library, "SCardListReaders", p.listReaders) &&
                         bind(library, "SCardConnect", p.connect) && bind(library, "SCardDisconnect", p.disconnect);
        return all ? &p : nullptr;
    }();
    return loaded;
}

}  // namespace

extern "C" {

LONG SCardEstablishContext(DWORD scope, LPCVOID reserved1, LPCVOID reserved2, LPSCARDCONTEXT context) {
    const Pcsc* p = pcsc();
    return p ? p->establishContext(scope, reserved1, reserved2, context) : SCARD_E_NO_SERVICE;
}

LONG SCardReleaseContext(SCARDCONTEXT context) {
    const Pcsc* p = pcsc();
    return p ? p->releaseContext(context) : SCARD_E_NO_SERVICE;
}

LONG SCardListReaders(SCARDCONTEXT context, LPCSTR groups, LPSTR readers, LPDWORD length) {
    const Pcsc* p = pcsc();
    return p ? p->listReaders(context, groups, readers, length) : SCARD_E_NO_SERVICE;
}

LONG SCardConnect(SCARDCONTEXT context, LPCSTR reader, DWORD shareMode, DWORD protocols, LPSCARDHANDLE card,
                  LPDWORD activeProtocol) {
    const Pcsc* p = pcsc();
    return p ? p->connect(context, reader, shareMode, protocols, card, activeProtocol) : SCARD_E_NO_SERVICE;
}

LONG SCardDisconnect(SCARDHANDLE card, DWORD disposition) {
    const Pcsc* p = pcsc();
    return p ? p->disconnect(card, disposition) : SCARD_E_NO_SERVICE;
}

}  // extern "C"
