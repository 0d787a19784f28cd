// The CRL and signature file readers: DER, PEM, bare Base64, UTF-16 text,
// broken armour and files that are not files. Decoded bytes are compared with
// what `openssl crl` makes of the same CRL.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include "BaseTesteCertLib.h"
#include "FabricaCrlTeste.h"
#include "certificate-library/ArquivoCRL.h"
#include "certificate-library/OrvX509CRL.h"
#include "platform/os/StateLocations.h"

namespace orv::certlib {
namespace {

namespace fs = std::filesystem;
using namespace orv::certlib::testing;

std::string textoDe(const Bytes& b) { return std::string(b.begin(), b.end()); }
Bytes bytesDe(const std::string& s) { return Bytes(s.begin(), s.end()); }

// UTF-16 of an ASCII text, little- or big-endian, with or without a mark.
Bytes utf16(const std::string& ascii, bool bigEndian, bool marca) {
    Bytes out;
    if (marca) {
        out.push_back(bigEndian ? 0xFE : 0xFF);
        out.push_back(bigEndian ? 0xFF : 0xFE);
    }
    for (unsigned char c : ascii) {
        if (bigEndian) out.push_back(0);
        out.push_back(c);
        if (!bigEndian) out.push_back(0);
    }
    return out;
}

std::string comCrLf(const std::string& lf) {
    std::string out;
    for (char c : lf) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

// The Base64 body of a PEM text, without marker lines.
std::string corpoBase64(const std::string& pem) {
    std::string out;
    std::size_t pos = 0;
    while (pos < pem.size()) {
        auto fim = pem.find('\n', pos);
        std::string linha = pem.substr(pos, fim == std::string::npos ? std::string::npos : fim - pos);
        if (linha.rfind("-----", 0) != 0) out += linha + "\n";
        if (fim == std::string::npos) break;
        pos = fim + 1;
    }
    return out;
}

class CertLibCrlArquivo : public BaseTesteCertLib {
protected:
    fs::path escrever(const std::string& nome, const Bytes& bytes) {
        fs::path p = arvore_.root() / nome;
        gravar(p, bytes);
        return p;
    }
    // What openssl makes of the PEM twin: the reference DER.
    Bytes derDeReferencia() {
        fs::path out = arvore_.root() / "referencia.der";
        openssl({"crl", "-in", pki("intermediate-ca.crl.pem").string(), "-outform", "DER", "-out", out.string()});
        return lerBytes(out);
    }
};

// Every text form of one CRL decodes, through lerArquivoCRL, to the DER that
// openssl makes of it.
TEST_F(CertLibCrlArquivo, TextFormsDecodeToOpensslDer) {
    const Bytes referencia = derDeReferencia();
    const std::string pem = textoDe(lerBytes(pki("intermediate-ca.crl.pem")));
    const std::string bare = corpoBase64(pem);
    struct Caso {
        const char* nome;
        Bytes conteudo;
    };
    const std::vector<Caso> casos = {
        {"pem-lf", bytesDe(pem)},
        {"pem-crlf", bytesDe(comCrLf(pem))},
        {"bare-base64", bytesDe(bare)},
        {"bare-base64-crlf", bytesDe(comCrLf(bare))},
        {"utf16le-bom-pem", utf16(comCrLf(pem), false, true)},
        {"utf16le-nobom-pem", utf16(pem, false, false)},
        {"utf16be-bom-pem", utf16(pem, true, true)},
        {"utf16be-nobom-bare", utf16(bare, true, false)},
        {"utf16le-bom-bare", utf16(bare, false, true)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const BlocoDados lido = lerArquivoCRL(escrever(c.nome, c.conteudo).string());
        ASSERT_EQ(lido.tamanho(), static_cast<std::int32_t>(referencia.size()));
        EXPECT_EQ(Bytes(lido.bytes().begin(), lido.bytes().end()), referencia);
        EXPECT_EQ(lido.dados()[lido.tamanho()], 0) << "one zero byte is kept after the data";
    }
}

// The CRL object takes DER as it is and 8-bit Base64 text, armoured or bare,
// on the second try; all give the CRL openssl reads.
TEST_F(CertLibCrlArquivo, CrlObjectReadsDerPemAndBareBase64) {
    const Bytes referencia = derDeReferencia();
    const std::string pem = textoDe(lerBytes(pki("intermediate-ca.crl.pem")));
    const std::vector<std::pair<const char*, Bytes>> casos = {
        {"der", lerBytes(pki("intermediate-ca.crl"))},
        {"pem", bytesDe(pem)},
        {"pem-crlf", bytesDe(comCrLf(pem))},
        {"bare", bytesDe(corpoBase64(pem))},
    };
    for (const auto& [nome, conteudo] : casos) {
        SCOPED_TRACE(nome);
        OrvX509CRL crl(escrever(nome, conteudo).string());
        ASSERT_FALSE(crl.vazia());
        EXPECT_EQ(Bytes(crl.getCodificada().begin(), crl.getCodificada().end()), referencia);
    }
}

// Armour without both CRL marker lines raises the system's own message;
// "BEGIN" at the very first character is not armour.
TEST_F(CertLibCrlArquivo, BrokenArmourRaisesItsMessage) {
    const std::string certPem = textoDe(lerBytes(pki("ee-person.pem")));
    const std::string crlPem = textoDe(lerBytes(pki("intermediate-ca.crl.pem")));
    const std::string semFim = crlPem.substr(0, crlPem.find("-----END"));
    const std::string semInicio = crlPem.substr(crlPem.find('\n') + 1);
    struct Caso {
        const char* nome;
        std::string texto;
        bool levanta;
    };
    const std::vector<Caso> casos = {
        {"certificate-armour", certPem, true},
        {"no-end-marker", semFim, true},
        {"no-begin-marker", "x" + std::string("BEGIN ") + semInicio, true},
        {"pkcs7-armour", "-----BEGIN PKCS7-----\nMIIB\n-----END PKCS7-----\n", true},
        {"begin-at-first-character", "BEGIN", false},
        {"crl-armour", crlPem, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        BlocoDados bloco(c.texto);
        if (c.levanta) {
            try {
                decodificarTextoBase64(bloco);
                FAIL() << "no exception";
            } catch (const std::exception& e) {
                EXPECT_STREQ(e.what(), "Erro ao extraindo cabeçalho da lcr");
            }
            // The file constructor passes it on (DER fails first, then the text).
            const fs::path p = escrever(std::string(c.nome) + ".txt", bytesDe(c.texto));
            EXPECT_THROW(OrvX509CRL{p.string()}, std::runtime_error);
        } else {
            EXPECT_NO_THROW(decodificarTextoBase64(bloco));
        }
    }
    EXPECT_FALSE(isPEM("BEGIN x BEGIN"));  // the first occurrence decides
    EXPECT_TRUE(isPEM(" BEGIN"));
    EXPECT_EQ(retirarMarcadoresCRL("a-----BEGIN X509 CRL-----b-----END X509 CRL-----c"), "ab");
}

TEST_F(CertLibCrlArquivo, Utf16DetectionRule) {
    const Bytes der = lerBytes(pki("intermediate-ca.crl"));
    struct Caso {
        const char* nome;
        Bytes bytes;
        bool unicode;
    };
    Bytes comNul = utf16("MIIB", false, false);
    comNul.insert(comNul.begin() + 2, {0, 0});
    Bytes acentuado = utf16("abcdefgh", false, false);
    acentuado[0] = 0xE3;  // one non-ASCII unit among ASCII ones
    const std::vector<Caso> casos = {
        {"der-crl", der, false},
        {"ascii", bytesDe("MIIBMIIBMIIB"), false},
        {"le-no-mark", utf16("MIIBMIIB", false, false), true},
        {"be-no-mark", utf16("MIIBMIIB", true, false), true},
        {"le-mark", utf16("M", false, true), true},
        {"be-mark-only", Bytes{0xFE, 0xFF}, true},
        {"odd-length", Bytes{'M', 0, 'I'}, false},
        {"nul-unit", comNul, false},
        {"one-byte", Bytes{'M'}, false},
        {"mixed-orders", Bytes{'M', 0, 0, 'I', 'I', 0, 0, 'B'}, false},
        {"random", randomBytes(4096, 7), false},
        {"latin1-in-utf16", acentuado, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(isTextoUnicode(c.bytes), c.unicode);
    }
}

// A UTF-16 file whose characters are not ASCII gives more non-zero bytes
// than half its size: the text is cut at half the size, never past it.
TEST_F(CertLibCrlArquivo, Utf16BeyondAsciiStaysWithinHalfTheSize) {
    Bytes bytes{0xFF, 0xFE};
    for (int i = 0; i < 500; ++i) {
        bytes.push_back(0x41 + (i % 20));
        bytes.push_back(0x4E);  // CJK range: both bytes non-zero
    }
    const fs::path p = escrever("cjk.txt", bytes);
    EXPECT_NO_THROW({
        BlocoDados b = lerArquivoCRL(p.string());
        EXPECT_LE(b.tamanho(), static_cast<std::int32_t>(bytes.size() / 2));
    });
}

// UTF-16 narrowing: one character per unit, the byte-order mark skipped and
// deciding the order, the last character kept, a lone odd byte never read.
TEST_F(CertLibCrlArquivo, Utf16NarrowingKeepsEveryCharacter) {
    struct Caso {
        const char* nome;
        Bytes bytes;
        std::string texto;
    };
    Bytes impar = utf16("AB", false, true);
    impar.push_back('C');
    Bytes imparBe = utf16("AB", true, false);
    imparBe.push_back(0);
    Bytes nul = utf16("AB", false, true);
    nul.insert(nul.begin() + 4, {0, 0});
    Bytes marcaNoMeio = utf16("AB", false, false);
    marcaNoMeio.insert(marcaNoMeio.begin() + 2, {0xFF, 0xFE});
    const std::vector<Caso> casos = {
        {"le-mark", utf16("MIIB-", false, true), "MIIB-"},
        {"be-mark", utf16("MIIB-", true, true), "MIIB-"},
        {"le-no-mark", utf16("MIIB-", false, false), "MIIB-"},
        {"be-no-mark", utf16("MIIB-", true, false), "MIIB-"},
        {"le-mark-crlf", utf16("a\r\nb\r\n", false, true), "a\r\nb\r\n"},
        {"mark-only-le", Bytes{0xFF, 0xFE}, ""},
        {"mark-only-be", Bytes{0xFE, 0xFF}, ""},
        {"one-character", utf16("=", false, true), "="},
        {"empty", Bytes{}, ""},
        {"odd-length-with-mark", impar, "AB"},
        {"odd-length-be", imparBe, "AB"},
        {"one-byte", Bytes{'A'}, ""},
        {"latin1-unit", Bytes{0xFF, 0xFE, 0xE3, 0x00, 'a', 0x00}, "\xE3" "a"},
        {"unit-beyond-latin1", Bytes{0xFF, 0xFE, 0x41, 0x4E, 'a', 0x00}, "?a"},
        {"be-unit-beyond-latin1", Bytes{0xFE, 0xFF, 0x4E, 0x41, 0x00, 'a'}, "?a"},
        {"nul-unit", nul, std::string("A\0B", 3)},
        {"mark-after-the-start", marcaNoMeio, "A?B"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(estreitarTextoUnicode(c.bytes), c.texto);
    }
}

// A UTF-16 CRL file whose text ends without a line break: the closing
// marker's last "-" and the last Base64 character survive the narrowing, in
// either byte order, with or without a mark.
TEST_F(CertLibCrlArquivo, Utf16TextKeepsItsLastCharacter) {
    const Bytes referencia = derDeReferencia();
    std::string pem = textoDe(lerBytes(pki("intermediate-ca.crl.pem")));
    while (!pem.empty() && (pem.back() == '\n' || pem.back() == '\r')) pem.pop_back();
    ASSERT_EQ(pem.back(), '-');
    std::string bare = corpoBase64(pem);
    while (!bare.empty() && bare.back() == '\n') bare.pop_back();
    struct Caso {
        const char* nome;
        Bytes conteudo;
    };
    const std::vector<Caso> casos = {
        {"le-mark-pem", utf16(pem, false, true)},
        {"be-mark-pem", utf16(pem, true, true)},
        {"le-mark-pem-crlf", utf16(comCrLf(pem), false, true)},
        {"le-no-mark-pem", utf16(pem, false, false)},
        {"be-no-mark-pem", utf16(pem, true, false)},
        {"le-mark-bare", utf16(bare, false, true)},
        {"be-mark-bare", utf16(bare, true, true)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        BlocoDados lido;
        ASSERT_NO_THROW(lido = lerArquivoCRL(escrever(c.nome, c.conteudo).string()));
        EXPECT_EQ(Bytes(lido.bytes().begin(), lido.bytes().end()), referencia);
    }
}

// An odd byte count is never UTF-16 text: such a file is read as 8-bit
// text, and nothing past its end is touched.
TEST_F(CertLibCrlArquivo, OddLengthUtf16LikeFileIsNotNarrowed) {
    Bytes bytes = utf16("-----BEGIN X509 CRL-----", false, true);
    bytes.push_back('-');
    const fs::path p = escrever("impar.crl", bytes);
    EXPECT_FALSE(isTextoUnicode(bytes));
    EXPECT_NO_THROW((void)lerArquivoCRL(p.string()));
}

TEST_F(CertLibCrlArquivo, FilesThatGiveNothing) {
    const fs::path vazio = escrever("vazio.crl", {});
    const fs::path fifo = arvore_.root() / "fila";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path pasta = arvore_.root() / "pasta.crl";
    fs::create_directory(pasta);
    for (const fs::path& p : {vazio, arvore_.root() / "ausente.crl", fifo, pasta}) {
        SCOPED_TRACE(p.filename().string());
        const auto inicio = std::chrono::steady_clock::now();
        EXPECT_TRUE(lerArquivoBinario(p.string()).vazio());
        EXPECT_TRUE(lerArquivoCRL(p.string()).vazio());
        OrvX509CRL crl(p.string());
        EXPECT_TRUE(crl.vazia());
        EXPECT_EQ(crl.getVersao(), -1);
        EXPECT_EQ(crl.getEmissorCN(), "");
        EXPECT_EQ(crl.getNumeroLista(), nullptr);
        EXPECT_EQ(crl.getDataInicio(), nullptr);
        EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(5)) << "a reader blocked";
    }
    EXPECT_TRUE(lerArquivoBinario("").vazio());
}

TEST_F(CertLibCrlArquivo, BinaryReaderGivesTheWholeFile) {
    const Bytes dados = randomBytes(70000, 3);
    const fs::path p = escrever("dados.bin", dados);
    const BlocoDados b = lerArquivoBinario(p.string());
    EXPECT_EQ(Bytes(b.bytes().begin(), b.bytes().end()), dados);
}

TEST_F(CertLibCrlArquivo, TemporaryFolderIsPrivateWithTrailingSeparator) {
    const std::string pasta = pastaTemporaria();
    ASSERT_FALSE(pasta.empty());
    EXPECT_EQ(pasta.back(), '/');
    EXPECT_EQ(fs::path(pasta.substr(0, pasta.size() - 1)), orv::os::privateTempDir());
    EXPECT_EQ(pasta.rfind((arvore_.root() / "tmp").string(), 0), 0u) << "not under this test's TMPDIR";
    struct stat st {};
    ASSERT_EQ(::stat(pasta.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Garbage and cut DER never crash and end in the creation error; text that
// decodes to nothing ends there too.
TEST_F(CertLibCrlArquivo, GarbageFilesRaiseTheCreationError) {
    const Bytes der = lerBytes(pki("intermediate-ca.crl"));
    std::vector<std::pair<std::string, Bytes>> casos = {
        {"random", randomBytes(3000, 11)},
        {"not-base64", bytesDe("!!!! ???? ****")},
        {"cut-der", Bytes(der.begin(), der.begin() + static_cast<std::ptrdiff_t>(der.size() / 2))},
        {"der-plus-trailing", [&] { Bytes b = der; b.push_back(0); return b; }()},
        {"certificate-der", lerBytes(pki("ee-person.der"))},
    };
    for (const auto& [nome, conteudo] : casos) {
        SCOPED_TRACE(nome);
        const fs::path p = escrever(nome, conteudo);
        try {
            OrvX509CRL crl(p.string());
            FAIL() << "loaded";
        } catch (const OrvX509CRLCreateException& e) {
            EXPECT_STREQ(e.what(), "Erro ao criar objeto CRL");
            EXPECT_NE(e.getCodigo(), 0);
        } catch (const std::runtime_error& e) {
            // random bytes may hold "BEGIN" by chance: the armour error then
            EXPECT_STREQ(e.what(), "Erro ao extraindo cabeçalho da lcr");
        }
    }
}

}  // namespace
}  // namespace orv::certlib
