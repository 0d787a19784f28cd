// The verification engine against `openssl cms -verify`: signatures made by
// openssl and by our own signer, attached and detached, SHA-1 and SHA-256,
// damaged in their content, their signature value or their certificates,
// signed by expired, revoked and untrusted certificates. Our per-signer
// verdicts must agree with openssl's, and the extracted content must be
// byte-equal to what `openssl cms -verify -out` writes.

#include <gtest/gtest.h>

#include <functional>

#include "VerifyTestSupport.h"
#include "certificate-library/Codificacao.h"
#include "platform/cms/SignedDataMessage.h"
#include "platform/os/testing/FusoHorario.h"
#include "signing-server/engine/Signer.h"
#include "signing-server/engine/Verifier.h"

namespace orv::signing::testing {
namespace {

// A signer's three statuses; kQualquerPositivo stands for "any value > 0"
// (the trust bits of a path that does not end in a "ROOT" store).
constexpr int kQualquerPositivo = 1000;
struct Esperado {
    int assinatura, certificado, cadeia;
};

struct Preparada {
    fs::path assinatura;
    std::optional<fs::path> documento;  // detached signatures
};

struct CasoOpenssl {
    const char* nome;
    std::function<Preparada(ArvoreComPki&, const fs::path&)> preparar;
    bool crl;                       // openssl checks the leaf's CRL (carried in the message)
    std::vector<Esperado> esperado; // per signer
};

fs::path documento(const fs::path& pasta) {
    const fs::path doc = pasta / "contrato.txt";
    gravarTexto(doc, "Contrato de prestacao de servicos.\nClausula primeira: o objeto.\n");
    return doc;
}

Preparada opensslSimples(const fs::path& pasta, const std::string& quem, const std::string& md, bool desanexada,
                         const std::vector<std::string>& extras = {}) {
    const fs::path doc = documento(pasta);
    const fs::path sig = pasta / (desanexada ? "contrato.txt.p7d" : "contrato.txt.p7s");
    opensslAssina(doc, sig, {quem}, md, desanexada, extras);
    return {sig, desanexada ? std::optional(doc) : std::nullopt};
}

// A document of several MiB: its attached signature is decoded where it lies
// and its content is read from the signature file in chunks.
fs::path documentoGrande(const fs::path& pasta) {
    const fs::path doc = pasta / "grande.bin";
    Bytes bytes((3u << 20) + 4321);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 11);
    const std::string marca = "Clausula grande";
    std::copy(marca.begin(), marca.end(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
    gravarArquivo(doc, bytes);
    return doc;
}

Preparada opensslGrande(const fs::path& pasta, const std::vector<std::string>& extras = {}) {
    const fs::path doc = documentoGrande(pasta);
    const fs::path sig = pasta / "grande.bin.p7s";
    opensslAssina(doc, sig, {"ee-person"}, "sha256", false, extras);
    return {sig, std::nullopt};
}

Preparada comCrl(Preparada p, const std::string& crl) {
    auto m = orv::cms::SignedDataMessage::decodeFile(p.assinatura);
    m.addCrl(orv::cms::ByteView(lerArquivo(pki(crl))));
    m.encodeToFile(p.assinatura);
    return p;
}

const CasoOpenssl kCasos[] = {
    {"openssl_attached_sha256", [](ArvoreComPki&, const fs::path& p) { return opensslSimples(p, "ee-person", "sha256", false); },
     false, {{1, 1, 0}}},
    {"openssl_attached_sha1", [](ArvoreComPki&, const fs::path& p) { return opensslSimples(p, "ee-person", "sha1", false); },
     false, {{1, 1, 0}}},
    {"openssl_detached_sha256", [](ArvoreComPki&, const fs::path& p) { return opensslSimples(p, "ee-person", "sha256", true); },
     false, {{1, 1, 0}}},
    {"openssl_detached_other_document",
     [](ArvoreComPki&, const fs::path& p) {
         Preparada r = opensslSimples(p, "ee-person", "sha256", true);
         gravarTexto(*r.documento, "Contrato alterado.\n");
         return r;
     },
     false, {{-30011, 1, 0}}},
    {"own_signer_attached_sha1",
     [](ArvoreComPki& a, const fs::path& p) {
         const fs::path doc = documento(p);
         Signer s;
         EXPECT_EQ(s.assineArquivo(doc.string(), "", "descricao", a.pessoa(), 0, 1), 1);
         return Preparada{doc.string() + ".p7s", std::nullopt};
     },
     true, {{1, 1, 0}}},
    {"own_signer_detached_sha1",
     [](ArvoreComPki& a, const fs::path& p) {
         const fs::path doc = documento(p);
         Signer s;
         EXPECT_EQ(s.assineArquivo(doc.string(), "", "", a.pessoa(), 1, 0), 1);
         return Preparada{doc.string() + ".p7d", doc};
     },
     false, {{1, 1, 0}}},
    {"tampered_content",
     [](ArvoreComPki&, const fs::path& p) {
         Preparada r = opensslSimples(p, "ee-person", "sha256", false);
         corromper(r.assinatura, bytesDe("Clausula primeira"));
         return r;
     },
     false, {{-30011, 1, 0}}},
    {"tampered_signature_value",
     [](ArvoreComPki&, const fs::path& p) {
         Preparada r = opensslSimples(p, "ee-person", "sha256", false);
         corromper(r.assinatura, valorAssinatura(r.assinatura, 0));
         return r;
     },
     false, {{-30029, -2, -2}}},
    // Neither carried nor in a store (ee-person's, in "MY", would be found there).
    {"signer_certificate_missing",
     [](ArvoreComPki&, const fs::path& p) { return opensslSimples(p, "ee-company", "sha256", false, {"-nocerts"}); },
     false, {{-30007, -2, -2}}},
    {"two_signers_first_damaged",
     [](ArvoreComPki&, const fs::path& p) {
         const fs::path doc = documento(p);
         const fs::path sig = p / "dois.p7s";
         opensslAssina(doc, sig, {"ee-company", "ee-person"}, "sha256", false);
         corromper(sig, valorAssinatura(sig, 0));
         return Preparada{sig, std::nullopt};
     },
     false, {{-30029, -2, -2}, {1, 1, 0}}},
    {"expired_signer", [](ArvoreComPki&, const fs::path& p) { return opensslSimples(p, "ee-expired", "sha256", false); },
     false, {{1, -903, 1}}},
    {"revoked_signer_crl_in_message",
     [](ArvoreComPki&, const fs::path& p) {
         return comCrl(opensslSimples(p, "ee-revoked", "sha256", false), "intermediate-ca.crl");
     },
     // The path status stays 0 on a first verification: the signer's
     // certificate is in no store yet, so the element checks pass over it
     // (VerifyEngine.RevokedSignerPathOnSecondVerification).
     true, {{1, -901, 0}}},
    {"untrusted_signer",
     [](ArvoreComPki&, const fs::path& p) { return opensslSimples(p, "ee-unrelated", "sha256", false); },
     false, {{1, -705, kQualquerPositivo}}},
    {"large_openssl_der", [](ArvoreComPki&, const fs::path& p) { return opensslGrande(p); }, false, {{1, 1, 0}}},
    {"large_openssl_streamed_ber", [](ArvoreComPki&, const fs::path& p) { return opensslGrande(p, {"-stream"}); },
     false, {{1, 1, 0}}},
    {"large_own_signer_two_signers",
     [](ArvoreComPki& a, const fs::path& p) {
         const fs::path doc = documentoGrande(p);
         Signer s;
         EXPECT_EQ(s.assineArquivo(doc.string(), "", "", a.pessoa(), 0, 1), 1);
         EXPECT_EQ(s.coAssineArquivo(doc.string() + ".p7s", "", "", "", a.pessoa(), 0, 0), 1);
         return Preparada{doc.string() + ".p7s", std::nullopt};
     },
     true, {{1, 1, 0}, {1, 1, 0}}},
    {"large_tampered_content",
     [](ArvoreComPki&, const fs::path& p) {
         Preparada r = opensslGrande(p);
         corromper(r.assinatura, bytesDe("Clausula grande"));
         return r;
     },
     false, {{-30011, 1, 0}}},
};

class VerifyAgainstOpenssl : public ::testing::TestWithParam<CasoOpenssl> {};

TEST_P(VerifyAgainstOpenssl, PerSignerVerdictsAndContentAgree) {
    const CasoOpenssl& c = GetParam();
    ArvoreComPki arvore;
    const fs::path pasta = arvore.pasta();
    const Preparada p = c.preparar(arvore, pasta);

    Verifier v;
    const int r = p.documento ? v.verifiqueAssinaturaArquivo(p.assinatura.string(), p.documento->string(), 1)
                              : v.verifiqueAssinaturaArquivo(p.assinatura.string(), "", 0);
    ASSERT_EQ(r, 1);
    ASSERT_EQ(v.getCountAssinaturas(), static_cast<int>(c.esperado.size()));
    bool todosValidos = true;
    for (std::size_t i = 0; i < c.esperado.size(); ++i) {
        const VerifierStatus* s = v.getAssinatura(static_cast<int>(i));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->statusAssinatura, c.esperado[i].assinatura) << "signer " << i;
        EXPECT_EQ(s->statusCertificado, c.esperado[i].certificado) << "signer " << i;
        if (c.esperado[i].cadeia == kQualquerPositivo) {
            EXPECT_GT(s->statusCadeia, 0) << "signer " << i;
        } else {
            EXPECT_EQ(s->statusCadeia, c.esperado[i].cadeia) << "signer " << i;
        }
        if (c.esperado[i].certificado != -2) {
            EXPECT_EQ(s->hash.size(), 40u);
        }
        todosValidos = todosValidos && s->statusAssinatura == 1 && s->statusCertificado == 1 && s->statusCadeia == 0;
    }

    // openssl judges the whole message: valid exactly when every signer is.
    const fs::path saidaOpenssl = pasta / "openssl.out";
    const VeredictoOpenssl o = opensslVerifica(p.assinatura, p.documento, c.crl, saidaOpenssl);
    EXPECT_EQ(o.valido, todosValidos) << o.saida;

    // The content we hand out is the content openssl writes.
    if (!p.documento && o.valido) {
        const fs::path extraido = pasta / "extraido.bin";
        ASSERT_EQ(v.extrairDocumento(p.assinatura.string(), extraido.string(), 2, false, 0), 1);
        EXPECT_EQ(lerArquivo(extraido), lerArquivo(saidaOpenssl));
        EXPECT_EQ(v.getAssinatura(0)->arquivo(), lerArquivo(saidaOpenssl));
        EXPECT_EQ(v.getAssinatura(0)->hashDocumentoOriginal,
                  orv::certlib::binarioParaHex(orv::crypt::sha1Of(orv::cms::ByteView(lerArquivo(saidaOpenssl)))));
    }
    if (p.documento) {
        EXPECT_TRUE(v.getAssinatura(0)->hashDocumentoOriginal.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Verify, VerifyAgainstOpenssl, ::testing::ValuesIn(kCasos),
                         [](const auto& info) { return std::string(info.param.nome); });

// The signer's certificate goes to "AddressBook" after the path checks, when
// neither "MY" nor "AddressBook" held it; a second verification finds it.
TEST(VerifyEngine, SignerCertificateGoesToAddressBook) {
    ArvoreComPki arvore;
    const Preparada p = opensslSimples(arvore.pasta(), "ee-company", "sha256", false);
    Verifier v;
    ASSERT_EQ(v.verifiqueAssinaturaArquivo(p.assinatura.string(), "", 0), 1);
    const std::string hash = v.getAssinatura(0)->hash;
    const Resultado fp = executar({"openssl", "x509", "-noout", "-fingerprint", "-sha1", "-in",
                                   pki("ee-company.pem").string()});
    std::string esperado = fp.saida.substr(fp.saida.find('=') + 1);
    std::erase(esperado, ':');
    std::erase(esperado, '\n');
    EXPECT_EQ(hash, esperado);
    EXPECT_TRUE(Verifier::buscarCertificado(hash));
}

// The order of the AddressBook side effect: a revoked signer's path
// element 0 is examined from the second verification on, when its
// certificate is found by thumbprint; the path status then says revoked.
TEST(VerifyEngine, RevokedSignerPathOnSecondVerification) {
    ArvoreComPki arvore;
    const Preparada p = comCrl(opensslSimples(arvore.pasta(), "ee-revoked", "sha256", false), "intermediate-ca.crl");
    Verifier v;
    ASSERT_EQ(v.verifiqueAssinaturaArquivo(p.assinatura.string(), "", 0), 1);
    EXPECT_EQ(v.getAssinatura(0)->statusCertificado, -901);
    ASSERT_EQ(v.verifiqueAssinaturaArquivo(p.assinatura.string(), "", 0), 1);
    EXPECT_EQ(v.getAssinatura(0)->statusCertificado, -901);
    EXPECT_EQ(v.getAssinatura(0)->statusCadeia, 4);
    EXPECT_EQ(v.getCountCRLs(), 1);
    EXPECT_EQ(v.getCountCertificados(), 1);
}

// Edge cases of the engine's results, each against its expected status.
TEST(VerifyEngine, ResultsAndArgumentChecks) {
    ArvoreComPki arvore;
    const Preparada anexada = opensslSimples(arvore.pasta(), "ee-person", "sha256", false);
    Verifier v;
    ASSERT_EQ(v.verifiqueAssinaturaArquivo(anexada.assinatura.string(), "", 0), 1);
    ASSERT_EQ(v.getCountAssinaturas(), 1);
    // Empty paths leave the earlier results.
    EXPECT_EQ(v.verifiqueAssinaturaArquivo("", "", 0), -401);
    EXPECT_EQ(v.verifiqueAssinaturaArquivo(anexada.assinatura.string(), "", 1), -401);
    EXPECT_EQ(v.getCountAssinaturas(), 1);
    EXPECT_EQ(v.getAssinatura(1), nullptr);
    EXPECT_EQ(v.getAssinatura(-1), nullptr);
    EXPECT_EQ(v.isArquivoAssinadoDetached(anexada.assinatura.string()), -30043);
    EXPECT_EQ(v.isArquivoAssinadoDetached((arvore.pasta() / "nada.p7s").string()), -401);
    EXPECT_EQ(v.setFormatoDadosMemoria(2), -30027);
    EXPECT_EQ(v.getFormatoDadosMemoria(), 0);

    // A detached signature verified as attached: -30025, digest of no bytes.
    const fs::path outra = arvore.pasta() / "d";
    fs::create_directories(outra);
    const Preparada desanexada = opensslSimples(outra, "ee-person", "sha256", true);
    EXPECT_EQ(v.isArquivoAssinadoDetached(desanexada.assinatura.string()), 1);
    ASSERT_EQ(v.verifiqueAssinaturaArquivo(desanexada.assinatura.string(), "", 0), 1);
    EXPECT_EQ(v.getAssinatura(0)->statusAssinatura, -30025);
    EXPECT_EQ(v.getAssinatura(0)->statusCertificado, -2);
    EXPECT_EQ(v.getAssinatura(0)->hashDocumentoOriginal, "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
}

// Memory verification in both formats, attached and detached.
TEST(VerifyEngine, MemoryFormats) {
    ArvoreComPki arvore;
    const Preparada anexada = opensslSimples(arvore.pasta(), "ee-person", "sha256", false);
    const Bytes der = lerArquivo(anexada.assinatura);
    Verifier v;
    ASSERT_EQ(v.verifiqueAssinaturaMem(orv::certlib::binarioParaHex(der), "", 0), 1);
    EXPECT_EQ(v.getAssinatura(0)->statusAssinatura, 1);
    ASSERT_EQ(v.setFormatoDadosMemoria(1), 1);
    ASSERT_EQ(v.verifiqueAssinaturaMem(orv::certlib::codificarBase64(der), "", 0), 1);
    EXPECT_EQ(v.getAssinatura(0)->statusAssinatura, 1);
    EXPECT_EQ(v.getAssinatura(0)->statusCertificado, 1);
    EXPECT_EQ(v.verifiqueAssinaturaMem("MII*", "", 0), -803);
    EXPECT_EQ(v.verifiqueAssinaturaMem("", "", 0), -30025);
    EXPECT_EQ(v.verifiqueAssinaturaMem("QUJD", "", 0), -30020);
    ASSERT_EQ(v.setFormatoDadosMemoria(0), 1);
    EXPECT_EQ(v.verifiqueAssinaturaMem("30 8G", "", 0), -801);

    // Detached: the document is the text's own bytes.
    const fs::path d = arvore.pasta() / "d";
    fs::create_directories(d);
    const Preparada desanexada = opensslSimples(d, "ee-person", "sha256", true);
    const std::string texto(reinterpret_cast<const char*>(lerArquivo(*desanexada.documento).data()),
                            lerArquivo(*desanexada.documento).size());
    const std::string hex = orv::certlib::binarioParaHex(lerArquivo(desanexada.assinatura));
    ASSERT_EQ(v.verifiqueAssinaturaMem(hex, texto, 1), 1);
    EXPECT_EQ(v.getAssinatura(0)->statusAssinatura, 1);
    ASSERT_EQ(v.verifiqueAssinaturaMem(hex, "outro texto", 1), 1);
    EXPECT_EQ(v.getAssinatura(0)->statusAssinatura, -30011);
    EXPECT_EQ(v.verifiqueAssinaturaMem(hex, "", 1), -30025);
}

// Local times use the offset in force on the date itself (daylight saving of
// that date, not of today).
TEST(VerifyEngine, SigningTimeInUtcAndLocalTimeOfThatDate) {
    ArvoreComPki arvore;
    arvore.importarPkcs12("ee-person");
    const fs::path doc = documento(arvore.pasta());
    struct Caso {
        int dia, mes, ano, hora;
        const char* utc;
        const char* local;
    };
    // America/Sao_Paulo: UTC-2 in January 2015 (daylight saving), UTC-3 in June 2015 and in 2020.
    const Caso casos[] = {
        {15, 1, 2015, 12, "15/01/2015 12:00:00", "15/01/2015 10:00:00"},
        {16, 6, 2015, 23, "16/06/2015 23:00:00", "16/06/2015 20:00:00"},
    };
    const orv::testing::FusoHorario fuso("America/Sao_Paulo");
    for (const Caso& c : casos) {
        Signer s;
        ASSERT_EQ(s.setDataHora(c.dia, c.mes, c.ano, c.hora, 0, 0, 0), 1);
        ASSERT_EQ(s.assineArquivo(doc.string(), "", "", arvore.pessoa(), 0, 0), 1);
        Verifier v;
        ASSERT_EQ(v.verifiqueAssinaturaArquivo(doc.string() + ".p7s", "", 0), 1);
        EXPECT_EQ(v.getAssinatura(0)->dataUTC, c.utc);
        EXPECT_EQ(v.getAssinatura(0)->dataCalculada, c.local);
        EXPECT_EQ(v.getAssinatura(0)->nomeArquivo, "contrato.txt");
        fs::remove(doc.string() + ".p7s");
    }
}

}  // namespace
}  // namespace orv::signing::testing
