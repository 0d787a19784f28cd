/*
 * Turns PCX, WMF and EMF files into a format the viewer reads, choosing the route by lowercase
 * extension. localizar decides once which helper programs exist, and each conversion checks that
 * its program is present before running it. PCX output is captured from pcxtoppm and written to a
 * new PPM file. WMF is drawn by wmf2gd into a PNG and flattened onto white. EMF, and WMF when
 * wmf2gd is absent, go through the Office converter to a PDF. Each result is Convertido with a
 * path, SemFerramenta with the package to install, or Falhou.
 */
#include "desktop/ui/documento/ConversorImagem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>

#include <cstdlib>

#include "desktop/ui/documento/ConversorOffice.h"
#include "platform/os/Process.h"

namespace orv::desktop::ui {

namespace {

using Situacao = ResultadoConversaoImagem::Situacao;

// The largest side wmf2gd draws a metafile at; the viewer zooms from there.
constexpr int kLadoMetafile = 1600;

// Only the text after the last dot, lowercased: "Foto.PCX" gives "pcx", and "a.tar.gz" gives "gz".
QString extensao(const QString& caminho) { return QFileInfo(caminho).suffix().toLower(); }

// A non-empty environment variable wins over PATH. If it names something that is not executable,
// the result is empty, meaning "not installed", with no fallback to PATH. An empty result also
// comes back when PATH has no such program.
std::string programa(const char* variavel, const char* nome) {
    if (const char* p = std::getenv(variavel); p && *p)
        return QFileInfo(QString::fromLocal8Bit(p)).isExecutable() ? std::string(p) : std::string();
    return QStandardPaths::findExecutable(QString::fromLatin1(nome)).toStdString();
}

ResultadoConversaoImagem falhou() { return {Situacao::Falhou, {}, {}}; }
ResultadoConversaoImagem semFerramenta(const char* pacote) {
    return {Situacao::SemFerramenta, {}, QString::fromLatin1(pacote)};
}

}  // namespace

ConversorImagemExterno::ConversorImagemExterno(Programas programas, std::chrono::milliseconds limite,
                                               std::size_t limiteBytes)
    : programas_(std::move(programas)), limite_(limite), limiteBytes_(limiteBytes) {}

// Builds the converter with the default time and size limits.
std::shared_ptr<ConversorImagem> ConversorImagemExterno::localizar(std::shared_ptr<ConversorOffice> office) {
    Programas p;
    p.pcxtoppm = programa("ORVSIGNER_PCXTOPPM", "pcxtoppm");
    p.wmf2gd = programa("ORVSIGNER_WMF2GD", "wmf2gd");
    p.office = std::move(office);
    return std::make_shared<ConversorImagemExterno>(std::move(p));
}

// Accepts the same three extensions that converter dispatches on, so a true here never reaches the
// final falhou there.
bool ConversorImagemExterno::converte(const QString& caminho) const {
    const QString e = extensao(caminho);
    return e == QLatin1String("pcx") || e == QLatin1String("wmf") || e == QLatin1String("emf");
}

ResultadoConversaoImagem ConversorImagemExterno::converter(const QString& origem, const QString& pastaSaida) const {
    try {
        const QString e = extensao(origem);
        if (e == QLatin1String("pcx")) return pcx(origem, pastaSaida);
        if (e == QLatin1String("wmf")) return wmf(origem, pastaSaida);
        // EMF has no converter of its own, so the package named when LibreOffice is missing is the
        // one that brings LibreOffice Draw.
        if (e == QLatin1String("emf")) return office(origem, pastaSaida, "libreoffice-draw-nogui");
        return falhou();
    } catch (const std::exception&) {
        // The program could not be started although it was found.
        return falhou();
    }
}

ResultadoConversaoImagem ConversorImagemExterno::pcx(const QString& origem, const QString& pastaSaida) const {
    if (programas_.pcxtoppm.empty()) return semFerramenta("netpbm");
    // An absolute path: a name starting with "-" cannot pass for an option.
    const std::string arquivo = QFileInfo(origem).absoluteFilePath().toStdString();
    std::string ppm;
    // The captured output is capped at limiteBytes_. A nonzero exit code or empty output is
    // treated as failure.
    if (orv::os::runCapture({programas_.pcxtoppm, arquivo}, &ppm, limite_, limiteBytes_) != 0 || ppm.empty())
        return falhou();
    // completeBaseName keeps inner dots, so "scan.v2.pcx" becomes "scan.v2.ppm" in the output
    // folder.
    const QString saida = QDir(pastaSaida).filePath(QFileInfo(origem).completeBaseName() + QStringLiteral(".ppm"));
    QFile f(saida);
    // NewOnly fails if the name already exists, so a file already in the folder is never
    // overwritten.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return falhou();
    // A short write counts as failure, just like an error.
    const bool escrito = f.write(ppm.data(), static_cast<qint64>(ppm.size())) == static_cast<qint64>(ppm.size());
    f.close();
    if (!escrito) return falhou();
    return {Situacao::Convertido, saida, {}};
}

ResultadoConversaoImagem ConversorImagemExterno::wmf(const QString& origem, const QString& pastaSaida) const {
    if (programas_.wmf2gd.empty()) {
        // Without wmf2gd, LibreOffice makes a PDF of the metafile instead; libwmf-bin is named
        // only when neither program is present.
        if (programas_.office) return office(origem, pastaSaida, "libwmf-bin");
        return semFerramenta("libwmf-bin");
    }
    const QString png = QDir(pastaSaida).filePath(QFileInfo(origem).completeBaseName() + QStringLiteral(".png"));
    // wmf2gd writes to the path given with -o, so an existing file of that name is refused rather
    // than replaced.
    if (QFileInfo::exists(png)) return falhou();
    const std::string lado = std::to_string(kLadoMetafile);
    // Both sides are bounded by kLadoMetafile, and the source is given as an absolute path, the
    // last argument.
    const std::vector<std::string> argv = {programas_.wmf2gd,
                                           "-t",
                                           "png",
                                           "--maxwidth=" + lado,
                                           "--maxheight=" + lado,
                                           "--maxpect",
                                           "-o",
                                           png.toStdString(),
                                           QFileInfo(origem).absoluteFilePath().toStdString()};
    // Nothing is captured here; the PNG on disk is the output, and only the exit code is checked.
    if (orv::os::runCapture(argv, nullptr, limite_, limiteBytes_) != 0) return falhou();
    // A file that QImage cannot load, for instance an empty or partial one, counts as failure.
    QImage desenho(png);
    if (desenho.isNull()) return falhou();
    // A metafile draws on a transparent page; shown on white, as on paper.
    if (desenho.hasAlphaChannel()) {
        QImage pagina(desenho.size(), QImage::Format_RGB32);
        pagina.fill(Qt::white);
        QPainter p(&pagina);
        p.drawImage(0, 0, desenho);
        p.end();
        if (!pagina.save(png, "PNG")) return falhou();
    }
    return {Situacao::Convertido, png, {}};
}

ResultadoConversaoImagem ConversorImagemExterno::office(const QString& origem, const QString& pastaSaida,
                                                        const char* pacote) const {
    // `pacote` is only the package reported when LibreOffice is absent; it does not affect the
    // conversion.
    if (!programas_.office) return semFerramenta(pacote);
    const auto pdf = programas_.office->converterParaPdf(QFileInfo(origem).absoluteFilePath(), pastaSaida);
    if (!pdf) return falhou();
    return {Situacao::Convertido, *pdf, {}};
}

}  // namespace orv::desktop::ui
