// Extension shapes the test PKI does not carry, made by `openssl req` at test
// time: each certificate's getters are compared with openssl's reading, and
// the load steps' codes with the table.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "CertLibTestSupport.h"
#include "ExtensoesPeloOpenssl.h"
#include "certificate-library/Certificate.h"
#include "certificate-library/StatusCertificado.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::certlib {
namespace {

using namespace orv::certlib::testing;
using S = StatusCertificado;

struct CasoExtensoes {
    const char* nome;
    const char* configuracao;  // the [ext] section's lines, then any further sections
    int passoEndCRL;
    int passoUsoChaves;
    int passoAltName;
    const char* email;
    int carga;
};

const CasoExtensoes kCasos[] = {
    // An alternative name with an e-mail address only: no ICP-Brasil field,
    // but the e-mail name is still read.
    {"soEmailNoNomeAlternativo",
     "subjectAltName = email:titular@teste.orv.example\nkeyUsage = digitalSignature\n"
     "crlDistributionPoints = URI:http://lcr.teste.orv.example/a.crl\n",
     S::OK, S::OK, S::SEM_CAMPO_ICP_BRASIL, "titular@teste.orv.example", S::CARGA_FALHOU_EM_PARTE},
    // One point whose first full name is not a URL contributes no address.
    {"pontoComEmailPrimeiro",
     "crlDistributionPoints = ponto\n"
     "[ponto]\nfullname = email:lcr@teste.orv.example, URI:http://lcr.teste.orv.example/a.crl\n",
     S::SEM_ENDERECO_CRL, S::USO_CHAVE_ILEGIVEL, S::SEM_CAMPO_ICP_BRASIL, "", S::CARGA_FALHOU_EM_PARTE},
    // One point with two URLs gives the first; two points give one each.
    {"pontoComDuasUrls",
     "crlDistributionPoints = ponto\n"
     "[ponto]\nfullname = URI:http://a.teste.orv.example/1.crl, URI:http://b.teste.orv.example/2.crl\n",
     S::OK, S::USO_CHAVE_ILEGIVEL, S::SEM_CAMPO_ICP_BRASIL, "", S::CARGA_FALHOU_EM_PARTE},
    {"doisPontos",
     "crlDistributionPoints = ponto1, ponto2\n"
     "[ponto1]\nfullname = URI:http://a.teste.orv.example/1.crl\n"
     "[ponto2]\nfullname = URI:http://b.teste.orv.example/2.crl\n",
     S::OK, S::USO_CHAVE_ILEGIVEL, S::SEM_CAMPO_ICP_BRASIL, "", S::CARGA_FALHOU_EM_PARTE},
    // A URI beside an X.400 address or an EDI-party name keeps its URI.
    {"uriComX400AoLado", "crlDistributionPoints = DER:302E302CA02AA0288622687474703A2F2F6C63722E74657374652E6F72762E6578616D706C652F612E63726CA3023000\n", S::OK, S::USO_CHAVE_ILEGIVEL,
     S::SEM_CAMPO_ICP_BRASIL, "", S::CARGA_FALHOU_EM_PARTE},
    {"uriComEdiAoLado", "crlDistributionPoints = DER:30333031A02FA02D8622687474703A2F2F6C63722E74657374652E6F72762E6578616D706C652F612E63726CA507A1050C03656469\n", S::OK, S::USO_CHAVE_ILEGIVEL,
     S::SEM_CAMPO_ICP_BRASIL, "", S::CARGA_FALHOU_EM_PARTE},
    {"pontoX400EPontoUri", "crlDistributionPoints = DER:30343008A006A004A30230003028A026A0248622687474703A2F2F6C63722E74657374652E6F72762E6578616D706C652F612E63726C\n", S::OK, S::USO_CHAVE_ILEGIVEL,
     S::SEM_CAMPO_ICP_BRASIL, "", S::CARGA_FALHOU_EM_PARTE},
    // An EDI-party name (primitive form) first: the point decodes, and gives no
    // address since only a first name that is a URL counts.
    {"ediPrimitivoAntesDaUri", "crlDistributionPoints = DER:302F302DA02BA02985036564698622687474703A2F2F6C63722E74657374652E6F72762E6578616D706C652F612E63726C\n", S::SEM_ENDERECO_CRL, S::USO_CHAVE_ILEGIVEL,
     S::SEM_CAMPO_ICP_BRASIL, "", S::CARGA_FALHOU_EM_PARTE},
    // Rare key usage bits, decipherOnly among them ("256").
    {"usosRaros", "keyUsage = dataEncipherment, keyAgreement, cRLSign, encipherOnly, decipherOnly\n",
     S::SEM_ENDERECO_CRL, S::OK, S::SEM_CAMPO_ICP_BRASIL, "", S::CARGA_FALHOU_EM_PARTE},
    // Several CPS qualifiers: the last one is given; an S1 policy is type 5.
    {"variasCps",
     "certificatePolicies = @politica\n"
     "[politica]\npolicyIdentifier = 2.16.76.1.2.101.3\n"
     "CPS.1 = http://a.teste.orv.example/dpc.pdf\nCPS.2 = http://b.teste.orv.example/dpc.pdf\n",
     S::SEM_ENDERECO_CRL, S::USO_CHAVE_ILEGIVEL, S::SEM_CAMPO_ICP_BRASIL, "", S::CARGA_FALHOU_EM_PARTE},
    {"duasPoliticas", "certificatePolicies = 2.16.76.1.2.3.5, 2.5.29.32.0\n", S::SEM_ENDERECO_CRL,
     S::USO_CHAVE_ILEGIVEL, S::SEM_CAMPO_ICP_BRASIL, "", S::CARGA_FALHOU_EM_PARTE},
    {"restricaoDeCaminho", "basicConstraints = critical, CA:TRUE, pathlen:3\nkeyUsage = keyCertSign\n",
     S::SEM_ENDERECO_CRL, S::OK, S::SEM_CAMPO_ICP_BRASIL, "", S::CARGA_FALHOU_EM_PARTE},
    // An ICP-Brasil other-name written as a UTF8String still gives its field.
    {"cnpjEmUtf8String",
     "subjectAltName = otherName:2.16.76.1.3.3;UTF8:11222333000181\nkeyUsage = digitalSignature\n"
     "crlDistributionPoints = URI:http://lcr.teste.orv.example/a.crl\n",
     S::OK, S::OK, S::OK, "", S::OK},
};

class CertLibExtensoesGeradas : public ::testing::TestWithParam<CasoExtensoes> {
protected:
    orv::testing::TempStateTree arvore_;
};

TEST_P(CertLibExtensoesGeradas, ConferemComOpensslEPassos) {
    const auto& c = GetParam();
    const auto dir = arvore_.root() / "gerado";
    std::filesystem::create_directories(dir);
    const auto cfg = dir / "openssl.cnf";
    {
        std::ofstream out(cfg);
        out << "[req]\ndistinguished_name = dn\n[dn]\n[ext]\n" << c.configuracao;
    }
    const std::string pem = (dir / "c.pem").string();
    const auto r = openssl({"req", "-x509", "-config", cfg.string(), "-extensions", "ext", "-newkey", "ec",
                            "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                            (dir / "k.pem").string(), "-out", pem, "-days", "2", "-subj",
                            "/C=BR/O=ICP-Brasil Teste/CN=Gerado"});
    ASSERT_EQ(r.codigo, 0);

    conferirExtensoes(pem);

    Certificate cert(orv::crypt::CertificateContext::fromFile(pem));
    EXPECT_EQ(cert.carregarEndCRL(), c.passoEndCRL);
    EXPECT_EQ(cert.carregarUsoChaves(), c.passoUsoChaves);
    EXPECT_EQ(cert.carregarAltName(), c.passoAltName);
    EXPECT_EQ(cert.getRFC822Name(), c.email);
    EXPECT_EQ(cert.carregar(), c.carga);
}

INSTANTIATE_TEST_SUITE_P(Casos, CertLibExtensoesGeradas, ::testing::ValuesIn(kCasos),
                         [](const auto& info) { return std::string(info.param.nome); });

// The load steps of a certificate without extensions: distribution points,
// key usage and alternative name fail; names, dates, serial, hash, purposes
// (an empty list) and the extension list succeed.
using Passo = int (Certificate::*)();

struct CasoPasso {
    const char* nome;
    Passo passo;
    int esperado;
};

const CasoPasso kPassosSemExtensoes[] = {
    {"carregarNomes", &Certificate::carregarNomes, S::OK},
    {"carregarEmissor", &Certificate::carregarEmissor, S::OK},
    {"carregarFinalidades", &Certificate::carregarFinalidades, S::OK},
    {"carregarDatas", &Certificate::carregarDatas, S::OK},
    {"carregarSerial", &Certificate::carregarSerial, S::OK},
    {"carregarHash", &Certificate::carregarHash, S::OK},
    {"carregarEndCRL", &Certificate::carregarEndCRL, S::SEM_ENDERECO_CRL},
    {"carregarUsoChaves", &Certificate::carregarUsoChaves, S::USO_CHAVE_ILEGIVEL},
    {"carregarExtensoes", &Certificate::carregarExtensoes, S::OK},
    {"carregarAltName", &Certificate::carregarAltName, S::SEM_CAMPO_ICP_BRASIL},
    {"carregarUsoExtendidoChaves", &Certificate::carregarUsoExtendidoChaves, S::OK},
};

class CertLibPassosSemExtensoes : public ::testing::TestWithParam<CasoPasso> {
protected:
    orv::testing::TempStateTree arvore_;
};

TEST_P(CertLibPassosSemExtensoes, CodigoDoPasso) {
    Certificate cert(certificadoPki("ee-noext"));
    EXPECT_EQ((cert.*GetParam().passo)(), GetParam().esperado);
    EXPECT_EQ(cert.getCountFinalidades(), 0);
    EXPECT_EQ(cert.getCountExtensoes(), 0);
    EXPECT_EQ(cert.carregar(), S::CARGA_FALHOU_EM_PARTE);
}

INSTANTIATE_TEST_SUITE_P(EeNoext, CertLibPassosSemExtensoes, ::testing::ValuesIn(kPassosSemExtensoes),
                         [](const auto& info) { return std::string(info.param.nome); });

// Extension values are bytes, not text: each one is given as it is stored,
// those from 0x80 up included, up to the first zero byte.
struct CasoValorBinario {
    const char* nome;
    std::string der;  // the value's bytes in hexadecimal, for `DER:`
    std::string esperado;
};

std::string hexDe(const std::string& bytes) {
    static const char* const kDigitos = "0123456789ABCDEF";
    std::string h;
    for (const char b : bytes) {
        h.push_back(kDigitos[static_cast<unsigned char>(b) >> 4]);
        h.push_back(kDigitos[static_cast<unsigned char>(b) & 0x0F]);
    }
    return h;
}

std::string bytesAltos() {
    std::string b;
    for (int v = 0x80; v <= 0xFF; ++v) b.push_back(static_cast<char>(v));
    return b;
}

const CasoValorBinario kValoresBinarios[] = {
    {"todosOsBytesDe0x80a0xFF", hexDe(bytesAltos()), bytesAltos()},
    {"latin1EntreAscii", "4A6FE36F2053696C7661", "Jo\xE3o Silva"},
    {"paraNoPrimeiroZero", "C3A900FF80", "\xC3\xA9"},
};

class CertLibValorBinario : public ::testing::TestWithParam<CasoValorBinario> {
protected:
    orv::testing::TempStateTree arvore_;
};

TEST_P(CertLibValorBinario, BytesComoGuardados) {
    const auto& c = GetParam();
    const auto pem = gerarCertificado(arvore_.root() / "gerado", "1.3.6.1.4.1.13579.99.1 = DER:" + c.der + "\n");
    Certificate cert(orv::crypt::CertificateContext::fromFile(pem));
    int achadas = 0;
    for (int i = 0; i < cert.getCountExtensoes(); ++i) {
        if (cert.getExtensaoOID(static_cast<std::size_t>(i)) != "1.3.6.1.4.1.13579.99.1") continue;
        ++achadas;
        EXPECT_EQ(hexDe(cert.getExtensaoValor(static_cast<std::size_t>(i))), hexDe(c.esperado));
    }
    EXPECT_EQ(achadas, 1);
}

INSTANTIATE_TEST_SUITE_P(Casos, CertLibValorBinario, ::testing::ValuesIn(kValoresBinarios),
                         [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
}  // namespace orv::certlib
