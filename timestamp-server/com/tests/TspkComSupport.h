#pragma once
// Shared by the tests of OrvTSPKCom: a fixture that registers the module
// into the test's own state tree with orv-regsvr and initialises COM, and
// the helpers to create TSPK and read its strings.

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Runtime.h"
#include "timestamp-server/interfaces/ITSPK.h"
#include "timestamp-server/interfaces/OrvTSPKComIds.h"
#include "timestamp-server/tests/TspMotorSupport.h"

namespace orv::tspk::comtest {

using namespace orv::tspk::test;
using orv::com::Bstr;
using orv::com::ComPtr;
using orv::com::INT;

class TspkTeste : public TspTeste {
protected:
    TspkTeste() {
        const Saida r = ferramenta({ORV_REGSVR, "/s", ORV_TSPK_MODULE}, pasta);
        if (r.codigo != 0) throw std::runtime_error("orv-regsvr failed: " + r.texto);
        orv::com::CoInitialize(nullptr);
    }
    ~TspkTeste() override { orv::com::CoUninitialize(); }

    // A new TSPK through the registry, by ProgID.
    ComPtr<ITSPK> criar(std::string_view progId = "OrvTSPKCom.TSPK") {
        ComPtr<ITSPK> objeto;
        const orv::com::HRESULT hr = orv::com::createInstance(progId, objeto);
        EXPECT_EQ(hr, orv::com::S_OK) << progId << ": " << orv::com::describeHResult(hr);
        return objeto;
    }
};

// The text a BSTR-returning method gave (the string freed).
template <class Metodo>
std::string lerTexto(Metodo&& metodo) {
    Bstr valor;
    EXPECT_EQ(metodo(valor.put()), orv::com::S_OK);
    return valor.utf8();
}

// The integer an INT-returning method gave.
template <class Metodo>
INT lerInteiro(Metodo&& metodo) {
    INT valor = 12345;
    EXPECT_EQ(metodo(&valor), orv::com::S_OK);
    return valor;
}

}  // namespace orv::tspk::comtest
