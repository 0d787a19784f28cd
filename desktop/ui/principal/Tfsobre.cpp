/*
 * Builds and fills the about box as a grid: the product picture in the left column, and in the
 * right column the title, three file-version lines, the system line, the legal notice and the site
 * link; the Ok button sits on the bottom row. atualizar sets every text in the current language
 * and reads the file versions again; the constructor calls it once and showEvent calls it on every
 * show. A click on the site link goes to the callback given to setAbrirUrl and does nothing if
 * none was given.
 */
#include "desktop/ui/principal/Tfsobre.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>
#include <QVBoxLayout>

#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/principal/AjudaPrincipal.h"
#include "desktop/ui/principal/VersaoArquivo.h"
#include "desktop/ui/principal/Recursos.h"
#include "platform/ui/NomeObjeto.h"
#include "desktop/ui/comum/Texto.h"

namespace orv::desktop::ui {

namespace txt = orv::idioma;

namespace {
// Turns a file's dotted version into a QString; a file without a readable version note reads as
// 0.0.0.0.
QString versao(const std::filesystem::path& arquivo) {
    return QString::fromStdString(textoVersaoArquivo(arquivo));
}
}  // namespace

Tfsobre::Tfsobre(std::filesystem::path pastaPrograma, QWidget* dono, std::filesystem::path executavel)
    : QDialog(dono), pastaPrograma_(std::move(pastaPrograma)), executavel_(std::move(executavel)) {
    iniciarRecursosPrincipal();
    setObjectName(QStringLiteral("fsobre"));
    setProperty("skin", QStringLiteral("interna"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setMinimumSize(442, 300);
    // An empty path falls back to the running program's own file, so lversao1 always has a file to
    // read.
    if (executavel_.empty()) executavel_ = QCoreApplication::applicationFilePath().toStdString();

    auto* grade = new QGridLayout(this);
    grade->setContentsMargins(16, 16, 16, 16);
    grade->setHorizontalSpacing(16);
    Image1 = new QLabel(this);
    ORV_SET_OBJECT_NAME(Image1);
    Image1->setPixmap(imagemProduto(96, devicePixelRatioF()));
    Image1->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    // The picture spans rows 0 to 2 of column 0, while row 3 holds the buttons across both
    // columns.
    grade->addWidget(Image1, 0, 0, 3, 1);

    auto* textos = new QVBoxLayout;
    lb_sobre1 = new QLabel(QStringLiteral("Orv Signer"), this);
    ORV_SET_OBJECT_NAME(lb_sobre1);
    QFont titulo = lb_sobre1->font();
    titulo.setPointSizeF(titulo.pointSizeF() * 1.6);
    titulo.setBold(true);
    lb_sobre1->setFont(titulo);
    textos->addWidget(lb_sobre1);
    // The four information labels are created in one loop and made selectable with the mouse, so a
    // version can be copied.
    for (QLabel** l : {&lversao1, &lversao2, &lversao3, &lbPlataforma}) {
        *l = new QLabel(this);
        (*l)->setTextInteractionFlags(Qt::TextSelectableByMouse);
        textos->addWidget(*l);
    }
    ORV_SET_OBJECT_NAME(lversao1);
    ORV_SET_OBJECT_NAME(lversao2);
    ORV_SET_OBJECT_NAME(lversao3);
    ORV_SET_OBJECT_NAME(lbPlataforma);
    lbPlataforma->setText(QStringLiteral("Versao Windows"));
    textos->addSpacing(12);
    Label6 = new QLabel(this);
    ORV_SET_OBJECT_NAME(Label6);
    Label6->setWordWrap(true);
    textos->addWidget(Label6);
    Label3 = new QLabel(this);
    ORV_SET_OBJECT_NAME(Label3);
    Label3->setCursor(Qt::PointingHandCursor);
    Label3->setTextFormat(Qt::RichText);
    Label3->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    const QString site = QString::fromLatin1(kSiteFabricante);
    QString mostrado = site;
    mostrado.remove(QRegularExpression(QStringLiteral("^https?://"))).remove(QRegularExpression(QStringLiteral("/$")));
    // The link points to the full address, while the shown text has the scheme and a trailing
    // slash removed; both are HTML-escaped before going into the rich text.
    Label3->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(site.toHtmlEscaped(), mostrado.toHtmlEscaped()));
    connect(Label3, &QLabel::linkActivated, this, [this](const QString& url) {
        // The callback's bool result is not used here.
        if (abrirUrl_) abrirUrl_(QUrl(url));
    });
    textos->addWidget(Label3);
    textos->addStretch(1);
    grade->addLayout(textos, 0, 1, 3, 1);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    bsSkinButton1 = new QPushButton(QStringLiteral("Ok"), this);
    ORV_SET_OBJECT_NAME(bsSkinButton1);
    bsSkinButton1->setMinimumWidth(96);
    bsSkinButton1->setDefault(true);
    connect(bsSkinButton1, &QPushButton::clicked, this, &QDialog::accept);
    botoes->addWidget(bsSkinButton1);
    grade->addLayout(botoes, 3, 0, 1, 2);
    grade->setColumnStretch(1, 1);
    atualizar();
}

QString Tfsobre::textoPlataforma() {
    const QString kernel = QSysInfo::kernelVersion();
    const QStringList partes = kernel.split(QLatin1Char('.'));
    // Only the first two dot-separated parts are kept, and anything after a '-' in the second is
    // cut: "6.8.0-45-generic" gives "6.8" and "6.1-rc2" gives "6.1". A kernel string with no dot
    // is used whole.
    const QString majorMinor = partes.size() >= 2 ? partes[0] + QLatin1Char('.') + partes[1].section(QLatin1Char('-'), 0, 0)
                                                  : kernel;
    return QStringLiteral("SO: ") + QSysInfo::prettyProductName() + QStringLiteral(" (") + majorMinor +
           QLatin1Char(')');
}

void Tfsobre::atualizar() {
    setWindowTitle(t(txt::txtSobreOrvSigner).trimmed());
    lversao1->setText(t(txt::txtVersaoProduto) + versao(executavel_));
    // The two library versions are read from fixed file names inside the program folder.
    lversao2->setText(QStringLiteral("OrvSignerCOM: ") + versao(pastaPrograma_ / kArquivoOrvSignerCOM));
    lversao3->setText(QStringLiteral("OrvSignerSig: ") + versao(pastaPrograma_ / kArquivoOrvSignerSig));
    lbPlataforma->setText(textoPlataforma());
    Label6->setText(t(txt::txtAvisoLegal));
    bsSkinButton1->setText(t(txt::txtOk));
}

void Tfsobre::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    // The texts are refreshed on every show, so a language change made since the last showing
    // applies before focus moves to Ok.
    atualizar();
    bsSkinButton1->setFocus();
}

}  // namespace orv::desktop::ui
