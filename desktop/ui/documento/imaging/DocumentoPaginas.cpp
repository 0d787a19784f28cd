#include "desktop/ui/documento/imaging/DocumentoPaginas.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <poppler-qt6.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include <unistd.h>

#include "platform/os/RegularFile.h"

namespace orv::imaging {

namespace {

constexpr double kPixelsPorPonto = 96.0 / 72.0;
// A page rendered larger than this many pixels is rendered at the largest
// zoom that stays below it: a 200 % A0 page must not take gigabytes.
constexpr double kMaximoPixels = 40.0e6;
// An image with more frames than this is shown with the first ones only.
constexpr int kMaximoQuadros = 2000;

double zoomLimitado(QSizeF base, double zoom) {
    const double area = base.width() * base.height() * zoom * zoom;
    if (area <= kMaximoPixels || area <= 0) return zoom;
    return zoom * std::sqrt(kMaximoPixels / area);
}

class DocumentoPdf final : public DocumentoPaginas {
public:
    explicit DocumentoPdf(std::unique_ptr<Poppler::Document> doc) : doc_(std::move(doc)) {
        doc_->setRenderHint(Poppler::Document::Antialiasing, true);
        doc_->setRenderHint(Poppler::Document::TextAntialiasing, true);
    }
    int numeroPaginas() const override { return doc_->numPages(); }
    QSizeF tamanho(int indice) const override {
        auto pagina = doc_->page(indice);
        if (!pagina) return {};
        return pagina->pageSizeF() * kPixelsPorPonto;
    }
    QImage renderizar(int indice, double zoom) const override {
        auto pagina = doc_->page(indice);
        if (!pagina) return {};
        const double z = zoomLimitado(pagina->pageSizeF() * kPixelsPorPonto, zoom);
        const double dpi = 96.0 * z;
        return pagina->renderToImage(dpi, dpi);
    }

private:
    std::unique_ptr<Poppler::Document> doc_;
};

class DocumentoImagem final : public DocumentoPaginas {
public:
    DocumentoImagem(QString caminho, QByteArray formato, int quadros, QSize primeiro)
        : caminho_(std::move(caminho)), formato_(std::move(formato)), quadros_(quadros), primeiro_(primeiro) {}
    int numeroPaginas() const override { return quadros_; }
    QSizeF tamanho(int indice) const override {
        if (indice == 0) return QSizeF(primeiro_);
        QImageReader r(caminho_, formato_);
        if (!r.jumpToImage(indice)) return QSizeF(primeiro_);
        const QSize s = r.size();
        return s.isValid() ? QSizeF(s) : QSizeF(primeiro_);
    }
    QImage renderizar(int indice, double zoom) const override {
        QImageReader r(caminho_, formato_);
        r.setAutoTransform(true);
        if (indice > 0 && !r.jumpToImage(indice)) return {};
        QImage img = r.read();
        if (img.isNull()) return {};
        const double z = zoomLimitado(QSizeF(img.size()), zoom);
        if (std::abs(z - 1.0) < 1e-6) return img;
        const QSize alvo(std::max(1, qRound(img.width() * z)), std::max(1, qRound(img.height() * z)));
        return img.scaled(alvo, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

private:
    QString caminho_;
    QByteArray formato_;
    int quadros_;
    QSize primeiro_;
};

// Formats no reader of this module handles: Windows metafiles and PCX. Asked
// by extension so the message names the format even when the content looks
// like nothing at all. The RLE bitmaps (a BMP with run-length compression)
// and the raw PPM/PGM/PBM variants are Qt's own BMP and PNM readers' work,
// found by their content whatever the extension says.
constexpr std::array<const char*, 3> kRecusados = {"emf", "wmf", "pcx"};

}  // namespace

bool formatoRecusado(const QString& caminho) {
    const QString ext = QFileInfo(caminho).suffix().toLower();
    return std::any_of(kRecusados.begin(), kRecusados.end(),
                       [&](const char* e) { return ext == QLatin1String(e); });
}

Abertura abrirDocumento(const QString& caminho) {
    const QFileInfo info(caminho);
    if (!info.exists() || !info.isFile()) return {nullptr, ExibicaoArquivoInexistente};
    if (info.size() == 0) return {nullptr, ExibicaoVazio};
    if (formatoRecusado(caminho)) return {nullptr, ExibicaoFormatoNaoSuportado};

    QByteArray cabecalho;
    {
        // Only a regular file: a FIFO in its place must not hang the window.
        const orv::os::OpenedFile f =
            orv::os::openRegularFile(caminho.toStdString(), std::numeric_limits<std::uint64_t>::max());
        if (f.error != orv::os::FileReadError::None) return {nullptr, ExibicaoIlegivel};
        char inicio[1024];
        const ssize_t n = ::pread(f.fd.get(), inicio, sizeof inicio, 0);
        if (n < 0) return {nullptr, ExibicaoIlegivel};
        cabecalho = QByteArray(inicio, static_cast<qsizetype>(n));
    }

    static const bool silencio = [] {
        // Poppler writes every parse error of a damaged file to stderr; the
        // host shows its own message instead.
        Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant());
        return true;
    }();
    (void)silencio;
    const bool pdf = cabecalho.contains("%PDF-") || info.suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
    if (pdf) {
        auto doc = Poppler::Document::load(caminho);
        if (!doc || doc->isLocked()) return {nullptr, ExibicaoIlegivel};
        if (doc->numPages() <= 0) return {nullptr, ExibicaoVazio};
        // Poppler opens some damaged files and then has no page to give.
        if (!doc->page(0)) return {nullptr, ExibicaoIlegivel};
        return {std::make_shared<DocumentoPdf>(std::move(doc)), ExibicaoOk};
    }

    QImageReader r(caminho);
    r.setDecideFormatFromContent(true);
    if (!r.canRead()) {
        // An extension Qt does not know at all is a format we cannot show;
        // a known one whose content does not read is damaged.
        const QByteArray ext = info.suffix().toLower().toLatin1();
        const auto suportados = QImageReader::supportedImageFormats();
        const bool conhecido = !ext.isEmpty() && suportados.contains(ext);
        return {nullptr, conhecido ? ExibicaoIlegivel : ExibicaoFormatoNaoSuportado};
    }
    const QByteArray formato = r.format();
    int quadros = r.imageCount();
    if (quadros <= 0) quadros = 1;
    quadros = std::min(quadros, kMaximoQuadros);
    // Decode the first frame now: a header that reads with a body that does
    // not is damaged, and the user should hear it at once.
    QImageReader prova(caminho, formato);
    prova.setAutoTransform(true);
    const QImage primeiro = prova.read();
    if (primeiro.isNull()) return {nullptr, ExibicaoIlegivel};
    return {std::make_shared<DocumentoImagem>(caminho, formato, quadros, primeiro.size()),
            ExibicaoOk};
}

}  // namespace orv::imaging
