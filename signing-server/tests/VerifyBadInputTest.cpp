// Hostile and odd input to the verifier: garbage, truncated and BER
// indefinite-length signatures, Base64 and UTF-16 text signatures, and
// extraction of documents whose signed names try to leave the extraction
// folder or to be run by the desktop's opener. Each gets its status; nothing
// is written outside the extraction folder.

#include <gtest/gtest.h>

#include "VerifyTestSupport.h"
#include "certificate-library/Codificacao.h"
#include "platform/cms/SignedDataMessage.h"
#include "platform/os/testing/Regex.h"
#include "signing-server/engine/AtributosAssinados.h"
#include "signing-server/engine/Verifier.h"
#include "signing-server/interfaces/NomeDocumentoSeguro.h"

#include <openssl/pem.h>

#include <functional>

namespace orv::signing::testing {
namespace {

// The cases that end in 1 expect the verifier to read this exact text back from the signature.
fs::path assinaturaValida(const fs::path& pasta, const std::vector<std::string>& extras = {}) {
    const fs::path doc = pasta / "ata.txt";
    gravarTexto(doc, "Ata da reuniao.\n");
    const fs::path sig = pasta / "ata.txt.p7s";
    opensslAssina(doc, sig, {"ee-person"}, "sha256", false, extras);
    return sig;
}

struct CasoEntrada {
    const char* nome;
    // Builds the input inside the folder it is given and returns the path to verify.
    std::function<fs::path(const fs::path&)> preparar;
    int resultado;          // of verifiqueAssinaturaArquivo
    // Read only when resultado is 1, so the failure cases leave it 0.
    int statusAssinatura;   // of signer 0 when the result is 1
};

Bytes utf16DeTexto(const std::string& texto, bool bom) {
    Bytes b;
    if (bom) b = {0xFF, 0xFE};
    for (char c : texto) {
        // Each char becomes one code unit, its byte then a zero byte. This fits the ASCII Base64
        // and PEM text used here.
        b.push_back(static_cast<std::uint8_t>(c));
        b.push_back(0);
    }
    return b;
}

const CasoEntrada kEntradas[] = {
    {"garbage", [](const fs::path& p) { gravarTexto(p / "lixo.p7s", "isto nao e uma assinatura\x01\x02"); return p / "lixo.p7s"; },
     -30002, 0},
    {"empty_file", [](const fs::path& p) { gravarTexto(p / "vazio.p7s", ""); return p / "vazio.p7s"; }, -30003, 0},
    {"missing_file", [](const fs::path& p) { return p / "nao-existe.p7s"; }, -401, 0},
    {"a_folder", [](const fs::path& p) { fs::create_directories(p / "pasta.p7s"); return p / "pasta.p7s"; }, -401, 0},
    {"truncated", [](const fs::path& p) {
         const fs::path s = assinaturaValida(p);
         Bytes b = lerArquivo(s);
         // Halving cuts the DER in the middle of its structure: a 2000-byte signature keeps 1000
         // bytes and gets the same status as garbage.
         b.resize(b.size() / 2);
         gravarArquivo(s, b);
         return s;
     }, -30002, 0},
    {"ber_indefinite_lengths", [](const fs::path& p) {
         // -stream writes BER with indefinite lengths.
         return assinaturaValida(p, {"-stream"});
     }, 1, 1},
    {"pem_armour", [](const fs::path& p) {
         const fs::path s = assinaturaValida(p);
         const Resultado r = executar({"openssl", "cms", "-cmsout", "-inform", "DER", "-in", s.string(), "-outform",
                                       "PEM", "-out", (p / "ata.pem.p7s").string()});
         // An EXPECT inside the lambda records a failure but still returns the path, so the
         // verification below still runs.
         EXPECT_EQ(r.codigo, 0) << r.saida;
         return p / "ata.pem.p7s";
     }, 1, 1},
    {"base64_76_crlf", [](const fs::path& p) {
         const fs::path s = assinaturaValida(p);
         gravarTexto(p / "ata.b64.p7s", orv::certlib::codificarBase64(lerArquivo(s)));
         return p / "ata.b64.p7s";
     }, 1, 1},
    {"utf16_base64_with_bom", [](const fs::path& p) {
         const fs::path s = assinaturaValida(p);
         gravarArquivo(p / "ata.u16.p7s", utf16DeTexto(orv::certlib::codificarBase64(lerArquivo(s)), true));
         return p / "ata.u16.p7s";
     }, 1, 1},
    {"utf16_pem_with_bom_ending_in_its_last_dash", [](const fs::path& p) {
         const fs::path s = assinaturaValida(p);
         std::string base64 = orv::certlib::codificarBase64(lerArquivo(s));
         while (!base64.empty() && (base64.back() == '\n' || base64.back() == '\r')) base64.pop_back();
         gravarArquivo(p / "ata.u16.p7s",
                       utf16DeTexto("-----BEGIN CMS-----\r\n" + base64 + "\r\n-----END CMS-----", true));
         return p / "ata.u16.p7s";
     }, 1, 1},
    {"utf16_base64_without_bom", [](const fs::path& p) {
         const fs::path s = assinaturaValida(p);
         gravarArquivo(p / "ata.u16.p7s", utf16DeTexto(orv::certlib::codificarBase64(lerArquivo(s)), false));
         return p / "ata.u16.p7s";
     }, 1, 1},
    {"base64_of_garbage", [](const fs::path& p) { gravarTexto(p / "b.p7s", "QUJDREVGR0hJSktMTU5PUA=="); return p / "b.p7s"; },
     -30002, 0},
};

class VerifyBadInput : public ::testing::TestWithParam<CasoEntrada> {};

TEST_P(VerifyBadInput, EachGetsItsStatus) {
    const CasoEntrada& c = GetParam();
    ArvoreComPki arvore;
    const fs::path s = c.preparar(arvore.pasta());
    Verifier v;
    ASSERT_EQ(v.verifiqueAssinaturaArquivo(s.string(), "", 0), c.resultado);
    if (c.resultado == 1) {
        // On success the certificate status must be 1, and the content must equal the original
        // text, so every text form has to decode to the same signature.
        ASSERT_EQ(v.getCountAssinaturas(), 1);
        EXPECT_EQ(v.getAssinatura(0)->statusAssinatura, c.statusAssinatura);
        EXPECT_EQ(v.getAssinatura(0)->statusCertificado, 1);
        EXPECT_EQ(v.getAssinatura(0)->arquivo(), bytesDe("Ata da reuniao.\n"));
    } else {
        // On failure no signer remains, and the detached check reports the same code as the
        // verification.
        EXPECT_EQ(v.getCountAssinaturas(), 0);
        EXPECT_EQ(v.isArquivoAssinadoDetached(s.string()), c.resultado);
    }
}

INSTANTIATE_TEST_SUITE_P(Verify, VerifyBadInput, ::testing::ValuesIn(kEntradas),
                         [](const auto& info) { return std::string(info.param.nome); });

// A signature by ee-person whose document name attribute is `nome`.
fs::path assinarComNome(const fs::path& pasta, const std::string& nome, const std::string& conteudo) {
    // Each unique_ptr carries its OpenSSL free function, so the BIOs, the certificate and the key
    // are released on every return.
    std::unique_ptr<BIO, decltype(&BIO_free)> bioCert(BIO_new_file(pki("ee-person.pem").c_str(), "r"), BIO_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_bio_X509(bioCert.get(), nullptr, nullptr, nullptr),
                                                     X509_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> bioKey(BIO_new_file(pki("ee-person.key").c_str(), "r"), BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PrivateKey(bioKey.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    // EXPECT rather than ASSERT, because this helper returns a path and a fatal assertion cannot
    // be used in it.
    EXPECT_TRUE(cert && key);
    auto m = orv::cms::SignedDataMessage::createAttached(bytesDe(conteudo));
    orv::cms::SignerParams signerParams;
    signerParams.privateKey = key.get();
    signerParams.certificate = cert.get();
    // The document name is the only extra signed attribute, and it carries nome unchanged, hostile
    // values included.
    signerParams.extraSignedAttributes = {atributoNomeDocumento(nome)};
    m.addSigner(signerParams);
    // The signer's certificate goes into the message so that the verifier can find it there.
    m.addCertificate(cert.get());
    // The stem "hostil" is the name the extraction falls back to when nome yields no safe name, as
    // in the only_dots, control_character and empty_name cases.
    const fs::path sig = pasta / "hostil.p7s";
    m.encodeToFile(sig);
    return sig;
}

struct CasoNome {
    const char* caso;
    const char* nomeAssinado;
    const char* conteudo;
    const char* nomeEscrito;  // the file's name inside the new folder
    int resultado;
    bool aberto;              // handed to the opener
};

const CasoNome kNomes[] = {
    {"plain", "relatorio.pdf", "%PDF-1.4\n", "relatorio.pdf", 1, true},
    {"dot_dot_slash_script", "../../x.sh", "echo oi\n", "x.sh", -30019, false},
    {"dot_dot_backslash_desktop", "..\\..\\evil.desktop", "[Desktop Entry]\nExec=rm -rf ~\n", "evil.desktop", -30019, false},
    {"absolute_path", "/etc/passwd", "texto\n", "passwd", 1, true},
    {"drive_prefix", "C:relatorio.txt", "texto\n", "relatorio.txt", 1, true},
    {"only_dots", "..", "texto\n", "hostil", 1, true},
    {"control_character", "a\nb.txt", "texto\n", "hostil", 1, true},
    {"script_without_extension", "leia-me", "#!/bin/sh\necho oi\n", "leia-me", -30019, false},
    {"empty_name", "", "texto\n", "hostil", 1, true},
};

class VerifyExtractionName : public ::testing::TestWithParam<CasoNome> {};

TEST_P(VerifyExtractionName, StaysInsideItsFolderAndNeverRunsCode) {
    const CasoNome& c = GetParam();
    ArvoreComPki arvore;
    const fs::path sig = assinarComNome(arvore.pasta(), c.nomeAssinado, c.conteudo);
    // The snapshot is taken after signing, so only what the extraction writes can appear as new.
    const Instantaneo antes = instantaneo(arvore.raiz());

    Verifier v;
    std::vector<fs::path> abertos;
    // The opener records the path and returns true without launching anything, so abertos counts
    // how many times the verifier tried to open a document.
    v.setAbridorDocumento([&](const fs::path& p) {
        abertos.push_back(p);
        return true;
    });
    EXPECT_EQ(v.extrairDocumento(sig.string(), "", 1, true, 0), c.resultado);
    const fs::path escrito = v.getUltimoExtraido();
    ASSERT_FALSE(escrito.empty());
    EXPECT_EQ(escrito.filename().string(), c.nomeEscrito);
    const fs::path pasta = escrito.parent_path();
    // The new folder is named orv plus four uppercase hex digits plus .tmp. Its permissions must
    // be exactly read, write and execute for the owner and nothing for anyone else.
    EXPECT_TRUE(std::regex_match(pasta.filename().string(), std::regex("orv[0-9A-F]{4}\\.tmp")));
    EXPECT_EQ(fs::status(pasta).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(lerArquivo(escrito), bytesDe(c.conteudo));
    EXPECT_EQ(abertos.size(), c.aberto ? 1u : 0u);

    // The only new file under the whole state tree is the extracted one.
    const Instantaneo depois = instantaneo(arvore.raiz());
    std::vector<std::string> novos;
    // Paths are compared only by name. The new folder itself is not listed, because snapshots hold
    // regular files only.
    for (const auto& [nome, bytes] : depois)
        if (!antes.count(nome)) novos.push_back(nome);
    ASSERT_EQ(novos.size(), 1u);
    EXPECT_EQ(fs::path(novos[0]), escrito);
}

INSTANTIATE_TEST_SUITE_P(Verify, VerifyExtractionName, ::testing::ValuesIn(kNomes),
                         [](const auto& info) { return std::string(info.param.caso); });

TEST(VerifyExtraction, NamedOutputModes) {
    ArvoreComPki arvore;
    const fs::path sig = assinaturaValida(arvore.pasta());
    const fs::path saida = arvore.pasta() / "saida.txt";
    Verifier v;
    gravarTexto(saida, "anterior");
    // With a last argument of 0, an existing output is refused with -30008 and left as it was;
    // with 1 it is replaced.
    EXPECT_EQ(v.extrairDocumento(sig.string(), saida.string(), 2, false, 0), -30008);
    EXPECT_EQ(lerArquivo(saida), bytesDe("anterior"));
    EXPECT_EQ(v.extrairDocumento(sig.string(), saida.string(), 2, false, 1), 1);
    EXPECT_EQ(lerArquivo(saida), bytesDe("Ata da reuniao.\n"));
    // Never over its own input.
    EXPECT_EQ(v.extrairDocumento(sig.string(), sig.string(), 2, false, 1), -30016);
    EXPECT_TRUE(fs::exists(sig));
    // An empty input path gets -401, the same code as a missing signature file.
    EXPECT_EQ(v.extrairDocumento("", saida.string(), 2, false, 1), -401);
    // Verify first: a changed document is refused and nothing is written.
    corromper(sig, bytesDe("reuniao"));
    // The output is removed first, so its absence afterwards shows that the refused extraction
    // wrote nothing.
    fs::remove(saida);
    EXPECT_EQ(v.extrairDocumento(sig.string(), saida.string(), 2, true, 1), -30011);
    EXPECT_FALSE(fs::exists(saida));
}

TEST(VerifyExtraction, SafeNameRule) {
    // Only the last part after either kind of separator is kept, and a single-letter drive prefix
    // is dropped. A name that reduces to "." or "..", is empty, or contains a control character or
    // another colon gives an empty name, while letters outside ASCII are kept.
    const std::pair<const char*, const char*> casos[] = {
        {"contrato.pdf", "contrato.pdf"}, {"C:\\docs\\contrato.pdf", "contrato.pdf"}, {"../../x.sh", "x.sh"},
        {"..\\..\\evil.desktop", "evil.desktop"}, {"a/..", ""}, {"..", ""}, {".", ""}, {"", ""},
        {"x\ty", ""}, {"nome:fluxo", ""}, {"d:", ""}, {"Relatório.pdf", "Relatório.pdf"},
    };
    // The input is streamed with each check, so a failure shows which name broke the rule.
    for (const auto& [entrada, saida] : casos) EXPECT_EQ(nomeDocumentoSeguro(entrada), saida) << entrada;
}

}  // namespace
}  // namespace orv::signing::testing
