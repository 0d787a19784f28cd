// The sound behaviours this server keeps where a literal reading of its
// design would lose data, sign nothing or report a failure wrongly.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SigningTestSupport.h"
#include "certificate-library/Codificacao.h"
#include "signing-server/engine/LeituraAssinatura.h"
#include "signing-server/engine/Signer.h"
#include "platform/os/AtomicFile.h"

namespace orv::signing::testing {
namespace {

ino_t inode(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Signing x.p7d detached beside itself must not write the signature over the
// document: the output gets the extension once more.
TEST(SigningMends, DetachedSignatureNeverReplacesItsDocument) {
    ArvoreComPki arvore;
    const fs::path doc = arvore.pasta() / "anexo.p7d";
    const Bytes conteudo = bytesDe("um documento que por acaso termina em .p7d");
    gravarArquivo(doc, conteudo);
    Signer signer;
    ASSERT_EQ(signer.assineArquivo(doc.string(), "", "", arvore.pessoa(), 1, 0), 1);
    EXPECT_EQ(lerArquivo(doc), conteudo);
    EXPECT_TRUE(opensslVerifica(doc.string() + ".p7d", doc, true));

    // Naming the document itself as the output gives the same protection,
    // attached too.
    const fs::path p7s = arvore.pasta() / "texto.p7s";
    gravarArquivo(p7s, conteudo);
    ASSERT_EQ(signer.assineArquivo(doc.string(), doc.string(), "", arvore.pessoa(), 1, 0), 1);
    EXPECT_EQ(lerArquivo(doc), conteudo);
    ASSERT_EQ(signer.assineArquivo(p7s.string(), p7s.string(), "", arvore.pessoa(), 0, 0), 1);
    EXPECT_EQ(lerArquivo(p7s), conteudo);
    EXPECT_TRUE(opensslVerifica(p7s.string() + ".p7s", std::nullopt, true));
}

// Co-signing detached what is no signature falls back to a new detached
// signature of it: again beside it, never over it.
TEST(SigningMends, DetachedCoSignFallbackNeverReplacesItsInput) {
    ArvoreComPki arvore;
    const fs::path naoAssinatura = arvore.pasta() / "nota.p7d";
    const Bytes conteudo = bytesDe("texto simples, sem assinatura nenhuma");
    gravarArquivo(naoAssinatura, conteudo);
    const fs::path outro = arvore.pasta() / "outro.txt";
    gravarTexto(outro, "outro");
    Signer signer;
    ASSERT_EQ(signer.coAssineArquivo(naoAssinatura.string(), outro.string(), "", "", arvore.pessoa(), 1, 0), 1);
    EXPECT_EQ(lerArquivo(naoAssinatura), conteudo);
    EXPECT_TRUE(opensslVerifica(naoAssinatura.string() + ".p7d", naoAssinatura, true));
}

// A detached co-signature written "in place" with an output naming the
// signed document keeps the document.
TEST(SigningMends, DetachedCoSignNeverReplacesTheSignedDocument) {
    ArvoreComPki arvore;
    const fs::path doc = arvore.pasta() / "x.p7d";
    const Bytes conteudo = bytesDe("documento x");
    gravarArquivo(doc, conteudo);
    const fs::path assinatura = arvore.pasta() / "assinatura.p7d";
    Signer signer;
    ASSERT_EQ(signer.assineArquivo(doc.string(), assinatura.string(), "", arvore.pessoa(), 1, 0), 1);
    ASSERT_EQ(signer.coAssineArquivo(assinatura.string(), doc.string(), doc.string(), "", arvore.pessoa(), 1, 0), 1);
    EXPECT_EQ(lerArquivo(doc), conteudo);
    EXPECT_TRUE(opensslVerifica(doc.string() + ".p7d", doc, true));
}

// Co-signing with an empty output path rewrites the signature through a
// temporary file renamed over it: a new file (new inode), nothing left behind.
TEST(SigningMends, InPlaceCoSigningWritesATemporaryFileAndRenamesIt) {
    ArvoreComPki arvore;
    const std::string empresa = arvore.importarPkcs12("ee-company");
    const fs::path doc = arvore.pasta() / "contrato.pdf";
    gravarTexto(doc, "contrato");
    Signer signer;
    ASSERT_EQ(signer.assineArquivo(doc.string(), "", "", arvore.pessoa(), 0, 0), 1);
    const fs::path p7s = doc.string() + ".p7s";
    const ino_t antes = inode(p7s);
    // A reader holding the old file keeps reading the old bytes.
    const int leitor = ::open(p7s.c_str(), O_RDONLY);
    ASSERT_GE(leitor, 0);
    const auto tamanhoAntes = fs::file_size(p7s);

    ASSERT_EQ(signer.coAssineArquivo(p7s.string(), "", "", "", empresa, 0, 0), 1);
    EXPECT_NE(inode(p7s), antes);
    struct stat st {};
    ASSERT_EQ(::fstat(leitor, &st), 0);
    EXPECT_EQ(static_cast<std::uintmax_t>(st.st_size), tamanhoAntes);
    ::close(leitor);
    std::size_t arquivos = 0;
    for (const auto& e : fs::directory_iterator(arvore.pasta())) {
        ++arquivos;
        EXPECT_FALSE(orv::os::isReplacementTemporary(e.path().filename().string())) << e.path();
    }
    EXPECT_EQ(arquivos, 2u);
    std::string diagnostico;
    EXPECT_TRUE(opensslVerifica(p7s, std::nullopt, true, &diagnostico)) << diagnostico;
    const std::string impressao = opensslImprime(p7s);
    EXPECT_EQ(ocorrencias(impressao, "signatureAlgorithm:"), 2);
    // The co-signer's document name is the signature's name without ".p7s".
    EXPECT_EQ(atributoOctetos(impressao, "1.3.6.1.4.1.311.88.2.1", 1), utf16le(u"contrato.pdf"));
}

// Co-signing attached a signature that holds no content refuses: a signer
// over no content signs nothing.
TEST(SigningMends, AttachedCoSignOfASignatureWithoutContentRefuses) {
    ArvoreComPki arvore;
    const fs::path doc = arvore.pasta() / "a.txt";
    gravarTexto(doc, "texto");
    Signer signer;
    ASSERT_EQ(signer.assineArquivo(doc.string(), "", "", arvore.pessoa(), 1, 0), 1);
    const fs::path p7d = doc.string() + ".p7d";
    const Bytes antes = lerArquivo(p7d);
    const std::string textoAntes = signer.textoAssinatura();
    EXPECT_EQ(signer.coAssineArquivo(p7d.string(), "", "", "", arvore.pessoa(), 0, 0), -30025);
    EXPECT_EQ(signer.coAssineMem(textoAntes, "", "", arvore.pessoa(), 0, 0), -30025);
    EXPECT_EQ(lerArquivo(p7d), antes);
    EXPECT_FALSE(fs::exists(doc.string() + ".p7d.p7s"));
    EXPECT_EQ(signer.textoAssinatura(), textoAntes);
}

// A document too large for the signed 32-bit length is refused with -30003
// (its size cannot be taken), before anything is read or written.
TEST(SigningMends, ADocumentBeyondTheSigned32BitLengthIsRefused) {
    ArvoreComPki arvore;
    const fs::path grande = arvore.raiz() / "grande" / "imenso.bin";
    fs::create_directories(grande.parent_path());
    {
        const int fd = ::open(grande.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // Sparse: no disk space is used.
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(1) << 31), 0);
        ::close(fd);
    }
    Signer signer;
    EXPECT_EQ(signer.assineArquivo(grande.string(), "", "", arvore.pessoa(), 0, 0), -30003);
    EXPECT_EQ(signer.assineArquivo(grande.string(), "", "", arvore.pessoa(), 1, 0), -30003);
    EXPECT_EQ(signer.coAssineArquivo(grande.string(), "", "", "", arvore.pessoa(), 0, 0), -30003);
    EXPECT_EQ(signer.hashDoArquivo(grande.string()), "");
    EXPECT_EQ(std::distance(fs::directory_iterator(grande.parent_path()), fs::directory_iterator()), 1);
}

enum class Escrita { Oito, Utf16Le, Utf16Be };

struct CasoArmadura {
    const char* nome;
    const char* inicio;
    const char* fim;
    Escrita escrita;
};

class SigningMendsArmour : public ::testing::TestWithParam<CasoArmadura> {};

// A signature file in Base64 text is co-signed whatever PEM armour it wears
// (or none), 8-bit or UTF-16.
TEST_P(SigningMendsArmour, SignatureTextIsReadInAnyArmour) {
    const CasoArmadura& c = GetParam();
    ArvoreComPki arvore;
    const std::string empresa = arvore.importarPkcs12("ee-company");
    const fs::path doc = arvore.pasta() / "a.txt";
    gravarTexto(doc, "texto assinado");
    Signer signer;
    ASSERT_EQ(signer.assineArquivo(doc.string(), "", "", arvore.pessoa(), 0, 0), 1);
    const Bytes der = lerArquivo(doc.string() + ".p7s");

    std::string texto = std::string(c.inicio) + orv::certlib::codificarBase64(der) + c.fim;
    Bytes arquivo;
    if (c.escrita == Escrita::Oito) {
        arquivo = bytesDe(texto);
    } else {
        const bool be = c.escrita == Escrita::Utf16Be;
        arquivo = be ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE};
        for (char ch : texto) {
            if (be) arquivo.push_back(0);
            arquivo.push_back(static_cast<std::uint8_t>(ch));
            if (!be) arquivo.push_back(0);
        }
    }
    const fs::path assinatura = arvore.pasta() / "texto.p7s";
    gravarArquivo(assinatura, arquivo);
    ASSERT_EQ(signer.coAssineArquivo(assinatura.string(), "", "", "", empresa, 0, 0), 1);
    // Rewritten in place, now as DER with both signers.
    std::string diagnostico;
    EXPECT_TRUE(opensslVerifica(assinatura, std::nullopt, true, &diagnostico)) << diagnostico;
    EXPECT_EQ(ocorrencias(opensslImprime(assinatura), "signatureAlgorithm:"), 2);
}

INSTANTIATE_TEST_SUITE_P(Armaduras, SigningMendsArmour, ::testing::Values(
    CasoArmadura{"bare", "", "", Escrita::Oito},
    CasoArmadura{"cms", "-----BEGIN CMS-----\r\n", "\r\n-----END CMS-----\r\n", Escrita::Oito},
    CasoArmadura{"pkcs7", "-----BEGIN PKCS7-----\n", "\n-----END PKCS7-----\n", Escrita::Oito},
    CasoArmadura{"pkcs7_signed_data", "-----BEGIN PKCS #7 SIGNED DATA-----\n", "\n-----END PKCS #7 SIGNED DATA-----\n", Escrita::Oito},
    CasoArmadura{"crl_markers", "-----BEGIN X509 CRL-----\n", "\n-----END X509 CRL-----\n", Escrita::Oito},
    CasoArmadura{"cms_utf16", "-----BEGIN CMS-----\r\n", "\r\n-----END CMS-----\r\n", Escrita::Utf16Le},
    CasoArmadura{"bare_utf16", "", "", Escrita::Utf16Le},
    // The text ends with the armour's last "-": the byte-order mark must not
    // cost the text its last character.
    CasoArmadura{"cms_utf16_no_final_break", "-----BEGIN CMS-----\r\n", "\r\n-----END CMS-----", Escrita::Utf16Le},
    CasoArmadura{"pkcs7_utf16be_no_final_break", "-----BEGIN PKCS7-----\n", "\n-----END PKCS7-----", Escrita::Utf16Be},
    CasoArmadura{"bare_utf16be", "", "", Escrita::Utf16Be}),
    [](const auto& info) { return std::string(info.param.nome); });

// Signature text written as UTF-16 decodes to the same bytes as its 8-bit
// twin: the byte-order mark is skipped (little- and big-endian), and the last
// character survives, be it the armour's closing "-" or the last Base64
// character of a body without padding. An odd byte count is not UTF-16 text.
TEST(SigningMends, Utf16SignatureTextKeepsItsLastCharacter) {
    orv::testing::TempStateTree arvore;
    Bytes der;
    for (int i = 0; i < 30; ++i) der.push_back(static_cast<std::uint8_t>(0x30 + 7 * i));  // no padding
    std::string base64 = orv::certlib::codificarBase64(der);
    while (!base64.empty() && (base64.back() == '\n' || base64.back() == '\r')) base64.pop_back();
    ASSERT_NE(base64.back(), '=');
    auto utf16 = [](const std::string& texto, bool be, bool marca) {
        Bytes out;
        if (marca) out = be ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE};
        for (char ch : texto) {
            if (be) out.push_back(0);
            out.push_back(static_cast<std::uint8_t>(ch));
            if (!be) out.push_back(0);
        }
        return out;
    };
    const std::string textos[] = {
        base64,
        "-----BEGIN CMS-----\n" + base64 + "\n-----END CMS-----",
        "-----BEGIN PKCS7-----\r\n" + base64 + "\r\n-----END PKCS7-----\r\n",
        "-----BEGIN X509 CRL-----\n" + base64 + "\n-----END X509 CRL-----",
    };
    for (const std::string& texto : textos) {
        for (bool be : {false, true}) {
            for (bool marca : {true, false}) {
                SCOPED_TRACE(texto.substr(0, 20) + (be ? " BE" : " LE") + (marca ? " mark" : " no mark"));
                std::vector<std::uint8_t> lido;
                ASSERT_NO_THROW(lido = decodificarTextoAssinatura(utf16(texto, be, marca)));
                EXPECT_EQ(lido, der);
            }
        }
        EXPECT_EQ(decodificarTextoAssinatura(bytesDe(texto)), der) << "the 8-bit twin";
    }
    // An odd count: read as 8-bit text, which stops at its first zero byte.
    Bytes impar = utf16(textos[1], false, true);
    impar.push_back('-');
    EXPECT_TRUE(decodificarTextoAssinatura(impar).empty());
    Bytes imparBe = utf16(base64, true, true);
    imparBe.pop_back();
    EXPECT_TRUE(decodificarTextoAssinatura(imparBe).empty());
}

// Armour of another kind, or broken armour, is "not decodable" (-30002) and
// nothing is written; the same text in memory too.
TEST(SigningMends, OtherOrBrokenArmourIsNotDecodable) {
    ArvoreComPki arvore;
    const fs::path doc = arvore.pasta() / "a.txt";
    gravarTexto(doc, "texto");
    Signer signer;
    ASSERT_EQ(signer.assineArquivo(doc.string(), "", "", arvore.pessoa(), 0, 0), 1);
    const std::string base64 = orv::certlib::codificarBase64(lerArquivo(doc.string() + ".p7s"));
    for (const std::string& texto :
         {"-----BEGIN CERTIFICATE-----\n" + base64 + "\n-----END CERTIFICATE-----\n",
          "-----BEGIN CMS-----\n" + base64 + "\n", "-----BEGIN CMS-----\n" + base64 + "\n-----END PKCS7-----\n",
          "-----BEGIN CMS" + base64}) {
        const fs::path arquivo = arvore.pasta() / "armadura.p7s";
        gravarTexto(arquivo, texto);
        EXPECT_EQ(signer.coAssineArquivo(arquivo.string(), "", "", "", arvore.pessoa(), 0, 0), -30002) << texto;
        EXPECT_EQ(lerArquivo(arquivo), bytesDe(texto));
        EXPECT_FALSE(fs::exists(arquivo.string() + ".p7s"));
        ASSERT_EQ(signer.setFormatoDadosMemoria(1), 1);
        EXPECT_EQ(signer.coAssineMem(texto, "", "", arvore.pessoa(), 0, 0), -30002);
        ASSERT_EQ(signer.setFormatoDadosMemoria(0), 1);
    }
}

// A signature text made before a big file signature is not the file's:
// after a large attached signature the object's text still is that file.
TEST(SigningMends, TheTextOfALargeSignatureComesFromItsFile) {
    ArvoreComPki arvore;
    const fs::path doc = arvore.pasta() / "grande.bin";
    Bytes conteudo(17u << 20);
    for (std::size_t i = 0; i < conteudo.size(); ++i) conteudo[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    gravarArquivo(doc, conteudo);
    Signer signer;
    ASSERT_EQ(signer.setFormatoDadosMemoria(1), 1);
    ASSERT_EQ(signer.assineArquivo(doc.string(), "", "", arvore.pessoa(), 0, 0), 1);
    const fs::path p7s = doc.string() + ".p7s";
    EXPECT_EQ(signer.textoAssinatura(), orv::certlib::codificarBase64(lerArquivo(p7s)));
    // Once the file is replaced the text is not made from the new one.
    gravarTexto(p7s, "outro conteúdo");
    EXPECT_EQ(signer.textoAssinatura(), "");
}

}  // namespace
}  // namespace orv::signing::testing
