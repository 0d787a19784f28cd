// The request bytes: golden vectors, acceptance by `openssl ts -query`, the
// private extensions under `openssl asn1parse`, the raw signature checked by
// `openssl pkeyutl`, the authenticated request by `openssl cms -verify`, the
// nonce source and the policy encoder.

#include <algorithm>
#include <optional>
#include <set>

#include "platform/crypt/KeyProvider.h"
#include "platform/crypt/testing/EntradaSemTerminal.h"
#include "timestamp-server/engine/AssinadorRequisicao.h"
#include "timestamp-server/engine/CodificadorOID.h"
#include "timestamp-server/engine/CodigosTSPK.h"
#include "timestamp-server/engine/GeradorNonce.h"
#include "timestamp-server/engine/Protocolador.h"
#include "timestamp-server/engine/RequisicaoCarimbo.h"
#include "timestamp-server/tests/TspTestSupport.h"

namespace orv::tspk::test {
namespace {

constexpr std::int32_t kNonceFixo = 123456789;  // 07 5B CD 15

// Returns n bytes counting up from primeiro and cut to 8 bits, so sequencia(3, 0x40) is 40 41 42
// and values past 255 wrap to 00; digests built this way are easy to spot in hex output.
Bytes sequencia(std::size_t n, std::uint8_t primeiro = 0) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(primeiro + i);
    return b;
}

// Sets every field the request builder reads, always with the default policy; certReq and
// tipoSaida default to a requested certificate and output kind 1, the shape most cases use.
ParametrosRequisicao parametros(const Bytes& hash, int algoritmo, bool certReq = true, int tipoSaida = 1) {
    ParametrosRequisicao p;
    p.hash = hash;
    p.politica = Protocolador::POLITICA_PADRAO;
    p.algoritmo = algoritmo;
    p.incluirCertificado = certReq;
    p.tipoSaida = tipoSaida;
    return p;
}

// Builds a request with a nonce source that always answers kNonceFixo, so the bytes repeat from
// run to run. EXPECT_EQ records a failed build without stopping the test, so the returned request
// may then be empty and later comparisons fail too. The nonce the builder reports is copied out
// only when a pointer is given.
Bytes montar(const ParametrosRequisicao& p, std::int32_t* nonce = nullptr) {
    std::int32_t n = 0;
    Bytes req;
    EXPECT_EQ(RequisicaoCarimbo::montarRequisicaoCarimbo(p, GeradorNonce([] { return kNonceFixo; }), n, req),
              CodigosTSPK::SUCESSO);
    if (nonce) *nonce = n;
    return req;
}

// ---- golden bytes ---------------------------------------------------------------

struct Dourado {
    const char* nome;
    int algoritmo;
    std::size_t tamanhoHash;
    bool certReq;
    int tipoSaida;
    const char* hex;  // with "<H>" standing for the digest bytes 00 01 02 ...
};
// Names the case in test listings.
void PrintTo(const Dourado& c, std::ostream* os) { *os << c.nome; }

// Each case expects the whole DER request as hex. algoritmo_384_e_sha1 expects the same algorithm
// bytes as sha1_sem_certreq, so code 384 with a 20-byte digest is encoded like SHA-1; the two
// vectors differ only in the closing certReq byte. The tipo2 vector repeats the sha256 body and
// adds a trailing block holding the 2.5.0 extension that the asn1parse test looks for.
const Dourado kDourados[] = {
    {"sha256_certreq", 256, 32, true, 1,
     "304B0201013031300D060960864801650304020105000420<H>060A2B06010401EA0B0201000204075BCD150101FF"},
    {"sha1_sem_certreq", 1, 20, false, 1,
     "303B0201013021300906052B0E03021A05000414<H>060A2B06010401EA0B0201000204075BCD15010100"},
    {"sha224", 224, 28, true, 1,
     "3047020101302D300D06096086480165030402040500041C<H>060A2B06010401EA0B0201000204075BCD150101FF"},
    {"sha512", 512, 64, true, 1,
     "306B0201013051300D060960864801650304020305000440<H>060A2B06010401EA0B0201000204075BCD150101FF"},
    {"algoritmo_384_e_sha1", 384, 20, true, 1,
     "303B0201013021300906052B0E03021A05000414<H>060A2B06010401EA0B0201000204075BCD150101FF"},
    {"tipo2_sem_autenticacao", 256, 32, true, 2,
     "30600201013031300D060960864801650304020105000420<H>060A2B06010401EA0B0201000204075BCD15"
     "A013308110060A2B06010401EA0B020500048101010101FF"},
};

class TspRequisicaoDourada : public TspTeste, public ::testing::WithParamInterface<Dourado> {};

TEST_P(TspRequisicaoDourada, BytesExatos) {
    const auto& d = GetParam();
    // Digest bytes run 00, 01, 02 and so on, which is what the <H> placeholder stands for.
    const Bytes hash = sequencia(d.tamanhoHash);
    std::string esperado = d.hex;
    // Each entry holds exactly one "<H>", so find never returns npos here; on npos, replace would
    // throw std::out_of_range.
    esperado.replace(esperado.find("<H>"), 3, emHex(hash));
    // Comparing hex text rather than bytes makes a mismatch print both requests readably.
    EXPECT_EQ(emHex(montar(parametros(hash, d.algoritmo, d.certReq, d.tipoSaida))), esperado);
}

// The name generator lists each case under its nome, for example
// TspVetores/TspRequisicaoDourada.BytesExatos/sha256_certreq.
INSTANTIATE_TEST_SUITE_P(TspVetores, TspRequisicaoDourada, ::testing::ValuesIn(kDourados),
                         [](const auto& i) { return std::string(i.param.nome); });

// ---- accepted by openssl --------------------------------------------------------

struct Aceite {
    int algoritmo;
    std::size_t tamanhoHash;
    const char* nomeOpenssl;
    bool certReq;
};

void PrintTo(const Aceite& a, std::ostream* os) { *os << a.nomeOpenssl << (a.certReq ? "+certReq" : ""); }

class TspRequisicaoOpenssl : public TspTeste, public ::testing::WithParamInterface<Aceite> {};

// Every request without private extensions is read by `openssl ts -query`.
TEST_P(TspRequisicaoOpenssl, LidaPeloOpenssl) {
    const auto& a = GetParam();
    // Starting at 0x40 keeps these digests apart from the golden ones; the 64-byte digest runs 40
    // through 7F.
    const Bytes hash = sequencia(a.tamanhoHash, 0x40);
    arquivo("req.tsq", montar(parametros(hash, a.algoritmo, a.certReq)));
    // -text makes openssl print the parsed fields, so the checks below can search its output.
    const auto s = openssl({"ts", "-query", "-in", "req.tsq", "-text"});
    ASSERT_EQ(s.codigo, 0) << s.texto;
    EXPECT_NE(s.texto.find(std::string("Hash Algorithm: ") + a.nomeOpenssl), std::string::npos) << s.texto;
    // The default policy as openssl prints it; its DER content, 2B06010401EA0B020100, is the first
    // row of the encoder table below.
    EXPECT_NE(s.texto.find("Policy OID: 1.3.6.1.4.1.13579.2.1.0"), std::string::npos) << s.texto;
    EXPECT_NE(s.texto.find("Nonce: 0x075BCD15"), std::string::npos) << s.texto;
    EXPECT_NE(s.texto.find(a.certReq ? "Certificate required: yes" : "Certificate required: no"), std::string::npos)
        << s.texto;
    // Only the Extensions heading is checked; whatever openssl prints after it is not examined.
    EXPECT_NE(s.texto.find("Extensions:\n"), std::string::npos);
}

// The last case passes the unlisted code 7 with a 20-byte digest, and openssl still reads the
// request as sha1.
INSTANTIATE_TEST_SUITE_P(TspAlgoritmos, TspRequisicaoOpenssl,
                         ::testing::Values(Aceite{1, 20, "sha1", true}, Aceite{224, 28, "sha224", true},
                                           Aceite{256, 32, "sha256", true}, Aceite{512, 64, "sha512", true},
                                           Aceite{256, 32, "sha256", false}, Aceite{7, 20, "sha1", false}));

// The detached-signature extension parses as DER and names the private arc.
TEST_F(TspTeste, TspRequisicaoExtensaoTipo2ParseadaPeloAsn1parse) {
    // Output kind 2 with a 32-byte digest gives the same request as the tipo2 golden vector.
    arquivo("req.der", montar(parametros(sequencia(32), 256, true, 2)));
    const auto s = openssl({"asn1parse", "-inform", "DER", "-in", "req.der"});
    ASSERT_EQ(s.codigo, 0) << s.texto;
    EXPECT_NE(s.texto.find("1.3.6.1.4.1.13579.2.5.0"), std::string::npos) << s.texto;
    // The extension's value is the single byte 01.
    EXPECT_NE(s.texto.find("[HEX DUMP]:01"), std::string::npos) << s.texto;
}

// ---- authentication extensions ------------------------------------------------------

// With a certificate of the user's "MY": the thumbprint extension, then a
// 256-byte raw RSA signature (length 82 01 00) of the text that uses only the
// first 20 digest bytes, which openssl verifies with the certificate's key.
TEST_F(TspTeste, TspRequisicaoAutenticadaAssinaturaCruaVerificadaPeloOpenssl) {
    importarPessoal("ee-person");
    const std::string thumb = thumbprint("ee-person");
    // A SHA-1 thumbprint in hex has 40 characters; the byte pattern searched below depends on that
    // length.
    ASSERT_EQ(thumb.size(), 40u);
    const Bytes hash = sequencia(32, 0x10);
    auto p = parametros(hash, 256);
    // A non-empty thumbprint is what makes the builder add the identity and signature extensions.
    p.certificadoAutenticacao = thumb;
    const Bytes req = montar(p);
    arquivo("req.der", req);
    const auto s = openssl({"asn1parse", "-inform", "DER", "-in", "req.der"});
    ASSERT_EQ(s.codigo, 0) << s.texto;
    EXPECT_NE(s.texto.find("1.3.6.1.4.1.13579.2.3.0"), std::string::npos) << s.texto;
    EXPECT_NE(s.texto.find("1.3.6.1.4.1.13579.2.3.1"), std::string::npos) << s.texto;

    // Identity extension: the thumbprint as ASCII, right after DER_EXTENSAO_230 and its length byte.
    const std::string reqHex = emHex(req);
    // 04 28 is an OCTET STRING of 0x28 = 40 bytes, the thumbprint's ASCII characters, right after
    // the 2.3.0 OID.
    EXPECT_NE(reqHex.find("060A2B06010401EA0B0203000428" + emHex(Bytes(thumb.begin(), thumb.end()))),
              std::string::npos);
    // Signature extension: OCTET STRING of 256 bytes.
    const auto pos = reqHex.find("060A2B06010401EA0B02030104820100");
    ASSERT_NE(pos, std::string::npos);
    // The pattern is 16 bytes, or 32 hex characters, so the signature starts at pos + 32, and its
    // 256 bytes are 512 hex characters.
    const Bytes assinatura = deHex(reqHex.substr(pos + 32, 512));
    arquivo("sig.bin", assinatura);

    const std::string texto = RequisicaoCarimbo::textoAssinado(hash, Protocolador::POLITICA_PADRAO, kNonceFixo);
    // The parts are "1", the first 20 digest bytes as 40 hex characters, the policy's DER content
    // as 20 hex characters, the nonce in decimal as 9 digits and "1": 1 + 40 + 20 + 9 + 1 = 71,
    // the length checked on the next line.
    EXPECT_EQ(texto, "1" + emHex(Bytes(hash.begin(), hash.begin() + 20)) + "2B06010401EA0B020100" + "123456789" + "1");
    EXPECT_EQ(texto.size(), 71u);
    gravarTexto(pasta / "texto.txt", texto);
    // SHA-1 of the text gives the 20 bytes that the raw signature covers.
    ASSERT_EQ(openssl({"dgst", "-sha1", "-binary", "-out", "texto.sha1", "texto.txt"}).codigo, 0);
    // Extracts the certificate's public key, since pkeyutl verifies against a bare key.
    ASSERT_EQ(openssl({"x509", "-in", pki("ee-person.pem").string(), "-pubkey", "-noout", "-out", "pub.pem"}).codigo, 0);
    // pkeyutl without a digest checks PKCS #1 v1.5 over the bare 20 bytes.
    const auto v = openssl({"pkeyutl", "-verify", "-pubin", "-inkey", "pub.pem", "-in", "texto.sha1", "-sigfile",
                            "sig.bin"});
    EXPECT_EQ(v.codigo, 0) << v.texto;
    EXPECT_NE(v.texto.find("Signature Verified Successfully"), std::string::npos) << v.texto;
}

// The first call names a certificate this test never adds to the store and gets
// CERTIFICADO_AUSENTE; the second names one that is present without its private key and gets
// SEM_CHAVE_PRIVADA.
TEST_F(TspTeste, TspRequisicaoAutenticacaoSemCertificadoOuSemChave) {
    const Bytes hash = sequencia(20);
    auto p = parametros(hash, 1);
    std::int32_t nonce = 0;
    Bytes req;
    p.certificadoAutenticacao = thumbprint("ee-person");
    EXPECT_EQ(RequisicaoCarimbo::montarRequisicaoCarimbo(p, GeradorNonce(), nonce, req), CodigosTSPK::CERTIFICADO_AUSENTE);

    // The certificate alone, without its key.
    orv::crypt::CertificateStore::open(orv::crypt::StoreScope::CurrentUser, "MY")
        .add(orv::crypt::CertificateContext::fromFile(pki("ee-company.pem")), orv::crypt::AddDisposition::New);
    p.certificadoAutenticacao = thumbprint("ee-company");
    EXPECT_EQ(RequisicaoCarimbo::montarRequisicaoCarimbo(p, GeradorNonce(), nonce, req), CodigosTSPK::SEM_CHAVE_PRIVADA);
    // A failed build leaves no partial request in the output.
    EXPECT_TRUE(req.empty());
}

// Lengths the request cannot carry are refused, not wrapped.
TEST_F(TspTeste, TspRequisicaoRecusaTamanhosQueNaoCabem) {
    std::int32_t nonce = 0;
    Bytes req;
    // Code 256 is built with 32 bytes elsewhere; one byte fewer and one byte more are both refused
    // with the same code.
    const Bytes curto = sequencia(31);
    EXPECT_EQ(RequisicaoCarimbo::montarRequisicaoCarimbo(parametros(curto, 256), GeradorNonce(), nonce, req),
              CodigosTSPK::REQUISICAO_NAO_GERADA);
    const Bytes longo = sequencia(33);
    EXPECT_EQ(RequisicaoCarimbo::montarRequisicaoCarimbo(parametros(longo, 256), GeradorNonce(), nonce, req),
              CodigosTSPK::REQUISICAO_NAO_GERADA);
    const Bytes hash = sequencia(32);
    auto p = parametros(hash, 256);
    std::string longa = "1.2";
    // 1000000 lies between 128^2 = 16384 and 128^3 = 2097152, so each arc needs three base-128
    // bytes; with one byte for "1.2", the content is 1 + 60 × 3 = 181 bytes.
    for (int i = 0; i < 60; ++i) longa += ".1000000";  // three bytes per arc
    p.politica = CodificadorOID::oidParaDER(longa);
    // oidParaDER returns hex text, so the policy here is 2 × 181 = 362 characters; the assertion
    // makes sure the case really goes past 254.
    ASSERT_GT(p.politica.size(), 254u);
    EXPECT_EQ(RequisicaoCarimbo::montarRequisicaoCarimbo(p, GeradorNonce(), nonce, req),
              CodigosTSPK::REQUISICAO_NAO_GERADA);
}

// ---- the authenticated (CMS-wrapped) request ------------------------------------------

TEST_F(TspTeste, TspRequisicaoCmsVerificadaPeloOpenssl) {
    // Imports ee-person with its private key, so the CMS signer can find both by thumbprint.
    importarPessoal("ee-person");
    const Bytes req = montar(parametros(sequencia(32), 256));
    Bytes assinada;
    // The plain request becomes the content that the CMS signature wraps.
    ASSERT_EQ(AssinadorRequisicao::assinarRequisicao(req, thumbprint("ee-person"), assinada), CodigosTSPK::SUCESSO);
    arquivo("req.p7", assinada);
    // -CAfile supplies the test chain, -purpose any keeps the certificate's key usage out of the
    // verdict, and -out writes the content recovered from the signed data.
    const auto v = openssl({"cms", "-verify", "-inform", "DER", "-in", "req.p7", "-CAfile", pki("chain.pem").string(),
                            "-purpose", "any", "-out", "conteudo.tsq"});
    ASSERT_EQ(v.codigo, 0) << v.texto;
    // The wrapped content must be the original request, byte for byte.
    EXPECT_EQ(lerBytes(pasta / "conteudo.tsq"), req);
    const auto estrutura = openssl({"cms", "-cmsout", "-print", "-inform", "DER", "-in", "req.p7"});
    ASSERT_EQ(estrutura.codigo, 0) << estrutura.texto;
    // The printed structure must show a signingTime attribute, the attribute with OID
    // 1.3.6.1.4.1.311.88.2.2, and sha1 among its algorithms.
    EXPECT_NE(estrutura.texto.find("signingTime"), std::string::npos) << estrutura.texto;
    EXPECT_NE(estrutura.texto.find("1.3.6.1.4.1.311.88.2.2"), std::string::npos) << estrutura.texto;
    EXPECT_NE(estrutura.texto.find("sha1"), std::string::npos) << estrutura.texto;
}

// A thumbprint text, whether the request is empty, and the code that assinarRequisicao must return
// for that pair.
struct RecusaCms {
    const char* nome;
    const char* thumbprint;  // "<P>" stands for ee-person's
    bool requisicaoVazia;
    int esperado;
};
// Names the case in test listings.
void PrintTo(const RecusaCms& c, std::ostream* os) { *os << c.nome; }

class TspRequisicaoCmsRecusas : public TspTeste, public ::testing::WithParamInterface<RecusaCms> {};

TEST_P(TspRequisicaoCmsRecusas, Codigo) {
    importarPessoal("ee-person");
    // After this, ee-person is in the store with its key and ee-company without one, so "<P>" and
    // "<C>" name a signer with and without a private key.
    orv::crypt::CertificateStore::open(orv::crypt::StoreScope::CurrentUser, "MY")
        .add(orv::crypt::CertificateContext::fromFile(pki("ee-company.pem")), orv::crypt::AddDisposition::New);
    std::string t = GetParam().thumbprint;
    // The placeholders become real thumbprints at run time, since those depend on the test PKI's
    // certificates.
    if (t == "<P>") t = thumbprint("ee-person");
    if (t == "<C>") t = thumbprint("ee-company");
    // A 20-byte SHA-1 request, unless the case asks for an empty one.
    const Bytes req = GetParam().requisicaoVazia ? Bytes{} : montar(parametros(sequencia(20), 1));
    // Starts non-empty, so the check below shows that a refusal clears the output instead of
    // leaving it as it was.
    Bytes assinada{1, 2, 3};
    EXPECT_EQ(AssinadorRequisicao::assinarRequisicao(req, t, assinada), GetParam().esperado);
    EXPECT_TRUE(assinada.empty());
}

// The empty text, the short "ABCDEF" and a thumbprint absent from the store all give the same
// code, while 40 characters with non-hex letters have their own. The certificate without a key
// gives SEM_INFO_CHAVE here, while the request builder gives SEM_CHAVE_PRIVADA for the same
// certificate.
INSTANTIATE_TEST_SUITE_P(
    TspCasos, TspRequisicaoCmsRecusas,
    ::testing::Values(RecusaCms{"vazio", "", false, CodigosTSPK::CERTIFICADO_AUTENTICACAO_AUSENTE},
                      RecusaCms{"requisicao_vazia", "<P>", true, CodigosTSPK::ENTRADA_VAZIA},
                      RecusaCms{"curto", "ABCDEF", false, CodigosTSPK::CERTIFICADO_AUTENTICACAO_AUSENTE},
                      RecusaCms{"nao_hex", "ZZ23456789012345678901234567890123456789", false,
                                CodigosTSPK::NAO_HEXADECIMAL},
                      RecusaCms{"desconhecido", "0000000000000000000000000000000000000000", false,
                                CodigosTSPK::CERTIFICADO_AUTENTICACAO_AUSENTE},
                      RecusaCms{"sem_chave", "<C>", false, CodigosTSPK::SEM_INFO_CHAVE}),
    [](const auto& i) { return std::string(i.param.nome); });

// An authentication key in an encrypted key file: a wrong passphrase and a
// passphrase nothing can ask have codes of their own, apart from a key that
// cannot be had; a cancelled prompt stays a failed signature.
struct CasoSenha {
    const char* nome;
    std::optional<std::string> resposta;  // what the host's prompt answers; nullopt: cancels
    bool promptDoHospedeiro;              // false: the host installs none (no pinentry, no terminal either)
    int requisicao;                       // assinarRequisicao
    int chavePrivada;                     // assinarComChavePrivada (0: a signature, its length)
};
void PrintTo(const CasoSenha& c, std::ostream* os) { *os << c.nome; }

class TspChaveProtegida : public TspTeste, public ::testing::WithParamInterface<CasoSenha> {};

TEST_P(TspChaveProtegida, ASenhaTemSeuCodigo) {
    // The passphrase that protects the imported key; only the senha_certa prompt answers with it.
    const orv::crypt::Secret protecao{std::string("senha da chave")};
    // "teste123" opens the PKCS #12 file, and protecao is the passphrase given for the imported
    // key, so signing with that key goes through a prompt.
    const auto importado = orv::crypt::Pkcs12Importer::import(
        lerBytes(pki("ee-person.p12")), orv::crypt::Secret(std::string("teste123")),
        orv::crypt::StoreScope::CurrentUser, "MY", &protecao);
    const std::string t = importado.certificate.thumbprint();
    const auto resposta = GetParam().resposta;
    // The prompt is installed only when the case has one; the lambda holds its own copy of
    // resposta, so it does not depend on this scope.
    if (GetParam().promptDoHospedeiro)
        orv::crypt::KeyProvider::setPassphrasePrompt(
            [resposta](const orv::crypt::PassphraseRequest&) -> std::optional<orv::crypt::Secret> {
                // Answering nullopt is how the prompt cancels.
                if (!resposta) return std::nullopt;
                return orv::crypt::Secret(std::string(*resposta));
            });
    // Standard input is no terminal: the default prompt asks nobody.
    const orv::crypt::testing::EntradaSemTerminal limpar;
    const Bytes req = montar(parametros(sequencia(20), 1));
    Bytes assinada;
    EXPECT_EQ(AssinadorRequisicao::assinarRequisicao(req, t, assinada), GetParam().requisicao);
    // A signed request is written exactly when the code is SUCESSO.
    EXPECT_EQ(assinada.empty(), GetParam().requisicao != CodigosTSPK::SUCESSO);
    std::vector<std::uint8_t> assinatura;
    // Second entry point with the same key: its codes match the request signer's except in the
    // cancelled case, where CMS_FALHOU becomes SEM_CHAVE_PRIVADA.
    const int n = AssinadorRequisicao::assinarComChavePrivada(assinatura, t, "texto");
    // chavePrivada 0 stands for success; then the return value is the signature's length.
    if (GetParam().chavePrivada == 0) {
        EXPECT_GT(n, 0);
        EXPECT_EQ(assinatura.size(), static_cast<std::size_t>(n));
    } else {
        EXPECT_EQ(n, GetParam().chavePrivada);
        EXPECT_TRUE(assinatura.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    TspCasos, TspChaveProtegida,
    ::testing::Values(CasoSenha{"senha_certa", std::string("senha da chave"), true, CodigosTSPK::SUCESSO, 0},
                      CasoSenha{"senha_errada", std::string("errada"), true, CodigosTSPK::PIN_INCORRETO,
                                CodigosTSPK::PIN_INCORRETO},
                      CasoSenha{"ninguem_pode_pedir", std::nullopt, false, CodigosTSPK::PIN_SEM_PROMPT,
                                CodigosTSPK::PIN_SEM_PROMPT},
                      CasoSenha{"cancelada", std::nullopt, true, CodigosTSPK::CMS_FALHOU,
                                CodigosTSPK::SEM_CHAVE_PRIVADA}),
    [](const auto& i) { return std::string(i.param.nome); });

// ---- nonce -------------------------------------------------------------------------

// The cryptographic source stays in range and does not repeat itself the way
// a clock-seeded generator does within one second.
TEST_F(TspTeste, TspNonceFonteCriptograficaNaFaixaESemRepeticao) {
    // A default-constructed generator uses the cryptographic source.
    GeradorNonce gerador;
    std::set<std::int32_t> vistos;
    for (int i = 0; i < 200; ++i) {
        const auto n = gerador.gerar();
        // gerar returns an optional; an empty one means no nonce could be drawn.
        ASSERT_TRUE(n);
        EXPECT_GE(*n, GeradorNonce::MINIMO);
        EXPECT_LE(*n, GeradorNonce::MAXIMO);
        vistos.insert(*n);
    }
    // At most one repeat is allowed among 200 draws.
    EXPECT_GE(vistos.size(), 199u);
}

TEST_F(TspTeste, TspNonceDuasRequisicoesSeguidasDiferem) {
    const Bytes hash = sequencia(20);
    std::int32_t n1 = 0, n2 = 0;
    Bytes r1, r2;
    // Each call gets its own default generator with the same hash and parameters, so the requests
    // are expected to differ through their nonces.
    ASSERT_EQ(RequisicaoCarimbo::montarRequisicaoCarimbo(parametros(hash, 1), GeradorNonce(), n1, r1), CodigosTSPK::SUCESSO);
    ASSERT_EQ(RequisicaoCarimbo::montarRequisicaoCarimbo(parametros(hash, 1), GeradorNonce(), n2, r2), CodigosTSPK::SUCESSO);
    EXPECT_NE(n1, n2);
    EXPECT_NE(r1, r2);
}

// ---- policy encoder ------------------------------------------------------------------

struct Oid {
    const char* texto;
    const char* derHex;
};

void PrintTo(const Oid& o, std::ostream* os) { *os << '"' << o.texto << '"'; }

class TspOidParaDer : public TspTeste, public ::testing::WithParamInterface<Oid> {};

// oidParaDER returns the OID's DER content, without tag or length, as uppercase hex text.
TEST_P(TspOidParaDer, Conteudo) { EXPECT_EQ(CodificadorOID::oidParaDER(GetParam().texto), GetParam().derHex); }

// "1" encodes as 40 × 1 + 0 = 0x28. For "2.999", 2 × 40 + 999 = 1079 = 8 × 128 + 55, which gives
// 88 37. Empty and non-numeric text both give "00".
INSTANTIATE_TEST_SUITE_P(TspTabela, TspOidParaDer,
                         ::testing::Values(Oid{"1.3.6.1.4.1.13579.2.1.0", "2B06010401EA0B020100"},
                                           Oid{"2.999", "8837"}, Oid{"2.16.76.1.6.2", "604C010602"},
                                           Oid{"1.2.840.113549", "2A864886F70D"}, Oid{"", "00"},
                                           Oid{"abc", "00"}, Oid{"1", "28"}));

// The same OIDs as openssl encodes them.
TEST_F(TspTeste, TspOidParaDerConfereComOpenssl) {
    // In the last OID, 16384 = 128^2 and 2097151 = 128^3 − 1 both take three bytes, so carries at
    // the base-128 boundaries are compared with openssl's.
    for (const char* oid : {"1.3.6.1.4.1.13579.2.1.0", "2.16.76.1.6.2", "1.2.840.113549.1.9.16.2.14",
                            "2.999.16384.2097151"}) {
        // -genstr writes a complete DER OID, tag and length included, to oid.der.
        const auto s = openssl({"asn1parse", "-genstr", std::string("OID:") + oid, "-out", "oid.der"});
        ASSERT_EQ(s.codigo, 0) << s.texto;
        const Bytes der = lerBytes(pasta / "oid.der");
        ASSERT_GE(der.size(), 2u);
        // Skipping two bytes drops the tag and a one-byte length; that holds here because every
        // content is shorter than 128 bytes.
        EXPECT_EQ(CodificadorOID::oidParaDER(oid), emHex(Bytes(der.begin() + 2, der.end()))) << oid;
    }
}

}  // namespace
}  // namespace orv::tspk::test
