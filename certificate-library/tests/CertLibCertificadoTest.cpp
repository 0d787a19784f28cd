// The certificate object over every certificate of the test PKI, checked
// against `openssl x509`: thumbprint, serial, names, validity dates (in two
// time zones), extensions, key usages, purposes, distribution points,
// policies, basic constraints, authority key identifier and key size; the
// three sources (context, Base64, thumbprint); the ICP-Brasil fields; and bad
// input.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CertLibTestSupport.h"
#include "ExtensoesPeloOpenssl.h"
#include "certificate-library/CamposIcpBrasil.h"
#include "certificate-library/Certificate.h"
#include "certificate-library/Codificacao.h"
#include "certificate-library/StatusCertificado.h"
#include "certificate-library/TipoIcpBrasil.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::certlib {
namespace {

using namespace orv::certlib::testing;

// Turns a stem or field into a gtest test name by replacing each character that is not a letter or
// digit with an underscore, since parameter names may hold only those; "ee-person" becomes
// "ee_person" and "ee-person" plus "_RG" becomes "ee_person_RG".
std::string nomeDoTeste(std::string n) {
    for (auto& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

// ---- the table over the manifest --------------------------------------------

// The load result per certificate: steps that find nothing to read fail
// (no distribution point -601, no key usage -603, no ICP-Brasil other-name
// -610), so only the two ICP-Brasil end entities load with 1.
const std::map<std::string, int> kCargaEsperada{
    {"root-ca", StatusCertificado::CARGA_FALHOU_EM_PARTE},
    {"intermediate-ca", StatusCertificado::CARGA_FALHOU_EM_PARTE},
    {"ee-person", StatusCertificado::OK},
    {"ee-company", StatusCertificado::OK},
    {"ee-expired", StatusCertificado::CARGA_FALHOU_EM_PARTE},
    {"ee-notyetvalid", StatusCertificado::CARGA_FALHOU_EM_PARTE},
    {"ee-revoked", StatusCertificado::CARGA_FALHOU_EM_PARTE},
    {"ee-noext", StatusCertificado::CARGA_FALHOU_EM_PARTE},
    {"ee-sha1", StatusCertificado::CARGA_FALHOU_EM_PARTE},
    {"tsa", StatusCertificado::CARGA_FALHOU_EM_PARTE},
    {"tls-server", StatusCertificado::CARGA_FALHOU_EM_PARTE},
    {"unrelated-root", StatusCertificado::CARGA_FALHOU_EM_PARTE},
    {"ee-unrelated", StatusCertificado::CARGA_FALHOU_EM_PARTE},
};

// Runs once per manifest line; gtest builds a new fixture for each test, so every test gets its
// own arvore_ and nothing put in a store by one test reaches the next.
class CertLibCertificadoPki : public ::testing::TestWithParam<LinhaManifesto> {
protected:
    orv::testing::TempStateTree arvore_;
};

TEST_P(CertLibCertificadoPki, IdentificadorSerialECargaConferemComOpenssl) {
    const auto& m = GetParam();
    // The openssl reading of the same PEM is the reference that the object is checked against,
    // next to the manifest's own values.
    const auto r = openssl({"x509", "-in", pki(m.stem + ".pem").string(), "-noout", "-serial",
                            "-fingerprint", "-sha1"});
    ASSERT_EQ(r.codigo, 0);
    std::string serial, digital;
    // rfind with position 0 is a prefix test, so only the "serial=" line sets the serial; the
    // fingerprint line is found anywhere and has its colons removed to match the thumbprint's bare
    // hex form.
    for (const auto& l : linhas(r.saida)) {
        if (l.rfind("serial=", 0) == 0) serial = aposIgual(l);
        if (l.find("Fingerprint=") != std::string::npos) digital = semDoisPontos(aposIgual(l));
    }
    Certificate cert(certificadoPki(m.stem));
    EXPECT_EQ(cert.getIdCertificado(), digital);
    EXPECT_EQ(cert.getIdCertificado(), m.sha1);
    // The stored bytes, the sign byte included (ee-company's C0FFEE01 reads 00C0FFEE01).
    EXPECT_EQ(cert.getNumeroSerial(), serialComByteDeSinal(serial));
    EXPECT_EQ(cert.getNumeroSerial(), serialComByteDeSinal(m.serial));
    // at() throws for a stem missing from kCargaEsperada, so each new certificate in the manifest
    // needs its expected load code in that map.
    EXPECT_EQ(cert.carregar(), kCargaEsperada.at(m.stem));
    // A second load gives the same fields.
    EXPECT_EQ(cert.getIdCertificado(), m.sha1);
}

TEST_P(CertLibCertificadoPki, DatasEmHoraLocalNosDoisFusos) {
    const auto& m = GetParam();
    // The expected texts and the object's texts are both made inside one iteration, so each pair
    // is formed under the same time zone while tz is alive.
    for (const auto& fuso : fusosDeTeste()) {
        FusoHorario tz(fuso);
        // The expected texts from the manifest (openssl's reading), moved to
        // local time by the C library.
        auto local = [](const std::string& generalizado) {
            // Generalized time goes to Unix seconds, localtime_r breaks it down in the process's
            // current zone, and strftime writes "dd/mm/yyyy hh:mm:ss"; those 19 characters and the
            // terminator fit in the 32-byte buffer.
            const std::time_t t = fileTimeDeGeneralizedTime(generalizado).toUnix();
            std::tm tm{};
            localtime_r(&t, &tm);
            char buf[32];
            std::strftime(buf, sizeof buf, "%d/%m/%Y %H:%M:%S", &tm);
            return std::string(buf);
        };
        Certificate cert(certificadoPki(m.stem));
        EXPECT_EQ(cert.getDataInicio(), local(m.inicio)) << fuso;
        EXPECT_EQ(cert.getDataTermino(), local(m.fim)) << fuso;
    }
}

TEST_P(CertLibCertificadoPki, ExtensoesConferemComOpenssl) {
    conferirExtensoes(pki(GetParam().stem + ".pem").string());
}
// Loads the same DER as Base64 text and by thumbprint, and expects each route to give the same
// thumbprint, subject and load code.
TEST_P(CertLibCertificadoPki, TresOrigensDaoOMesmoCertificado) {
    const auto& m = GetParam();
    const auto der = lerBytes(pki(m.stem + ".der"));
    Certificate porBase64(codificarBase64(der), Certificate::TEXTO_BASE64);
    EXPECT_EQ(porBase64.getIdCertificado(), m.sha1);
    EXPECT_EQ(porBase64.carregar(), kCargaEsperada.at(m.stem));

    // Not in any store yet: no certificate.
    Certificate ausente(m.sha1, Certificate::TEXTO_HASH);
    // Before adicionar puts the certificate in AddressBook, the thumbprint finds nothing and every
    // load step reports the missing context.
    EXPECT_EQ(ausente.carregar(), StatusCertificado::SEM_CONTEXTO);

    adicionar("AddressBook", m.stem);
    std::string minusculo = m.sha1;
    for (auto& c : minusculo) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Upper- and lower-case thumbprints both find the stored certificate, and getIdCertificado
    // gives back the manifest's form either way.
    for (const auto& texto : {m.sha1, minusculo}) {
        Certificate porHash(texto, Certificate::TEXTO_HASH);
        EXPECT_EQ(porHash.getIdCertificado(), m.sha1) << texto;
        EXPECT_EQ(porHash.getAssunto(), porBase64.getAssunto());
        EXPECT_EQ(porHash.carregar(), kCargaEsperada.at(m.stem));
    }
}

// One instance per manifest line, read when the suite is instantiated, named by its stem through
// nomeDoTeste.
INSTANTIATE_TEST_SUITE_P(Manifesto, CertLibCertificadoPki, ::testing::ValuesIn(lerManifesto()),
                         [](const auto& info) { return nomeDoTeste(info.param.stem); });

// ---- ICP-Brasil fields -----------------------------------------------------

using Getter = std::string (Certificate::*)() const;

// Pairs a certificate with a member-function pointer, so each ICP-Brasil getter runs as its own
// named test through the .* call below.
struct CasoIcp {
    const char* stem;
    const char* campo;
    Getter getter;
    const char* esperado;  // the value the test PKI script puts there
};

// Values keep their padding: the issuing body "SSPDF " is six characters and the municipality is a
// fixed-width, space-padded slice, so getters return their slices untrimmed. An empty value is the
// field a certificate of that kind does not carry.
const CasoIcp kCasosIcp[] = {
    // 2.16.76.1.3.1, 51 characters: the 15-character RG layout.
    {"ee-person", "DataNascimentoTitular", &Certificate::getDataNascimentoTitular, "15031980"},
    {"ee-person", "CPF", &Certificate::getCPF, "12345678909"},
    {"ee-person", "NIS", &Certificate::getNIS, "12345678900"},
    {"ee-person", "RG", &Certificate::getRG, "000000001234567"},
    {"ee-person", "OrgaoExpedidor", &Certificate::getOrgaoExpedidor, "SSPDF "},
    {"ee-person", "CEIPF", &Certificate::getCEIPF, "123456789012"},
    {"ee-person", "TituloEleitor", &Certificate::getTituloEleitor, "004356781234"},
    {"ee-person", "ZonaEleitoral", &Certificate::getZonaEleitoral, "012"},
    {"ee-person", "SecaoEleitoral", &Certificate::getSecaoEleitoral, "0123"},
    {"ee-person", "MunicipioUF", &Certificate::getMunicipioUF, "BRASILIA DF           "},
    {"ee-person", "CNPJ", &Certificate::getCNPJ, ""},
    {"ee-person", "RFC822", &Certificate::getRFC822Name, "fulano.silva@teste.orv.example"},
    // 2.16.76.1.3.4, 47 characters: the 11-character RG layout.
    {"ee-company", "DataNascimentoTitular", &Certificate::getDataNascimentoTitular, "01011970"},
    {"ee-company", "CPF", &Certificate::getCPF, "98765432100"},
    {"ee-company", "NIS", &Certificate::getNIS, "10987654321"},
    {"ee-company", "RG", &Certificate::getRG, "00012345678"},
    {"ee-company", "OrgaoExpedidor", &Certificate::getOrgaoExpedidor, "SSPSP "},
    {"ee-company", "NomeResponsavel", &Certificate::getNomeResponsavel, "CICLANO RESPONSAVEL DE SOUZA"},
    {"ee-company", "CNPJ", &Certificate::getCNPJ, "11222333000181"},
    {"ee-company", "CEIPJ", &Certificate::getCEIPJ, "987654321098"},
    {"ee-company", "CEIPF", &Certificate::getCEIPF, ""},
    {"ee-company", "RFC822", &Certificate::getRFC822Name, "contato@empresa.teste.orv.example"},
    {"ee-noext", "CPF", &Certificate::getCPF, ""},
    {"ee-noext", "RFC822", &Certificate::getRFC822Name, ""},
};

class CertLibCamposIcpBrasil : public ::testing::TestWithParam<CasoIcp> {
protected:
    orv::testing::TempStateTree arvore_;
};

TEST_P(CertLibCamposIcpBrasil, CampoDoNomeAlternativo) {
    const auto& c = GetParam();
    Certificate cert(certificadoPki(c.stem));
    // The parentheses are needed because .* binds more loosely than the call; this calls the
    // chosen getter on cert.
    EXPECT_EQ((cert.*c.getter)(), c.esperado);
}

INSTANTIATE_TEST_SUITE_P(Pki, CertLibCamposIcpBrasil, ::testing::ValuesIn(kCasosIcp),
                         [](const auto& info) {
                             return nomeDoTeste(std::string(info.param.stem) + "_" + info.param.campo);
                         });

struct CasoOutrosNomes {
    const char* stem;
    std::vector<std::string> oids;  // index 0 is the last other-name
};

class CertLibOutrosNomes : public ::testing::TestWithParam<CasoOutrosNomes> {
protected:
    orv::testing::TempStateTree arvore_;
};

// Checks the count against the list, each index against the reversed order, an index one past the
// end giving "", and carregarAltName's code: no other-name gives -610, any gives OK.
TEST_P(CertLibOutrosNomes, OidsEmOrdemInversa) {
    const auto& c = GetParam();
    Certificate cert(certificadoPki(c.stem));
    ASSERT_EQ(cert.getCountOIDSubjectAlternativeName(), static_cast<int>(c.oids.size()));
    for (std::size_t i = 0; i < c.oids.size(); ++i) EXPECT_EQ(cert.getOIDSubjectAlternativeName(i), c.oids[i]);
    EXPECT_EQ(cert.getOIDSubjectAlternativeName(c.oids.size()), "");
    EXPECT_EQ(cert.carregarAltName(), c.oids.empty() ? StatusCertificado::SEM_CAMPO_ICP_BRASIL
                                                     : StatusCertificado::OK);
}

// Index 0 is the last other-name, so ee-person's list ends with 2.16.76.1.3.1, the first in its
// certificate; tls-server's alternative name has no other-name at all.
INSTANTIATE_TEST_SUITE_P(Pki, CertLibOutrosNomes,
                         ::testing::Values(
                             CasoOutrosNomes{"ee-person", {"2.16.76.1.3.5", "2.16.76.1.3.6", "2.16.76.1.3.1"}},
                             CasoOutrosNomes{"ee-company",
                                             {"2.16.76.1.3.7", "2.16.76.1.3.3", "2.16.76.1.3.2", "2.16.76.1.3.4"}},
                             // Alternative name with DNS and IP only: -610.
                             CasoOutrosNomes{"tls-server", {}},
                             CasoOutrosNomes{"ee-noext", {}}),
                         [](const auto& info) { return nomeDoTeste(info.param.stem); });

// Other-name values cut at fixed offsets, for the lengths and encodings the
// certificates of the test PKI do not cover.
struct CasoCorte {
    const char* nome;
    const char* oid;
    std::vector<std::uint8_t> der;
    CamposIcpBrasil::Campo campo;
    std::string esperado;
    // The expected return of aplicar: false where the value is refused, in which case the field
    // also reads "".
    bool aplicado;
};

// Builds a DER text element as tag, length byte and content; with longo the length takes the long
// form with one length byte, so 14 characters under tag 4 give 04 81 0E and then the characters.
// Every caller here passes fewer than 128 characters.
std::vector<std::uint8_t> derTexto(std::uint8_t tag, const std::string& s, bool longo = false) {
    std::vector<std::uint8_t> v{tag};
    if (longo) {
        v.push_back(0x81);
    }
    v.push_back(static_cast<std::uint8_t>(s.size()));
    v.insert(v.end(), s.begin(), s.end());
    return v;
}

// Birth date, CPF, NIS and the start of an RG: 41 characters, cut to 40 below.
const std::string k41 = "15031980" "12345678909" "12345678900" "123456789AB";
// Tags follow ASN.1: 4 OCTET STRING, 19 PrintableString, 12 UTF8String, 22 IA5String. The RG
// starts after 8 + 11 + 11 = 30 characters, so the 40-character cut leaves the RG as "123456789A"
// and no issuing body. The Latin-1 byte C3 comes back as the UTF-8 pair C3 83. The last four cases
// are a length past the data, four 0xFF length bytes, no bytes and an unknown OID.
const CasoCorte kCortes[] = {
    // Shorter than the issuing body's start: that field is empty, the rest follow.
    {"curtoSemOrgao", "2.16.76.1.3.1", derTexto(4, k41.substr(0, 40)), CamposIcpBrasil::OrgaoExpedidor, "", true},
    {"curtoRgCortado", "2.16.76.1.3.1", derTexto(4, k41.substr(0, 40)), CamposIcpBrasil::RG, "123456789A", true},
    {"printableString", "2.16.76.1.3.3", derTexto(19, "11222333000181"), CamposIcpBrasil::CNPJ, "11222333000181", true},
    {"utf8String", "2.16.76.1.3.2", derTexto(12, "JO\xc3\x83O"), CamposIcpBrasil::NomeResponsavel, "JO\xc3\x83O", true},
    // 8-bit text that is not UTF-8 is read as Latin-1.
    {"latin1", "2.16.76.1.3.2", derTexto(4, "JO\xc3O"), CamposIcpBrasil::NomeResponsavel, "JO\xc3\x83O", true},
    {"comprimentoLongo", "2.16.76.1.3.3", derTexto(4, "11222333000181", true), CamposIcpBrasil::CNPJ, "11222333000181", true},
    {"ia5NaoAceito", "2.16.76.1.3.3", derTexto(22, "11222333000181"), CamposIcpBrasil::CNPJ, "", false},
    {"comprimentoAlemDoFim", "2.16.76.1.3.3", {4, 50, '1', '2'}, CamposIcpBrasil::CNPJ, "", false},
    {"comprimentoGigante", "2.16.76.1.3.3", {4, 0x84, 0xFF, 0xFF, 0xFF, 0xFF, '1'}, CamposIcpBrasil::CNPJ, "", false},
    {"vazio", "2.16.76.1.3.3", {}, CamposIcpBrasil::CNPJ, "", false},
    {"oidDesconhecido", "2.16.76.1.3.99", derTexto(4, "x"), CamposIcpBrasil::CNPJ, "", false},
};

class CertLibCortesIcpBrasil : public ::testing::TestWithParam<CasoCorte> {};

// A fresh CamposIcpBrasil per case, so the field read can only come from this one aplicar call.
TEST_P(CertLibCortesIcpBrasil, Corte) {
    const auto& c = GetParam();
    CamposIcpBrasil campos;
    EXPECT_EQ(campos.aplicar(c.oid, c.der), c.aplicado);
    EXPECT_EQ(campos.get(c.campo), c.esperado);
}

INSTANTIATE_TEST_SUITE_P(Casos, CertLibCortesIcpBrasil, ::testing::ValuesIn(kCortes),
                         [](const auto& info) { return std::string(info.param.nome); });

class CertLibTipoIcpBrasil : public ::testing::TestWithParam<std::pair<const char*, int>> {};

TEST_P(CertLibTipoIcpBrasil, TipoDaPolitica) {
    EXPECT_EQ(tipoIcpBrasil(GetParam().first), GetParam().second);
}

// Each policy OID is paired with the type tipoIcpBrasil must give; unknown policies, empty text
// and non-numeric arcs all give -1.
INSTANTIATE_TEST_SUITE_P(
    Casos, CertLibTipoIcpBrasil,
    ::testing::Values(std::pair{"2.16.76.1.2.101.3", 5}, std::pair{"2.16.76.1.2.3.5", 3},
                      std::pair{"2.16.76.1.2.201.1", -1}, std::pair{"2.16.76.1.2.1.99", 1},
                      std::pair{"2.16.76.1.2.104.1", 8}, std::pair{"2.16.76.1.2.303.1", 9},
                      std::pair{"2.16.76.1.2.304.7", 10}, std::pair{"", -1}, std::pair{"abc", -1},
                      std::pair{"2.16.x.1", -1}));

// ---- bad input -------------------------------------------------------------

struct CasoEntradaRuim {
    const char* nome;
    std::string texto;
    int tipo;
};

// Cases: half the DER, the DER with one extra byte, text that is not Base64, Base64 of a SEQUENCE
// header claiming 0xFFFF bytes but holding three, the DER with text before it, empty text,
// thumbprints one character short or long, one with a non-hex 'G', one found in no store, and
// source type 7.
std::vector<CasoEntradaRuim> casosEntradaRuim() {
    const auto der = lerBytes(pki("ee-person.der"));
    const std::vector<std::uint8_t> truncado(der.begin(), der.begin() + der.size() / 2);
    auto comSobra = der;
    comSobra.push_back(0);
    const std::string sha1 = "BA2853669025781600613062DEBF57296349E140";
    return {
        {"base64Truncado", codificarBase64(truncado), Certificate::TEXTO_BASE64},
        {"base64ComByteSobrando", codificarBase64(comSobra), Certificate::TEXTO_BASE64},
        {"base64Lixo", "!!!! isto nao e base64 ####", Certificate::TEXTO_BASE64},
        {"base64DeLixo", codificarBase64(std::vector<std::uint8_t>{0x30, 0x82, 0xFF, 0xFF, 1, 2, 3}),
         Certificate::TEXTO_BASE64},
        {"base64ComLixoNoInicio", "lixo" + codificarBase64(der), Certificate::TEXTO_BASE64},
        {"base64Vazio", "", Certificate::TEXTO_BASE64},
        {"hash39", sha1.substr(0, 39), Certificate::TEXTO_HASH},
        {"hash41", sha1 + "0", Certificate::TEXTO_HASH},
        {"hashNaoHex", std::string(39, 'A') + "G", Certificate::TEXTO_HASH},
        {"hashDesconhecido", std::string(40, '0'), Certificate::TEXTO_HASH},
        {"tipoDesconhecido", codificarBase64(der), 7},
    };
}

class CertLibEntradaRuim : public ::testing::TestWithParam<CasoEntradaRuim> {
protected:
    orv::testing::TempStateTree arvore_;
};

TEST_P(CertLibEntradaRuim, SemCertificadoETodoCodigoDaMenos202) {
    // ee-person is put in MY first, so a failing thumbprint case fails on its text and not because
    // the store is empty.
    adicionar("MY", "ee-person");
    const auto& c = GetParam();
    Certificate cert(c.texto, c.tipo);
    // No context is built from any of these inputs, and each call below must then give its
    // no-context answer instead of failing.
    EXPECT_FALSE(static_cast<bool>(cert.getContexto()));
    EXPECT_EQ(cert.carregar(), StatusCertificado::SEM_CONTEXTO);
    EXPECT_EQ(cert.carregarNomes(), StatusCertificado::SEM_CONTEXTO);
    EXPECT_EQ(cert.carregarAltName(), StatusCertificado::SEM_CONTEXTO);
    EXPECT_EQ(cert.verificarValidade(), StatusCertificado::SEM_CONTEXTO);
    EXPECT_EQ(cert.verificarCRL(), StatusCertificado::SEM_CONTEXTO);
    EXPECT_EQ(cert.existeCRL(), StatusCertificado::SEM_CONTEXTO);
    EXPECT_EQ(cert.status(), StatusCertificado::SEM_CONTEXTO);
    EXPECT_EQ(cert.verificarCadeiaCertificacao(), StatusCertificado::SEM_CONTEXTO);
    EXPECT_EQ(cert.getCountPoliticas(), StatusCertificado::SEM_CONTEXTO);
    EXPECT_EQ(cert.getIdCertificado(), "");
    EXPECT_EQ(cert.getAssunto(), "");
    EXPECT_EQ(cert.getEmissorCN(0), "");
    EXPECT_EQ(cert.getDataInicio(), "");
    EXPECT_EQ(cert.getTamanhoChave(), 0);
    EXPECT_EQ(cert.isAutoAssinada(), 0);
    EXPECT_EQ(cert.existeChavePrivada(), 0);
    EXPECT_EQ(cert.getErrorCadeiaCertificacao(0), 64);
    EXPECT_EQ(cert.getStatusCadeiaCertificacao(0), -2);
}

INSTANTIATE_TEST_SUITE_P(Casos, CertLibEntradaRuim, ::testing::ValuesIn(casosEntradaRuim()),
                         [](const auto& info) { return std::string(info.param.nome); });

// The proxy credentials: replaced texts read back as the last ones given,
// limpar() empties them, and the wipe behind them overwrites a text's whole
// buffer, the tail left by a longer earlier text included.
TEST(CertLibCertificadoCredenciais, ProxyCredentialsAreReplacedAndCleared) {
    orv::testing::TempStateTree arvore;
    // An empty certificate context is enough, since the proxy credentials do not depend on a
    // certificate.
    Certificate c{orv::crypt::CertificateContext()};
    EXPECT_EQ(c.getLoginProxy(), "");
    EXPECT_EQ(c.getSenhaProxy(), "");
    // The 80-character texts come first, so the shorter "ana" and "pw" set later show that nothing
    // of the earlier text remains.
    EXPECT_EQ(c.setLoginProxy(std::string(80, 'u')), 1);
    EXPECT_EQ(c.setSenhaProxy(std::string(80, 's')), 1);
    EXPECT_EQ(c.getSenhaProxy(), std::string(80, 's'));
    EXPECT_EQ(c.setLoginProxy("ana"), 1);
    EXPECT_EQ(c.setSenhaProxy("pw"), 1);
    EXPECT_EQ(c.getLoginProxy(), "ana");
    EXPECT_EQ(c.getSenhaProxy(), "pw") << "nothing of the longer text before";
    EXPECT_EQ(c.setSenhaProxy(""), 1);
    EXPECT_EQ(c.getSenhaProxy(), "");
    c.setSenhaProxy("de novo");
    c.limpar();
    EXPECT_EQ(c.getLoginProxy(), "");
    EXPECT_EQ(c.getSenhaProxy(), "");
}

TEST(CertLibCertificadoCredenciais, TheWipeOverwritesTheWholeBuffer) {
    orv::testing::TempStateTree arvore;
    // Two cases: the full 300-character text, and "pw" assigned over it, which reuses the buffer
    // and leaves a 298-character tail of 'k' behind the new text.
    for (const std::string& curto : {std::string(), std::string("pw")}) {
        std::string segredo(300, 'k');
        if (!curto.empty()) segredo = curto;  // leaves the longer text's tail behind
        const char* dados = segredo.data();
        // The capacity is taken before the wipe, so the check covers the whole buffer and not just
        // the length the text had.
        const std::size_t capacidade = segredo.capacity();
        interno::apagarSegredo(segredo);
        EXPECT_TRUE(segredo.empty());
        // The buffer must not be released or replaced, or the zero check after it would read
        // memory no longer owned by segredo.
        ASSERT_EQ(segredo.data(), dados) << "the same buffer";
        EXPECT_TRUE(std::all_of(dados, dados + capacidade, [](char ch) { return ch == 0; }));
    }
}

// ---- serial numbers the test PKI does not carry ---------------------------------

// The serial number's text is its stored bytes, the DER INTEGER content, most
// significant first: a zero sign byte before a high bit stays, as does every
// byte of a negative number's two's complement.
struct CasoSerial {
    const char* nome;
    const char* setSerial;  // the value given to `openssl req -set_serial`
    const char* texto;      // getNumeroSerial
};

// A high first bit gains a zero sign byte, so 80A1B2C3 reads 0080A1B2C3 and the 20-byte value
// starting with 9F becomes 21 bytes; -129 is stored as the 16-bit two's complement 65536 - 129 =
// 0xFF7F.
const CasoSerial kSeriais[] = {
    {"bitAltoComByteDeSinal", "0x80A1B2C3", "0080A1B2C3"},
    {"vinteBytes", "0x7F0102030405060708090A0B0C0D0E0F10111213", "7F0102030405060708090A0B0C0D0E0F10111213"},
    {"vinteBytesComByteDeSinal", "0x9F0102030405060708090A0B0C0D0E0F101112",
     "009F0102030405060708090A0B0C0D0E0F101112"},
    {"tresBytes", "0x0A0201", "0A0201"},
    {"umByte", "0x01", "01"},
    {"negativo", "-129", "FF7F"},
};

class CertLibSerialGerado : public ::testing::TestWithParam<CasoSerial> {
protected:
    orv::testing::TempStateTree arvore_;
};

TEST_P(CertLibSerialGerado, TextoDosBytesGuardados) {
    const CasoSerial& c = GetParam();
    // Each case makes its own certificate under this test's arvore_, so serials never meet the
    // test PKI.
    const auto pem = gerarCertificado(arvore_.root() / "gerado", "", {"-set_serial", c.setSerial});
    Certificate cert(orv::crypt::CertificateContext::fromFile(pem));
    EXPECT_EQ(cert.getNumeroSerial(), c.texto);
    // Reloading the serial must succeed and leave the text unchanged.
    EXPECT_EQ(cert.carregarSerial(), StatusCertificado::OK);
    EXPECT_EQ(cert.getNumeroSerial(), c.texto) << "a second load gives the same text";
}

// Named by each case's nome, such as "negativo".
INSTANTIATE_TEST_SUITE_P(Casos, CertLibSerialGerado, ::testing::ValuesIn(kSeriais),
                         [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
}  // namespace orv::certlib
