// Time-stamp tokens inside a signer, made by `openssl ts -reply` over the
// digest of the signer's signature value (or crafted with `openssl
// asn1parse -genconf` and `openssl cms -sign`), attached as the unsigned
// attribute id-aa-timeStampToken. Every field read back is compared with
// `openssl ts -reply -token_in -text`.

#include <gtest/gtest.h>

#include <map>

#include <openssl/bn.h>
#include <openssl/pem.h>

#include <ctime>
#include <sstream>

#include "VerifyTestSupport.h"
#include "platform/os/StateLocations.h"
#include "platform/os/testing/FusoHorario.h"
#include "certificate-library/Hash.h"
#include "platform/cms/DerWriter.h"
#include "platform/cms/SignedDataMessage.h"
#include "signing-server/engine/InfoCarimbo.h"
#include "signing-server/engine/Verifier.h"

namespace orv::signing::testing {
namespace {

// The value after "<campo>: " in openssl's text.
std::string campo(const std::string& texto, const std::string& nome) {
    std::istringstream linhas(texto);
    for (std::string linha; std::getline(linhas, linha);)
        if (linha.rfind(nome + ": ", 0) == 0) return linha.substr(nome.size() + 2);
    return std::string();
}

// openssl's "0x0102..." as unsigned decimal text, by OpenSSL's own bignum.
std::string decimalDeHex(const std::string& hex) {
    BIGNUM* bn = nullptr;
    EXPECT_GT(BN_hex2bn(&bn, hex.substr(2).c_str()), 0) << hex;
    char* dec = BN_bn2dec(bn);
    std::string texto = dec ? dec : "";
    OPENSSL_free(dec);
    BN_free(bn);
    return texto;
}

// "0x0102..." as the low 32 bits, unsigned.
std::uint32_t baixos32(const std::string& hex) {
    std::string digitos = hex.substr(2);
    if (digitos.size() > 8) digitos = digitos.substr(digitos.size() - 8);
    return static_cast<std::uint32_t>(std::stoul(digitos, nullptr, 16));
}

// "Dec 13 15:13:01 2026 GMT" as "13/12/2026 15:13:01".
std::string textoData(const std::string& openssl) {
    std::tm tm{};
    EXPECT_NE(strptime(openssl.c_str(), "%b %d %H:%M:%S %Y", &tm), nullptr) << openssl;
    char buf[32];
    std::strftime(buf, sizeof buf, "%d/%m/%Y %H:%M:%S", &tm);
    return buf;
}

struct Assinada {
    fs::path assinatura;
    Bytes valor;  // the signer's signature value
};

Assinada assinar(const fs::path& pasta, const std::string& quem) {
    const fs::path doc = pasta / "peticao.txt";
    gravarTexto(doc, "Peticao inicial.\n");
    const fs::path sig = pasta / "peticao.txt.p7s";
    opensslAssina(doc, sig, {quem}, "sha256", false);
    // The issuer's CRL travels with the signature: judged at a token's time,
    // revocation is checked only against CRLs given with it.
    auto m = orv::cms::SignedDataMessage::decodeFile(sig);
    m.addCrl(orv::cms::ByteView(lerArquivo(pki("intermediate-ca.crl"))));
    m.encodeToFile(sig);
    return {sig, valorAssinatura(sig, 0)};
}

std::string hexMinusculo(const std::string& maiusculo) {
    std::string s = maiusculo;
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct FusoSaoPaulo : orv::testing::FusoHorario {
    FusoSaoPaulo() : FusoHorario("America/Sao_Paulo") {}
};

struct CasoToken {
    const char* nome;
    const char* md;           // imprint algorithm
    int codigoHash;           // the same as our digest code
    const char* serial;       // hexadecimal, up to 20 bytes; openssl ts adds one before use
    bool nonce;
    const char* serialDecimal;  // the token's serial number, whole
};

const CasoToken kTokens[] = {
    {"sha256_serial20_nonce", "sha256", 1, "0102030405060708090A0B0C0D0E0F1011121313", true,
     "5753854965885600108575829560559299546819203860"},
    {"sha1_serial8_no_nonce", "sha1", 0, "3FD492FFA57D2700", false, "4599462746142877441"},
    // The high bit set: DER carries a zero sign byte before the value.
    {"sha256_serial8_high_bit_nonce", "sha256", 1, "9FD492FFA57D2700", true, "11516991773783959297"},
    {"sha512_serial1_nonce", "sha512", 3, "29", true, "42"},
};

class VerifyTokenOpenssl : public ::testing::TestWithParam<CasoToken> {};

TEST_P(VerifyTokenOpenssl, FieldsAgreeWithOpensslTs) {
    const CasoToken& c = GetParam();
    ArvoreComPki arvore;
    FusoSaoPaulo fuso;
    const Assinada a = assinar(arvore.pasta(), "ee-person");
    const std::string digest = orv::certlib::calcularHash(a.valor, c.codigoHash);
    const Bytes token = opensslCarimbo(arvore.pasta() / "tsa", hexMinusculo(digest), c.md, "tsa", c.serial, c.nonce);
    anexarCarimbo(a.assinatura, 0, token);
    const std::string texto = opensslTextoToken(arvore.pasta(), token);

    Verifier v;
    ASSERT_EQ(v.verifiqueAssinaturaArquivo(a.assinatura.string(), "", 0), 1);
    const VerifierStatus* s = v.getAssinatura(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->statusAssinatura, 1);
    EXPECT_EQ(s->statusCertificado, 1);
    ASSERT_EQ(s->temCarimbo, 1);
    ASSERT_NE(s->carimbo, nullptr);
    const CarimboTempo& t = *s->carimbo;
    EXPECT_EQ(t.getStatus(), 1) << texto;
    ASSERT_NE(t.getInfo(), nullptr);
    const InfoCarimbo& i = *t.getInfo();
    EXPECT_EQ(i.getVersao(), std::stoi(campo(texto, "Version")));
    EXPECT_EQ(i.getPolitica(), campo(texto, "Policy OID"));
    EXPECT_EQ(i.getImprint(), digest);
    EXPECT_EQ(i.getAlgoritmo(), c.codigoHash);
    // The whole serial number, whatever its length.
    EXPECT_EQ(i.getNumeroSerial(), decimalDeHex(campo(texto, "Serial number")));
    EXPECT_EQ(i.getNumeroSerial(), c.serialDecimal);
    EXPECT_EQ(t.getDataUTC(), textoData(campo(texto, "Time stamp")));
    EXPECT_EQ(i.isOrdering(), campo(texto, "Ordering") == "yes" ? 1 : 0);
    EXPECT_EQ(campo(texto, "Accuracy"), "0x01 seconds, 0x01F4 millis, 0x64 micros");
    EXPECT_EQ(i.getAccuracySegundos(), 1);
    EXPECT_EQ(i.getAccuracyMilisegundos(), 500);
    EXPECT_EQ(i.getAccuracyMicrosegundos(), 100);
    if (c.nonce) {
        EXPECT_EQ(i.getNonce(), baixos32(campo(texto, "Nonce")));
    } else {
        EXPECT_EQ(campo(texto, "Nonce"), "unspecified");
        EXPECT_EQ(i.getNonce(), 0xFFFFFFFFu);
    }
    // São Paulo keeps UTC-3 all year since 2019.
    const auto utc = orv::os::FileTime::fromText(t.getDataUTC());
    ASSERT_TRUE(utc);
    EXPECT_EQ(t.getDataCalculada(),
              orv::os::FileTime(utc->ticks() - 3ull * 3600 * 10'000'000).toText());
    // The authority shown is the token's signer, and it went to "AddressBook".
    ASSERT_NE(t.getCertificado(), nullptr);
    const std::string hashTsa = orv::certlib::Certificate::getHashContexto(t.getCertificado()->getContexto());
    EXPECT_EQ(hashTsa,
              orv::certlib::Certificate::getHashContexto(orv::crypt::CertificateContext::fromFile(pki("tsa.der"))));
    EXPECT_TRUE(Verifier::buscarCertificado(hashTsa));
}

INSTANTIATE_TEST_SUITE_P(Verify, VerifyTokenOpenssl, ::testing::ValuesIn(kTokens),
                         [](const auto& info) { return std::string(info.param.nome); });

// The authority's certificate is added once: a verification that finds it
// in "AddressBook" writes nothing there (no lock, no rewrite of the store).
TEST(VerifyToken, AuthorityCertificateIsAddedOnlyWhenAbsent) {
    ArvoreComPki arvore;
    const Assinada a = assinar(arvore.pasta(), "ee-person");
    const std::string digest = orv::certlib::calcularHash(a.valor, 1);
    anexarCarimbo(a.assinatura, 0, opensslCarimbo(arvore.pasta() / "tsa", hexMinusculo(digest), "sha256", "tsa", "0A", true));
    Verifier v;
    ASSERT_EQ(v.verifiqueAssinaturaArquivo(a.assinatura.string(), "", 0), 1);
    ASSERT_EQ(v.getAssinatura(0)->temCarimbo, 1);
    const std::string hashTsa =
        orv::certlib::Certificate::getHashContexto(orv::crypt::CertificateContext::fromFile(pki("tsa.der")));
    ASSERT_TRUE(Verifier::buscarCertificado(hashTsa));

    // Every file of the user's AddressBook store, with its modification time.
    auto addressBook = [] {
        std::map<std::string, fs::file_time_type> files;
        for (const auto& e : fs::recursive_directory_iterator(orv::os::userDataDir())) {
            const std::string path = e.path().string();
            // Store folders are named in upper case, whatever the spelling opened.
            if (e.is_regular_file() && path.find("/ADDRESSBOOK/") != std::string::npos)
                files[path] = fs::last_write_time(e.path());
        }
        return files;
    };
    const auto before = addressBook();
    ASSERT_FALSE(before.empty());
    for (int k = 0; k < 2; ++k) ASSERT_EQ(v.verifiqueAssinaturaArquivo(a.assinatura.string(), "", 0), 1);
    EXPECT_EQ(addressBook(), before);
}

TEST(VerifyToken, ImprintOfAnotherSignatureIsRefusedWithFieldsKept) {
    ArvoreComPki arvore;
    const Assinada a = assinar(arvore.pasta(), "ee-person");
    const std::string outro = orv::certlib::calcularHash(bytesDe("outra assinatura"), 1);
    anexarCarimbo(a.assinatura, 0, opensslCarimbo(arvore.pasta() / "tsa", hexMinusculo(outro), "sha256", "tsa", "01", true));
    Verifier v;
    ASSERT_EQ(v.verifiqueAssinaturaArquivo(a.assinatura.string(), "", 0), 1);
    const auto& t = v.getAssinatura(0)->carimbo;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getStatus(), -30011);
    ASSERT_NE(t->getInfo(), nullptr);
    EXPECT_EQ(t->getInfo()->getImprint(), outro);
    EXPECT_FALSE(t->getDataUTC().empty());
}

// Crafted tokens: the TSTInfo from an asn1parse configuration, signed by the
// key named. The imprint is always the signer's real one, so only the field
// under test can fail.
std::string tstinfo(const std::string& digest, const std::string& serial, const std::string& genTime,
                    const std::string& nonce) {
    std::string conf = "[tstinfo]\nversion=INTEGER:1\npolicy=OID:2.16.76.1.6.1\nimprint=SEQUENCE:imprint\n"
                       "serial=INTEGER:0x" + serial + "\ngentime=GENERALIZEDTIME:" + genTime + "\n";
    if (!nonce.empty()) conf += "nonce=INTEGER:0x" + nonce + "\n";
    conf += "[imprint]\nalg=SEQUENCE:alg\ndigest=FORMAT:HEX,OCTETSTRING:" + digest + "\n[alg]\noid=OID:sha256\nnull=NULL\n";
    return conf;
}

struct CasoArtesanal {
    const char* nome;
    const char* signatario;   // who signs the document
    const char* autoridade;   // whose key signs the token
    const char* serial;
    const char* genTime;
    const char* nonce;
    int statusToken;
    int statusCertificado;    // of the document's signer
};
// Names the case in failure messages.
void PrintTo(const CasoArtesanal& c, std::ostream* os) { *os << c.nome; }

const CasoArtesanal kArtesanais[] = {
    // A proper authority, today: valid.
    {"trusted_authority", "ee-person", "tsa", "0A", "20260101120000Z", "05", 1, 1},
    // Any key can claim a time: a back-dated token over an expired signer
    // proves nothing, and the signer stays judged now.
    {"backdated_untrusted_key", "ee-expired", "ee-unrelated", "0A", "20000601120000Z", "05", -30051, -903},
    // Trusted chain but no time-stamping purpose.
    {"trusted_chain_without_purpose", "ee-person", "ee-person", "0A", "20260101120000Z", "05", -30051, 1},
    // The real authority back-dated before its own certificate began.
    {"authority_before_its_validity", "ee-expired", "tsa", "0A", "20000601120000Z", "05", -30051, -903},
    // Serial numbers up to 160 bits: 20 significant bytes, 21 content bytes
    // when DER puts a zero sign byte in front of a set top bit.
    {"serial_20_bytes", "ee-person", "tsa", "7102030405060708091011121314151617181920", "20260101120000Z", "05", 1, 1},
    {"serial_160_bits_with_sign_byte", "ee-person", "tsa", "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", "20260101120000Z",
     "05", 1, 1},
    {"serial_21_bytes", "ee-person", "tsa", "010203040506070809101112131415161718192021", "20260101120000Z", "05",
     -30049, 1},
    {"nonce_21_bytes", "ee-person", "tsa", "0A", "20260101120000Z", "010203040506070809101112131415161718192021",
     -30048, 1},
    {"nonce_20_bytes", "ee-person", "tsa", "0A", "20260101120000Z", "0102030405060708091011121314151617181920", 1, 1},
};

class VerifyTokenCrafted : public ::testing::TestWithParam<CasoArtesanal> {};

TEST_P(VerifyTokenCrafted, StatusOfTokenAndSigner) {
    const CasoArtesanal& c = GetParam();
    ArvoreComPki arvore;
    const Assinada a = assinar(arvore.pasta(), c.signatario);
    const std::string digest = orv::certlib::calcularHash(a.valor, 1);
    anexarCarimbo(a.assinatura, 0,
                  tokenArtesanal(arvore.pasta() / "tok", tstinfo(digest, c.serial, c.genTime, c.nonce), c.autoridade));
    Verifier v;
    ASSERT_EQ(v.verifiqueAssinaturaArquivo(a.assinatura.string(), "", 0), 1);
    const VerifierStatus* s = v.getAssinatura(0);
    ASSERT_NE(s->carimbo, nullptr);
    EXPECT_EQ(s->carimbo->getStatus(), c.statusToken);
    EXPECT_EQ(s->statusCertificado, c.statusCertificado);
    if (c.statusToken != 1) {
        EXPECT_EQ(s->carimbo->getInfo(), nullptr);
        EXPECT_TRUE(s->carimbo->getDataUTC().empty());
    } else {
        ASSERT_NE(s->carimbo->getInfo(), nullptr);
        EXPECT_EQ(s->carimbo->getInfo()->getNumeroSerial(), decimalDeHex(std::string("0x") + c.serial));
    }
    // The authority kept is the key that signed the token.
    ASSERT_NE(s->carimbo->getCertificado(), nullptr);
    EXPECT_EQ(orv::certlib::Certificate::getHashContexto(s->carimbo->getCertificado()->getContexto()),
              orv::certlib::Certificate::getHashContexto(
                  orv::crypt::CertificateContext::fromFile(pki(std::string(c.autoridade) + ".der"))));
}

INSTANTIATE_TEST_SUITE_P(Verify, VerifyTokenCrafted, ::testing::ValuesIn(kArtesanais),
                         [](const auto& info) { return std::string(info.param.nome); });

// The authority is the token's signer even when another certificate comes
// first in the token: the first certificate is shown nowhere.
TEST(VerifyToken, AuthorityIsTheTokensSignerNotTheFirstCertificate) {
    ArvoreComPki arvore;
    const Assinada a = assinar(arvore.pasta(), "ee-person");
    const std::string digest = orv::certlib::calcularHash(a.valor, 1);
    const fs::path pasta = arvore.pasta() / "tok";
    tokenArtesanal(pasta, tstinfo(digest, "0A", "20260101120000Z", "05"), "tsa");
    auto ler = [](const std::string& stem, auto leitor) {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(pki(stem).c_str(), "r"), BIO_free);
        return leitor(bio.get());
    };
    std::unique_ptr<X509, decltype(&X509_free)> tsa(
        ler("tsa.pem", [](BIO* b) { return PEM_read_bio_X509(b, nullptr, nullptr, nullptr); }), X509_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> chave(
        ler("tsa.key", [](BIO* b) { return PEM_read_bio_PrivateKey(b, nullptr, nullptr, nullptr); }), EVP_PKEY_free);
    ASSERT_TRUE(tsa && chave);
    auto token = orv::cms::SignedDataMessage::createAttached(lerArquivo(pasta / "tst.der"), "1.2.840.113549.1.9.16.1.4");
    token.addCertificate(orv::cms::ByteView(lerArquivo(pki("ee-company.der"))));
    token.addCertificate(tsa.get());
    orv::cms::SignerParams signerParams;
    signerParams.privateKey = chave.get();
    signerParams.certificate = tsa.get();
    signerParams.digest = orv::cms::DigestAlgorithm::Sha256;
    token.addSigner(signerParams);
    anexarCarimbo(a.assinatura, 0, token.encode());

    Verifier v;
    ASSERT_EQ(v.verifiqueAssinaturaArquivo(a.assinatura.string(), "", 0), 1);
    const auto& t = v.getAssinatura(0)->carimbo;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getStatus(), 1);
    ASSERT_NE(t->getCertificado(), nullptr);
    EXPECT_EQ(orv::certlib::Certificate::getHashContexto(t->getCertificado()->getContexto()),
              orv::certlib::Certificate::getHashContexto(orv::crypt::CertificateContext::fromFile(pki("tsa.der"))));
    // openssl reads the same token's signer as the authority too.
    gravarArquivo(pasta / "token-duplo.der", token.encode());
    const Resultado r = executar({"openssl", "cms", "-verify", "-inform", "DER", "-in", (pasta / "token-duplo.der").string(),
                                  "-noverify", "-signer", (pasta / "signatario.pem").string(), "-out", "/dev/null"});
    ASSERT_EQ(r.codigo, 0) << r.saida;
    const Resultado fp = executar({"openssl", "x509", "-noout", "-fingerprint", "-sha1", "-in", (pasta / "signatario.pem").string()});
    std::string esperado = fp.saida.substr(fp.saida.find('=') + 1);
    std::erase(esperado, ':');
    std::erase(esperado, '\n');
    EXPECT_EQ(orv::certlib::Certificate::getHashContexto(t->getCertificado()->getContexto()), esperado);
}

// Every prefix of a TSTInfo (and of the whole token) is refused without a
// read past its end: -30035 for the TSTInfo, a failure for the token.
TEST(VerifyToken, TruncatedTokensAreRefused) {
    ArvoreComPki arvore;
    const fs::path pasta = arvore.pasta() / "tok";
    const Bytes token = tokenArtesanal(
        pasta, tstinfo(std::string(64, 'A'), "0A", "20260101120000Z", "05") +
                   "", "tsa");
    const Bytes tst = lerArquivo(pasta / "tst.der");
    {
        InfoCarimbo inteiro(tst.data(), static_cast<std::int32_t>(tst.size()));
        ASSERT_EQ(inteiro.getStatus(), 1);
    }
    for (std::size_t n = 0; n < tst.size(); ++n) {
        // A copy of exactly n bytes, so a read past them is a sanitizer error.
        const Bytes prefixo(tst.begin(), tst.begin() + static_cast<std::ptrdiff_t>(n));
        InfoCarimbo info(prefixo.data(), static_cast<std::int32_t>(n));
        EXPECT_EQ(info.getStatus(), -30035) << "prefix of " << n << " bytes";
        EXPECT_TRUE(info.getImprint().empty());
    }
    for (std::size_t n = 1; n < token.size(); n += 7) {
        const Bytes prefixo(token.begin(), token.begin() + static_cast<std::ptrdiff_t>(n));
        CarimboTempo t(prefixo.data(), static_cast<std::uint32_t>(n));
        EXPECT_NE(t.getStatus(), 1) << "prefix of " << n << " bytes";
        EXPECT_EQ(t.getInfo(), nullptr);
    }
}

// The serial number is read whole from the TSTInfo's INTEGER content bytes,
// big-endian and unsigned, and written in decimal (the expected texts worked
// out apart).
struct CasoSerial {
    const char* nome;
    Bytes conteudo;       // the serialNumber INTEGER's content bytes
    const char* decimal;  // "" for a serial number of 0
};
void PrintTo(const CasoSerial& c, std::ostream* os) { *os << c.nome; }

const CasoSerial kSeriais[] = {
    {"sixty_four_bits", {0x3F, 0xD4, 0x92, 0xFF, 0xA5, 0x7D, 0x27, 0x01}, "4599462746142877441"},
    {"high_bit_after_sign_byte", {0x00, 0x80, 0xA1, 0xB2, 0xC3}, "2158080707"},
    {"twenty_bytes", {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
                      0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14},
     "5753854965885600108575829560559299546819203860"},
    {"twenty_bytes_all_set", Bytes(20, 0xFF), "1461501637330902918203684832716283019655932542975"},
    {"160_bits_after_sign_byte", [] { Bytes b(21, 0xFF); b[0] = 0x00; return b; }(),
     "1461501637330902918203684832716283019655932542975"},
    {"eight_bytes", {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}, "72623859790382856"},
    {"low_four_bytes_zero", {0x01, 0x00, 0x00, 0x00, 0x00}, "4294967296"},
    {"one_byte", {0x2A}, "42"},
    {"zero", {0x00}, ""},
};

Bytes tstInfoComSerial(const Bytes& serial) {
    namespace der = orv::cms::der;
    const std::string hora = "20260101120000Z";
    const Bytes algoritmo = der::tlv(0x30, der::concat({der::oid("2.16.840.1.101.3.4.2.1"), der::null()}));
    const Bytes imprint = der::tlv(0x30, der::concat({algoritmo, der::octetString(Bytes(32, 0xAB))}));
    return der::tlv(0x30, der::concat({der::integer(1), der::oid("2.16.76.1.6.1"), imprint, der::tlv(0x02, serial),
                                       der::tlv(0x18, Bytes(hora.begin(), hora.end())), der::integer(5)}));
}

class VerifyTokenSerial : public ::testing::TestWithParam<CasoSerial> {};

TEST_P(VerifyTokenSerial, WholeSerialNumberInDecimal) {
    const CasoSerial& c = GetParam();
    const Bytes tst = tstInfoComSerial(c.conteudo);
    InfoCarimbo info(tst.data(), static_cast<std::int32_t>(tst.size()));
    ASSERT_EQ(info.getStatus(), 1);
    EXPECT_EQ(info.getNumeroSerial(), c.decimal);
    EXPECT_EQ(info.getNonce(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Verify, VerifyTokenSerial, ::testing::ValuesIn(kSeriais),
                         [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
}  // namespace orv::signing::testing
