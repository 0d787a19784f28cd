// The parameter names scripts see through IDispatch (GetIDsOfNames with named
// arguments) are the interfaces' exact spelling, double underscore included,
// whatever the C++ parameters are called. One table per server's interfaces.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/InterfaceInfo.h"
#include "signing-server/interfaces/IAssinador.h"
#include "signing-server/interfaces/ICRL.h"
#include "signing-server/interfaces/ICarimbo.h"
#include "signing-server/interfaces/ICertificado.h"
#include "signing-server/interfaces/IRepositorio.h"
#include "signing-server/interfaces/IVerificador.h"
#include "timestamp-server/interfaces/IRepositorio.h"
#include "timestamp-server/interfaces/ITSPK.h"
#include "web-client/interfaces/IOrvHTTP.h"

namespace {

struct NameCase {
    const char* label;
    const orv::com::InterfaceInfo& (*info)();
    const char* method;
    std::vector<std::string> params;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label << "." << c.method; }

class LateBoundNamesTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(LateBoundNamesTest, ParameterNamesKeepTheirExactSpelling) {
    const auto& c = GetParam();
    const orv::com::MethodInfo* m = c.info().findByName(c.method);
    ASSERT_NE(m, nullptr) << c.method;
    std::vector<std::string> names;
    for (const auto& p : m->params) names.push_back(p.name);
    EXPECT_EQ(names, c.params);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, LateBoundNamesTest,
    ::testing::Values(
        NameCase{"OrvSignerCOM.IVerificador", &orv::signing::IVerificador::typeInfo, "verifiqueAssinatura",
                 {"__arq", "__status"}},
        NameCase{"OrvSignerCOM.ICertificado", &orv::signing::ICertificado::typeInfo, "setCRL",
                 {"__crl", "__retorno"}},
        NameCase{"OrvSignerCOM.ICRL", &orv::signing::ICRL::typeInfo, "getMultiplosEmissorOU",
                 {"__indice", "__retorno"}},
        NameCase{"OrvSignerCOM.ICRL", &orv::signing::ICRL::typeInfo, "inicializar", {"__arquivo", "__retorno"}},
        NameCase{"OrvSignerCOM.IRepositorio", &orv::signing::IRepositorio::typeInfo, "inicialize",
                 {"__local", "__armazenamento"}},
        NameCase{"OrvSignerCOM.ICarimbo", &orv::signing::ICarimbo::typeInfo, "getCertificadoCarimbadora",
                 {"__certificado"}},
        NameCase{"OrvTSPKCom.ITSPK", &orv::tspk::ITSPK::typeInfo, "protocolaArquivo", {"__arquivo", "__retorno"}},
        NameCase{"OrvTSPKCom.ITSPK", &orv::tspk::ITSPK::typeInfo, "setServidor", {"__url"}},
        NameCase{"OrvTSPKCom.ITSPK", &orv::tspk::ITSPK::typeInfo, "setPorta", {"__porta"}},
        NameCase{"OrvTSPKCom.IRepositorio", &orv::tspk::IRepositorio::typeInfo, "inicialize",
                 {"__local", "__armazenamento"}},
        NameCase{"OrvHTTP.IOrvHTTP", &orv::webclient::IOrvHTTP::typeInfo, "abrirConexao", {"__URL", "__retorno"}}));

}  // namespace
