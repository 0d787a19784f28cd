#pragma once
// The fixture of the verification tests that go through COM.

#include <string>

#include <gtest/gtest.h>

#include "VerifyTestSupport.h"
#include "platform/com/Bstr.h"
#include "platform/com/Runtime.h"

namespace orv::signing::testing {

// OrvSignerCOM registered into the test's own registry (ORV_REGSVR and
// ORV_SIGNER_MODULE of the test target), COM initialised on the test's
// thread, and the test PKI in the test's stores.
class BaseVerifyCom : public ::testing::Test {
protected:
    void SetUp() override {
        const Resultado r = executar({ORV_REGSVR, "/s", ORV_SIGNER_MODULE});
        ASSERT_EQ(r.codigo, 0) << r.saida;
        orv::com::CoInitialize(nullptr);
    }
    void TearDown() override { orv::com::CoUninitialize(); }

    // The text of a string a method handed out, which is freed.
    static std::string texto(orv::com::BSTR b) {
        std::string t = orv::com::utf8FromBstr(b);
        orv::com::SysFreeString(b);
        return t;
    }

    ArvoreComPki arvore;
};

}  // namespace orv::signing::testing
