// Bad input: each case gives its status code and leaves every file that
// existed before as it was (only the outputs named in the case may appear).

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

#include "SigningTestSupport.h"
#include "certificate-library/Codificacao.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/KeyProvider.h"
#include "signing-server/engine/Signer.h"

namespace orv::signing::testing {
namespace {

// What every case starts from: the PKI in the stores and a folder of files.
struct Cenario {
    // Declared first because every member below is initialised from it in declaration order: the
    // documents folder, the person's thumbprint and the key-less import all come from this tree.
    ArvoreComPki arvore;
    fs::path docs = arvore.pasta();
    fs::path doc = docs / "doc.txt";
    // A zero-byte file; signing it and co-signing it (as message or as detached document) all give
    // -30003.
    fs::path vazio = docs / "vazio.txt";
    // Plain text under a signature extension; co-signing it does not fail but signs it as a new
    // document, leaving lixo.p7s.p7s beside it.
    fs::path lixo = docs / "lixo.p7s";
    // The bytes of a PEM certificate under a .p7s name, so co-signing meets armoured text instead
    // of DER and must give -30002.
    fs::path pem = docs / "certificado.p7s";
    fs::path anexada = docs / "anexada.p7s";
    fs::path separada = docs / "separada.p7d";
    std::string separadaHex;  // the detached signature as memory data
    std::string semChave = arvore.importarSemChave("ee-noext");  // in "MY" without a key link

    // Writes the inputs, then signs doc twice with the person's certificate, attached (fifth
    // argument 0) and detached (1). Any status other than 1 throws, so a broken signer fails every
    // case at setup rather than letting cases pass for the wrong reason.
    Cenario() {
        gravarTexto(doc, "documento de teste");
        gravarTexto(vazio, "");
        gravarTexto(lixo, "isto não é uma assinatura, é só texto");
        gravarArquivo(pem, lerArquivo(pki("ee-company.pem")));
        Signer s;
        if (s.assineArquivo(doc.string(), anexada.string(), "", arvore.pessoa(), 0, 0) != 1 ||
            s.assineArquivo(doc.string(), separada.string(), "", arvore.pessoa(), 1, 0) != 1)
            throw std::runtime_error("cannot make the signatures of the scenario");
        // The last signature made is the detached one, taken as text in the signer's default
        // memory format, which the not-Base64 case below turns back into DER with hexParaBinario.
        separadaHex = s.textoAssinatura();
    }

    // The key file of ee-person, for the permission case.
    fs::path arquivoChave() const {
        using namespace orv::crypt;
        // The thumbprint text becomes a SHA-1 value that finds the person's certificate in the
        // current user's MY store, where ArvoreComPki placed it with its key link.
        const auto hash = sha1FromHex(arvore.pessoa());
        const auto cert = CertificateStore::open(StoreScope::CurrentUser, "MY").findBySha1(*hash);
        // The key provider link among the certificate's properties names the file holding the
        // private key; the permission cases chmod that path.
        return KeyProvider::keyFilePath(*cert->properties().keyProviderLink());
    }
};

// One parameter row: the suffix of the generated test name, the call to make, its expected status
// and the outputs it may leave.
struct CasoRuim {
    const char* nome;
    // Receives the fresh scenario and signer of its own run, so a memory format set by one case
    // cannot reach another.
    std::function<int(Cenario&, Signer&)> operacao;
    int esperado;
    std::vector<std::string> novos;  // outputs that may appear, relative to the documents folder
};

class SigningBadInput : public ::testing::TestWithParam<CasoRuim> {};

TEST_P(SigningBadInput, GivesItsCodeAndKeepsEveryFile) {
    const CasoRuim& c = GetParam();
    Cenario cenario;
    Signer signer;
    // Taken after the scenario is built, so only what the case's call does is compared; by the
    // comment below it holds file bytes but not modes.
    const Instantaneo antes = instantaneo(cenario.arvore.raiz());

    EXPECT_EQ(c.operacao(cenario, signer), c.esperado);

    // Not const: each allowed output is erased from it before the final comparison.
    Instantaneo depois = instantaneo(cenario.arvore.raiz());
    for (const std::string& novo : c.novos) {
        const fs::path caminho = cenario.docs / novo;
        // Requiring that exactly one entry was erased proves the output exists; with it gone, the
        // final equality catches any other new or changed file.
        EXPECT_EQ(depois.erase(caminho.string()), 1u) << "expected output " << novo;
        // An allowed output must also be a signature openssl verifies.
        EXPECT_TRUE(opensslVerifica(caminho, std::nullopt, true)) << novo;
    }
    // The key file's mode may have been changed by the case itself; its bytes may not.
    EXPECT_EQ(depois, antes);
}

// Builds the unknown thumbprint: 40 zero digits are well formed yet match no certificate, hence
// -30005 rather than the -801 of a non-hex digit.
std::string repetir(char c, std::size_t n) { return std::string(n, c); }

// Each test is named after its row's nome by the last argument. For thumbprints, empty, 39 digits
// (substr(1)), 41 digits (appended 0) and unknown all give -30005, while a G at the right length
// gives -801. A missing, empty-path or folder input gives -401 when signing, but a missing file to
// co-sign gives -30003.
INSTANTIATE_TEST_SUITE_P(Casos, SigningBadInput, ::testing::Values(
    CasoRuim{"sign_empty_file", [](Cenario& c, Signer& s) { return s.assineArquivo(c.vazio.string(), "", "", c.arvore.pessoa(), 0, 0); }, -30003, {}},
    CasoRuim{"sign_missing_file", [](Cenario& c, Signer& s) { return s.assineArquivo((c.docs / "nao-existe.pdf").string(), "", "", c.arvore.pessoa(), 0, 0); }, -401, {}},
    CasoRuim{"sign_empty_path", [](Cenario& c, Signer& s) { return s.assineArquivo("", "", "", c.arvore.pessoa(), 0, 0); }, -401, {}},
    CasoRuim{"sign_a_folder", [](Cenario& c, Signer& s) { return s.assineArquivo(c.docs.string(), "", "", c.arvore.pessoa(), 1, 0); }, -401, {}},
    CasoRuim{"thumbprint_empty", [](Cenario& c, Signer& s) { return s.assineArquivo(c.doc.string(), "", "", "", 0, 0); }, -30005, {}},
    CasoRuim{"thumbprint_39", [](Cenario& c, Signer& s) { return s.assineArquivo(c.doc.string(), "", "", c.arvore.pessoa().substr(1), 0, 0); }, -30005, {}},
    CasoRuim{"thumbprint_41", [](Cenario& c, Signer& s) { return s.assineArquivo(c.doc.string(), "", "", c.arvore.pessoa() + "0", 0, 0); }, -30005, {}},
    CasoRuim{"thumbprint_not_hex", [](Cenario& c, Signer& s) { return s.assineArquivo(c.doc.string(), "", "", 'G' + c.arvore.pessoa().substr(1), 0, 0); }, -801, {}},
    CasoRuim{"thumbprint_unknown", [](Cenario& c, Signer& s) { return s.assineArquivo(c.doc.string(), "", "", repetir('0', 40), 0, 0); }, -30005, {}},
    CasoRuim{"certificate_without_key", [](Cenario& c, Signer& s) { return s.assineArquivo(c.doc.string(), "", "", c.semChave, 0, 0); }, -30032, {}},
    CasoRuim{"cosign_certificate_without_key", [](Cenario& c, Signer& s) { return s.coAssineArquivo(c.anexada.string(), "", "", "", c.semChave, 0, 0); }, -30032, {}},
    CasoRuim{"key_file_open_to_others", [](Cenario& c, Signer& s) {
        ::chmod(c.arquivoChave().c_str(), 0644);
        // 0644 makes the key file readable by group and others; plain signing then refuses the key
        // with -30006, and since only the mode changed the snapshot still matches.
        return s.assineArquivo(c.doc.string(), "", "", c.arvore.pessoa(), 0, 0); }, -30006, {}},
    CasoRuim{"cosign_key_file_open_to_others", [](Cenario& c, Signer& s) {
        ::chmod(c.arquivoChave().c_str(), 0604);
        // 0604 opens the key file to others alone; co-signing reports the same refusal as -30039,
        // not the -30006 of plain signing.
        return s.coAssineArquivo(c.anexada.string(), "", "", "", c.arvore.pessoa(), 0, 0); }, -30039, {}},
    CasoRuim{"output_folder_missing", [](Cenario& c, Signer& s) { return s.assineArquivo(c.doc.string(), (c.docs / "nao" / "existe" / "x.p7s").string(), "", c.arvore.pessoa(), 0, 0); }, -30016, {}},
    CasoRuim{"output_is_a_folder", [](Cenario& c, Signer& s) { fs::create_directory(c.docs / "pasta.p7s"); return s.assineArquivo(c.doc.string(), (c.docs / "pasta.p7s").string(), "", c.arvore.pessoa(), 0, 0); }, -30016, {}},
    // Co-signing signs what is not a signature as a new document, beside it.
    CasoRuim{"cosign_garbage_signs_it_anew", [](Cenario& c, Signer& s) { return s.coAssineArquivo(c.lixo.string(), "", "", "", c.arvore.pessoa(), 0, 0); }, 1, {"lixo.p7s.p7s"}},
    CasoRuim{"cosign_empty_file", [](Cenario& c, Signer& s) { return s.coAssineArquivo(c.vazio.string(), "", "", "", c.arvore.pessoa(), 0, 0); }, -30003, {}},
    CasoRuim{"cosign_missing_file", [](Cenario& c, Signer& s) { return s.coAssineArquivo((c.docs / "nao-existe.p7s").string(), "", "", "", c.arvore.pessoa(), 0, 0); }, -30003, {}},
    CasoRuim{"cosign_empty_path", [](Cenario& c, Signer& s) { return s.coAssineArquivo("", "", "", "", c.arvore.pessoa(), 0, 0); }, -401, {}},
    CasoRuim{"cosign_certificate_armour", [](Cenario& c, Signer& s) { return s.coAssineArquivo(c.pem.string(), "", "", "", c.arvore.pessoa(), 0, 0); }, -30002, {}},
    CasoRuim{"cosign_detached_as_attached", [](Cenario& c, Signer& s) { return s.coAssineArquivo(c.separada.string(), "", "", "", c.arvore.pessoa(), 0, 0); }, -30025, {}},
    CasoRuim{"cosign_attached_as_detached", [](Cenario& c, Signer& s) { return s.coAssineArquivo(c.anexada.string(), c.doc.string(), "", "", c.arvore.pessoa(), 1, 0); }, -30007, {}},
    CasoRuim{"cosign_detached_document_missing", [](Cenario& c, Signer& s) { return s.coAssineArquivo(c.separada.string(), (c.docs / "nao-existe").string(), "", "", c.arvore.pessoa(), 1, 0); }, -401, {}},
    CasoRuim{"cosign_detached_document_empty", [](Cenario& c, Signer& s) { return s.coAssineArquivo(c.separada.string(), c.vazio.string(), "", "", c.arvore.pessoa(), 1, 0); }, -30003, {}},
    CasoRuim{"memory_empty", [](Cenario& c, Signer& s) { return s.assineMem("", "", c.arvore.pessoa(), 0, 0); }, -30025, {}},
    CasoRuim{"memory_hex_invalid", [](Cenario& c, Signer& s) { return s.assineMem("41 4G", "", c.arvore.pessoa(), 0, 0); }, -801, {}},
    CasoRuim{"memory_hex_blanks_only", [](Cenario& c, Signer& s) { return s.assineMem("   ", "", c.arvore.pessoa(), 0, 0); }, -30025, {}},
    CasoRuim{"memory_base64_invalid", [](Cenario& c, Signer& s) { s.setFormatoDadosMemoria(1); return s.assineMem("QUJD*RUZH", "", c.arvore.pessoa(), 0, 0); }, -30041, {}},
    CasoRuim{"memory_base64_after_padding", [](Cenario& c, Signer& s) { s.setFormatoDadosMemoria(1); return s.assineMem("QQ==QUJD", "", c.arvore.pessoa(), 0, 0); }, -30041, {}},
    CasoRuim{"memory_base64_padding_only", [](Cenario& c, Signer& s) { s.setFormatoDadosMemoria(1); return s.assineMem("====", "", c.arvore.pessoa(), 0, 0); }, -30025, {}},
    CasoRuim{"memory_format_refused", [](Cenario&, Signer& s) { return s.setFormatoDadosMemoria(3); }, -30027, {}},
    CasoRuim{"memory_format_negative", [](Cenario&, Signer& s) { return s.setFormatoDadosMemoria(-1); }, -30027, {}},
    // Not hexadecimal, not a message: signed anew as data, where it is refused.
    CasoRuim{"cosign_memory_not_hex", [](Cenario& c, Signer& s) { return s.coAssineMem("zz", "", "", c.arvore.pessoa(), 0, 0); }, -801, {}},
    CasoRuim{"cosign_memory_empty", [](Cenario& c, Signer& s) { return s.coAssineMem("", "", "", c.arvore.pessoa(), 0, 0); }, -30025, {}},
    CasoRuim{"cosign_memory_detached_doc_one_digit", [](Cenario& c, Signer& s) { return s.coAssineMem(c.separadaHex, "A", "", c.arvore.pessoa(), 1, 0); }, -30042, {}},
    CasoRuim{"cosign_memory_detached_doc_not_hex", [](Cenario& c, Signer& s) { return s.coAssineMem(c.separadaHex, "0G", "", c.arvore.pessoa(), 1, 0); }, -30040, {}},
    CasoRuim{"cosign_memory_detached_doc_not_base64", [](Cenario& c, Signer& s) {
        // Base64 from here on, for both the signature and the detached document passed below.
        s.setFormatoDadosMemoria(1);
        std::vector<std::uint8_t> der;
        // separadaHex is hex because the scenario's signer kept the default format; it is turned
        // back into DER and re-encoded as Base64 so the only malformed input is the document QU*,
        // which gives -30041.
        orv::certlib::hexParaBinario(c.separadaHex, der);
        return s.coAssineMem(orv::certlib::codificarBase64(der), "QU*", "", c.arvore.pessoa(), 1, 0); }, -30041, {}},
    CasoRuim{"cosign_memory_detached_as_attached", [](Cenario& c, Signer& s) { return s.coAssineMem(c.separadaHex, "", "", c.arvore.pessoa(), 0, 0); }, -30025, {}}),
    [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
}  // namespace orv::signing::testing
