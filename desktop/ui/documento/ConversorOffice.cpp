/*
 * Runs LibreOffice headless to turn a document into a PDF. localizar picks the executable from
 * ORVSIGNER_SOFFICE, or failing that from PATH. Each converterParaPdf call creates a new profile
 * folder, runs the conversion with a time limit, and deletes the folder before looking at the
 * result. Success means a non-empty PDF named after the source now sits in the output folder. Any
 * exception gives nothing.
 */
#include "desktop/ui/documento/ConversorOffice.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cstdlib>
#include <filesystem>

#include "platform/os/Process.h"
#include "platform/os/StateLocations.h"

namespace orv::desktop::ui {

ConversorLibreOffice::ConversorLibreOffice(std::string programa, std::chrono::milliseconds limite)
    : programa_(std::move(programa)), limite_(limite) {}

std::shared_ptr<ConversorOffice> ConversorLibreOffice::localizar() {
    // A set variable that is not executable gives null, with no fallback to the names in PATH.
    if (const char* p = std::getenv("ORVSIGNER_SOFFICE"); p && *p) {
        if (QFileInfo(QString::fromLocal8Bit(p)).isExecutable()) return std::make_shared<ConversorLibreOffice>(p);
        return nullptr;
    }
    // "soffice" is tried before "libreoffice"; the first one found is used.
    for (const char* nome : {"soffice", "libreoffice"}) {
        const QString achado = QStandardPaths::findExecutable(QString::fromLatin1(nome));
        if (!achado.isEmpty()) return std::make_shared<ConversorLibreOffice>(achado.toStdString());
    }
    return nullptr;
}

std::optional<QString> ConversorLibreOffice::converterParaPdf(const QString& origem, const QString& pastaSaida) {
    try {
        // A profile of its own for every conversion: LibreOffice refuses to
        // start a second instance on a profile in use.
        const std::string perfil = orv::os::newPrivateSubfolder("lo-perfil-").string();
        // The profile is passed as a file URL, the form -env:UserInstallation takes.
        const std::string urlPerfil = QUrl::fromLocalFile(QString::fromStdString(perfil)).toString().toStdString();
        const std::vector<std::string> argv = {programa_,
                                               "-env:UserInstallation=" + urlPerfil,
                                               "--headless",
                                               "--norestore",
                                               "--nolockcheck",
                                               "--nodefault",
                                               "--convert-to",
                                               "pdf",
                                               "--outdir",
                                               pastaSaida.toStdString(),
                                               origem.toStdString()};
        // Output is not captured; only the exit code and the time limit matter.
        const int codigo = orv::os::runCapture(argv, nullptr, limite_);
        std::error_code ec;
        // The profile is removed before the exit code is checked, so it also goes when the
        // conversion fails; errors while removing it are ignored.
        std::filesystem::remove_all(perfil, ec);
        if (codigo != 0) return std::nullopt;
        // LibreOffice names its output after the source: "Relatorio.docx" is expected as
        // "Relatorio.pdf" in pastaSaida.
        const QString pdf = QDir(pastaSaida).filePath(QFileInfo(origem).completeBaseName() + QStringLiteral(".pdf"));
        const QFileInfo info(pdf);
        // An exit code of 0 is not enough: a missing or empty PDF still counts as failure.
        if (!info.isFile() || info.size() == 0) return std::nullopt;
        return pdf;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace orv::desktop::ui
