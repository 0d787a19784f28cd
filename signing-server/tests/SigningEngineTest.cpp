// The signing engine from C++: file and memory signatures, attached and
// detached, with and without the certification path, each checked by
// `openssl cms -verify` and read back with `openssl cms -cmsout -print`.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "SigningTestSupport.h"
#include "platform/cms/SignedDataMessage.h"
#include "certificate-library/Codificacao.h"
#include "signing-server/engine/Signer.h"

namespace orv::signing::testing {
namespace {

constexpr const char* kOidNome = "1.3.6.1.4.1.311.88.2.1";
constexpr const char* kOidDescricao = "1.3.6.1.4.1.311.88.2.2";

struct CasoArquivo {
    const char* nome;
    bool desanexada;
    bool caminho;       // path option
    bool horario;       // setDataHora(15, 3, 2010, 12, 0, 0, 0) first
    const char* descricao;
};

class SigningEngineFile : public ::testing::TestWithParam<CasoArquivo> {};

TEST_P(SigningEngineFile, WritesWhatOpensslVerifiesAndReads) {
    const CasoArquivo& c = GetParam();
    ArvoreComPki arvore;
    const fs::path doc = arvore.pasta() / "Relatório de contrato.pdf";
    gravarTexto(doc, "%PDF-1.4 conteúdo do contrato\n");
    Signer signer;
    if (c.horario) {
        ASSERT_EQ(signer.setDataHora(15, 3, 2010, 12, 0, 0, 0), 1);
    }

    ASSERT_EQ(signer.assineArquivo(doc.string(), "", c.descricao, arvore.pessoa(), c.desanexada ? 1 : 0,
                                   c.caminho ? 1 : 0),
              1);
    // The output name is the document's full name plus ".p7d" when detached, else ".p7s", so the
    // attached case expects "Relatório de contrato.pdf.p7s" in the same folder.
    const fs::path saida = doc.string() + (c.desanexada ? ".p7d" : ".p7s");
    ASSERT_TRUE(fs::exists(saida));
    std::string diagnostico;
    // Without the path option the signature carries the signer's certificate
    // alone, so openssl gets the intermediate apart; with it, only the root.
    EXPECT_TRUE(opensslVerifica(saida, c.desanexada ? std::optional(doc) : std::nullopt, !c.caminho, &diagnostico))
        << diagnostico;

    const std::string impressao = opensslImprime(saida);
    // The "<ABSENT>" marker appears once in a detached signature and never in an attached one.
    EXPECT_EQ(ocorrencias(impressao, "eContent: <ABSENT>"), c.desanexada ? 1 : 0);
    // The name attribute holds only the document's file name, without its folder, as UTF-16LE
    // octets.
    EXPECT_EQ(atributoOctetos(impressao, kOidNome), utf16le(u"Relatório de contrato.pdf"));
    // An empty description string means no description attribute at all, not an empty one.
    if (*c.descricao) {
        EXPECT_EQ(atributoOctetos(impressao, kOidDescricao), utf16le(u"Descrição: assinado em São Paulo"));
    } else {
        EXPECT_EQ(atributoOctetos(impressao, kOidDescricao), std::nullopt);
    }
    if (c.horario) {
        // The fields given to setDataHora come back unchanged under GMT, so the test expects no
        // shift by the local time zone.
        EXPECT_EQ(horarioAssinatura(impressao), "Mar 15 12:00:00 2010 GMT");
    }
    // SHA-256 in digestAlgorithms and the signer; the signature algorithm names it.
    EXPECT_EQ(ocorrencias(impressao, "algorithm: sha256 (2.16.840.1.101.3.4.2.1)"), 2);
    EXPECT_EQ(orv::cms::SignedDataMessage::decodeFile(saida).signer(0).signatureAlgorithm().oid,
              "1.2.840.113549.1.1.11");
    // No SHA-1 may appear anywhere in the structure.
    EXPECT_EQ(ocorrencias(impressao, "algorithm: sha1 (1.3.14.3.2.26)"), 0);
    // Path option: signer, intermediate and root, and each CRL once: the
    // intermediate's, and the root's (which serves the intermediate and the
    // root itself).
    EXPECT_EQ(ocorrencias(impressao, "d.certificate:"), c.caminho ? 3 : 1);
    EXPECT_EQ(ocorrencias(impressao, "d.crl:"), c.caminho ? 2 : 0);
    // This matches the root CRL's issuer followed by its lastUpdate field; a count of exactly one
    // with the path option shows the root's CRL is not added twice.
    EXPECT_EQ(ocorrencias(impressao, "CN=AC Raiz Teste Orv\n          lastUpdate"), c.caminho ? 1 : 0);

    // The object's text is the file, in the memory format (hexadecimal).
    EXPECT_EQ(signer.textoAssinatura(), orv::certlib::binarioParaHex(lerArquivo(saida)));
}

// The generator turns each case's name into the test name, for example
// Casos/SigningEngineFile.WritesWhatOpensslVerifiesAndReads/attached.
INSTANTIATE_TEST_SUITE_P(Casos, SigningEngineFile, ::testing::Values(
    CasoArquivo{"attached", false, false, false, ""},
    CasoArquivo{"detached", true, false, false, ""},
    CasoArquivo{"attached_path", false, true, false, ""},
    CasoArquivo{"detached_path", true, true, false, ""},
    CasoArquivo{"attached_time_description", false, false, true, "Descrição: assinado em São Paulo"},
    CasoArquivo{"detached_path_time_description", true, true, true, "Descrição: assinado em São Paulo"}),
    [](const auto& info) { return std::string(info.param.nome); });

// The text of a memory signature back to DER, by the format it was made in.
Bytes decodificar(const std::string& texto, int formato) {
    std::vector<std::uint8_t> bytes;
    // Only format 0 reads hexadecimal. Formats 1 and 2 both take the Base64 branch, because a
    // signature made from raw input is returned as Base64 text too.
    if (formato == 0) {
        EXPECT_GE(orv::certlib::hexParaBinario(texto, bytes), 1);
    } else {
        bool invalido = false;
        bytes = orv::certlib::decodificarBase64(texto, &invalido);
        EXPECT_FALSE(invalido);
    }
    return bytes;
}

struct CasoMemoria {
    const char* nome;
    // Format 0 is hexadecimal, 1 is Base64, and 2 is the raw text (see the choice of input text
    // below).
    int formato;
    bool desanexada;
};

class SigningEngineMemory : public ::testing::TestWithParam<CasoMemoria> {};

TEST_P(SigningEngineMemory, SignsDataInEachFormat) {
    const CasoMemoria& c = GetParam();
    ArvoreComPki arvore;
    // 100 bytes: the Base64 signature runs over several 76-character lines.
    const std::string conteudo = "documento em memória, com acentos: ação, conteúdo; e mais texto para passar de cem bytes";
    const Bytes dados = bytesDe(conteudo);
    // The input is encoded to match the format set on the signer. Raw format passes the string
    // unchanged, accents included.
    const std::string texto = c.formato == 0   ? orv::certlib::binarioParaHex(dados)
                              : c.formato == 1 ? orv::certlib::codificarBase64(dados)
                                               : conteudo;
    Signer signer;
    ASSERT_EQ(signer.setFormatoDadosMemoria(c.formato), 1);
    // The second argument is stored as the description attribute, checked below under
    // kOidDescricao.
    ASSERT_EQ(signer.assineMem(texto, "memória", arvore.pessoa(), c.desanexada ? 1 : 0, 0), 1);

    const std::string assinatura = signer.textoAssinatura();
    if (c.formato == 0) {
        // Hexadecimal signature text uses only upper-case digits, with no blanks or line breaks.
        EXPECT_EQ(assinatura.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    } else {
        // Lines of exactly 76 characters ended by CR LF, then the last one.
        std::size_t inicio = 0;
        // The loop steps from one CR LF to the next; every line before the last must be exactly 76
        // characters long.
        for (std::size_t fim; (fim = assinatura.find("\r\n", inicio)) != std::string::npos; inicio = fim + 2)
            EXPECT_EQ(fim - inicio, 76u);
        EXPECT_LE(assinatura.size() - inicio, 76u);
        // At least one break must have been found, so the text spans more than one line.
        EXPECT_GT(inicio, 0u);
    }
    const fs::path arquivo = arvore.pasta() / "memoria.p7s";
    gravarArquivo(arquivo, decodificar(assinatura, c.formato));
    const fs::path original = arvore.pasta() / "original.bin";
    gravarArquivo(original, dados);
    std::string diagnostico;
    // Detached signatures are checked against the original bytes written beside them.
    EXPECT_TRUE(opensslVerifica(arquivo, c.desanexada ? std::optional(original) : std::nullopt, true, &diagnostico))
        << diagnostico;
    const std::string impressao = opensslImprime(arquivo);
    // Memory signatures carry no document name.
    EXPECT_EQ(atributoOctetos(impressao, kOidNome), std::nullopt);
    EXPECT_EQ(atributoOctetos(impressao, kOidDescricao), utf16le(u"memória"));
    // Even without setDataHora, a signing time is present, taken from the clock.
    EXPECT_TRUE(horarioAssinatura(impressao).has_value());
}

INSTANTIATE_TEST_SUITE_P(Formatos, SigningEngineMemory, ::testing::Values(
    CasoMemoria{"hex_attached", 0, false}, CasoMemoria{"hex_detached", 0, true},
    CasoMemoria{"base64_attached", 1, false}, CasoMemoria{"base64_detached", 1, true},
    CasoMemoria{"raw_attached", 2, false}, CasoMemoria{"raw_detached", 2, true}),
    [](const auto& info) { return std::string(info.param.nome); });

// A hexadecimal text with blanks and lower case, and Base64 in lines, decode
// to the same bytes as their plain forms: the signed content is the same.
TEST(SigningEngineMemoryInput, LenientFormsSignTheSameBytes) {
    ArvoreComPki arvore;
    struct Caso {
        int formato;
        std::string texto;
    };
    const std::string esperado = "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string hexEspacado;
    // Each byte becomes two lower-case hex digits and a blank; for example 'A' gives "41 ". The
    // buffer of 4 holds those three characters and the terminating NUL.
    for (unsigned char ch : esperado) {
        char par[4];
        std::snprintf(par, sizeof par, "%02x ", ch);
        hexEspacado += par;
    }
    // The 91 bytes of esperado encode to 124 Base64 characters, more than one 76-character line.
    // The decoder must therefore accept the encoder's own line breaks.
    for (const Caso& caso : {Caso{0, hexEspacado}, Caso{1, orv::certlib::codificarBase64(bytesDe(esperado))}}) {
        Signer signer;
        ASSERT_EQ(signer.setFormatoDadosMemoria(caso.formato), 1);
        // The signature is attached (fourth argument 0), so openssl can extract the signed content
        // from it.
        ASSERT_EQ(signer.assineMem(caso.texto, "", arvore.pessoa(), 0, 0), 1);
        const fs::path arquivo = arvore.pasta() / "m.p7s";
        gravarArquivo(arquivo, decodificar(signer.textoAssinatura(), caso.formato));
        const fs::path conteudo = arvore.pasta() / "conteudo";
        // "-binary" keeps openssl from translating line endings, so the extracted bytes are
        // exactly those signed. "-purpose any" drops the key-usage purpose check.
        const Resultado r = executar({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", arquivo.string(),
                                      "-CAfile", pki("chain.pem").string(), "-purpose", "any", "-out",
                                      conteudo.string()});
        ASSERT_EQ(r.codigo, 0) << r.saida;
        // The extracted content must equal the plain bytes, proving that the blanks, the lower
        // case and the line breaks were dropped before signing.
        EXPECT_EQ(lerArquivo(conteudo), bytesDe(esperado)) << "format " << caso.formato;
    }
}

struct CasoSaida {
    const char* nome;
    const char* caminho;   // output path; {out} is the output folder, {docs} the document's
    const char* esperado;            // output file of an attached signature
    const char* esperadoDesanexada;  // and of a detached one
};

class SigningEngineOutputPath : public ::testing::TestWithParam<CasoSaida> {};

// Each marker is replaced wherever it occurs, {out} before {docs}.
std::string expandir(std::string texto, const fs::path& out, const fs::path& docs) {
    for (auto [marca, valor] : {std::pair{"{out}", out.string()}, std::pair{"{docs}", docs.string()}}) {
        for (std::size_t p; (p = texto.find(marca)) != std::string::npos;) texto.replace(p, std::strlen(marca), valor);
    }
    return texto;
}

TEST_P(SigningEngineOutputPath, FollowsTheOutputRules) {
    const CasoSaida& c = GetParam();
    ArvoreComPki arvore;
    const fs::path docs = arvore.pasta();
    // The output folder sits beside the document folder under the tree's root, so the two kinds of
    // expected paths differ.
    const fs::path out = arvore.raiz() / "out";
    fs::create_directories(out);
    const fs::path doc = docs / "a.pdf";
    gravarTexto(doc, "documento a");
    Signer signer;
    // One Signer signs twice, attached and then detached, with the same output path. For
    // "{out}/b.p7s" this gives b.p7s, then b.p7s.p7d.
    for (const bool desanexada : {false, true}) {
        SCOPED_TRACE(desanexada ? "detached" : "attached");
        const std::string esperado = expandir(desanexada ? c.esperadoDesanexada : c.esperado, out, docs);
        const std::string caminho = expandir(c.caminho, out, docs);
        ASSERT_EQ(signer.assineArquivo(doc.string(), caminho, "", arvore.pessoa(), desanexada ? 1 : 0, 0), 1);
        EXPECT_TRUE(fs::exists(esperado)) << esperado;
        EXPECT_TRUE(opensslVerifica(esperado, desanexada ? std::optional(doc) : std::nullopt, true));
    }
}

// An empty path puts the signature beside the document, named after it. A path ending in a
// separator names a folder, and the document's name loses its extension (a.pdf gives a.p7s). A
// name already ending in the right extension is kept, otherwise the extension is added. A bare
// name goes to the document's folder. The extension is compared case-sensitively. A folder named
// without a separator is taken as a file name.
INSTANTIATE_TEST_SUITE_P(Regras, SigningEngineOutputPath, ::testing::Values(
    CasoSaida{"empty_beside_document", "", "{docs}/a.pdf.p7s", "{docs}/a.pdf.p7d"},
    CasoSaida{"folder_with_separator", "{out}/", "{out}/a.p7s", "{out}/a.p7d"},
    CasoSaida{"full_name_with_extension", "{out}/b.p7s", "{out}/b.p7s", "{out}/b.p7s.p7d"},
    CasoSaida{"full_name_with_detached_extension", "{out}/b.p7d", "{out}/b.p7d.p7s", "{out}/b.p7d"},
    CasoSaida{"full_name_without_extension", "{out}/b", "{out}/b.p7s", "{out}/b.p7d"},
    CasoSaida{"bare_name_goes_beside_document", "b.txt", "{docs}/b.txt.p7s", "{docs}/b.txt.p7d"},
    CasoSaida{"extension_compared_exactly", "{out}/b.P7S", "{out}/b.P7S.p7s", "{out}/b.P7S.p7d"},
    CasoSaida{"folder_without_separator", "{out}", "{out}.p7s", "{out}.p7d"}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(SigningEngineSigningTime, ASetTimeServesOneSignatureOnly) {
    ArvoreComPki arvore;
    const fs::path doc = arvore.pasta() / "a.txt";
    gravarTexto(doc, "texto");
    Signer signer;
    struct Caso {
        int dia, mes, ano, hora, minutos, segundos, ms;
        int esperado;
    };
    // Refused values change nothing: the earlier time stays set.
    ASSERT_EQ(signer.setDataHora(15, 3, 2010, 12, 0, 0, 0), 1);
    // Every case is refused with -30026: 29 February 2011 (not a leap year), years 1949 and 2050
    // (outside 1950–2049), 31 April, month 13, hour 24, minute 60, 1000 ms and day 0.
    for (const Caso& c : {Caso{29, 2, 2011, 0, 0, 0, 0, -30026}, Caso{1, 1, 1949, 0, 0, 0, 0, -30026},
                          Caso{1, 1, 2050, 0, 0, 0, 0, -30026}, Caso{31, 4, 2010, 0, 0, 0, 0, -30026},
                          Caso{1, 13, 2010, 0, 0, 0, 0, -30026}, Caso{1, 1, 2010, 24, 0, 0, 0, -30026},
                          Caso{1, 1, 2010, 0, 60, 0, 0, -30026}, Caso{1, 1, 2010, 0, 0, 0, 1000, -30026},
                          Caso{0, 1, 2010, 0, 0, 0, 0, -30026}})
        EXPECT_EQ(signer.setDataHora(c.dia, c.mes, c.ano, c.hora, c.minutos, c.segundos, c.ms), c.esperado)
            << c.dia << "/" << c.mes << "/" << c.ano << " " << c.hora << ":" << c.minutos << " ." << c.ms;

    ASSERT_EQ(signer.assineArquivo(doc.string(), "", "", arvore.pessoa(), 0, 0), 1);
    // The first signature after a valid setDataHora uses the time that was set.
    EXPECT_EQ(horarioAssinatura(opensslImprime(doc.string() + ".p7s")), "Mar 15 12:00:00 2010 GMT");
    // The next signature takes the clock again.
    ASSERT_EQ(signer.assineArquivo(doc.string(), "", "", arvore.pessoa(), 0, 0), 1);
    const std::optional<std::string> depois = horarioAssinatura(opensslImprime(doc.string() + ".p7s"));
    ASSERT_TRUE(depois);
    // The second signature must not carry 2010, showing that the time set earlier was used up by
    // one signature.
    EXPECT_EQ(depois->find("2010"), std::string::npos) << *depois;

    // The edges of the range are accepted.
    EXPECT_EQ(signer.setDataHora(1, 1, 1950, 0, 0, 0, 0), 1);
    EXPECT_EQ(signer.setDataHora(31, 12, 2049, 23, 59, 59, 999), 1);
    // 29 February 2012 is accepted, because 2012 is a leap year.
    EXPECT_EQ(signer.setDataHora(29, 2, 2012, 0, 0, 0, 0), 1);
}

TEST(SigningEngineDigests, FileAndTextDigests) {
    // Digests need no PKI, only a temporary folder for the files.
    orv::testing::TempStateTree arvore;
    const fs::path abc = arvore.root() / "abc.txt";
    gravarTexto(abc, "abc");
    const fs::path vazio = arvore.root() / "vazio.txt";
    gravarTexto(vazio, "");
    const Signer signer;
    const std::string sha1Abc = "A9993E364706816ABA3E25717850C26C9CD0D89D";
    // hashDoArquivo returns the file's SHA-1 as upper-case hexadecimal.
    EXPECT_EQ(signer.hashDoArquivo(abc.string()), sha1Abc);
    EXPECT_EQ(signer.hashDoArquivo((arvore.root() / "nao-existe").string()), "");
    // An empty file gives "", unlike hashDados with length 0, which returns the digest of no
    // bytes.
    EXPECT_EQ(signer.hashDoArquivo(vazio.string()), "");
    // A directory path is refused like a missing file.
    EXPECT_EQ(signer.hashDoArquivo(arvore.root().string()), "");
    EXPECT_EQ(signer.hashDados("abc", 3), sha1Abc);
    // Only the first three characters are hashed, so the trailing "def" is ignored.
    EXPECT_EQ(signer.hashDados("abcdef", 3), sha1Abc);
    EXPECT_EQ(signer.hashDados("abc", 0), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
    // A length beyond the text, or negative, is refused: nothing past the text is read.
    EXPECT_EQ(signer.hashDados("abc", 4), "");
    EXPECT_EQ(signer.hashDados("abc", -1), "");
}

// A certificate only in the local machine's "MY" store is found and used.
TEST(SigningEngineStores, FindsTheCertificateInTheMachineStore) {
    ArvoreComPki arvore;
    // The identifier returned by the import is what assineArquivo takes as the signer.
    const std::string empresa = arvore.importarPkcs12("ee-company", true);
    const fs::path doc = arvore.pasta() / "a.txt";
    gravarTexto(doc, "texto");
    Signer signer;
    ASSERT_EQ(signer.assineArquivo(doc.string(), "", "", empresa, 0, 0), 1);
    EXPECT_TRUE(opensslVerifica(doc.string() + ".p7s", std::nullopt, true));
    // The subject line confirms that the imported company certificate, not the personal one,
    // signed the document.
    EXPECT_NE(opensslImprime(doc.string() + ".p7s").find("CN=EMPRESA TESTE LTDA:11222333000181") , std::string::npos);
}

}  // namespace
}  // namespace orv::signing::testing
