#pragma once
// Shared by the tests of OrvTSPKCom: a fixture that registers the module
// into the test's own state tree with orv-regsvr and initialises COM, and
// the helpers to create TSPK, run the script host and read its strings.

#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Runtime.h"
#include "platform/com/testing/ChamadasCom.h"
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
        return orv::testing::criar<ITSPK>(progId);
    }

    using Linhas = std::vector<std::pair<std::string, std::string>>;

    // Runs the script host orv-script as a process; the `name=value` lines
    // it printed, in order. Without `codigo` the run must succeed.
    Linhas script(const std::vector<std::string>& argumentos, int* codigo = nullptr) {
        std::vector<std::string> argv{ORV_SCRIPT};
        argv.insert(argv.end(), argumentos.begin(), argumentos.end());
        const Saida r = ferramenta(argv, pasta);
        if (codigo) *codigo = r.codigo;
        else EXPECT_EQ(r.codigo, 0) << r.texto;
        Linhas linhas;
        std::istringstream in(r.texto);
        for (std::string linha; std::getline(in, linha);) {
            const auto igual = linha.find('=');
            if (igual != std::string::npos && linha.rfind("orv-script:", 0) != 0)
                linhas.emplace_back(linha.substr(0, igual), linha.substr(igual + 1));
        }
        return linhas;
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
