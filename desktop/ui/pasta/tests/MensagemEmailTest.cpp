// The "Send to / Mail recipient" message, read back by Python's e-mail
// package: headers, one body line per file, and each attachment equal byte
// for byte to its file; where it is written and how it reaches the mail
// program.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "desktop/ui/pasta/MensagemEmail.h"
#include "platform/os/testing/Executar.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::desktop::ui {
namespace {

namespace fs = std::filesystem;

// Writes the bytes to a new file and returns the path as Qt holds it. A failed open is recorded as
// a test failure rather than an abort, so SetUp still goes on to make the remaining files.
QString gravar(const fs::path& p, const QByteArray& bytes) {
    QFile f(QString::fromStdString(p.string()));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
}

// Fills n bytes, each drawn from 0 to 255 (bounded's upper limit is exclusive), so the attachment
// is binary and any text-mode conversion on the way would break the byte-for-byte check.
QByteArray aleatorio(int n) {
    QByteArray b(n, '\0');
    for (auto& c : b) c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return b;
}

// Records every call the fake delivery receives, in call order: each argv passed to lancar and
// each path passed to abrir.
struct Registro {
    std::vector<std::vector<std::string>> lancados;
    std::vector<std::string> abertos;
};

// Builds a delivery whose three callbacks are fakes. The locator yields a fixed xdg-email path or
// nothing, and launching and opening record their argument and return the configured outcome. The
// lambdas hold r by reference, so the Registro must outlive every use of the returned
// EntregaEmail.
EntregaEmail entrega(Registro& r, bool comXdgEmail, bool lancamentoFunciona = true, bool aberturaFunciona = true) {
    EntregaEmail e;
    e.localizarXdgEmail = [comXdgEmail]() -> std::optional<std::string> {
        if (!comXdgEmail) return std::nullopt;
        return std::string("/usr/bin/xdg-email");
    };
    e.lancar = [&r, lancamentoFunciona](const std::vector<std::string>& argv) {
        r.lancados.push_back(argv);
        return lancamentoFunciona;
    };
    e.abrir = [&r, aberturaFunciona](const std::string& c) {
        r.abertos.push_back(c);
        return aberturaFunciona;
    };
    return e;
}

// Each test gets three files in selection order: a binary PDF, a text file, and an empty .p7s. The
// order matters, because the last one names the message and the attachments are compared in this
// order.
class Email : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path docs = arvore.root() / "docs";
        fs::create_directories(docs);
        // The result is 9 header bytes plus 150000 random bytes.
        arquivos << gravar(docs / "contrato.pdf", "%PDF-1.4\n" + aleatorio(150000));
        // The name carries UTF-8 accented letters and a space. The body mixes CRLF and LF, has
        // trailing spaces, a line holding only a dot, and a line starting with "From ", all of
        // which mail formats treat specially.
        arquivos << gravar(docs / "relat\xC3\xB3rio final \xC3\xA7.txt", "linha 1\r\nlinha 2  \n\n.\r\nFrom x\r\n");
        // A zero-byte attachment still has to come back as an empty part, not vanish.
        arquivos << gravar(docs / "vazio.p7s", QByteArray());
    }

    // Runs python3 on the checker script named by ORV_CONFERIR_EML with the message, the expected
    // subject and then each file in selection order. The output is kept so that a failing exit
    // code can print it; the tests expect 0.
    int conferir(const QString& eml, const QString& assunto) {
        std::vector<std::string> argv{"python3", ORV_CONFERIR_EML, eml.toStdString(), assunto.toStdString()};
        for (const QString& a : arquivos) argv.push_back(a.toStdString());
        const auto r = orv::testing::executarProcesso(argv);
        saida = r.saida;
        return r.codigo;
    }

    // The tests expect the message to be written under this tree's tmp folder.
    orv::testing::TempStateTree arvore;
    QStringList arquivos;
    std::string saida;
};

TEST_F(Email, PythonReadsBackEveryAttachmentByteForByte) {
    Registro r;
    const QString assunto = QStringLiteral("Assunto");
    const auto eml = enviarPorEmail(arquivos, assunto, entrega(r, true));
    ASSERT_TRUE(eml.has_value());
    EXPECT_EQ(conferir(*eml, assunto), 0) << saida;

    // Named after the last selected file, in a private folder of the test's
    // own temporary tree, readable by the user alone.
    EXPECT_EQ(QFileInfo(*eml).fileName(), QStringLiteral("vazio.p7s.eml"));
    // The path prefix ties the message to this test's own tree, so runs in parallel cannot share a
    // file.
    EXPECT_TRUE(eml->startsWith(QString::fromStdString((arvore.root() / "tmp").string()))) << eml->toStdString();
    // Masking with perms::all drops the type bits. The file must be exactly 0600 and its folder
    // (checked on the next line) exactly 0700.
    EXPECT_EQ(fs::status(eml->toStdString()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(fs::path(eml->toStdString()).parent_path()).permissions() & fs::perms::all,
              fs::perms::owner_all);

    // Handed to xdg-email with the same subject, recipients and attachments.
    ASSERT_EQ(r.lancados.size(), 1u);
    // The first element is the path the locator returned, and the last is the recipient argument.
    const auto& argv = r.lancados[0];
    EXPECT_EQ(argv.front(), "/usr/bin/xdg-email");
    EXPECT_EQ(argv.back(), "destinatario");
    int anexos = 0;
    // The bound i + 1 < size keeps argv[i + 1] in range. Each --attach value must match the next
    // selected file, which checks the order too.
    for (std::size_t i = 0; i + 1 < argv.size(); ++i) {
        if (argv[i] == "--attach") {
            EXPECT_EQ(argv[i + 1], arquivos[anexos++].toStdString());
        }
        if (argv[i] == "--subject") {
            EXPECT_EQ(argv[i + 1], "Assunto");
        }
    }
    // Three attachments means the empty vazio.p7s was passed as well.
    EXPECT_EQ(anexos, 3);
    // Launching succeeded, so opening the file as a fallback must not happen.
    EXPECT_TRUE(r.abertos.empty());
}

// The subject carries non-ASCII letters, so the checker's comparison exercises the header's
// encoding.
TEST_F(Email, WithoutXdgEmailTheMessageIsOpenedAsAFile) {
    Registro r;
    const QString assunto = QStringLiteral("Asunto \xC3\xB1 con acentos: informaci\xC3\xB3n");
    const auto eml = enviarPorEmail(arquivos, assunto, entrega(r, false));
    ASSERT_TRUE(eml.has_value());
    EXPECT_TRUE(r.lancados.empty());
    ASSERT_EQ(r.abertos.size(), 1u);
    EXPECT_EQ(r.abertos[0], eml->toStdString());
    EXPECT_EQ(conferir(*eml, assunto), 0) << saida;
}

// Here the launch returns false: there is one launch attempt and then exactly one open.
TEST_F(Email, AMailProgramThatDoesNotStartFallsBackToOpeningTheFile) {
    Registro r;
    const auto eml = enviarPorEmail(arquivos, QStringLiteral("Subject"), entrega(r, true, false));
    ASSERT_TRUE(eml.has_value());
    EXPECT_EQ(r.lancados.size(), 1u);
    EXPECT_EQ(r.abertos.size(), 1u);
}

struct CasoEntrega {
    const char* nome;
    bool comXdgEmail, lancamentoFunciona, aberturaFunciona;
    bool entregue;
};

// Combines the fixture's three files with one delivery case per instance.
class EntregaDaMensagem : public Email, public ::testing::WithParamInterface<CasoEntrega> {};

// Whether a program took the message: the folder tab says so when none did.
TEST_P(EntregaDaMensagem, SaysWhetherAProgramTookIt) {
    Registro r;
    const CasoEntrega& c = GetParam();
    // The flag starts as the opposite of the expected value, so the test passes only if
    // enviarPorEmail actually writes it.
    bool entregue = !c.entregue;
    const auto eml = enviarPorEmail(arquivos, QStringLiteral("Assunto"),
                                    entrega(r, c.comXdgEmail, c.lancamentoFunciona, c.aberturaFunciona), &entregue);
    ASSERT_TRUE(eml.has_value());
    EXPECT_EQ(entregue, c.entregue);
}

// Nothing counts as delivered only when every route fails: either no xdg-email and a failed open,
// or a failed launch followed by a failed open.
INSTANTIATE_TEST_SUITE_P(Casos, EntregaDaMensagem,
                         ::testing::Values(CasoEntrega{"XdgEmail", true, true, true, true},
                                           CasoEntrega{"SemXdgEmailAbertoComoArquivo", false, true, true, true},
                                           CasoEntrega{"SemXdgEmailNemQuemAbra", false, true, false, false},
                                           CasoEntrega{"XdgEmailFalhaNemQuemAbra", true, false, false, false}),
                         [](const auto& i) { return std::string(i.param.nome); });

// A folder and a path that does not exist give no attachable file, so no message is made and
// neither callback is called.
TEST_F(Email, FoldersAndMissingFilesAreLeftOutAndNothingLeavesNoMessage) {
    Registro r;
    EXPECT_FALSE(enviarPorEmail({QString::fromStdString(arvore.root().string()), QStringLiteral("/nao/existe")},
                                QStringLiteral("Assunto"), entrega(r, true))
                     .has_value());
    EXPECT_TRUE(r.lancados.empty());
    EXPECT_TRUE(r.abertos.empty());
}

}  // namespace
}  // namespace orv::desktop::ui
