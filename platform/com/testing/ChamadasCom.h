#pragma once
// Test helper: calling interface methods through the vtable with text
// arguments and [out,retval] results, and creating objects by ProgID, for the
// tests of every COM server.
//
//   EXPECT_EQ(texto(cert.get(), &ICertificado::getAssuntoCN), "Fulano");
//   EXPECT_EQ(numero(cert.get(), &ICertificado::getUsoChaves, 0), 1);
//   cert->inicialize(Texto("3F2A..."));

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ComTypes.h"
#include "platform/com/HResult.h"
#include "platform/com/Runtime.h"

namespace orv::testing {

// A new object of a registered class by ProgID, through interface I; a
// failed creation is a test failure that names the ProgID and the HRESULT.
template <class I>
orv::com::ComPtr<I> criar(std::string_view progId) {
    orv::com::ComPtr<I> objeto;
    const orv::com::HRESULT hr = orv::com::createInstance(progId, objeto);
    EXPECT_EQ(hr, orv::com::S_OK) << progId << ": " << orv::com::describeHResult(hr);
    return objeto;
}

// A BSTR argument that frees itself.
class Texto {
public:
    explicit Texto(std::string_view s) : b_(orv::com::bstrFromUtf8(s)) {}
    ~Texto() { orv::com::SysFreeString(b_); }
    Texto(const Texto&) = delete;
    Texto& operator=(const Texto&) = delete;
    operator orv::com::BSTR() const { return b_; }

private:
    orv::com::BSTR b_;
};

// The text of a BSTR the caller owns, which it frees; "" for null.
inline std::string tomar(orv::com::BSTR b) {
    std::string s = b ? orv::com::utf8FromBstr(b) : std::string();
    orv::com::SysFreeString(b);
    return s;
}

// Calls a method whose last parameter is the [out,retval] value, with the
// arguments `a` before it; the call must give S_OK.
template <class I, class... P, class... A>
std::string texto(I* o, orv::com::HRESULT (I::*m)(P...), A... a) {
    orv::com::BSTR b = nullptr;
    EXPECT_EQ((o->*m)(a..., &b), orv::com::S_OK);
    return tomar(b);
}
// The same for an integer result; 12345 stays when the method writes none.
template <class I, class... P, class... A>
int numero(I* o, orv::com::HRESULT (I::*m)(P...), A... a) {
    std::int32_t v = 12345;
    EXPECT_EQ((o->*m)(a..., &v), orv::com::S_OK);
    return v;
}

}  // namespace orv::testing
