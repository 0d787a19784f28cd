// The CRL object: fields against `openssl crl`, dates in UTC whatever the
// time zone, algorithm names, CRL numbers, issuer fields, revocation lookups,
// installation into "CA" (signature checked) and the file it shows.

#include <algorithm>
#include <functional>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "BaseTesteCertLib.h"
#include "FabricaCrlTeste.h"
#include "certificate-library/ArquivoCRL.h"
#include "certificate-library/BuscaCertificado.h"
#include "certificate-library/OrvX509CRL.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/TrustGate.h"
#include "platform/crypt/testing/CrlAlterada.h"
#include "platform/os/StateLocations.h"

namespace orv::certlib {
namespace {

namespace fs = std::filesystem;
namespace crypt = orv::crypt;
using namespace orv::certlib::testing;

// "2020-01-01 00:00:00Z" (openssl -dateopt iso_8601) as "01/01/2020 00:00:00".
std::string dataDeIso(const std::string& iso) {
    // Returns the input prefixed with "?" when it is shorter than "YYYY-MM-DD hh:mm:ss" (19
    // characters), so a bad openssl line shows up as a mismatch instead of a substr throw.
    // Otherwise it reorders the pieces: "2020-01-01 00:00:00Z" gives day "01" from offset 8, month
    // "01" from 5, year "2020" from 0, and time "00:00:00" from 11, dropping the trailing "Z".
    if (iso.size() < 19) return "?" + iso;
    return iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4) + " " + iso.substr(11, 8);
}

// The value of one attribute in openssl's RFC 2253 issuer line (no escapes
// in the test PKI's names).
std::string atributo(const std::string& rfc2253, const std::string& chave) {
    // Splits the line at each comma and keeps the value of the last pair whose text starts with
    // "chave=". A later duplicate attribute overrides an earlier one, and a missing attribute
    // yields "". The prefix includes the "=", so asking for "O" never matches an "OU=" pair.
    std::string valor;
    std::size_t pos = 0;
    // "<=" lets an empty input still be checked once as a single empty pair. The loop ends through
    // the npos break after the final pair, not through this condition.
    while (pos <= rfc2253.size()) {
        auto fim = rfc2253.find(',', pos);
        std::string par = rfc2253.substr(pos, fim == std::string::npos ? std::string::npos : fim - pos);
        if (par.rfind(chave + "=", 0) == 0) valor = par.substr(chave.size() + 1);
        if (fim == std::string::npos) break;
        pos = fim + 1;
    }
    return valor;
}

// Builds default options and lets a lambda adjust them, so a test can pass a tweaked OpcoesCrl
// inline as a single expression.
OpcoesCrl opcoes(const std::function<void(OpcoesCrl&)>& ajuste) {
    OpcoesCrl o;
    ajuste(o);
    return o;
}

crypt::CertificateContext certificadoPki(const std::string& stem) {
    return crypt::CertificateContext::fromFile(pki(stem + ".pem"));
}

class CertLibCrlObjeto : public BaseTesteCertLib {
protected:
    // Each test reloads the intermediate's key and certificate from the test PKI.
    // crlDaIntermediaria signs with this key and, by default, takes its issuer name from this
    // certificate.
    void SetUp() override {
        chaveIntermediaria_ = lerChave(pki("intermediate-ca.key"));
        intermediaria_ = lerCertificado(pki("intermediate-ca.pem"));
    }
    // Places the bytes under the test tree's root and returns that path, so openssl can be pointed
    // at a CRL that exists only in memory.
    fs::path escrever(const std::string& nome, const Bytes& bytes) {
        fs::path p = arvore_.root() / nome;
        gravar(p, bytes);
        return p;
    }
    // A CRL signed by the test intermediate.
    Bytes crlDaIntermediaria(OpcoesCrl o) {
        // The issuer name comes from the intermediate only when the options set neither a
        // certificate to copy it from nor an explicit name. The signing key, however, is always
        // the intermediate's, even when a test chooses another issuer name.
        if (!o.emissorDe && o.emissor.empty()) o.emissorDe = intermediaria_.get();
        o.chave = chaveIntermediaria_.get();
        return derDe(fazerCrl(o).get());
    }
    // The intermediate in the user's "CA" store: the issuer installs look for.
    void intermediariaEmCA() {
        // The install path needs the issuer in the user's "CA" store to check signatures. "Always"
        // adds the certificate even if a copy is already there.
        crypt::CertificateStore::open(crypt::StoreScope::CurrentUser, "CA")
            .add(certificadoPki("intermediate-ca"), crypt::AddDisposition::Always);
    }
    std::size_t crlsEmCA() {
        // Opened read-only, so counting the CRLs cannot change the store being counted.
        return crypt::CertificateStore::open(crypt::StoreScope::CurrentUser, "CA", {.readOnly = true}).crls().size();
    }

    ChavePtr chaveIntermediaria_;
    X509Ptr intermediaria_;
};

// Every field of the test PKI's CRLs against `openssl crl`, with the dates
// in UTC under two time zones.
TEST_F(CertLibCrlObjeto, FieldsMatchOpensslInEveryTimeZone) {
    // Runs the whole comparison under a non-UTC zone and under UTC. openssl prints UTC, so the
    // library's dates must come out the same in both zones.
    for (const char* fuso : {"America/Sao_Paulo", "UTC"}) {
        usarFuso(fuso);
        for (const char* nome : {"intermediate-ca.crl", "intermediate-ca-expired.crl",
                                 "intermediate-ca-notyetvalid.crl", "root-ca.crl"}) {
            SCOPED_TRACE(std::string(fuso) + " " + nome);
            // "-dateopt iso_8601" and "-nameopt RFC2253" give the formats that dataDeIso and
            // atributo parse.
            const std::string saida =
                openssl({"crl", "-inform", "DER", "-in", pki(nome).string(), "-noout", "-issuer", "-lastupdate",
                         "-nextupdate", "-crlnumber", "-dateopt", "iso_8601", "-nameopt", "RFC2253"});
            const std::string emissor = valorDe(saida, "issuer");
            OrvX509CRL crl(pki(nome).string());
            ASSERT_FALSE(crl.vazia());
            EXPECT_EQ(crl.getEmissorCN(), atributo(emissor, "CN"));
            EXPECT_EQ(crl.getEmissorOU(), atributo(emissor, "OU"));
            EXPECT_EQ(crl.getEmissorO(), atributo(emissor, "O"));
            EXPECT_EQ(crl.getEmissorC(), atributo(emissor, "C"));
            // The full issuer name is expected as one "KEY = value" line per attribute, each
            // ending in a newline, in the order C, O, OU, CN.
            EXPECT_EQ(crl.getEmissorNome(), "C = " + atributo(emissor, "C") + "\nO = " + atributo(emissor, "O") +
                                                "\nOU = " + atributo(emissor, "OU") + "\nCN = " +
                                                atributo(emissor, "CN") + "\n");
            ASSERT_NE(crl.getDataInicio(), nullptr);
            EXPECT_EQ(OrvX509CRL::formatarData(*crl.getDataInicio()), dataDeIso(valorDe(saida, "lastUpdate")));
            EXPECT_EQ(OrvX509CRL::formatarData(*crl.getDataTermino()), dataDeIso(valorDe(saida, "nextUpdate")));
            ASSERT_NE(crl.getNumeroLista(), nullptr);
            // openssl prints the CRL number in hex with a "0x" prefix (see "0x02" below).
            // std::stoi in base 16 accepts that prefix, so "0x02" reads as 2.
            EXPECT_EQ(*crl.getNumeroLista()->getNumero(), std::stoi(valorDe(saida, "crlNumber"), nullptr, 16));
            EXPECT_EQ(crl.getVersao(), 1);
            EXPECT_EQ(crl.getAlgoritmoAssinatura(), "") << "SHA-256 with RSA has no name in the table";
        }
    }
}

TEST_F(CertLibCrlObjeto, AuthorityKeyIdentifierMatchesOpenssl) {
    const std::string texto = openssl({"crl", "-inform", "DER", "-in", pki("intermediate-ca.crl").string(), "-noout", "-text"});
    const auto pos = texto.find("Authority Key Identifier");
    ASSERT_NE(pos, std::string::npos);
    // Takes the line that follows the extension's heading. The loop then keeps only its hex digits
    // in upper case, dropping the colons and spaces openssl puts between bytes.
    std::string linha = texto.substr(texto.find('\n', pos) + 1);
    linha = linha.substr(0, linha.find('\n'));
    std::string esperado;
    for (char c : linha)
        if (std::isxdigit(static_cast<unsigned char>(c))) esperado.push_back(static_cast<char>(std::toupper(c)));
    if (esperado.rfind("KEYID", 0) == 0) esperado = esperado.substr(5);
    OrvX509CRL crl(pki("intermediate-ca.crl").string());
    ASSERT_NE(crl.getAuthorityKeyIdentifier(), nullptr);
    EXPECT_EQ(crl.getAuthorityKeyIdentifier()->getIdentificadorChave(), esperado);
    ASSERT_EQ(crl.getExtensoes()->getLista().size(), 2u);
    EXPECT_EQ(crl.getExtensoes()->getLista()[0]->getOID(), "2.5.29.35");
    EXPECT_EQ(crl.getExtensoes()->getLista()[1]->getOID(), "2.5.29.20");
}

TEST_F(CertLibCrlObjeto, SignatureAlgorithmNames) {
    // One CRL is signed with SHA-1 and one with the default options. The case table expects the
    // default to carry the sha256WithRSA OID.
    const Bytes sha1 = crlDaIntermediaria(opcoes([](OpcoesCrl& o) { o.digest = EVP_sha1(); }));
    const Bytes sha256 = crlDaIntermediaria({});
    // The same CRL with sha1WithRSA's OID turned into rsaEncryption's (same
    // length) in both places: the name table's "RSARSA".
    Bytes rsaRsa = sha1;
    // trocarBytes returns how many times the pattern was replaced. Two replacements means both the
    // inner and the outer algorithm fields were rewritten.
    ASSERT_EQ(trocarBytes(rsaRsa, {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x05},
                          {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01}),
              2);
    struct Caso {
        const char* nome;
        Bytes der;
        const char* oid;
        const char* algoritmo;
    };
    const std::vector<Caso> casos = {
        {"sha1WithRSA", sha1, "1.2.840.113549.1.1.5", "SHA1RSA"},
        {"sha256WithRSA", sha256, "1.2.840.113549.1.1.11", ""},
        {"rsaEncryption", rsaRsa, "1.2.840.113549.1.1.1", "RSARSA"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string oidOpenssl =
            openssl({"asn1parse", "-inform", "DER", "-in", escrever(c.nome, c.der).string()});
        // Built straight from the DER bytes. Only the algorithm OID and its name from the table
        // are checked, not the signature.
        OrvX509CRL crl(c.der);
        EXPECT_EQ(crl.getAlgoritmo()->getOID(), c.oid);
        EXPECT_EQ(crl.getAlgoritmoAssinatura(), c.algoritmo);
    }
    // The table resolves the bare RSA arc to "RSA", but the PKCS#1 arc below it has no entry and
    // gives "".
    EXPECT_EQ(OrvX509AlgoritmoAssinatura::nomeDoAlgoritmo("1.2.840.113549"), "RSA");
    EXPECT_EQ(OrvX509AlgoritmoAssinatura::nomeDoAlgoritmo("1.2.840.113549.1.1"), "");
}

TEST_F(CertLibCrlObjeto, CrlNumbers) {
    struct Caso {
        const char* nome;
        std::optional<Bytes> conteudo;
        // "conteudo" is the content octets of the DER INTEGER in the CRL number extension; nullopt
        // there leaves the extension out. "temRegistro" says whether getNumeroLista should return
        // an object at all.
        std::optional<std::int32_t> numero;  // nullopt: record kept, number absent
        bool temRegistro;
    };
    // The contents are two's complement. 0x80 needs a leading 00 to read as +128, 0xFF is -1, and
    // 80 00 is -32768. 00 80 00 00 00 is 2^31, one more than int32 can hold, so the record stays
    // but its number is nullopt. The twenty-byte value behaves the same way.
    const std::vector<Caso> casos = {
        {"absent", std::nullopt, std::nullopt, false},
        {"two", Bytes{0x02}, 2, true},
        {"127", Bytes{0x7F}, 127, true},
        {"128", Bytes{0x00, 0x80}, 128, true},
        {"65535", Bytes{0x00, 0xFF, 0xFF}, 65535, true},
        {"int32-max", Bytes{0x7F, 0xFF, 0xFF, 0xFF}, 2147483647, true},
        {"beyond-int32", Bytes{0x00, 0x80, 0x00, 0x00, 0x00}, std::nullopt, true},
        {"twenty-bytes", Bytes(20, 0x11), std::nullopt, true},
        {"minus-one", Bytes{0xFF}, -1, true},
        {"minus-32768", Bytes{0x80, 0x00}, -32768, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case signs a fresh CRL whose number extension carries the case's raw content bytes.
        OrvX509CRL crl(crlDaIntermediaria(opcoes([&](OpcoesCrl& o) { o.numeroConteudo = c.conteudo; })));
        if (!c.temRegistro) {
            EXPECT_EQ(crl.getNumeroLista(), nullptr);
            continue;
        }
        ASSERT_NE(crl.getNumeroLista(), nullptr);
        EXPECT_EQ(crl.getNumeroLista()->getNumero(), c.numero);
        // openssl is consulted only for numbers that fit and are non-negative; it prints them in
        // hex, which std::stoll reads in base 16.
        if (c.numero && *c.numero >= 0) {
            const std::string saida = openssl({"crl", "-inform", "DER", "-in",
                                               escrever(c.nome, Bytes(crl.getCodificada().begin(),
                                                                      crl.getCodificada().end()))
                                                   .string(),
                                               "-noout", "-crlnumber"});
            EXPECT_EQ(std::stoll(valorDe(saida, "crlNumber"), nullptr, 16), *c.numero);
        }
    }
}

// Issuer fields come from the structured name: two OU give the later one and
// two lines, a comma stays inside its value, an e-mail address is E.
TEST_F(CertLibCrlObjeto, IssuerFieldsFromTheStructuredName) {
    OpcoesCrl o;
    // The name mixes awkward values: a comma inside O, a second OU containing " = ", a "+" inside
    // CN, and an emailAddress. These check that the fields come from the structured name and not
    // from splitting a text line.
    o.emissor = {{"C", "BR"},          {"ST", "DF"},           {"L", "Brasilia"},
                 {"O", "Orv, Ltda."},  {"OU", "Primeira"},     {"OU", "Segunda = 2"},
                 {"CN", "AC Teste + Um"}, {"emailAddress", "ac@teste.example"}};
    const Bytes der = crlDaIntermediaria(o);
    OrvX509CRL crl(der);
    EXPECT_EQ(crl.getEmissorC(), "BR");
    // ST is reported through getEmissorS and emailAddress through getEmissorE, matching the "S ="
    // and "E =" keys in the full name below.
    EXPECT_EQ(crl.getEmissorS(), "DF");
    EXPECT_EQ(crl.getEmissorL(), "Brasilia");
    EXPECT_EQ(crl.getEmissorO(), "Orv, Ltda.");
    EXPECT_EQ(crl.getEmissorOU(), "Segunda = 2");
    EXPECT_EQ(crl.getEmissorCN(), "AC Teste + Um");
    EXPECT_EQ(crl.getEmissorE(), "ac@teste.example");
    EXPECT_EQ(crl.getEmissorNome(),
              "C = BR\nS = DF\nL = Brasilia\nO = Orv, Ltda.\nOU = Primeira\nOU = Segunda = 2\nCN = AC Teste + Um\n"
              "E = ac@teste.example\n");
    // The OID text keeps CryptoAPI's form, with quoted values.
    EXPECT_NE(crl.getEmissor()->getTextoEmissor().find("2.5.4.10=\"Orv, Ltda.\""), std::string::npos);
    // openssl reads the same values.
    const std::string saida = openssl({"crl", "-inform", "DER", "-in", escrever("nome.crl", der).string(), "-noout",
                                       "-issuer", "-nameopt", "sep_multiline,utf8,sname"});
    EXPECT_NE(saida.find("O=Orv, Ltda."), std::string::npos) << saida;
    EXPECT_NE(saida.find("OU=Segunda = 2"), std::string::npos) << saida;
}

TEST_F(CertLibCrlObjeto, CrlWithoutNextUpdateHasTheZeroDate) {
    // The list is built with no nextUpdate field at all.
    OrvX509CRL crl(crlDaIntermediaria(opcoes([](OpcoesCrl& o) { o.nextUpdate = std::nullopt; })));
    ASSERT_NE(crl.getDataTermino(), nullptr);
    // An absent next update is still returned as an object, and it formats as the zero date,
    // 01/01/1601 00:00:00.
    EXPECT_EQ(crl.getDataTermino()->formatar(), "01/01/1601 00:00:00");
}

// A list signed by its CA with one entry that does not read (ee-revoked's
// reasonCode OID made malformed and the list signed again) makes no CRL
// object, from bytes, from a file or from a context read lazily: no object
// exists whose lookups could answer "not listed" for what it revokes.
TEST_F(CertLibCrlObjeto, AListWithAnEntryThatDoesNotReadMakesNoObject) {
    const Bytes danificada = crypt::testing::crlComMotivoIlegivel(lerBytes(pki("intermediate-ca.crl")),
                                                                  pki("intermediate-ca.key"));
    // Every way of building the object must reject the damaged list: a byte vector, a pointer plus
    // length, a file path, and a context.
    EXPECT_THROW(OrvX509CRL{danificada}, OrvX509CRLCreateException);
    EXPECT_THROW(OrvX509CRL(danificada.data(), static_cast<std::int32_t>(danificada.size())),
                 OrvX509CRLCreateException);
    EXPECT_THROW(OrvX509CRL{escrever("danificada.crl", danificada).string()}, OrvX509CRLCreateException);
    // With OnFirstUse the context defers reading its entries. The constructor must still throw, so
    // building the object has to go through the entries rather than only the header.
    const auto preguicosa = crypt::CrlContext::fromDer(danificada, crypt::CrlEntries::OnFirstUse);
    EXPECT_THROW(OrvX509CRL{preguicosa}, OrvX509CRLCreateException);
    // The same list undamaged revokes ee-revoked.
    EXPECT_TRUE(OrvX509CRL(lerBytes(pki("intermediate-ca.crl"))).buscarRevogacao(certificadoPki("ee-revoked")));
}

// Entries of a CRL are found by serial, with their date and reason, as
// `openssl crl -text` lists them; serials not in the list are not found.
TEST_F(CertLibCrlObjeto, RevocationLookupAgreesWithOpenssl) {
    // A non-UTC zone is set on purpose; the expected revocation date is the UTC time stored in the
    // list.
    usarFuso("America/Sao_Paulo");
    OrvX509CRL pkiCrl(pki("intermediate-ca.crl").string());
    auto revogado = pkiCrl.buscarRevogacao(certificadoPki("ee-revoked"));
    ASSERT_TRUE(revogado.has_value());
    EXPECT_EQ(revogado->dataRevogacao.formatar(), "15/06/2010 12:00:00");
    // Reason code 1 is the motive recorded for ee-revoked's entry in the test PKI's list.
    EXPECT_EQ(revogado->motivo, 1);
    for (const char* stem : {"ee-person", "ee-company", "ee-expired", "intermediate-ca"})
        EXPECT_FALSE(pkiCrl.buscarRevogacao(certificadoPki(stem)).has_value()) << stem;

    // A fixed seed makes the 3000 serials, and so any failure, repeat from run to run.
    std::mt19937_64 rng(42);
    OpcoesCrl o;
    std::vector<Bytes> listados, ausentes;
    for (int i = 0; i < 3000; ++i) {
        // Each serial is 1 to 16 random bytes. Even-numbered draws are listed and odd-numbered
        // ones are kept as serials that should not be found.
        Bytes s(1 + rng() % 16);
        for (auto& b : s) b = static_cast<std::uint8_t>(rng());
        s[0] |= 0x01;  // no leading zero: one serial, one spelling
        (i % 2 ? ausentes : listados).push_back(s);
        if (i % 2 == 0)
            o.revogados.push_back({s, "2015030" + std::to_string(1 + i % 9) + "101010Z", static_cast<int>(i % 6)});
    }
    const Bytes der = crlDaIntermediaria(o);
    OrvX509CRL crl(der);
    // 1500 serials were listed, one for each even i.
    EXPECT_EQ(crl.getQuantidadeRevogados(), listados.size());
    std::size_t achados = 0;
    for (const auto& s : listados) {
        // the DER content of a serial with its high bit set carries a 00
        Bytes conteudo = s;
        // For example, a serial {0x81} must be looked up as {0x00, 0x81}, its DER content, or the
        // lookup would not match it.
        if (conteudo[0] & 0x80) conteudo.insert(conteudo.begin(), 0);
        auto e = crl.buscarRevogacao(conteudo);
        // An entry counts only if the serial it returns is exactly the one asked for, not merely
        // some entry.
        if (e && e->numeroSerial == conteudo) ++achados;
    }
    EXPECT_EQ(achados, listados.size());
    for (const auto& s : ausentes) {
        Bytes conteudo = s;
        if (conteudo[0] & 0x80) conteudo.insert(conteudo.begin(), 0);
        // A random absent serial can equal a listed one by chance; such draws are skipped rather
        // than reported as false positives.
        if (std::find(listados.begin(), listados.end(), s) != listados.end()) continue;
        EXPECT_FALSE(crl.buscarRevogacao(conteudo).has_value());
    }
    // One entry against openssl's listing of it.
    const std::string texto = openssl({"crl", "-inform", "DER", "-in", escrever("grande.crl", der).string(), "-noout", "-text"});
    const Bytes& primeiro = o.revogados.front().serial;
    std::string hex;
    // Builds openssl's spelling of the first serial: upper-case hex of the unpadded bytes.
    for (auto b : primeiro) {
        char t[3];
        std::snprintf(t, sizeof t, "%02X", b);
        hex += t;
    }
    // Matching the trailing newline keeps a serial from matching the start of a longer one.
    const auto pos = texto.find("Serial Number: " + hex + "\n");
    ASSERT_NE(pos, std::string::npos) << hex;
    const auto data = texto.find("Revocation Date: ", pos);
    ASSERT_NE(data, std::string::npos);
    Bytes conteudo = primeiro;
    if (conteudo[0] & 0x80) conteudo.insert(conteudo.begin(), 0);
    auto e = crl.buscarRevogacao(conteudo);
    ASSERT_TRUE(e);
    // "Mar  1 10:10:10 2015 GMT"
    EXPECT_EQ(e->dataRevogacao.formatar(), "01/03/2015 10:10:10");
    // 17 is the length of "Revocation Date: ", and 24 is the length of openssl's date text, so
    // this compares exactly that date.
    EXPECT_EQ(texto.substr(data + 17, 24), "Mar  1 10:10:10 2015 GMT");
}

TEST_F(CertLibCrlObjeto, GarbageBytesNeverLoad) {
    const Bytes der = lerBytes(pki("intermediate-ca.crl"));
    // Every cut of the DER, and single flipped bytes through the header.
    for (std::size_t n = 1; n < der.size(); n += (n < 64 ? 1 : 13)) {
        SCOPED_TRACE(n);
        EXPECT_THROW(OrvX509CRL(Bytes(der.begin(), der.begin() + static_cast<std::ptrdiff_t>(n))),
                     OrvX509CRLCreateException);
    }
    // Each flip of one of the first 40 bytes may be refused with either exception, or may load. If
    // it loads, the object must not be empty. Any other exception escapes the try and fails the
    // test.
    for (std::size_t i = 0; i < 40; ++i) {
        Bytes b = der;
        b[i] ^= 0xFF;
        try {
            OrvX509CRL crl(b);
            EXPECT_FALSE(crl.vazia());
        } catch (const OrvX509CRLCreateException&) {
        } catch (const OrvX509FileTimeToSystemTimeException&) {
        }
    }
    // A null pointer, a zero or negative length, and a default context give an empty object
    // instead of an exception.
    EXPECT_TRUE(OrvX509CRL(nullptr, 10).vazia());
    EXPECT_TRUE(OrvX509CRL(der.data(), 0).vazia());
    EXPECT_TRUE(OrvX509CRL(der.data(), -5).vazia());
    EXPECT_TRUE(OrvX509CRL(crypt::CrlContext{}).vazia());
    // From a context: a new context of the same bytes.
    auto contexto = crypt::CrlContext::fromDer(der);
    // Building from a context must still give the exact same DER back.
    OrvX509CRL copia(contexto);
    EXPECT_EQ(Bytes(copia.getCodificada().begin(), copia.getCodificada().end()), der);
}

// ---- installation -----------------------------------------------------------

TEST_F(CertLibCrlObjeto, InstallChecksTheSignatureAndRefusesRepeats) {
    intermediariaEmCA();
    struct Passo {
        const char* nome;
        const char* arquivo;
        // -713 is the status for a signature that does not check or an issuer that is not found.
        // -711 is the status for a list that is already present or older than the one in the
        // store.
        int codigo;  // 1 installed, else the status of the refusal
        std::size_t crlsDepois;
    };
    // The steps depend on their order. The store count only goes from 0 to 1, because the newer
    // genuine list replaces the older one instead of sitting beside it.
    const std::vector<Passo> passos = {
        {"forged signature", "intermediate-ca-forged.crl", -713, 0},
        {"issuer not in the stores", "root-ca.crl", -713, 0},
        {"older genuine", "intermediate-ca-expired.crl", 1, 1},
        {"newer genuine replaces it", "intermediate-ca.crl", 1, 1},
        {"same again", "intermediate-ca.crl", -711, 1},
        {"older again", "intermediate-ca-expired.crl", -711, 1},
        {"forged after genuine", "intermediate-ca-forged.crl", -713, 1},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.nome);
        OrvX509CRL crl(pki(p.arquivo).string());
        int codigo = 1;
        try {
            crl.instalar();
        } catch (const OrvX509CRLInstalarException& e) {
            codigo = e.codigoStatus();
            // Each status carries its own fixed message, and these are checked along with the
            // code.
            if (codigo == -711) {
                EXPECT_STREQ(e.what(), "CRL já existe no repositório");
            }
            if (codigo == -713) {
                EXPECT_STREQ(e.what(), "Erro ao instalar LCR");
            }
        }
        EXPECT_EQ(codigo, p.codigo);
        EXPECT_EQ(crlsEmCA(), p.crlsDepois);
    }
    // What stands in "CA" is the genuine current CRL, and openssl verifies it
    // with the intermediate's key.
    auto achada = buscarCRLDoEmissor(certificadoPki("intermediate-ca"));
    ASSERT_TRUE(achada);
    const fs::path p = escrever("instalada.crl", achada->der());
    const std::string saida = openssl({"crl", "-inform", "DER", "-in", p.string(), "-noout", "-crlnumber", "-CAfile",
                                       pki("intermediate-ca.pem").string()});
    EXPECT_EQ(valorDe(saida, "crlNumber"), "0x02");
    // An empty object installs nothing and raises nothing.
    EXPECT_NO_THROW(OrvX509CRL().instalar());
}

TEST_F(CertLibCrlObjeto, RootCrlInstallsWhenTheRootIsTrusted) {
    {
        // The gate approves every trust prompt, but only within this block, so the root can be
        // added to the user's "Root" store without asking. The gate's previous behaviour returns
        // when the block ends.
        crypt::TrustGate::Scoped sim([](const crypt::CertificateContext&, crypt::StoreScope) { return true; });
        crypt::CertificateStore::open(crypt::StoreScope::CurrentUser, "Root")
            .add(certificadoPki("root-ca"), crypt::AddDisposition::Always);
    }
    // With its issuer now in "Root", the root's own CRL passes the signature check and installs.
    EXPECT_NO_THROW(OrvX509CRL(pki("root-ca.crl").string()).instalar());
    EXPECT_TRUE(buscarCRLDoEmissor(certificadoPki("root-ca")));
}

// A CRL in the store that the issuer's key does not verify is never given
// to a lookup, whatever put it there (here an impostor CA with the same name).
TEST_F(CertLibCrlObjeto, LookupPassesOverCrlsTheIssuerDidNotSign) {
    auto chaveImpostora = lerChave(pki("ee-unrelated.key"));
    // The impostor has the intermediate's exact subject name but an unrelated key. The CRL below
    // names the intermediate as issuer but is signed with the impostor's key.
    auto impostor = fazerCertificadoImpostor(X509_get_subject_name(intermediaria_.get()), chaveImpostora.get());
    const auto contextoImpostor = crypt::CertificateContext::fromDer(derDe(impostor.get()));
    OpcoesCrl o;
    o.emissorDe = intermediaria_.get();
    o.chave = chaveImpostora.get();
    // Number 9 makes the false list newer than the genuine one, so only the signature check can
    // keep the lookup from choosing it.
    o.numeroConteudo = Bytes{0x09};
    const Bytes falsa = derDe(fazerCrl(o).get());
    auto ca = crypt::CertificateStore::open(crypt::StoreScope::CurrentUser, "CA");
    // The store is given the impostor's certificate for this CRL, so the list is stored regardless
    // of whose key signed it.
    ca.addCrl(crypt::CrlContext::fromDer(falsa), crypt::AddDisposition::Always, &contextoImpostor);
    ASSERT_EQ(crlsEmCA(), 1u);
    EXPECT_FALSE(buscarCRLDoEmissor(certificadoPki("intermediate-ca"))) << "the impostor's CRL was given";
    // isAssinadaPor checks the list against the given certificate's key: false for the impostor's
    // list, true for the genuine one.
    EXPECT_FALSE(OrvX509CRL(falsa).isAssinadaPor(certificadoPki("intermediate-ca")));
    EXPECT_TRUE(OrvX509CRL(pki("intermediate-ca.crl").string()).isAssinadaPor(certificadoPki("intermediate-ca")));
}

// A delta CRL in "CA" is not the issuer's complete list: the lookup passes it
// over and gives the base CRL when there is one.
TEST_F(CertLibCrlObjeto, LookupPassesOverDeltaCrls) {
    const auto emissor = certificadoPki("intermediate-ca");
    // Number 5 with a delta indicator pointing at base number 2 makes a delta CRL that is newer
    // than the base.
    const Bytes delta = crlDaIntermediaria(opcoes([](OpcoesCrl& o) {
        o.numeroConteudo = Bytes{0x05};
        o.deltaDe = Bytes{0x02};
    }));
    const std::string texto = openssl({"crl", "-inform", "DER", "-in", escrever("delta.crl", delta).string(), "-noout", "-text"});
    // Guards the test itself: without the indicator extension, the lookups below would prove
    // nothing.
    ASSERT_NE(texto.find("Delta CRL Indicator"), std::string::npos) << "the fixture is not a delta CRL";
    auto ca = crypt::CertificateStore::open(crypt::StoreScope::CurrentUser, "CA");
    ca.addCrl(crypt::CrlContext::fromDer(delta), crypt::AddDisposition::Always, &emissor);
    // With only the delta in the store, the lookup finds no complete list and gives nothing.
    EXPECT_FALSE(buscarCRLDoEmissor(emissor));
    // Once the base CRL is added, the lookup gives it, even though the delta carries the higher
    // number.
    ca.addCrl(crypt::CrlContext::fromFile(pki("intermediate-ca.crl")), crypt::AddDisposition::Always, &emissor);
    auto achada = buscarCRLDoEmissor(emissor);
    ASSERT_TRUE(achada);
    EXPECT_FALSE(achada->isDelta());
    EXPECT_EQ(achada->der(), lerBytes(pki("intermediate-ca.crl")));
}

// ---- showing ----------------------------------------------------------------

class AbridorTeste {
public:
    // Stands in for the program that opens the file. It records each path it is handed and reports
    // success without opening anything.
    std::function<bool(const std::string&)> funcao() {
        return [this](const std::string& p) {
            abertos.push_back(p);
            return true;
        };
    }
    std::vector<std::string> abertos;
};

TEST_F(CertLibCrlObjeto, ShowWritesASafeNameInThePrivateFolder) {
    // Every shown file is expected directly inside this folder, named after the issuer's CN (or
    // its O when there is no CN) plus ".crl".
    const std::string pasta = pastaTemporaria();
    struct Caso {
        const char* nome;
        std::vector<std::pair<std::string, std::string>> emissor;
        std::string arquivo;
    };
    // Path separators and the parts before them are dropped, and control characters are removed. A
    // CN of ".." still ends up inside the folder as "...crl". With neither CN nor O, only the
    // ".crl" extension is left.
    const std::vector<Caso> casos = {
        {"common name", {{"O", "Orv"}, {"CN", "AC Teste"}}, "AC Teste.crl"},
        {"no CN: the O", {{"C", "BR"}, {"O", "Orv Ltda"}}, "Orv Ltda.crl"},
        {"climbing CN", {{"CN", "../../../etc/evil"}}, "evil.crl"},
        {"backslashes", {{"CN", "..\\..\\evil2"}}, "evil2.crl"},
        {"control characters", {{"CN", "a\nb\tc"}}, "abc.crl"},
        {"dots only", {{"CN", ".."}}, "...crl"},
        {"neither CN nor O", {{"C", "BR"}}, ".crl"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        OpcoesCrl o;
        o.emissor = c.emissor;
        const Bytes der = crlDaIntermediaria(o);
        AbridorTeste abridor;
        // visualizar writes the list, hands its path to the opener and returns that path.
        const std::string escrito = OrvX509CRL(der).visualizar(abridor.funcao());
        EXPECT_EQ(escrito, pasta + c.arquivo);
        // The opener is called exactly once, with the path that was written.
        ASSERT_EQ(abridor.abertos, std::vector<std::string>{escrito});
        struct stat st {};
        // lstat looks at the name itself, so a link left at the path would show up as a link and
        // not as its target. The file must be regular, have mode 0600 and hold the exact DER.
        ASSERT_EQ(::lstat(escrito.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(lerBytes(escrito), der);
        // openssl reads what was written
        EXPECT_NO_THROW(openssl({"crl", "-inform", "DER", "-in", escrito, "-noout"}));
    }
    // Nothing was written outside the private folder.
    for (const auto& e : fs::recursive_directory_iterator(arvore_.root()))
        if (e.is_regular_file() && e.path().extension() == ".crl") {
            EXPECT_EQ(e.path().string().rfind(pasta, 0), 0u) << e.path();
        }
}

// A link planted under the name is removed, never followed: its target stays
// as it was, and a fresh file takes the name.
TEST_F(CertLibCrlObjeto, ShowNeverFollowsALink) {
    const fs::path alvo = arvore_.root() / "alvo.txt";
    gravar(alvo, Bytes{'o', 'k'});
    const std::string caminho = pastaTemporaria() + "AC Teste.crl";
    // The link is planted at exactly the path visualizar will choose for CN "AC Teste", pointing
    // at a file outside the folder.
    ASSERT_EQ(::symlink(alvo.c_str(), caminho.c_str()), 0);
    OpcoesCrl o;
    o.emissor = {{"CN", "AC Teste"}};
    const Bytes der = crlDaIntermediaria(o);
    AbridorTeste abridor;
    EXPECT_EQ(OrvX509CRL(der).visualizar(abridor.funcao()), caminho);
    // The link's target still holds its original two bytes, so the write did not pass through the
    // link.
    EXPECT_EQ(lerBytes(alvo), (Bytes{'o', 'k'}));
    struct stat st {};
    ASSERT_EQ(::lstat(caminho.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(lerBytes(caminho), der);
    // A second showing replaces the first file.
    EXPECT_EQ(OrvX509CRL(der).visualizar(abridor.funcao()), caminho);
    EXPECT_EQ(abridor.abertos.size(), 2u);
}

TEST_F(CertLibCrlObjeto, ShowOfAnEmptyObjectWritesNothing) {
    AbridorTeste abridor;
    // An empty object returns an empty path and never calls the opener.
    EXPECT_EQ(OrvX509CRL().visualizar(abridor.funcao()), "");
    EXPECT_TRUE(abridor.abertos.empty());
}

}  // namespace
}  // namespace orv::certlib
