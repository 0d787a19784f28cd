/*
 * Draws the signature verification report in fixed A4 page units of tenths of a millimetre, so the
 * same drawing code serves a PDF, a printer or an image. desenharPagina lays out one page from top
 * to bottom through Escritor, which keeps a running y and moves it down after each line. imprimir,
 * imagemPagina and visualizar each map that 2100×2970 window onto their device's full area.
 * salvarPdf builds a zero-margin A4 QPdfWriter and passes it to imprimir. The constructor loads
 * the logo once, and when it is present it pushes the rest of the page down.
 */
#include "desktop/ui/verificacao/TfrmRelatorio.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <initializer_list>
#include <utility>

#include "desktop/ui/verificacao/Imagens.h"
#include "platform/os/StateLocations.h"
#include "platform/ui/ExecutorModal.h"

namespace orv::desktop::ui {

namespace {

// The page in tenths of a millimetre.
constexpr int kLargura = 2100;
constexpr int kAltura = 2970;
// The margin is 15 mm on every side. Field labels run from x 190 (margin plus the 40 indent) up to
// kColunaValor, where the values start, so labels have 37 mm.
constexpr int kMargem = 150;
constexpr int kColunaValor = 560;

// The pixel size is set in the painter's window units, so it scales with the device: 9 pt gives 9
// × 3.528 + 0.5 = 32.25, truncated to 32 units, which is 3.2 mm.
QFont fonte(int tamanhoPt, bool negrito = false, bool sublinhado = false) {
    QFont f(QStringLiteral("DejaVu Sans"));
    // Pixel sizes in page units: 1 pt is 0.3528 mm.
    f.setPixelSize(static_cast<int>(tamanhoPt * 3.528 + 0.5));
    f.setBold(negrito);
    f.setUnderline(sublinhado);
    // No ligatures: the PDF's text must search and copy as written ("fi", not one glyph).
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// Each call draws at the current y and then advances it by the height it used plus a small gap, so
// the call order is the vertical order on the page. It holds a reference to the painter and must
// not outlive it.
class Escritor {
public:
    Escritor(QPainter& p, int y) : p_(p), y_(y) {}

    void texto(const QString& s, const QFont& f, int x = kMargem) {
        p_.setFont(f);
        const QFontMetrics m(f);
        // A point given to drawText is the baseline, so adding the ascent puts the top of the text
        // at y_.
        p_.drawText(QPoint(x, y_ + m.ascent()), s);
        y_ += m.height() + 8;
    }
    // A label and its value on one line; a long value wraps under itself.
    void campo(const QString& rotulo, const QString& valor, int x = kMargem + 40, int coluna = kColunaValor) {
        const QFont r = fonte(9, true);
        const QFont v = fonte(9);
        p_.setFont(r);
        const QFontMetrics mr(r);
        p_.drawText(QPoint(x, y_ + mr.ascent()), rotulo);
        p_.setFont(v);
        // The 2000-unit-tall box only bounds the wrapping. boundingRect measures how many wrapped
        // lines the value really takes, and y advances by that or by the label's height, whichever
        // is larger. TextWrapAnywhere breaks inside unbroken strings such as the hash, within the
        // 1390-unit width.
        const QRect caixa(coluna, y_, kLargura - kMargem - coluna, 2000);
        const QRect usado = p_.boundingRect(caixa, Qt::TextWrapAnywhere | Qt::AlignLeft | Qt::AlignTop, valor);
        p_.drawText(caixa, Qt::TextWrapAnywhere | Qt::AlignLeft | Qt::AlignTop, valor);
        y_ += std::max(usado.height(), mr.height()) + 8;
    }
    void veredicto(const QString& rotulo, int v) {
        const QFont f = fonte(9);
        p_.setFont(f);
        const QFontMetrics m(f);
        const int lado = m.height();
        // The verdict picture is a square as tall as one text line. The label starts 25 units to
        // its right.
        desenharSinal(p_, QRectF(kMargem + 40, y_, lado, lado), sinalRelatorio(v));
        p_.drawText(QPoint(kMargem + 40 + lado + 25, y_ + m.ascent()), rotulo);
        y_ += lado + 12;
    }
    void linhaHorizontal() {
        // save/restore keeps the 3-unit black pen from reaching the text drawn after the rule.
        p_.save();
        p_.setPen(QPen(Qt::black, 3));
        p_.drawLine(kMargem, y_, kLargura - kMargem, y_);
        p_.restore();
        y_ += 20;
    }
    // A heading and its label/value lines.
    void secao(const QString& titulo, std::initializer_list<std::pair<const char*, QString>> campos) {
        texto(titulo, fonte(10, true));
        for (const auto& [rotulo, valor] : campos) campo(QString::fromUtf8(rotulo), valor);
    }
    void espaco(int e) { y_ += e; }
    int y() const { return y_; }

private:
    QPainter& p_;
    int y_;
};

// Label v is shown beside pg.veredictos[v], so this order must follow the order of the verdicts in
// the data.
const char* const kRotulosVeredicto[kNumVeredictos] = {"Integridade da assinatura:", "Certificado da assinatura:",
                                                      "Cadeia de certificação:", "ICP-Brasil:", "Carimbo do Tempo:"};

QString u(const char* s) { return QString::fromUtf8(s); }

}  // namespace

TfrmRelatorio::TfrmRelatorio(DadosRelatorio dados) : dados_(std::move(dados)) {
    // When the file is absent, logo_ stays null and the page starts at the margin. setLogo can
    // still supply an image later.
    const QString logo = QString::fromStdString((orv::os::programDir() / "logo.bmp").string());
    if (QFileInfo(logo).isFile()) logo_.load(logo);
}

void TfrmRelatorio::desenharPagina(QPainter& p, int k) const {
    p.fillRect(QRect(0, 0, kLargura, kAltura), Qt::white);
    p.setPen(Qt::black);
    int topo = kMargem;
    if (!logo_.isNull()) {
        // The logo is fitted into 50×18 mm keeping its aspect. For example, a 1000×200 image
        // becomes 500×100, and the text then starts at 150 + 100 + 20 = 270.
        const QSize lugar = logo_.size().scaled(QSize(500, 180), Qt::KeepAspectRatio);
        p.drawImage(QRect(QPoint(kMargem, topo), lugar), logo_);
        topo += lugar.height() + 20;
    }
    Escritor e(p, topo);
    e.texto(QString(60, QLatin1Char('_')), fonte(10));
    e.texto(u("Relatório de Conferência de Assinatura Digital"), fonte(15, true));
    e.espaco(30);
    e.texto(u("Informações do documento"), fonte(11, true, true));
    e.campo(u("Nome:"), dados_.nomeArquivo);
    e.campo(u("Tamanho:"), QString::number(dados_.tamanhoArquivo) + u(" bytes"));
    e.campo(u("Hash(SHA1):"), dados_.hash);
    e.campo(u("Data do relatório:"), dados_.dataRelatorio.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    e.espaco(25);
    e.texto(u("Assinantes"), fonte(11, true, true));
    e.linhaHorizontal();

    // Callers keep k within numeroPaginas(): imprimir loops inside that range, and imagemPagina
    // returns a blank page before reaching here.
    const PaginaRelatorio& pg = dados_.paginas[k];
    e.texto(u("Estado da assinatura:"), fonte(10, true));
    for (int v = 0; v < kNumVeredictos; ++v) e.veredicto(u(kRotulosVeredicto[v]), pg.veredictos[v]);
    e.espaco(15);
    e.campo(u("Assinante:"), pg.assinante, kMargem);
    e.campo(u("Data da assinatura:"), pg.dataAssinatura, kMargem);
    e.espaco(20);
    e.secao(u("Informações do certificado do assinante:"), {{"Tipo:", pg.tipo},
                                                              {"Emitido por:", pg.emitidoPor},
                                                              {"Emitido para:", pg.emitidoPara},
                                                              {"E-mail:", pg.email},
                                                              {"Válido de:", pg.validoDe + u("  até  ") + pg.validoAte},
                                                              {"Número de Série:", pg.numeroSerie}});
    e.espaco(20);
    // The serial number and the times are the token's own: they stand under
    // the token, apart from the authority's certificate, whose serial number
    // is another one.
    e.secao(u("Informações do carimbo do tempo:"), {{"Número de Serial:", pg.carimboSerial},
                                                      {"Data e hora (local):", pg.carimboDataLocal},
                                                      {"Data e hora (UTC):", pg.carimboDataUTC}});
    e.espaco(20);
    e.secao(u("Informações do certificado do carimbo do tempo:"), {{"Emitido por:", pg.carimboEmitidoPor}});
    e.espaco(20);
    e.texto(u("Outras informações:"), fonte(10, true));
    {
        const QFont f = fonte(9);
        p.setFont(f);
        // The box runs from the current y down to 120 units above the bottom margin, leaving the
        // strip for the page number. Messages are joined one per line, and each CRLF inside them
        // becomes a single newline.
        const QRect caixa(kMargem + 40, e.y(), kLargura - 2 * kMargem - 40, kAltura - kMargem - 120 - e.y());
        p.drawText(caixa, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                   pg.outrasInformacoes.join(QStringLiteral("\n")).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
    const QFont rodape = fonte(9);
    p.setFont(rodape);
    // The page number sits right-aligned in a 60-unit strip just below the bottom margin line,
    // counted from 1.
    p.drawText(QRect(kMargem, kAltura - kMargem, kLargura - 2 * kMargem, 60), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(k + 1));
}

void TfrmRelatorio::imprimir(QPagedPaintDevice& dispositivo) const {
    QPainter p(&dispositivo);
    for (int k = 0; k < numeroPaginas(); ++k) {
        // A new page is started only between pages, so the device's first page holds the report's
        // first.
        if (k > 0) dispositivo.newPage();
        p.save();
        // Window and viewport are set per page and restored afterwards. On a 300 dpi A4 device
        // about 2480 pixels wide, each of the 2100 units becomes about 1.18 pixels.
        p.setViewport(0, 0, dispositivo.width(), dispositivo.height());
        p.setWindow(0, 0, kLargura, kAltura);
        desenharPagina(p, k);
        p.restore();
    }
}

bool TfrmRelatorio::salvarPdf(const QString& caminho) const {
    QPdfWriter pdf(caminho);
    // Zero margins make the device's paint area the whole sheet, matching the page units. If the
    // layout is refused, nothing is drawn.
    if (!pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0))))
        return false;
    pdf.setResolution(300);
    pdf.setTitle(QStringLiteral("Relatório de assinatura"));
    pdf.setCreator(QStringLiteral("Orv Signer"));
    imprimir(pdf);
    // Success is judged by the file having a non-zero size once imprimir's painter has ended.
    return QFileInfo(caminho).size() > 0;
}

QImage TfrmRelatorio::imagemPagina(int k, int larguraPx) const {
    // The height keeps the A4 ratio: 840 pixels across gives 840 × 2970 / 2100 = 1188 rows, with
    // integer division. An out-of-range k returns this white image unpainted.
    QImage img(larguraPx, larguraPx * kAltura / kLargura, QImage::Format_RGB32);
    img.fill(Qt::white);
    if (k < 0 || k >= numeroPaginas()) return img;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setViewport(0, 0, img.width(), img.height());
    p.setWindow(0, 0, kLargura, kAltura);
    desenharPagina(p, k);
    return img;
}

void TfrmRelatorio::visualizar(QWidget* pai) const {
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    // Full page with zero margins gives the printer the same whole-sheet area as the PDF, so the
    // mapping in imprimir fills the paper.
    impressora.setFullPage(true);
    impressora.setDocName(QStringLiteral("Relatório de assinatura"));
    QPrintPreviewDialog previa(&impressora, pai);
    previa.setObjectName(QStringLiteral("QuickRep2"));
    previa.setWindowTitle(QStringLiteral("Relatório de assinatura"));
    // The preview asks for its pages through this signal each time it needs them, and they are
    // drawn onto the printer it hands over. The dialog lives only for this call, so the captured
    // this outlives it.
    QObject::connect(&previa, &QPrintPreviewDialog::paintRequested, &previa,
                     [this](QPrinter* destino) { imprimir(*destino); });
    // The dialog is run through the modal runner instead of its own exec, so whichever runner is
    // installed decides how it is shown.
    orv::ui::executorModal().executar(previa);
}

}  // namespace orv::desktop::ui
