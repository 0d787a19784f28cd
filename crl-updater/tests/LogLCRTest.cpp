// The CRL updater's log: which file a line goes to, that lines are appended
// (what another writer put there stays), the file's mode, one line per event
// whatever the message holds, and a log that cannot be written.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ArvoreLCR.h"
#include "crl-updater/LogLCR.h"

namespace orv::lcr::testes {
namespace {

// Returns the permission bits of p, including setuid, setgid and sticky, or 0 when stat fails, so
// a missing file never compares equal to 0600.
unsigned modo(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// The whole line gravarLog writes for mensagem under the fixed clock: kAgora, then ": MSG: ", then
// the message.
std::string linha(const std::string& mensagem) { return std::string(kAgora) + ": MSG: " + mensagem; }

TEST(LogLCR, CreatedEmptyWithMode0600AndAppendedLineByLine) {
    // ArvoreLCR(false) sets up only the folders and settings and returns before registering the
    // server or touching the stores; the log needs none of these.
    ArvoreLCR arvore(false);
    const LogLCR log(relogioFixo);
    log.criarArquivoLog();
    const fs::path arquivo = LogLCR::arquivoConfiguracao();
    ASSERT_TRUE(fs::exists(arquivo));
    // criarArquivoLog leaves the file empty and writes no header line.
    EXPECT_EQ(fs::file_size(arquivo), 0u);
    EXPECT_EQ(modo(arquivo), 0600u);

    log.gravarLog("primeira");
    {
        // Another writer between two lines: its line stays where it was.
        std::ofstream outro(arquivo, std::ios::app | std::ios::binary);
        outro << "linha de outro programa\n";
    }
    log.gravarLog("segunda");
    // The other program's line sits between the two, so the second gravarLog wrote after it at the
    // file's end rather than over it.
    EXPECT_EQ(linhasArquivo(arquivo),
              (std::vector<std::string>{linha("primeira"), "linha de outro programa", linha("segunda")}));
    // Appending does not loosen the mode set at creation.
    EXPECT_EQ(modo(arquivo), 0600u);
}

TEST(LogLCR, CreatingKeepsAnExistingLog) {
    ArvoreLCR arvore(false);
    const fs::path arquivo = LogLCR::arquivoConfiguracao();
    fs::create_directories(arquivo.parent_path());
    std::ofstream(arquivo) << "antes\n";
    // Creating over an existing file neither truncates it nor adds a line.
    LogLCR(relogioFixo).criarArquivoLog();
    EXPECT_EQ(linhasArquivo(arquivo), std::vector<std::string>{"antes"});
}

TEST(LogLCR, ALooserModeIsTightened) {
    ArvoreLCR arvore(false);
    const fs::path arquivo = LogLCR::arquivoConfiguracao();
    fs::create_directories(arquivo.parent_path());
    std::ofstream(arquivo) << "antes\n";
    fs::permissions(arquivo, fs::perms(0644));
    // No criarArquivoLog call comes first: writing alone brings a 0644 file down to 0600 and keeps
    // its old content.
    LogLCR(relogioFixo).gravarLog("depois");
    EXPECT_EQ(modo(arquivo), 0600u);
    EXPECT_EQ(linhasArquivo(arquivo), (std::vector<std::string>{"antes", linha("depois")}));
}

TEST(LogLCR, WithoutTheSettingsLogLinesGoBesideTheProgram) {
    ArvoreLCR arvore(false);
    const LogLCR log(relogioFixo);
    log.criarArquivoLog();
    // With the settings file removed after creation, the next line goes to logs/logLCR.log in the
    // program folder, and arquivoAtual reports that path; the settings file is not made again.
    fs::remove(LogLCR::arquivoConfiguracao());
    log.gravarLog("sem o arquivo da configuracao");
    const fs::path programa = arvore.programa() / "logs" / "logLCR.log";
    EXPECT_EQ(LogLCR::arquivoAtual(), programa);
    EXPECT_EQ(linhasArquivo(programa), std::vector<std::string>{linha("sem o arquivo da configuracao")});
    EXPECT_EQ(modo(programa), 0600u);
    EXPECT_FALSE(fs::exists(LogLCR::arquivoConfiguracao()));
}

// One message case: the text given to gravarLog, and what must follow ": MSG: " in the single line
// written.
struct CasoMensagem {
    const char* nome;
    std::string mensagem;
    std::string gravada;
};

// Lets gtest print a failing case by its name instead of its bytes.
void PrintTo(const CasoMensagem& caso, std::ostream* os) { *os << caso.nome; }

class LogLCRMensagem : public ::testing::TestWithParam<CasoMensagem> {};

// A certificate's CN is the certificate holder's text: whatever it holds, one
// event stays one line.
TEST_P(LogLCRMensagem, OneEventIsOneLine) {
    ArvoreLCR arvore(false);
    const LogLCR log(relogioFixo);
    log.criarArquivoLog();
    log.gravarLog(GetParam().mensagem);
    EXPECT_EQ(linhasArquivo(LogLCR::arquivoConfiguracao()), std::vector<std::string>{linha(GetParam().gravada)});
}

// Each control character becomes one space. "\r\n" gives two spaces, and the tab, ESC and DEL give
// one each, so the escape sequence loses only its ESC. Text after a line feed stays on the same
// line.
INSTANTIATE_TEST_SUITE_P(
    Casos, LogLCRMensagem,
    ::testing::Values(CasoMensagem{"Plain", "Verificando: Fulano de Tal", "Verificando: Fulano de Tal"},
                      CasoMensagem{"Utf8", "Situación Actual ção", "Situación Actual ção"},
                      CasoMensagem{"LineFeed", "Verificando: A\nData: MSG: forjada", "Verificando: A Data: MSG: forjada"},
                      CasoMensagem{"CarriageReturn", "A\r\nB", "A  B"},
                      CasoMensagem{"Controls", std::string("A\tB\x1b[0m\x7f"), "A B [0m "},
                      CasoMensagem{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(LogLCR, ALogThatCannotBeWrittenRaises) {
    ArvoreLCR arvore(false);
    const fs::path arquivo = LogLCR::arquivoConfiguracao();
    // A folder at the log's path makes the write fail, and gravarLog reports this as ErroLogLCR.
    fs::create_directories(arquivo);  // a folder where the file should be
    EXPECT_THROW(LogLCR(relogioFixo).gravarLog("x"), ErroLogLCR);
}

// With a symbolic link at the log's path, gravarLog throws, and the link's target keeps its one
// line unchanged.
TEST(LogLCR, ALinkInPlaceOfTheLogIsRefused) {
    ArvoreLCR arvore(false);
    const fs::path alvo = arvore.arvore().root() / "alvo";
    std::ofstream(alvo) << "alheio\n";
    const fs::path arquivo = LogLCR::arquivoConfiguracao();
    fs::create_directories(arquivo.parent_path());
    fs::create_symlink(alvo, arquivo);
    EXPECT_THROW(LogLCR(relogioFixo).gravarLog("x"), ErroLogLCR);
    EXPECT_EQ(linhasArquivo(alvo), std::vector<std::string>{"alheio"});
}

}  // namespace
}  // namespace orv::lcr::testes
