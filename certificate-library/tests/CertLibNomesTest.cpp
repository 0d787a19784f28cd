// The subject and issuer name classes against openssl's own reading of the
// same names. Each case is a subject given to `openssl req`, so commas, plus
// and equals signs inside values and multi-valued RDNs come from an
// independent encoder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CertLibTestSupport.h"
#include "certificate-library/Certificate.h"
#include "certificate-library/OrvX509Assunto.h"
#include "certificate-library/OrvX509Emissor.h"
#include "platform/crypt/CryptError.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::certlib {
namespace {

using namespace orv::certlib::testing;

struct CasoNome {
    const char* nome;
    const char* subj;  // openssl req -subj, with -multivalue-rdn and -utf8
    const char* textoEsperado;
    std::vector<std::string> ou;
    std::vector<std::string> o;
};

// The name text our classes are expected to write; each case is also checked
// against openssl's reading of the certificate.
const CasoNome kCasosNome[] = {
    {"ordemEOusRepetidas", "/C=BR/O=ICP-Brasil/OU=first unit/OU=second unit/CN=holder",
     "C = BR\nO = ICP-Brasil\nOU = first unit\nOU = second unit\nCN = holder\n",
     {"first unit", "second unit"}, {"ICP-Brasil"}},
    // A value with a comma stays whole (a split rendered text would shift).
    {"virgulaNoValor", "/C=BR/O=Silva, Souza e Cia/OU=Vendas/CN=Fulano, Jr.",
     "C = BR\nO = Silva, Souza e Cia\nOU = Vendas\nCN = Fulano, Jr.\n",
     {"Vendas"}, {"Silva, Souza e Cia"}},
    // Both members of a multi-valued RDN, each whole and without blanks.
    {"rdnMultivalorado", "/C=BR/OU=unidade a+OU=unidade b/CN=x",
     "C = BR\nOU = unidade a\nOU = unidade b\nCN = x\n", {"unidade a", "unidade b"}, {}},
    {"igualNoValor", "/O=a=b/CN=c=d", "O = a=b\nCN = c=d\n", {}, {"a=b"}},
    // Types that are not shown (serialNumber, title, DC) are left out.
    {"tiposIgnorados", "/DC=br/C=BR/serialNumber=12345678909/title=Dr/CN=nome",
     "C = BR\nCN = nome\n", {}, {}},
    {"estadoLocalidadeEmail", "/C=BR/ST=DF/L=Brasilia/CN=n/emailAddress=a@b.example",
     "C = BR\nS = DF\nL = Brasilia\nCN = n\nE = a@b.example\n", {}, {}},
    {"utf8", "/C=BR/O=Associa\xc3\xa7\xc3\xa3o/CN=JOS\xc3\x89 DA SILVA:12345678909",
     "C = BR\nO = Associa\xc3\xa7\xc3\xa3o\nCN = JOS\xc3\x89 DA SILVA:12345678909\n", {},
     {"Associa\xc3\xa7\xc3\xa3o"}},
};

class CertLibNomes : public ::testing::TestWithParam<CasoNome> {
protected:
    orv::testing::TempStateTree arvore_;
};

TEST_P(CertLibNomes, ListasETextoConferemComOpenssl) {
    const CasoNome& caso = GetParam();
    const auto dir = arvore_.root() / "req";
    std::filesystem::create_directories(dir);
    const std::string pem = (dir / "c.pem").string();
    const auto r = openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                            "-nodes", "-keyout", (dir / "k.pem").string(), "-out", pem, "-days", "2",
                            "-utf8", "-multivalue-rdn", "-subj", caso.subj});
    ASSERT_EQ(r.codigo, 0);

    // Self-signed: subject and issuer are the same name.
    const std::string porOpenssl = textoNomePeloOpenssl(pem, false);
    EXPECT_EQ(porOpenssl, caso.textoEsperado) << "openssl reads the fixture differently";

    Certificate cert(orv::crypt::CertificateContext::fromFile(pem));
    EXPECT_EQ(cert.getAssunto(), porOpenssl);
    EXPECT_EQ(cert.getEmissor(), textoNomePeloOpenssl(pem, true));
    EXPECT_EQ(cert.getCountAssuntoOU(), static_cast<int>(caso.ou.size()));
    EXPECT_EQ(cert.getCountEmissorOU(), static_cast<int>(caso.ou.size()));
    for (std::size_t i = 0; i < caso.ou.size(); ++i) {
        EXPECT_EQ(cert.getAssuntoOU(i), caso.ou[i]);
        EXPECT_EQ(cert.getEmissorOU(i), caso.ou[i]);
    }
    for (std::size_t i = 0; i < caso.o.size(); ++i) EXPECT_EQ(cert.getAssuntoO(i), caso.o[i]);
    // An index at or past the list's end gives an empty text.
    EXPECT_EQ(cert.getAssuntoOU(caso.ou.size()), "");
    EXPECT_EQ(cert.getEmissorOU(5), "");
    EXPECT_EQ(cert.getAssuntoO(caso.o.size()), "");
}

INSTANTIATE_TEST_SUITE_P(Casos, CertLibNomes, ::testing::ValuesIn(kCasosNome),
                         [](const auto& info) { return std::string(info.param.nome); });

// Every certificate of the test PKI: subject and issuer as openssl reads them.
class CertLibNomesPki : public ::testing::TestWithParam<std::string> {
protected:
    orv::testing::TempStateTree arvore_;
};

TEST_P(CertLibNomesPki, AssuntoEEmissorConferemComOpenssl) {
    const std::string pem = pki(GetParam() + ".pem").string();
    Certificate cert(certificadoPki(GetParam()));
    EXPECT_EQ(cert.getAssunto(), textoNomePeloOpenssl(pem, false));
    EXPECT_EQ(cert.getEmissor(), textoNomePeloOpenssl(pem, true));
    EXPECT_FALSE(cert.getAssuntoCN(0).empty());
    EXPECT_EQ(cert.getAssuntoCN(1), "");
}

INSTANTIATE_TEST_SUITE_P(Manifesto, CertLibNomesPki, ::testing::ValuesIn(stemsDoManifesto()),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (auto& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

// Undecodable name encodings: the subject keeps empty fields, the issuer
// passes the failure on (the certificate load reports it as -1216).
struct CasoNomeRuim {
    const char* nome;
    std::vector<std::uint8_t> der;
};

const CasoNomeRuim kNomesRuins[] = {
    {"vazio", {}},
    {"truncado", {0x30, 0x10, 0x31, 0x0E, 0x30, 0x0C, 0x06, 0x03, 0x55, 0x04}},
    {"lixo", {0xDE, 0xAD, 0xBE, 0xEF}},
    {"comprimentoGigante", {0x30, 0x84, 0x7F, 0xFF, 0xFF, 0xFF, 0x31}},
    {"sobraNoFim", {0x30, 0x00, 0x00}},
};

class CertLibNomesRuins : public ::testing::TestWithParam<CasoNomeRuim> {
protected:
    orv::testing::TempStateTree arvore_;
};

TEST_P(CertLibNomesRuins, AssuntoFicaVazioEmissorFalha) {
    const auto& der = GetParam().der;
    OrvX509Assunto assunto(der);
    EXPECT_EQ(assunto.getNome(), "");
    EXPECT_EQ(assunto.getCN(0), "");
    EXPECT_EQ(assunto.getCountOU(), 0);
    EXPECT_THROW(OrvX509Emissor emissor(der), orv::crypt::CryptError);
}

INSTANTIATE_TEST_SUITE_P(Casos, CertLibNomesRuins, ::testing::ValuesIn(kNomesRuins),
                         [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
}  // namespace orv::certlib
