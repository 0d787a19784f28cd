// The server's two tables: every status code it reports (one per family
// range), and the exceptions-to-codes table of the signing family.

#include <gtest/gtest.h>

#include <set>

#include "platform/os/testing/TempStateTree.h"
#include "signing-server/engine/CodigosStatus.h"
#include "signing-server/engine/TabelaErrosAssinatura.h"

namespace orv::signing {
namespace {

// The range of codes each family covers.
bool naFaixa(const CodigoStatus& c) {
    const int v = -c.codigo;
    switch (c.familia) {
        case FamiliaStatus::Geral: return v == 1 || v == 2;
        case FamiliaStatus::Repositorio: return v >= 200 && v < 300;
        case FamiliaStatus::Arquivo: return v >= 400 && v < 500;
        case FamiliaStatus::Visualizador: return v >= 500 && v < 600;
        case FamiliaStatus::Campos: return v >= 600 && v < 700;
        case FamiliaStatus::CrlCaminho: return v >= 700 && v < 800;
        case FamiliaStatus::Codificacao: return v >= 800 && v < 900;
        case FamiliaStatus::Validade: return v >= 900 && v < 1000;
        case FamiliaStatus::Adicao: return v >= 1000 && v < 1200;
        case FamiliaStatus::Download: return v >= 1200 && v < 1300;
        case FamiliaStatus::Assinatura: return v >= 30000 && v < 30100;
    }
    return false;
}

TEST(SigningStatusTable, EveryCodeIsUniqueNegativeAndInItsFamily) {
    orv::testing::TempStateTree arvore;
    std::set<int> vistos;
    for (const CodigoStatus& c : TABELA_CODIGOS_STATUS) {
        EXPECT_LT(c.codigo, 0);
        EXPECT_TRUE(vistos.insert(c.codigo).second) << c.codigo;
        EXPECT_TRUE(naFaixa(c)) << c.codigo;
        EXPECT_FALSE(c.significado.empty()) << c.codigo;
        EXPECT_EQ(buscarCodigoStatus(c.codigo), &c);
    }
    EXPECT_EQ(buscarCodigoStatus(1), nullptr);
    EXPECT_EQ(buscarCodigoStatus(-30001), nullptr);
}

TEST(SigningStatusTable, TheErrorTableGivesOnlyCodesOfTheTable) {
    orv::testing::TempStateTree arvore;
    for (const LinhaErroAssinatura& linha : TABELA_ERROS_ASSINATURA)
        EXPECT_NE(buscarCodigoStatus(linha.status), nullptr) << linha.status;
    // Every step has an answer for an exception nobody foresaw, and it is a failure.
    for (EtapaAssinatura etapa : {EtapaAssinatura::Qualquer, EtapaAssinatura::LocalizarCertificado,
                                  EtapaAssinatura::ObterChave, EtapaAssinatura::ObterChaveCoAssinatura,
                                  EtapaAssinatura::CaminhoCertificacao, EtapaAssinatura::Assinar,
                                  EtapaAssinatura::GravarSaida}) {
        const int status = statusDaExcecao(std::make_exception_ptr(42), etapa);
        EXPECT_LT(status, 0);
        EXPECT_NE(buscarCodigoStatus(status), nullptr);
    }
}

// The key of a signature and of a co-signature: a wrong PIN or passphrase,
// a PIN nothing can ask, a missing or removed token and a cancelled prompt
// each keep their own code.
struct CasoChave {
    const char* nome;
    orv::crypt::CryptErrc erro;
    int assinatura;    // at EtapaAssinatura::ObterChave
    int coAssinatura;  // at EtapaAssinatura::ObterChaveCoAssinatura
};

void PrintTo(const CasoChave& c, std::ostream* os) { *os << c.nome; }

class SigningStatusChave : public ::testing::TestWithParam<CasoChave> {};

TEST_P(SigningStatusChave, EachKeyFailureKeepsItsCode) {
    const CasoChave& c = GetParam();
    const auto erro = std::make_exception_ptr(orv::crypt::CryptError(c.erro, "x"));
    EXPECT_EQ(statusDaExcecao(erro, EtapaAssinatura::ObterChave), c.assinatura);
    EXPECT_EQ(statusDaExcecao(erro, EtapaAssinatura::ObterChaveCoAssinatura), c.coAssinatura);
}

INSTANTIATE_TEST_SUITE_P(
    Erros, SigningStatusChave,
    ::testing::Values(CasoChave{"PinErrado", orv::crypt::CryptErrc::BadPassphrase, -30060, -30060},
                      CasoChave{"NadaPodePedirOPin", orv::crypt::CryptErrc::PromptUnavailable, -30061, -30061},
                      CasoChave{"TokenAusenteOuRetirado", orv::crypt::CryptErrc::KeyUnavailable, -30006, -30039},
                      CasoChave{"PedidoCancelado", orv::crypt::CryptErrc::Cancelled, -30007, -30007},
                      CasoChave{"SemVinculo", orv::crypt::CryptErrc::NoKeyProperty, -30032, -30032}),
    [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
}  // namespace orv::signing
