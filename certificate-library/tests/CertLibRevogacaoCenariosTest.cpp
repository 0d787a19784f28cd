// The revocation table: certificates and CRLs made with the openssl command
// line (cenarios-revogacao.sh, run at build time) over the test PKI, each case judged by
// Certificate::verificarCRL and by `openssl verify -crl_check_all
// -extended_crl -use_deltas` at the same moment, where openssl has a verdict.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CertLibTestSupport.h"
#include "certificate-library/Certificate.h"
#include "certificate-library/StatusCertificado.h"
#include "platform/crypt/CryptError.h"
#include "platform/os/Process.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::certlib {
namespace {

using namespace orv::certlib::testing;
namespace fs = std::filesystem;
using S = StatusCertificado;

// The scenario folder, made at build time by cenarios-revogacao.sh.
fs::path cenarios() { return fs::path(ORV_CENARIOS_REVOGACAO); }

enum class Opiniao { Valido, Revogado, SemCrl, NenhumaComparavel };

const char* nome(Opiniao o) {
    switch (o) {
        case Opiniao::Valido: return "Valido";
        case Opiniao::Revogado: return "Revogado";
        case Opiniao::SemCrl: return "SemCrl";
        case Opiniao::NenhumaComparavel: return "-";
    }
    return "?";
}

Opiniao deStatus(int status) {
    if (status == S::OK) return Opiniao::Valido;
    if (status == S::REVOGADO) return Opiniao::Revogado;
    if (status == S::SEM_CRL) return Opiniao::SemCrl;
    return Opiniao::NenhumaComparavel;
}

// openssl's error number as the same opinion: a list that cannot be used
// for the certificate (missing, another scope, a key that may not sign CRLs,
// a bad signature) is no CRL.
Opiniao deOpenssl(int erro) {
    static const std::map<int, Opiniao> tabela{
        {0, Opiniao::Valido},  {23, Opiniao::Revogado}, {3, Opiniao::SemCrl},  {8, Opiniao::SemCrl},
        {33, Opiniao::SemCrl}, {35, Opiniao::SemCrl},   {36, Opiniao::SemCrl}, {44, Opiniao::SemCrl},
        {54, Opiniao::SemCrl},
    };
    const auto it = tabela.find(erro);
    return it == tabela.end() ? Opiniao::NenhumaComparavel : it->second;
}

struct Caso {
    const char* nome;
    const char* folha;                 // a scenario stem
    std::vector<std::string> cas;      // scenario certificates put in "CA" besides intermediate-ca
    std::vector<std::string> crls;     // scenario CRLs put in "CA"
    const char* data;                  // verification date (UTC text), "" now
    std::time_t attime;                // the same moment for openssl; 0 now
    int esperado;                      // verificarCRL
    Opiniao openssl;                   // openssl's opinion, NenhumaComparavel where it has none
};

constexpr std::time_t k2025 = 1735689600;  // 01/01/2025 00:00:00 UTC
constexpr std::time_t k2031 = 1924992000;  // 01/01/2031 00:00:00 UTC

const Caso kCasos[] = {
    // Distribution point names relative to the CRL issuer, on either side.
    {"relativaNosDois", "leaf-rel", {}, {"idp-rel"}, "", 0, S::REVOGADO, Opiniao::Revogado},
    {"diretorioNoCertificadoRelativaNaLista", "leaf-dir", {}, {"idp-rel"}, "", 0, S::REVOGADO, Opiniao::Revogado},
    {"relativaNoCertificadoDiretorioNaLista", "leaf-rel", {}, {"idp-dir"}, "", 0, S::REVOGADO, Opiniao::Revogado},
    {"relativaDeOutraParticao", "leaf-rel", {}, {"idp-rel-outra"}, "", 0, S::SEM_CRL, Opiniao::SemCrl},
    {"pontoUriContraListaRelativa", "leaf-uri", {}, {"idp-rel"}, "", 0, S::SEM_CRL, Opiniao::SemCrl},
    // Another key of the issuer's name that chains to the same root.
    {"chaveRenovadaDoEmissor", "leaf-uri", {"ica-r2"}, {"r2"}, "", 0, S::REVOGADO, Opiniao::Revogado},
    // A key without cRLSign: its list is no list.
    {"assinanteDoNomeSemCrlSign", "leaf-uri", {"ica-semcrl"}, {"semcrl-nome"}, "", 0, S::SEM_CRL, Opiniao::SemCrl},
    {"emissorSemCrlSign", "leaf-semcrl", {"ca-semcrl"}, {"ca-semcrl"}, "", 0, S::SEM_CRL, Opiniao::SemCrl},
    // The issuer's name in other letter case and spacing.
    {"nomeEmOutraCaixaEEspacos", "leaf-uri", {}, {"caixa"}, "", 0, S::REVOGADO, Opiniao::Revogado},
    // A delta over its base.
    {"deltaRevoga", "leaf-person2", {}, {"base", "delta"}, "", 0, S::REVOGADO, Opiniao::Revogado},
    {"deltaLevantaSuspensao", "leaf-hold", {}, {"base", "delta"}, "", 0, S::OK, Opiniao::Valido},
    {"suspensaSemDelta", "leaf-hold", {}, {"base"}, "", 0, S::REVOGADO, Opiniao::Revogado},
    {"deltaSemBase", "leaf-person2", {}, {"delta"}, "", 0, S::SEM_CRL, Opiniao::SemCrl},
    {"baseSemDeltaNaoRevoga", "leaf-person2", {}, {"base"}, "", 0, S::OK, Opiniao::Valido},
    // At a past date (a token's time): revoked before it, and after it
    // (openssl does not read revocation dates, so it has no verdict there).
    {"revogadoAntesDaData", "leaf-uri", {}, {"base"}, "01/01/2031 00:00:00", k2031, S::REVOGADO, Opiniao::Revogado},
    {"revogadoDepoisDaData", "leaf-uri", {}, {"base"}, "01/01/2025 00:00:00", k2025, S::OK,
     Opiniao::NenhumaComparavel},
    {"listaDaLojaNaDataSemRevogacao", "leaf-rel", {}, {"idp-rel"}, "01/01/2025 00:00:00", k2025, S::OK,
     Opiniao::NenhumaComparavel},
};

class CertLibRevogacaoCenarios : public ::testing::TestWithParam<Caso> {
protected:
    orv::testing::TempStateTree arvore_;
};

TEST_P(CertLibRevogacaoCenarios, ConfereComOpensslVerify) {
    const Caso& c = GetParam();
    const fs::path dir = cenarios();
    adicionar("Root", "root-ca");
    adicionar("CA", "intermediate-ca");
    // The root's own list, as openssl is given it below: a list signed by
    // another certificate of the issuer's name counts only when that
    // signer's revocation can be told.
    adicionarCrl("root-ca");
    for (const auto& s : c.cas)
        repositorio("CA").add(orv::crypt::CertificateContext::fromFile(dir / (s + ".pem")),
                              orv::crypt::AddDisposition::Always);
    for (const auto& l : c.crls) {
        try {
            repositorio("CA").addCrl(orv::crypt::CrlContext::fromFile(dir / (l + ".crl")),
                                     orv::crypt::AddDisposition::Always);
        } catch (const orv::crypt::CryptError&) {
            // refused by the store: then there is no such list to find
        }
    }

    Certificate cert(orv::crypt::CertificateContext::fromFile(dir / (std::string(c.folha) + ".pem")));
    if (*c.data) cert.setDataVerifica(c.data);
    const int nosso = cert.verificarCRL();
    EXPECT_EQ(nosso, c.esperado);

    // openssl on the same inputs; the root's own list lets it check the
    // intermediate as well.
    std::string cas = (arvore_.root() / "cas.pem").string();
    {
        std::ofstream out(cas);
        for (const fs::path& p : std::vector<fs::path>{pki("intermediate-ca.pem")}) out << std::ifstream(p).rdbuf();
        for (const auto& s : c.cas) out << std::ifstream(dir / (s + ".pem")).rdbuf();
    }
    std::vector<std::string> args{"bash", "-c", "exec openssl \"$@\" 2>&1", "openssl", "verify", "-no-CApath",
                                  "-no-CAstore", "-crl_check_all", "-extended_crl", "-use_deltas",
                                  "-CAfile", pki("root-ca.pem").string(), "-untrusted", cas,
                                  "-CRLfile", pki("root-ca.crl.pem").string()};
    for (const auto& l : c.crls) {
        args.push_back("-CRLfile");
        args.push_back((dir / (l + ".crl.pem")).string());
    }
    args.push_back("-attime");
    args.push_back(std::to_string(c.attime ? c.attime : std::time(nullptr)));
    args.push_back((dir / (std::string(c.folha) + ".pem")).string());
    std::string saida;
    const int codigo = orv::os::runCapture(args, &saida);
    int erro = 0;
    if (codigo != 0) {
        const auto p = saida.find("error ");
        ASSERT_NE(p, std::string::npos) << saida;
        erro = std::stoi(saida.substr(p + 6));
    }
    if (c.openssl != Opiniao::NenhumaComparavel) {
        EXPECT_STREQ(nome(deOpenssl(erro)), nome(c.openssl)) << saida;
        EXPECT_STREQ(nome(deStatus(nosso)), nome(deOpenssl(erro))) << saida;
    }
}

INSTANTIATE_TEST_SUITE_P(Openssl, CertLibRevogacaoCenarios, ::testing::ValuesIn(kCasos),
                         [](const auto& info) { return std::string(info.param.nome); });

// At a past date a list from the store proves the state then, and the same
// list attached by setCRL does too when it was issued after that date.
TEST(CertLibRevogacaoNaDataPassada, ListaEmitidaDepoisDaDataServe) {
    orv::testing::TempStateTree arvore;
    adicionar("Root", "root-ca");
    adicionar("CA", "intermediate-ca");
    // intermediate-ca.crl: 2020..2099, ee-revoked revoked 2010-06-15.
    Certificate antes(certificadoPki("ee-revoked"));
    antes.setDataVerifica("01/06/2010 00:00:00");
    OrvX509CRL lista(crlPki("intermediate-ca"));
    EXPECT_EQ(antes.setCRL(lista), 1);
    EXPECT_EQ(antes.verificarCRL(), S::OK);  // revoked only after that date
    Certificate depois(certificadoPki("ee-revoked"));
    depois.setDataVerifica("01/07/2010 00:00:00");
    EXPECT_EQ(depois.setCRL(lista), 1);
    EXPECT_EQ(depois.verificarCRL(), S::REVOGADO);
    EXPECT_EQ(depois.getMotivoRevogacao(), "01");
    // Nothing attached and nothing in the store: no CRL, as before.
    Certificate semLista(certificadoPki("ee-revoked"));
    semLista.setDataVerifica("01/07/2010 00:00:00");
    EXPECT_EQ(semLista.verificarCRL(), S::SEM_CRL);
    // The store's list proves it too.
    adicionarCrl("intermediate-ca");
    Certificate daLoja(certificadoPki("ee-revoked"));
    daLoja.setDataVerifica("01/07/2010 00:00:00");
    EXPECT_EQ(daLoja.verificarCRL(), S::REVOGADO);
}

}  // namespace
}  // namespace orv::certlib
