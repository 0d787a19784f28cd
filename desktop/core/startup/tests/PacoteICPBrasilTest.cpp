// The shipped ICP-Brasil bundle: each record is one of the published roots
// (checked with openssl against the published SHA-1), and installing it
// through the real signing server asks the ROOT confirmation for every root:
// yes installs them all, no is reported as a failure and adds nothing.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "desktop/core/startup/InstalacaoCertificadoRaiz.h"
#include "desktop/core/startup/RepositorioRaizCom.h"
#include "desktop/core/texts/TextoIdioma.h"
#include "platform/com/Runtime.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/TrustGate.h"
#include "platform/os/testing/Executar.h"
#include "platform/os/testing/Regex.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::inicio {
namespace {

namespace fs = std::filesystem;

// The bundle shipped in the program files, which both test groups read.
const fs::path kPacote = fs::path(ORV_PROGRAM_FILES) / "certificadosICPBrasil.cer";

// Reads the whole file as bytes; a missing file reads as an empty string.
std::string ler(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The SHA-1 column of the roots' README.
std::set<std::string> sha1Publicados() {
    std::set<std::string> s;
    const std::string readme = ler(ORV_ICP_ROOTS_README);
    // Matches table rows whose first cell names a raiz-brasileira .der file and whose fourth cell
    // is 40 uppercase hex digits, and captures those digits.
    const std::regex linha(R"(\| raiz-brasileira[^|]*\.der \|[^|]*\|[^|]*\| ([0-9A-F]{40}) \|)");
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), linha); it != std::sregex_iterator(); ++it)
        s.insert((*it)[1]);
    return s;
}

TEST(PacoteICPBrasil, EveryRecordIsAPublishedRootForTheRootStore) {
    const std::string pacote = ler(kPacote);
    // A record is <<root><name><hex>> ended by CR LF, and only the store tag root with uppercase
    // hex matches.
    const std::regex registro(R"(<<(root)><([^<>]*)><([0-9A-F]+)>>\r\n)");
    orv::testing::TempStateTree tree;
    std::set<std::string> vistos;
    std::size_t consumido = 0;
    for (auto it = std::sregex_iterator(pacote.begin(), pacote.end(), registro); it != std::sregex_iterator(); ++it) {
        // Each match must start where the previous one ended, so any text between records fails.
        // The check after the loop catches text after the last record.
        EXPECT_EQ(static_cast<std::size_t>(it->position()), consumido) << "text between records";
        consumido = static_cast<std::size_t>(it->position() + it->length());
        const std::string hex = (*it)[3];
        std::string der;
        // Two hex digits make one byte, and the i + 1 bound drops an odd trailing digit.
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) der.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        // Each DER file is named after the record's name field and written inside this test's
        // tree.
        const fs::path arquivo = tree.root() / ((*it)[2].str() + ".der");
        std::ofstream(arquivo, std::ios::binary) << der;
        const auto r = orv::testing::executarProcesso(
            {"openssl", "x509", "-inform", "DER", "-in", arquivo.string(), "-noout", "-fingerprint", "-sha1"});
        ASSERT_EQ(r.codigo, 0) << r.saida;
        std::string sha1;
        // Keeps only the hex digits after the '=' of openssl's fingerprint line, which drops the
        // separators.
        for (char ch : r.saida.substr(r.saida.find('=') + 1))
            if (std::isxdigit(static_cast<unsigned char>(ch))) sha1.push_back(ch);
        vistos.insert(sha1);
    }
    EXPECT_EQ(consumido, pacote.size());
    // The set of fingerprints must equal the README's column, and nine distinct roots are
    // expected.
    EXPECT_EQ(vistos, sha1Publicados());
    EXPECT_EQ(vistos.size(), 9u);
}

class InstalacaoPeloServidor : public ::testing::Test {
protected:
    InstalacaoPeloServidor() {
        // Registers the signer module silently. A failed registration is recorded, but the fixture
        // goes on.
        const auto r = orv::testing::executarProcesso({ORV_REGSVR, "/s", ORV_SIGNER_MODULE});
        if (r.codigo != 0) ADD_FAILURE() << "orv-regsvr: " << r.saida;
        fs::create_directories(programa);
        fs::copy_file(kPacote, programa / "certificadosICPBrasil.cer");
        idioma::IdiomaAtual = idioma::Portugues;
        // Starts COM for the test's thread; the destructor's CoUninitialize matches it.
        com::CoInitialize(nullptr);
    }
    ~InstalacaoPeloServidor() override {
        com::CoUninitialize();
        idioma::IdiomaAtual = 0;
    }

    std::size_t raizesInstaladas() {
        // Counts the certificates in the current user's Root store after the installation.
        auto loja = crypt::CertificateStore::open(crypt::StoreScope::CurrentUser, "Root");
        return loja.certificates().size();
    }

    orv::testing::TempStateTree tree;
    fs::path programa = tree.root() / "programa";
};

TEST_F(InstalacaoPeloServidor, ConfirmedRootsAreInstalledAndReported) {
    int perguntas = 0;
    // Answers yes to every confirmation and counts them, so nine roots give nine questions.
    crypt::TrustGate::Scoped sim([&](const crypt::CertificateContext&, crypt::StoreScope) {
        ++perguntas;
        return true;
    });
    RepositorioRaizCom repositorio;
    const InstalacaoRaiz r = instalarCertificadoRaizICPBrasil(repositorio, programa);
    EXPECT_EQ(r.resultado, ResultadoInstalacao::Concluida) << r.mensagem;
    // The Portuguese completion text, because the fixture sets Portugues.
    EXPECT_EQ(r.mensagem, "Instala\xC3\xA7\xC3\xA3o conclu\xC3\xAD" "da");
    EXPECT_EQ(perguntas, 9);
    EXPECT_EQ(raizesInstaladas(), 9u);
}

TEST_F(InstalacaoPeloServidor, ARefusedRootIsAFailureNotASuccess) {
    // Every root is declined, so the store gains nothing and the result is a refusal of type 1.
    crypt::TrustGate::Scoped nao([](const crypt::CertificateContext&, crypt::StoreScope) { return false; });
    RepositorioRaizCom repositorio;
    const InstalacaoRaiz r = instalarCertificadoRaizICPBrasil(repositorio, programa);
    EXPECT_EQ(r.resultado, ResultadoInstalacao::Recusada) << r.mensagem;
    EXPECT_EQ(r.tipoMensagem, 1);
    EXPECT_EQ(raizesInstaladas(), 0u);
}

// Declining the last root of nine: the eight before it are installed, and
// the message says so beside the store's refusal (the count is the store's
// own: the store stops at a declined root).
TEST_F(InstalacaoPeloServidor, OneDeclinedRootIsReportedWithTheNumberInstalled) {
    int perguntas = 0;
    // Only the ninth question gets no, since ++perguntas equals 9 only then.
    crypt::TrustGate::Scoped umNao([&](const crypt::CertificateContext&, crypt::StoreScope) { return ++perguntas != 9; });
    RepositorioRaizCom repositorio;
    const InstalacaoRaiz r = instalarCertificadoRaizICPBrasil(repositorio, programa);
    EXPECT_EQ(r.resultado, ResultadoInstalacao::Parcial) << r.mensagem;
    EXPECT_EQ(r.tipoMensagem, 1);
    EXPECT_EQ(raizesInstaladas(), 8u);
    EXPECT_EQ(r.mensagem, "Instala\xC3\xA7\xC3\xA3o incompleta: 8 certificado(s) instalado(s), mas o reposit\xC3\xB3rio "
                          "recusou ao menos um certificado do arquivo (-1001)");
}

TEST_F(InstalacaoPeloServidor, TheMakersBundleIsNotShippedAndOnlyItsAbsenceIsReported) {
    // The maker's bundle is absent from the program files and was never copied into the test's
    // program folder.
    EXPECT_FALSE(fs::exists(fs::path(ORV_PROGRAM_FILES) / "certificados.cer"));
    crypt::TrustGate::Scoped sim([](const crypt::CertificateContext&, crypt::StoreScope) { return true; });
    RepositorioRaizCom repositorio;
    const InstalacaoRaiz r = instalarCertificadoRaiz(repositorio, programa);
    // Said as what it is: no maker's root ships, not a damaged installation.
    EXPECT_EQ(r.resultado, ResultadoInstalacao::NaoDistribuido) << r.mensagem;
    // Type 2, not the refusal type, because the absence is expected.
    EXPECT_EQ(r.tipoMensagem, 2);
    EXPECT_EQ(raizesInstaladas(), 0u);
}

}  // namespace
}  // namespace orv::inicio
