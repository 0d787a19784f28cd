// The output names of the signing runs: beside the document, or in the
// chosen folder joined with one separator, or in the default folder under
// the user's home when none was named.

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>

#include <filesystem>

#include "desktop/ui/comum/CaminhosSaida.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::desktop::ui {
namespace {

// One table row. Expected strings may contain "<home>", which is expanded before comparison. For a
// .p7s input only coAssinatura is checked, and for any other input only assinatura, so rows leave
// the unused one empty.
struct CasoSaida {
    const char* nome;
    const char* entrada;
    bool ativa;
    const char* pasta;
    const char* assinatura;      // saidaAssinatura
    const char* coAssinatura;    // saidaCoAssinatura
    const char* assinarECarimbar;
};

class Saidas : public ::testing::TestWithParam<CasoSaida> {
protected:
    orv::testing::TempStateTree arvore;
};

// Replaces every "<home>" with root/casa. For example, "<home>/Repositorio/nota.txt.p7s" becomes
// "<root>/casa/Repositorio/nota.txt.p7s", and an empty s stays empty.
QString expandir(const char* s, const orv::testing::TempStateTree& a) {
    QString r = QString::fromUtf8(s);
    r.replace(QStringLiteral("<home>"), QString::fromStdString((a.root() / "casa").string()));
    return r;
}

TEST_P(Saidas, NamesOfEachRun) {
    // HOME must point at root/casa before any call, because the default folder is derived under it
    // and expandir assumes this same folder.
    arvore.set("HOME", arvore.root() / "casa");
    const CasoSaida& c = GetParam();
    // A null pasta pointer never occurs in the table, and "" gives an empty folder name. With
    // ativa true, this falls back to <home>/Repositorio.
    const PastaSaida pasta{c.ativa, QString::fromUtf8(c.pasta)};
    const QString entrada = QString::fromUtf8(c.entrada);
    // The check is case-sensitive, as the UpperCaseExtensionIsADocument row shows: "/d/a.P7S" is
    // treated as a document and gets ".p7s" appended.
    if (isAssinaturaP7s(entrada)) {
        EXPECT_EQ(saidaCoAssinatura(entrada, pasta), expandir(c.coAssinatura, arvore));
    } else {
        EXPECT_EQ(saidaAssinatura(entrada, pasta), expandir(c.assinatura, arvore));
    }
    // Checked for every row. A document gets the same name as its signature, for example
    // /d/contrato.pdf.p7s. A signature keeps its name, either in place or inside the active
    // folder.
    EXPECT_EQ(saidaAssinarECarimbar(entrada, pasta), expandir(c.assinarECarimbar, arvore));
}

// The last argument names each instance after its row, so a failure is reported as, for example,
// Table/Saidas.NamesOfEachRun/FolderWithSeparator.
INSTANTIATE_TEST_SUITE_P(
    Table, Saidas,
    ::testing::Values(
        CasoSaida{"DocumentBesideItself", "/d/contrato.pdf", false, "/out", "/d/contrato.pdf.p7s", "",
                  "/d/contrato.pdf.p7s"},
        CasoSaida{"SignatureRewrittenInPlace", "/d/contrato.pdf.p7s", false, "/out", "", "", "/d/contrato.pdf.p7s"},
        CasoSaida{"FolderWithoutSeparator", "/d/contrato.pdf", true, "/out", "/out/contrato.pdf.p7s", "",
                  "/out/contrato.pdf.p7s"},
        CasoSaida{"FolderWithSeparator", "/d/contrato.pdf", true, "/out/", "/out/contrato.pdf.p7s", "",
                  "/out/contrato.pdf.p7s"},
        CasoSaida{"SignatureIntoFolder", "/d/a.p7s", true, "/out", "", "/out/a.p7s", "/out/a.p7s"},
        CasoSaida{"UpperCaseExtensionIsADocument", "/d/a.P7S", false, "", "/d/a.P7S.p7s", "", "/d/a.P7S.p7s"},
        CasoSaida{"EmptyFolderIsTheDefaultUnderHome", "/d/nota.txt", true, "", "<home>/Repositorio/nota.txt.p7s", "",
                  "<home>/Repositorio/nota.txt.p7s"}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(CaminhosSaida, TheDefaultFolderIsMadeOnlyWhenItIsTheOneInUse) {
    orv::testing::TempStateTree arvore;
    arvore.set("HOME", arvore.root() / "casa");
    // Home is created first, so that Repositorio is the only folder prepararPastaSaida could need
    // to make.
    std::filesystem::create_directories(arvore.root() / "casa");
    // A named but nonexistent folder still returns true and does not cause the default folder to
    // be made.
    EXPECT_TRUE(prepararPastaSaida({true, QStringLiteral("/nao/existe")}));
    EXPECT_FALSE(std::filesystem::exists(arvore.root() / "casa" / "Repositorio"));
    EXPECT_TRUE(prepararPastaSaida({true, QString()}));
    EXPECT_TRUE(std::filesystem::is_directory(arvore.root() / "casa" / "Repositorio"));
}

TEST(CaminhosSaida, IntermediateFoldersArePrivateAndDistinct) {
    orv::testing::TempStateTree arvore;
    const auto a = novaPastaPrivada();
    const auto b = novaPastaPrivada();
    EXPECT_NE(a, b);
    // Masking with perms::all drops the setuid, setgid and sticky bits, leaving only the rwx bits
    // to equal owner_all, which is 0700.
    EXPECT_EQ(std::filesystem::status(a).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);
    // Under the test's own temporary folder, never a shared one.
    EXPECT_EQ(a.string().rfind((arvore.root() / "tmp").string(), 0), 0u) << a;
    const QString f = QString::fromStdString((a / "x.p7s").string());
    // A file is put inside the folder so the next check shows the folder disappears together with
    // its contents.
    QFile(f).open(QIODevice::WriteOnly);
    removerIntermediario(f);
    EXPECT_FALSE(std::filesystem::exists(a));
}

TEST(CaminhosSaida, ReplacingKeepsTheOldFileWhenTheFolderRefuses) {
    orv::testing::TempStateTree arvore;
    const auto origem = arvore.root() / "origem.p7s";
    {
        QFile f(QString::fromStdString(origem.string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The inner block closes the QFile so "novo" is on disk before it is copied.
        f.write("novo");
    }
    const auto destino = arvore.root() / "destino.p7s";
    EXPECT_TRUE(
        substituirPorCopia(QString::fromStdString(origem.string()), QString::fromStdString(destino.string())).ok());
    QFile lido(QString::fromStdString(destino.string()));
    ASSERT_TRUE(lido.open(QIODevice::ReadOnly));
    EXPECT_EQ(lido.readAll(), QByteArray("novo"));
    // A folder that cannot exist (its parent is a file), for any user.
    EXPECT_FALSE(substituirPorCopia(QString::fromStdString(origem.string()),
                                    QString::fromStdString((origem / "dentro.p7s").string()))
                     .ok());
}

// The signed and stamped copy over an existing signature keeps that file's
// mode, and through a link replaces the file the link leads to.
TEST(CaminhosSaida, ReplacingKeepsTheModeAndTheLink) {
    namespace fs = std::filesystem;
    orv::testing::TempStateTree arvore;
    const fs::path origem = arvore.root() / "origem.p7s";
    {
        QFile f(QString::fromStdString(origem.string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("novo");
    }
    fs::create_directories(arvore.root() / "docs");
    fs::create_directories(arvore.root() / "arquivo");
    const struct {
        const char* nome;
        const char* ligacao;  // nullptr: a plain file
        unsigned modo;
    } casos[] = {{"modo_0600", nullptr, 0600},
                 {"modo_0640", nullptr, 0640},
                 {"ligacao_ao_lado", "real.p7s", 0600},
                 {"ligacao_noutra_pasta", "../arquivo/real.p7s", 0640}};
    for (const auto& c : casos) {
        const fs::path destino = arvore.root() / "docs" / (std::string(c.nome) + ".p7s");
        // alvo is the file whose contents and mode are checked. For a link it is the target,
        // resolved against the link's folder: docs/../arquivo/real.p7s normalizes to
        // root/arquivo/real.p7s.
        const fs::path alvo = c.ligacao ? (destino.parent_path() / c.ligacao).lexically_normal() : destino;
        {
            QFile f(QString::fromStdString(alvo.string()));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("antigo");
        }
        // The mode is set on the target before the link exists, so the expected mode belongs to
        // the real file.
        ASSERT_EQ(::chmod(alvo.c_str(), c.modo), 0);
        // The relative target is stored in the link as given, so it is resolved from docs.
        if (c.ligacao) fs::create_symlink(c.ligacao, destino);
        EXPECT_TRUE(
            substituirPorCopia(QString::fromStdString(origem.string()), QString::fromStdString(destino.string())).ok())
            << c.nome;
        if (c.ligacao) {
            // Only checks that destino is still a link afterwards; the new contents are checked
            // through alvo below.
            EXPECT_TRUE(fs::is_symlink(destino)) << c.nome;
        }
        QFile lido(QString::fromStdString(alvo.string()));
        ASSERT_TRUE(lido.open(QIODevice::ReadOnly)) << c.nome;
        EXPECT_EQ(lido.readAll(), QByteArray("novo")) << c.nome;
        // The mode is compared as an unsigned octal value, for example 0640, after masking off the
        // special bits.
        EXPECT_EQ(static_cast<unsigned>(fs::status(alvo).permissions() & fs::perms::all), c.modo) << c.nome;
    }
}

}  // namespace
}  // namespace orv::desktop::ui
