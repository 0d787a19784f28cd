// The .tspk package: what stamping writes (read back by unzip and openssl),
// verificaTSPK with its copies, hostile packages (names, counts, sizes), the
// private temporary folders, and the authority trust of every verifying
// operation.

#include <cstdlib>

#include "platform/os/StateLocations.h"
#include "platform/zip/ZipArchive.h"
#include "timestamp-server/engine/PacoteTspk.h"
#include "timestamp-server/tests/TspMotorSupport.h"

namespace orv::tspk::test {
namespace {

// Writes a ZIP with python's zipfile (independent of libzip): entries are
// (name, content file) pairs, stored in the given order.
void zipPorPython(const fs::path& destino, const std::vector<std::pair<std::string, fs::path>>& entradas,
                  const fs::path& pasta) {
    // zipfile stores each name exactly as given, so hostile names such as "../x", absolute paths
    // and duplicates reach the archive untouched; arguments after the destination alternate name
    // and content file.
    std::vector<std::string> argv{"python3", "-c",
                                  "import sys, zipfile\n"
                                  "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                                  "a = sys.argv[2:]\n"
                                  "for i in range(0, len(a), 2):\n"
                                  "    z.writestr(zipfile.ZipInfo(a[i]), open(a[i+1], 'rb').read(), zipfile.ZIP_DEFLATED)\n"
                                  "z.close()\n",
                                  destino.string()};
    for (const auto& [nome, arquivo] : entradas) {
        argv.push_back(nome);
        argv.push_back(arquivo.string());
    }
    // Runs inside `pasta`, so relative paths resolve there; the ASSERT in this void function only
    // ends the helper, leaving the caller to notice the missing archive.
    const Saida s = ferramenta(argv, pasta);
    ASSERT_EQ(s.codigo, 0) << s.texto;
}

// Prepends the 9-byte marker "OrvTSPK##" to an archive, the same 9 bytes that semMagica strips.
Bytes comMagica(const Bytes& zip) {
    const std::string magica = "OrvTSPK##";
    Bytes b(magica.size() + zip.size());
    std::copy(magica.begin(), magica.end(), b.begin());
    std::copy(zip.begin(), zip.end(), b.begin() + static_cast<std::ptrdiff_t>(magica.size()));
    return b;
}

// Hexadecimal text of a name's bytes, the form the hexadecimal-name cases use.
std::string hexDe(const std::string& texto) { return emHex(Bytes(texto.begin(), texto.end())); }

// Everything under the private temporary folder (the engine's folders live there).
std::vector<std::string> sobrasTemporarias() {
    // The error_code overload turns a missing folder into an empty list instead of an exception;
    // an empty list means the engine left nothing behind.
    std::vector<std::string> sobras;
    std::error_code e;
    for (const auto& item : fs::recursive_directory_iterator(orv::os::privateTempDir(), e))
        sobras.push_back(item.path().string());
    return sobras;
}

class TspOutPacote : public TspMotor {
protected:
    // Output kind 0 is the package: carimbarPacote expects a .tspk in saida.
    TspOutPacote() { motor->setTipoArqSaida(0); }

    // Stamps contrato.pdf as a package in saida/.
    fs::path carimbarPacote(const std::string& conteudo = "contrato de teste\n") {
        // The document is kept in `doc` for later comparisons with what is extracted.
        doc = documento("contrato.pdf", conteudo);
        EXPECT_EQ(motor->protocolaArquivo(doc.string()), CodigosTSPK::CONCEDIDO);
        // The expected package path is the document's name plus ".tspk", inside the output folder.
        return saida() / "contrato.pdf.tspk";
    }

    // The archive of a package without its 9-byte prefix, as a plain .zip.
    fs::path semMagica(const fs::path& pacote) {
        Bytes b = lerBytes(pacote);
        // The stripped copy is a plain ZIP for tools that read from offset zero.
        b.erase(b.begin(), b.begin() + 9);
        return arquivo("sem-magica.zip", b);
    }

    fs::path doc;
};

TEST_F(TspOutPacote, TspOutPacoteGravadoLidoPorUnzipEOpenssl) {
    const fs::path pacote = carimbarPacote();
    // getNomeArqSaida reports the package's full path after stamping.
    EXPECT_EQ(motor->getNomeArqSaida(), pacote.string());
    // The package is the only output.
    std::vector<std::string> saidas;
    // No separate .tsr or other file sits beside the package.
    for (const auto& item : fs::directory_iterator(saida())) saidas.push_back(item.path().filename().string());
    EXPECT_EQ(saidas, std::vector<std::string>{"contrato.pdf.tspk"});
    const Bytes b = lerBytes(pacote);
    ASSERT_GT(b.size(), 9u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 9), "OrvTSPK##");

    // unzip reads the archive behind the prefix: two entries, document first.
    const Saida lista = ferramenta({"unzip", "-l", pacote.string()}, pasta);
    // The leading space and newline keep " contrato.pdf" from matching inside " contrato.pdf.tsr".
    const auto posDoc = lista.texto.find(" contrato.pdf\n");
    const auto posTsr = lista.texto.find(" contrato.pdf.tsr\n");
    ASSERT_NE(posDoc, std::string::npos) << lista.texto;
    ASSERT_NE(posTsr, std::string::npos) << lista.texto;
    // The document is listed before the response.
    EXPECT_LT(posDoc, posTsr);
    EXPECT_NE(lista.texto.find("2 files"), std::string::npos) << lista.texto;

    // The entries, taken out by unzip, are the document and a response that openssl accepts for it.
    const fs::path zip = semMagica(pacote);
    fs::create_directories(pasta / "unzip");
    const Saida extraido = ferramenta({"unzip", "-o", zip.string(), "-d", "unzip"}, pasta);
    ASSERT_EQ(extraido.codigo, 0) << extraido.texto;
    EXPECT_EQ(lerBytes(pasta / "unzip" / "contrato.pdf"), lerBytes(doc));
    const auto v = openssl({"ts", "-verify", "-in", (pasta / "unzip" / "contrato.pdf.tsr").string(), "-data",
                            doc.string(), "-CAfile", pki("root-ca.pem").string(), "-untrusted",
                            pki("chain.pem").string()});
    EXPECT_NE(v.texto.find("Verification: OK"), std::string::npos) << v.texto;
    EXPECT_TRUE(sobrasTemporarias().empty());

    // A second stamp never replaces the package.
    const Bytes antes = lerBytes(pacote);
    // TSPK_EXISTE, and the old package keeps its bytes.
    EXPECT_EQ(motor->protocolaArquivo(doc.string()), CodigosTSPK::TSPK_EXISTE);
    EXPECT_EQ(lerBytes(pacote), antes);
}

TEST_F(TspOutPacote, TspOutPacoteVerificadoECopiado) {
    const fs::path pacote = carimbarPacote();
    // With an empty output path, copies land beside the package; afterwards getCaminhoArqSaida
    // reports that folder with a trailing slash.
    motor->setCaminhoArqSaida("");
    struct Caso {
        const char* nome;
        int operacao;
        int sobrescrever;
        int esperado;
        bool documentoEscrito;
        bool respostaEscrita;
    };
    // Cases run in order over one shared folder: operation 1 writes the document, 2 the response,
    // 3 both; repeating an operation without overwriting reports the matching *_EXISTE code, and
    // the "written" flags stay true because earlier cases wrote those files.
    const Caso casos[] = {
        {"so_verifica", 0, 0, CodigosTSPK::VALIDO_CONFERE, false, false},
        {"documento", 1, 0, CodigosTSPK::VALIDO_CONFERE, true, false},
        {"documento_existe", 1, 0, CodigosTSPK::DOCUMENTO_EXISTE, true, false},
        {"documento_sobrescrito", 1, 1, CodigosTSPK::VALIDO_CONFERE, true, false},
        {"resposta", 2, 0, CodigosTSPK::VALIDO_CONFERE, true, true},
        {"resposta_existe", 2, 0, CodigosTSPK::TSR_EXISTE, true, true},
        {"ambos_sobrescritos", 3, 1, CodigosTSPK::VALIDO_CONFERE, true, true},
    };
    for (const auto& c : casos) {
        motor->setOperacao(c.operacao);
        motor->setExtrairSobreescrevendo(c.sobrescrever);
        EXPECT_EQ(motor->verificaTSPK(pacote.string()), c.esperado) << c.nome;
        EXPECT_EQ(fs::exists(saida() / "contrato.pdf"), c.documentoEscrito) << c.nome;
        EXPECT_EQ(fs::exists(saida() / "contrato.pdf.tsr"), c.respostaEscrita) << c.nome;
        EXPECT_TRUE(sobrasTemporarias().empty()) << c.nome;
    }
    EXPECT_EQ(motor->getCaminhoArqSaida(), saida().string() + "/");
    EXPECT_EQ(lerBytes(saida() / "contrato.pdf"), lerBytes(doc));
    const auto v = openssl({"ts", "-verify", "-in", (saida() / "contrato.pdf.tsr").string(), "-data", doc.string(),
                            "-CAfile", pki("root-ca.pem").string(), "-untrusted", pki("chain.pem").string()});
    EXPECT_NE(v.texto.find("Verification: OK"), std::string::npos) << v.texto;
    // After a verification the output name is empty, while the receipt hash is filled.
    EXPECT_EQ(motor->getNomeArqSaida(), "");
    EXPECT_EQ(motor->getHashRecibo().empty(), false);

    // Under another name the package still verifies; the copy takes the package's base name.
    fs::copy_file(pacote, saida() / "outro.tspk");
    // The copy is named outro.tspk, so operation 1 writes the document as "outro", the package
    // name without ".tspk".
    motor->setOperacao(1);
    motor->setExtrairSobreescrevendo(0);
    EXPECT_EQ(motor->verificaTSPK((saida() / "outro.tspk").string()), CodigosTSPK::VALIDO_CONFERE);
    EXPECT_EQ(lerBytes(saida() / "outro"), lerBytes(doc));
}

// Entry names written as hexadecimal text are written under the decoded name.
TEST_F(TspOutPacote, TspOutPacoteNomesHexadecimais) {
    // The real entries are pulled out and repacked under hexadecimal names with python, around the
    // engine's own writer.
    const fs::path pacote = carimbarPacote();
    const fs::path zip = semMagica(pacote);
    fs::create_directories(pasta / "ent");
    ASSERT_EQ(ferramenta({"unzip", "-o", zip.string(), "-d", "ent"}, pasta).codigo, 0);
    zipPorPython(pasta / "hex.zip",
                 {{hexDe("contrato.pdf"), pasta / "ent" / "contrato.pdf"},
                  {hexDe("contrato.pdf.tsr"), pasta / "ent" / "contrato.pdf.tsr"}},
                 pasta);
    const fs::path hex = arquivo("hex.tspk", comMagica(lerBytes(pasta / "hex.zip")));
    fs::create_directories(pasta / "alvo");
    std::string nomeDoc, nomeResp;
    // extrairTSPK returns the decoded names through its output parameters; the target folder ends
    // in a slash.
    ASSERT_EQ(PacoteTspk::extrairTSPK(hex.string(), (pasta / "alvo").string() + "/", nomeDoc, nomeResp),
              CodigosTSPK::SUCESSO);
    EXPECT_EQ(nomeDoc, "contrato.pdf");
    EXPECT_EQ(nomeResp, "contrato.pdf.tsr");
    motor->setOperacao(0);
    EXPECT_EQ(motor->verificaTSPK(hex.string()), CodigosTSPK::VALIDO_CONFERE);
}

// One hostile archive: its entries in order and the code verificaTSPK must return.
struct PacoteHostil {
    const char* nome;
    // "<tsr>" takes the real response extracted from a fresh package; any other text becomes the
    // entry's bytes.
    std::vector<std::pair<std::string, std::string>> entradas;  // name, content ("<tsr>": a real response)
    int esperado;
};
// Names the case in test listings.
void PrintTo(const PacoteHostil& c, std::ostream* os) { *os << c.nome; }

// Each parameter runs on a fresh TspOutPacote fixture with its own authority and folder.
class TspOutPacoteHostil : public TspOutPacote, public ::testing::WithParamInterface<PacoteHostil> {};

// Refused as a package; nothing written outside the private folder, which is gone afterwards.
TEST_P(TspOutPacoteHostil, TspOutRecusado) {
    const auto& c = GetParam();
    const fs::path original = carimbarPacote();
    const fs::path zip = semMagica(original);
    fs::create_directories(pasta / "ent");
    ASSERT_EQ(ferramenta({"unzip", "-o", zip.string(), "-d", "ent"}, pasta).codigo, 0);
    fs::create_directories(pasta / "hostil");
    std::vector<std::pair<std::string, fs::path>> entradas;
    // `n` numbers the content files so entries with different contents never share one.
    int n = 0;
    for (const auto& [nome, conteudo] : c.entradas) {
        fs::path arquivoEntrada = pasta / "ent" / "contrato.pdf.tsr";
        if (conteudo != "<tsr>") {
            arquivoEntrada = pasta / ("conteudo" + std::to_string(n++));
            gravarTexto(arquivoEntrada, conteudo);
        }
        entradas.emplace_back(nome, arquivoEntrada);
    }
    zipPorPython(pasta / "hostil.zip", entradas, pasta);
    // Deep inside the work folder, so that "../" names would land in it.
    const fs::path fundo = pasta / "a" / "b" / "c";
    fs::create_directories(fundo);
    const fs::path pacote = fundo / "hostil.tspk";
    gravarBytes(pacote, comMagica(lerBytes(pasta / "hostil.zip")));

    // Sorted listing of the whole state tree before the call, compared with the one after.
    const auto antes = [&] {
        std::vector<std::string> v;
        for (const auto& i : fs::recursive_directory_iterator(arvore.root())) v.push_back(i.path().string());
        std::sort(v.begin(), v.end());
        return v;
    }();
    // Operation 3 with overwriting on, so a refusal comes from the package checks and not from
    // existing files.
    motor->setOperacao(3);
    motor->setExtrairSobreescrevendo(1);
    EXPECT_EQ(motor->verificaTSPK(pacote.string()), c.esperado);
    std::vector<std::string> depois;
    for (const auto& i : fs::recursive_directory_iterator(arvore.root())) depois.push_back(i.path().string());
    std::sort(depois.begin(), depois.end());
    EXPECT_EQ(depois, antes);
    EXPECT_TRUE(sobrasTemporarias().empty());
}

// Entry counts other than two give PACOTE_SEM_DUAS_ENTRADAS; every unsafe name, hexadecimal names
// checked after decoding, a duplicate name, and a response entry of (1 << 20) + 1 = 1048577 bytes
// give NAO_E_PACOTE.
INSTANTIATE_TEST_SUITE_P(
    TspOutCasos, TspOutPacoteHostil,
    ::testing::Values(
        PacoteHostil{"tres_entradas", {{"a.pdf", "x"}, {"a.pdf.tsr", "<tsr>"}, {"b", "y"}},
                     CodigosTSPK::PACOTE_SEM_DUAS_ENTRADAS},
        PacoteHostil{"uma_entrada", {{"a.pdf", "x"}}, CodigosTSPK::PACOTE_SEM_DUAS_ENTRADAS},
        PacoteHostil{"subindo", {{"../x.pdf", "x"}, {"../x.pdf.tsr", "<tsr>"}}, CodigosTSPK::NAO_E_PACOTE},
        PacoteHostil{"absoluto", {{"/tmp/x.pdf", "x"}, {"/tmp/x.pdf.tsr", "<tsr>"}}, CodigosTSPK::NAO_E_PACOTE},
        PacoteHostil{"subpasta", {{"d/x.pdf", "x"}, {"x.pdf.tsr", "<tsr>"}}, CodigosTSPK::NAO_E_PACOTE},
        PacoteHostil{"barra_invertida", {{"..\\x.pdf", "x"}, {"x.pdf.tsr", "<tsr>"}}, CodigosTSPK::NAO_E_PACOTE},
        PacoteHostil{"ponto_ponto", {{"..", "x"}, {"x.pdf.tsr", "<tsr>"}}, CodigosTSPK::NAO_E_PACOTE},
        PacoteHostil{"controle", {{"x\x01.pdf", "x"}, {"x.pdf.tsr", "<tsr>"}}, CodigosTSPK::NAO_E_PACOTE},
        PacoteHostil{"hex_subindo", {{"2E2E2F2E2E2F78", "x"}, {"x.pdf.tsr", "<tsr>"}}, CodigosTSPK::NAO_E_PACOTE},
        PacoteHostil{"hex_barra", {{"6162632F78797A", "x"}, {"x.tsr", "<tsr>"}}, CodigosTSPK::NAO_E_PACOTE},
        PacoteHostil{"hex_ponto", {{"2E", "x"}, {"x.pdf.tsr", "<tsr>"}}, CodigosTSPK::NAO_E_PACOTE},
        PacoteHostil{"nomes_iguais", {{"x.tsr", "x"}, {"x.tsr", "<tsr>"}}, CodigosTSPK::NAO_E_PACOTE},
        PacoteHostil{"resposta_enorme", {{"x.pdf", "x"}, {"x.pdf.tsr", std::string((1u << 20) + 1, '0')}},
                     CodigosTSPK::NAO_E_PACOTE}),
    [](const auto& i) { return std::string(i.param.nome); });

// Files that only look like packages, each refused without leftovers in the private temporary
// folder.
TEST_F(TspOutPacote, TspOutArquivosQueNaoSaoPacotes) {
    struct Caso {
        const char* nome;
        std::string arquivo;
        Bytes conteudo;
        int esperado;
    };
    // "sem_magica" starts straight with a ZIP signature, "curto" is shorter than the 9-byte
    // prefix, and "extensao_maiuscula" shows the ".tspk" extension check is case-sensitive and
    // comes before the content.
    const Caso casos[] = {
        {"sem_magica", "a.tspk", Bytes{'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0}, CodigosTSPK::NAO_E_PACOTE},
        {"curto", "b.tspk", Bytes{'O', 'r', 'v'}, CodigosTSPK::NAO_E_PACOTE},
        {"vazio", "c.tspk", Bytes{}, CodigosTSPK::NAO_E_PACOTE},
        {"magica_e_lixo", "d.tspk", comMagica(Bytes(200, 0x41)), CodigosTSPK::NAO_E_PACOTE},
        {"extensao_maiuscula", "e.TSPK", comMagica(Bytes(20, 0)), CodigosTSPK::NAO_E_TSPK},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(motor->verificaTSPK(arquivo(c.arquivo, c.conteudo).string()), c.esperado) << c.nome;
        EXPECT_TRUE(sobrasTemporarias().empty()) << c.nome;
    }
    EXPECT_EQ(motor->verificaTSPK((pasta / "nada.tspk").string()), CodigosTSPK::ARQUIVO_INEXISTENTE);
}

// A document whose name no reader would take is refused before anything is sent.
TEST_F(TspOutPacote, TspOutDocumentoDeNomeRecusado) {
    // The newline in the name is refused with ARQUIVO_NAO_COMPACTADO before any request or output.
    const fs::path d = documento("linha\nquebrada.pdf");
    EXPECT_EQ(motor->protocolaArquivo(d.string()), CodigosTSPK::ARQUIVO_NAO_COMPACTADO);
    EXPECT_EQ(tsa->requestCount(), 0u);
    EXPECT_TRUE(fs::is_empty(saida()));
    EXPECT_TRUE(sobrasTemporarias().empty());
}

// isSafeEntryName refuses empty, ".", "..", either slash, NUL (a 3-byte string with an embedded
// zero), newline and DEL, but accepts spaces, accented UTF-8 and "...".
TEST(TspOutNomes, TspOutNomesDeEntradaSeguros) {
    orv::testing::TempStateTree arvore;
    struct {
        std::string nome;
        bool seguro;
    } casos[] = {{"contrato.pdf", true}, {"a b.tsr", true}, {"relatório.pdf", true}, {"", false}, {".", false},
                 {"..", false}, {"a/b", false}, {"a\\b", false}, {std::string("a\0b", 3), false},
                 {"a\nb", false}, {"a\x7f", false}, {"...", true}};
    for (const auto& c : casos) EXPECT_EQ(orv::zip::isSafeEntryName(c.nome), c.seguro) << c.nome;
}

// ---- authority trust of the verifying operations ------------------------------------------------

// A token from a signer without the purpose, or from outside the trusted
// roots, is never packaged (with the usage check off too): the suite's own
// verifier would refuse the package.
TEST_F(TspOutPacote, TspOutPacoteDeAutoridadeNaoConfiavel) {
    // Each signer answers through responderComToken with a token built for the query, so only the
    // signer differs from an accepted stamp.
    for (const std::string assinante : {"ee-person", "ee-unrelated"}) {
        responderComToken(assinante);
        motor->setAlgoritmo(256);
        // The usage check is off, and the token is still refused and never packaged.
        motor->setVerificaOIDTimestamp(0);
        const fs::path d = documento(assinante + ".pdf");
        EXPECT_EQ(motor->protocolaArquivo(d.string()), CodigosTSPK::AUTORIDADE_NAO_CONFIAVEL) << assinante;
        EXPECT_FALSE(fs::exists(saida() / (assinante + ".pdf.tspk"))) << assinante;
    }
}

// The authority's certificate must chain to a ROOT store: without the test
// root there, the same response that verified is refused.
TEST_F(TspOutPacote, TspOutRaizRemovidaRecusaOToken) {
    // Output kind 1 writes a bare .tsr beside the document name in saida.
    motor->setTipoArqSaida(1);
    const fs::path d = documento();
    ASSERT_EQ(motor->protocolaArquivo(d.string()), CodigosTSPK::CONCEDIDO);
    const fs::path tsr = saida() / "contrato.pdf.tsr";
    EXPECT_EQ(motor->verificaTSR(tsr.string(), d.string()), CodigosTSPK::VALIDO_CONFERE);
    // The test root was added to CurrentUser ROOT by confiarRaizTeste in the fixture's
    // constructor; here it is removed by its SHA-1 thumbprint.
    auto raiz = orv::crypt::CertificateStore::open(orv::crypt::StoreScope::CurrentUser, "ROOT");
    ASSERT_TRUE(raiz.remove(orv::crypt::CertificateContext::fromFile(pki("root-ca.pem")).sha1()));
    // The same response and document, now refused as AUTORIDADE_NAO_CONFIAVEL.
    EXPECT_EQ(motor->verificaTSR(tsr.string(), d.string()), CodigosTSPK::AUTORIDADE_NAO_CONFIAVEL);
}

}  // namespace
}  // namespace orv::tspk::test
