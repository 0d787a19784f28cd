// The CRLs a certificate object is judged by on the test PKI: a CRL attached
// to it, the issuer's CRL found in the stores, and lists that cover only
// part of the issuer's certificates.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "CertLibTestSupport.h"
#include "certificate-library/Certificate.h"
#include "certificate-library/OrvX509CRL.h"
#include "certificate-library/StatusCertificado.h"
#include "platform/crypt/CryptError.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::certlib {
namespace {

using namespace orv::certlib::testing;
using S = StatusCertificado;

// ---- attaching a CRL -------------------------------------------------------

struct CasoSetCrl {
    const char* nome;
    const char* crl;
    const char* data;   // verification date, "" for now
    bool emissorNaLoja;  // intermediate-ca in "CA"; otherwise given to setCRL or absent
    bool emissorDado;
    int esperado;
};

const CasoSetCrl kCasosSetCrl[] = {
    {"valida", "intermediate-ca", "", true, false, S::OK},
    {"forjada", "intermediate-ca-forged", "", true, false, S::CRL_NAO_SERVE},
    {"forjadaNaData", "intermediate-ca-forged", "01/06/2030 00:00:00", true, false, S::CRL_NAO_SERVE},
    {"expirada", "intermediate-ca-expired", "", true, false, S::CRL_NAO_SERVE},
    {"expiradaValidaNaData", "intermediate-ca-expired", "01/06/2001 00:00:00", true, false, S::OK},
    {"aindaNaoValida", "intermediate-ca-notyetvalid", "", true, false, S::CRL_NAO_SERVE},
    {"deOutroEmissor", "root-ca", "", true, false, S::CRL_NAO_SERVE},
    {"emissorDadoPeloChamador", "intermediate-ca", "", false, true, S::OK},
    {"emissorDesconhecido", "intermediate-ca", "", false, false, S::CRL_NAO_SERVE},
    {"dataIlegivel", "intermediate-ca", "amanha", true, false, S::CRL_NAO_SERVE},
};

class CertLibSetCrl : public ::testing::TestWithParam<CasoSetCrl> {
protected:
    orv::testing::TempStateTree arvore_;
};

TEST_P(CertLibSetCrl, SoUsaCrlAssinadaPeloEmissorEValidaNoMomento) {
    const auto& c = GetParam();
    adicionar("Root", "root-ca");
    if (c.emissorNaLoja) adicionar("CA", "intermediate-ca");
    std::vector<orv::crypt::CertificateContext> candidatos;
    // An unrelated certificate among the candidates is never taken as issuer.
    candidatos.push_back(certificadoPki("unrelated-root"));
    if (c.emissorDado) candidatos.push_back(certificadoPki("intermediate-ca"));

    Certificate cert(certificadoPki("ee-person"));
    cert.setDataVerifica(c.data);
    OrvX509CRL crl(lerBytes(pki(std::string(c.crl) + ".crl")));
    EXPECT_EQ(cert.setCRL(crl, candidatos), c.esperado);
    EXPECT_EQ(cert.getCRL() != nullptr, c.esperado == S::OK);
    if (c.esperado != S::OK) {
        // With nothing attached the revocation check takes its "no CRL" path.
        EXPECT_EQ(cert.verificarCRL(), S::SEM_CRL);
    } else {
        EXPECT_EQ(cert.verificarCRL(), S::OK);
    }
    // Only a CRL attached without a date, and that verified, reaches the store.
    Certificate outro(certificadoPki("ee-person"));
    const bool naLoja = c.esperado == S::OK && std::string(c.data).empty() && c.emissorNaLoja;
    EXPECT_EQ(outro.existeCRL(), naLoja ? S::OK : S::SEM_CRL);
}

INSTANTIATE_TEST_SUITE_P(Casos, CertLibSetCrl, ::testing::ValuesIn(kCasosSetCrl),
                         [](const auto& info) { return std::string(info.param.nome); });

class CertLibRevogacaoNaData : public ::testing::Test {
protected:
    orv::testing::TempStateTree arvore_;
    void SetUp() override {
        adicionar("Root", "root-ca");
        adicionar("CA", "intermediate-ca");
    }
};

TEST_F(CertLibRevogacaoNaData, SoContaACrlAnexada) {
    // At a given date the store's current CRL proves the state then, as an
    // attached one does (it was "no CRL" before: a time-stamped signature
    // could never be judged with the CRLs at hand).
    adicionarCrl("intermediate-ca");
    Certificate cert(certificadoPki("ee-revoked"));
    cert.setDataVerifica("01/06/2030 00:00:00");
    EXPECT_EQ(cert.verificarCRL(), S::REVOGADO);
    Certificate semLista(certificadoPki("ee-person"));
    semLista.setDataVerifica("01/06/2030 00:00:00");
    repositorio("CA").removeCrl(crlPki("intermediate-ca").sha1());
    EXPECT_EQ(semLista.verificarCRL(), S::SEM_CRL);
    ASSERT_EQ(cert.setCRL(OrvX509CRL(lerBytes(pki("intermediate-ca.crl")))), S::OK);
    EXPECT_EQ(cert.verificarCRL(), S::REVOGADO);
    EXPECT_EQ(cert.getMotivoRevogacao(), "01");
    EXPECT_EQ(cert.getDataRevogacao(), "15/06/2010 12:00:00");
}

TEST_F(CertLibRevogacaoNaData, ValidadeVemAntesDaRevogacao) {
    // After notAfter (31/12/2098 23:59:59) and at the CRL's last valid second.
    Certificate cert(certificadoPki("ee-revoked"));
    cert.setDataVerifica("01/01/2099 00:00:00");
    ASSERT_EQ(cert.setCRL(OrvX509CRL(lerBytes(pki("intermediate-ca.crl")))), S::OK);
    EXPECT_EQ(cert.verificarCRL(), S::REVOGADO);
    EXPECT_EQ(cert.status(), S::EXPIRADO);
}

TEST_F(CertLibRevogacaoNaData, DataIlegivelDepoisDeAnexar) {
    Certificate cert(certificadoPki("ee-person"));
    ASSERT_EQ(cert.setCRL(OrvX509CRL(lerBytes(pki("intermediate-ca.crl")))), S::OK);
    cert.setDataVerifica("31/02/2030 00:00:00");
    EXPECT_EQ(cert.verificarValidade(), S::DATAS_ILEGIVEIS);
    EXPECT_EQ(cert.verificarCRL(), S::DATA_INVALIDA);
    EXPECT_EQ(cert.verificarCadeiaCertificacao(), S::DATA_INVALIDA);
}

TEST_F(CertLibRevogacaoNaData, CrlAnexadaNaDataJulgadaAgora) {
    // An attached CRL that was valid at a date gives -704 once judged now.
    Certificate cert(certificadoPki("ee-person"));
    cert.setDataVerifica("01/06/2001 00:00:00");
    ASSERT_EQ(cert.setCRL(OrvX509CRL(lerBytes(pki("intermediate-ca-expired.crl")))), S::OK);
    EXPECT_EQ(cert.verificarCRL(), S::OK);
    cert.setDataVerifica("");
    EXPECT_EQ(cert.verificarCRL(), S::CRL_EXPIRADA);
}

// ---- the issuer's CRL in the stores -------------------------------------------

class CertLibCrlDaLoja : public ::testing::Test {
protected:
    orv::testing::TempStateTree arvore_;
};

TEST_F(CertLibCrlDaLoja, RaizAutoAssinadaSemCrlEComCrl) {
    adicionar("Root", "root-ca");
    Certificate raiz(certificadoPki("root-ca"));
    EXPECT_EQ(raiz.existeCRL(), S::SEM_CRL);
    EXPECT_EQ(raiz.verificarCRL(), S::SEM_CRL);
    adicionarCrl("root-ca");
    EXPECT_EQ(raiz.existeCRL(), S::OK);
    EXPECT_EQ(raiz.verificarCRL(), S::OK);
    // The intermediate is judged with the root's list too.
    Certificate intermediaria(certificadoPki("intermediate-ca"));
    EXPECT_EQ(intermediaria.verificarCRL(), S::OK);
}

TEST_F(CertLibCrlDaLoja, ListaAssinadaPeloProprioTitularNaoServe) {
    // With its issuer missing, a certificate stands as its own issuer. A list
    // that its holder signed with the certificate's own key, naming the
    // holder as issuer, says nothing about the certificate and must not give
    // "not revoked".
    const auto dir = arvore_.root() / "ca-falsa";
    std::filesystem::create_directories(dir);
    { std::ofstream(dir / "index.txt"); }
    { std::ofstream(dir / "crlnumber") << "01\n"; }
    {
        std::ofstream cfg(dir / "ca.cnf");
        cfg << "[ca]\ndefault_ca = padrao\n[padrao]\ndatabase = " << (dir / "index.txt").string()
            << "\ncrlnumber = " << (dir / "crlnumber").string()
            << "\ndefault_md = sha256\ndefault_crl_days = 30\n";
    }
    const std::string crlPem = (dir / "titular.crl.pem").string();
    const auto r = openssl({"ca", "-gencrl", "-config", (dir / "ca.cnf").string(), "-cert",
                            pki("ee-person.pem").string(), "-keyfile", pki("ee-person.key").string(),
                            "-out", crlPem});
    ASSERT_EQ(r.codigo, 0);
    std::ifstream in(crlPem);
    const std::string texto((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto crl = orv::crypt::CrlContext::fromPem(texto);
    const auto titular = certificadoPki("ee-person");
    // ee-person's key usage leaves cRLSign out: its signature on a list
    // proves nothing, and the store refuses the list.
    EXPECT_FALSE(crl.isSignedBy(titular));
    EXPECT_THROW(repositorio("CA").addCrl(crl, orv::crypt::AddDisposition::Always, &titular),
                 orv::crypt::CryptError);

    Certificate cert(titular);
    EXPECT_EQ(cert.verificarCRL(), S::SEM_CRL);
    EXPECT_EQ(cert.existeCRL(), S::SEM_CRL);
    EXPECT_EQ(cert.status(), S::SEM_CRL);
    EXPECT_EQ(cert.setCRL(OrvX509CRL(crl)), S::CRL_NAO_SERVE);
}

TEST_F(CertLibCrlDaLoja, ListaDeltaSozinhaNaoServe) {
    adicionar("Root", "root-ca");
    adicionar("CA", "intermediate-ca");
    // A delta list of the genuine issuer, newer than its base and naming no
    // certificate: read as a complete list it would clear a revoked one.
    const auto dir = arvore_.root() / "delta";
    std::filesystem::create_directories(dir);
    { std::ofstream(dir / "index.txt"); }
    { std::ofstream(dir / "crlnumber") << "05\n"; }
    {
        std::ofstream cfg(dir / "ca.cnf");
        cfg << "[ca]\ndefault_ca = padrao\n[padrao]\ndatabase = " << (dir / "index.txt").string()
            << "\ncrlnumber = " << (dir / "crlnumber").string()
            << "\ndefault_md = sha256\ndefault_crl_days = 30\ncrl_extensions = delta\n"
            << "[delta]\n2.5.29.27 = critical, ASN1:INTEGER:2\nauthorityKeyIdentifier = keyid:always\n";
    }
    const std::string deltaPem = (dir / "delta.crl.pem").string();
    ASSERT_EQ(openssl({"ca", "-gencrl", "-config", (dir / "ca.cnf").string(), "-cert",
                       pki("intermediate-ca.pem").string(), "-keyfile", pki("intermediate-ca.key").string(),
                       "-out", deltaPem})
                  .codigo,
              0);
    std::ifstream in(deltaPem);
    const std::string texto((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto delta = orv::crypt::CrlContext::fromPem(texto);
    ASSERT_TRUE(delta.isDelta());
    repositorio("CA").addCrl(delta, orv::crypt::AddDisposition::Always);

    // No openssl reference here: `openssl verify -crl_check` (3.0) takes a lone
    // delta list as complete and answers OK for this revoked certificate.
    Certificate cert(certificadoPki("ee-revoked"));
    EXPECT_EQ(cert.verificarCRL(), S::SEM_CRL);
    EXPECT_EQ(cert.existeCRL(), S::SEM_CRL);
    EXPECT_EQ(cert.setCRL(OrvX509CRL(delta)), S::CRL_NAO_SERVE);

    // With the base list beside it, the base decides.
    adicionarCrl("intermediate-ca");
    Certificate deNovo(certificadoPki("ee-revoked"));
    EXPECT_EQ(deNovo.verificarCRL(), S::REVOGADO);
}

// ---- lists for part of the issuer's certificates --------------------------------

// Each scoped list of the test PKI comes twice: listing ee-revoked and, as
// <stem>-empty, listing nothing. A list that covers the certificate gives the
// usual verdict (revoked, or not revoked); any other is as no CRL at all:
// setCRL refuses it (-710) and the revocation check answers -705.
struct CasoEscopo {
    const char* crl;
    const char* stem;
    bool serve;
};

const CasoEscopo kCasosEscopo[] = {
    {"intermediate-ca-idp-user", "ee-revoked", true},
    {"intermediate-ca-idp-user", "ee-person", true},
    {"intermediate-ca-idp-dp", "ee-revoked", true},
    {"intermediate-ca-idp-dp", "ee-person", true},
    {"intermediate-ca-idp-ca", "ee-revoked", false},
    {"intermediate-ca-idp-ca", "ee-person", false},
    {"intermediate-ca-idp-reasons", "ee-revoked", false},
    {"intermediate-ca-idp-indirect", "ee-revoked", false},
    {"intermediate-ca-idp-attr", "ee-revoked", false},
    {"intermediate-ca-idp-otherdp", "ee-revoked", false},
    {"intermediate-ca-idp-otherdp", "ee-person", false},
    {"intermediate-ca-idp-relative", "ee-revoked", false},
    {"intermediate-ca-unknown-critical", "ee-revoked", false},
    {"intermediate-ca-unknown-critical", "ee-person", false},
};

class CertLibCrlEscopo : public ::testing::TestWithParam<CasoEscopo> {
protected:
    orv::testing::TempStateTree arvore_;
    void SetUp() override {
        adicionar("Root", "root-ca");
        adicionar("CA", "intermediate-ca");
    }
    // What the list must answer for the certificate when it serves.
    static int esperado(const std::string& crl, const std::string& stem) {
        const bool lista = crl.find("-empty") == std::string::npos;
        return lista && stem == "ee-revoked" ? S::REVOGADO : S::OK;
    }
};

TEST_P(CertLibCrlEscopo, AnexadaAoCertificado) {
    const auto& c = GetParam();
    for (const std::string& crl : {std::string(c.crl), std::string(c.crl) + "-empty"}) {
        for (const std::string& data : {std::string(), std::string("01/06/2030 00:00:00")}) {
            Certificate cert(certificadoPki(c.stem));
            cert.setDataVerifica(data);
            EXPECT_EQ(cert.setCRL(OrvX509CRL(lerBytes(pki(crl + ".crl")))), c.serve ? S::OK : S::CRL_NAO_SERVE)
                << crl << " " << data;
            EXPECT_EQ(cert.getCRL() != nullptr, c.serve) << crl;
            EXPECT_EQ(cert.verificarCRL(), c.serve ? esperado(crl, c.stem) : S::SEM_CRL) << crl << " " << data;
            if (!c.serve) {
                EXPECT_EQ(cert.getDataRevogacao(), "") << crl;
            }
        }
    }
}

TEST_P(CertLibCrlEscopo, NaLojaDoUsuario) {
    const auto& c = GetParam();
    for (const std::string& crl : {std::string(c.crl), std::string(c.crl) + "-empty"}) {
        adicionarCrl(crl);
        Certificate cert(certificadoPki(c.stem));
        EXPECT_EQ(cert.existeCRL(), c.serve ? S::OK : S::SEM_CRL) << crl;
        EXPECT_EQ(cert.verificarCRL(), c.serve ? esperado(crl, c.stem) : S::SEM_CRL) << crl;
        EXPECT_EQ(cert.status(), c.serve ? esperado(crl, c.stem) : S::SEM_CRL) << crl;
        ASSERT_TRUE(repositorio("CA").removeCrl(crlPki(crl).sha1()));
    }
}

INSTANTIATE_TEST_SUITE_P(Pki, CertLibCrlEscopo, ::testing::ValuesIn(kCasosEscopo), [](const auto& info) {
    std::string n = std::string(info.param.crl).substr(std::string("intermediate-ca-").size()) + "_" +
                    info.param.stem;
    for (auto& ch : n)
        if (ch == '-') ch = '_';
    return n;
});

// Beside lists that do not cover it, the one that does is chosen, whatever
// the order or the dates.
TEST_F(CertLibCrlDaLoja, ListaQueCobreEscolhidaEntreOutras) {
    adicionar("Root", "root-ca");
    adicionar("CA", "intermediate-ca");
    for (const char* s : {"intermediate-ca-idp-ca-empty", "intermediate-ca-idp-otherdp-empty",
                          "intermediate-ca-unknown-critical-empty", "intermediate-ca-idp-reasons-empty",
                          "intermediate-ca-idp-indirect-empty", "intermediate-ca-idp-attr-empty"})
        adicionarCrl(s);
    Certificate semLista(certificadoPki("ee-revoked"));
    EXPECT_EQ(semLista.verificarCRL(), S::SEM_CRL);
    adicionarCrl("intermediate-ca-idp-user");
    Certificate revogado(certificadoPki("ee-revoked"));
    EXPECT_EQ(revogado.verificarCRL(), S::REVOGADO);
    EXPECT_EQ(revogado.getMotivoRevogacao(), "01");
    ASSERT_NE(revogado.getCRL(), nullptr);
    EXPECT_EQ(revogado.getCRL()->getContexto().thumbprint(), crlPki("intermediate-ca-idp-user").thumbprint());
    Certificate bom(certificadoPki("ee-person"));
    EXPECT_EQ(bom.verificarCRL(), S::OK);
}

}  // namespace
}  // namespace orv::certlib
