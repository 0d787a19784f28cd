// The main window's language: every caption relabelled, the choice saved.

// The servers' interface headers name a parameter "slots", which Qt's
// keyword macros would rewrite: they come before any Qt header.
#include "desktop/core/verification/TOrvVerificadora.h"
#include "desktop/core/wrappers/TOrvAssinadora.h"
#include "desktop/core/wrappers/TOrvCarimbadora.h"
#include "desktop/ui/principal/TfPrincipal.h"

#include <QAction>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <exception>
#include <string>

#include "desktop/core/services/ArquivoPerfilIni.h"
#include "desktop/core/startup/ConfiguracaoInicial.h"
#include "desktop/ui/comum/TfrmCarregando.h"
#include "desktop/ui/principal/TfPrincipalApoio.h"
#include "platform/ui/CaixaMensagem.h"
#include "platform/ui/TraducoesQt.h"

namespace orv::desktop::ui {

using namespace orv::ui;
namespace txt = orv::idioma;
using namespace apoio_principal;

// ---- language -----------------------------------------------------------------

namespace {

// The three flags desenharBandeira can draw, each handled by one case of its switch.
enum class Bandeira { Brasil, ReinoUnido, Espanha };

// Pairs a language item's object name with its flag. mudeIdioma walks this table to give every
// language item its icon.
struct BandeiraIdioma {
    const char* acao;
    Bandeira bandeira;
};
// The names must be the ones novaAcao registered in criarMenuSigner, or acoes_.at finds no action
// for them.
constexpr BandeiraIdioma kBandeirasIdiomas[] = {
    {"mn_portugues1", Bandeira::Brasil}, {"mn_ingles1", Bandeira::ReinoUnido}, {"mn_espanhol1", Bandeira::Espanha}};

// The flags, drawn here (24 x 16) so that they need no picture file, no
// image plugin and no download.
QImage desenharBandeira(Bandeira b) {
    // The image starts fully transparent, so only what is painted below shows. Antialiasing
    // softens the diagonal and curved edges at this small size.
    QImage img(24, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    switch (b) {
        case Bandeira::Brasil:
            p.fillRect(img.rect(), QColor(0x00, 0x9c, 0x3b));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xff, 0xdf, 0x00));
            // A diamond with its points at (12,1.6), (22.2,8), (12,14.4) and (1.8,8). That leaves
            // a margin of 1.6 above and below and 1.8 at each side of the 24 x 16 image.
            p.drawPolygon(QPolygonF({QPointF(12, 1.6), QPointF(22.2, 8), QPointF(12, 14.4), QPointF(1.8, 8)}));
            p.setBrush(QColor(0x00, 0x27, 0x76));
            // A circle of radius 3.9 centred on the image's centre (12,8). It spans x 8.1 to 15.9,
            // well inside the diamond.
            p.drawEllipse(QPointF(12, 8), 3.9, 3.9);
            p.setPen(QPen(Qt::white, 0.8));
            p.drawLine(QPointF(8.4, 7.2), QPointF(15.6, 8.6));
            break;
        case Bandeira::ReinoUnido:
            p.fillRect(img.rect(), QColor(0x01, 0x21, 0x69));
            // Each diagonal is drawn twice: first 3.2 wide in white, then 1.1 wide in red on top.
            // That leaves about 1.05 of white on each side of the red, since (3.2 - 1.1) / 2 =
            // 1.05.
            p.setPen(QPen(Qt::white, 3.2));
            p.drawLine(0, 0, 24, 16);
            p.drawLine(24, 0, 0, 16);
            p.setPen(QPen(QColor(0xc8, 0x10, 0x2e), 1.1));
            p.drawLine(0, 0, 24, 16);
            p.drawLine(24, 0, 0, 16);
            // The cross is painted after the diagonals so that it covers them. The white bands are
            // 5 wide, centred on x 12 and y 8 (9.5 to 14.5 and 5.5 to 10.5). The red bands are 3
            // wide (10.5 to 13.5 and 6.5 to 9.5), which leaves a white edge of 1 on each side.
            p.fillRect(QRectF(9.5, 0, 5, 16), Qt::white);
            p.fillRect(QRectF(0, 5.5, 24, 5), Qt::white);
            p.fillRect(QRectF(10.5, 0, 3, 16), QColor(0xc8, 0x10, 0x2e));
            p.fillRect(QRectF(0, 6.5, 24, 3), QColor(0xc8, 0x10, 0x2e));
            break;
        case Bandeira::Espanha:
            p.fillRect(img.rect(), QColor(0xaa, 0x15, 0x1b));
            // The middle band runs from y 4 to y 12. It covers half of the 16-pixel height and
            // leaves a 4-pixel band above and below.
            p.fillRect(QRect(0, 4, 24, 8), QColor(0xf1, 0xbf, 0x00));
            break;
    }
    // Every flag gets a faint border, black at alpha 64 of 255. The rectangle is inset by 0.25, so
    // the 0.5-wide pen reaches exactly from 0 to 24 and from 0 to 16, inside the image.
    p.setPen(QPen(QColor(0, 0, 0, 64), 0.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.25, 0.25, 23.5, 15.5));
    return img;
}

// In colour when ticked, in greys otherwise, as the menu's two pictures per
// language.
QIcon iconeBandeira(Bandeira b, bool marcada) {
    // Each call draws a fresh image, so greying one icon never alters another.
    QImage img = desenharBandeira(b);
    if (!marcada) {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                // Each pixel becomes the grey of qGray's weighted brightness. It keeps its own
                // alpha, so the transparent parts and the soft edges stay as they were.
                const int cinza = qGray(c.rgb());
                img.setPixelColor(x, y, QColor(cinza, cinza, cinza, c.alpha()));
            }
    }
    return QIcon(QPixmap::fromImage(img));
}

}  // namespace

// Nothing is written when no program ini path is known. A failed write is reported through
// informar as an error and goes no further, so mudeIdioma still goes on. The value is IdiomaAtual
// in decimal, e.g. 2 is stored as "2" under Geral / Idioma.
void TfPrincipal::gravarIdioma() {
    if (inicio::CaminhoIniPrograma.empty()) return;
    try {
        ArquivoPerfilIni().gravar(inicio::CaminhoIniPrograma, "Geral", "Idioma", std::to_string(txt::IdiomaAtual));
    } catch (const std::exception& e) {
        informar(QString::fromUtf8(e.what()), mtError);
    }
}

// The captions come first, because igualarAlturaBotoes measures the new caption texts.
void TfPrincipal::mudeIdioma() {
    rotularMenus();
    rotularBotoes();
    igualarAlturaBotoes();

    gravarIdioma();

    // 2 picks English and 3 picks Spanish. Any other value, 1 included, ticks Portuguese, matching
    // the numbers kIdiomas gives in criarMenuSigner.
    const char* idiomaMarcado = txt::IdiomaAtual == 2 ? "mn_ingles1" : txt::IdiomaAtual == 3 ? "mn_espanhol1"
                                                                                           : "mn_portugues1";
    // The tick follows IdiomaAtual even when mudeIdioma is reached without a menu click. It must
    // come before the loop, which reads isChecked to choose colour or grey.
    acoes_.at(QString::fromLatin1(idiomaMarcado))->setChecked(true);
    // Each language item shows its flag, in colour when ticked and greyed
    // otherwise.
    for (const auto& [nome, bandeira] : kBandeirasIdiomas) {
        QAction* a = acoes_.at(QString::fromLatin1(nome));
        a->setIcon(iconeBandeira(bandeira, a->isChecked()));
    }

    rotularAbas();
    // The loading label is relabelled only while carregando_ is set.
    if (carregando_) carregando_->setTexto(t(txt::txtCarregandoDocumento));
    // The notice is looked up by object name; when there is none, nothing changes.
    if (auto* aviso = findChild<QLabel*>(QStringLiteral("lblPastaIndisponivel")))
        aviso->setText(t(txt::txtPastaIndisponivel));
    update();
    menuBar()->update();
}

// Each caption is found by the object name given in TfPrincipalMenus. rotular sets an action's
// text, and rotularMenu sets a QMenu's title.
void TfPrincipal::rotularMenus() {
    auto rotular = [this](const char* nome, const txt::TTextoIdioma& e) {
        acoes_.at(QString::fromLatin1(nome))->setText(t(e));
    };
    auto rotularMenu = [this](const char* nome, const txt::TTextoIdioma& e) {
        menus_.at(QString::fromLatin1(nome))->setTitle(t(e));
    };
    rotular("Certificados1", txt::txtCertificado);
    rotularMenu("mn_arquivo1", txt::txtMenuArquivo);
    rotular("mn_sair1", txt::txtMenuFechar);
    rotularMenu("mn_exibir1", txt::txtMenuExibir);
    rotular("mn_documentos_assinados1", txt::txtDocumentosAssinados);
    rotular("mn_pastas1", txt::txtDiretorio);
    // Same order as kNomesModos1, kNomesModos2 and the ModoExibicao values 0 to 3. The View menu
    // item and the pop-up item of a mode get the same caption.
    const txt::TTextoIdioma* modos[] = {&txt::txtIconesGrandes, &txt::txtIconesPequenos, &txt::txtLista, &txt::txtDetalhes};
    for (int i = 0; i < 4; ++i) {
        rotular(kNomesModos1[i], *modos[i]);
        rotular(kNomesModos2[i], *modos[i]);
    }
    rotular("mnConfigurador", txt::txtAssistenteConfiguracao);
    rotular("mnAtualizacao", txt::txtVerificarAtualizacoes);
    rotularMenu("mn_signer1", txt::txtMenuSigner);
    rotular("mn_assinar1", txt::txtAssinar);
    // The menu item shows the sign-and-stamp caption on one line. umaQuebra first reduces each
    // break to a single LF, and each LF then becomes a space, e.g. "A\r\nB" becomes "A B". The
    // button keeps the break.
    acoes_.at("mnassinarcarimbar1")->setText(umaQuebra(t(txt::txtAssinarCarimbar)).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    rotular("mnuCarimbar", txt::txtCarimbar);
    rotular("mn_AbrirVerificar1", txt::txtAbrir);
    rotular("mnPrVerificar", txt::txtVerificar);
    rotular("mn_propriedades1", txt::txtPropriedades);
    rotular("mn_configuracao1", txt::txtConfiguracao);
    rotularMenu("mn_idioma1", txt::txtIdioma);
    rotular("mn_portugues1", txt::txtPortugues);
    rotular("mn_espanhol1", txt::txtEspanhol);
    rotular("mn_ingles1", txt::txtIngles);
    rotularMenu("mn_ajuda1", txt::txtMenuAjuda);
    rotular("mn_ajuda2", txt::txtMenuAjuda);
    rotular("mn_site_orv1", txt::txtSiteOrv);
    rotular("mn_sobre1", txt::txtSobre);
    rotular("mn_Instala_Certificado1", txt::txtInstalaCertificadoOrv);
    rotular("mn_Instala_CertificadoICPBrasil1", txt::txtInstalaCertificadoICPBrasil);

    // Five filters: index i picks the same filter in kFiltros and in kTextosFiltros. Each caption
    // is the translated text followed by kFiltros' menu suffix.
    for (int i = 0; i < 5; ++i)
        acoes_.at(QString::fromLatin1(kFiltros[i].nomeObjeto))
            ->setText(t(*kTextosFiltros[i]) + QString::fromLatin1(kFiltros[i].sufixoMenu));
}

// The two-line captions keep a single line break through umaQuebra.
void TfPrincipal::rotularBotoes() {
    btnVerificar->setText(t(txt::txtVerificar));
    btn_modos->setText(umaQuebra(t(txt::txtModosExibicao)));
    btn_Filtros->setText(umaQuebra(t(txt::txtFiltrosExtensao)));
    btn_Configuracao->setText(t(txt::txtConfiguracao));
    btnAssina->setText(t(txt::txtAssinar));
    btnCarimba->setText(t(txt::txtCarimbar));
    btnAssinarCarimbar->setText(umaQuebra(t(txt::txtAssinarCarimbar)));
    btnAbrirVerificar->setText(t(txt::txtAbrir));
    btnAssina->setToolTip(t(txt::txtHintAssinar));
    btn_Filtros->setToolTip(t(txt::txtHintFiltros));
    btnAbrirVerificar->setToolTip(t(txt::txtHintAbrirVerificar));
    btn_Configuracao->setToolTip(t(txt::txtHintConfiguracao));
    btn_modos->setToolTip(t(txt::txtHintModos));
    // The buttons without a hint of their own say what they do.
    btnCarimba->setToolTip(t(txt::txtCarimbar));
    // This copies the menu item's one-line text, so rotularMenus must have run first, as it does
    // in mudeIdioma.
    btnAssinarCarimbar->setToolTip(acoes_.at("mnassinarcarimbar1")->text());
    btnVerificar->setToolTip(t(txt::txtVerificar));
}

void TfPrincipal::igualarAlturaBotoes() {
    // The buttons as high as the tallest caption, so that their icons line up.
    int altura = 0;
    // First pass: take the tallest size hint among the toolbar's own buttons. The minimum is
    // cleared before measuring.
    for (QToolButton* b : bsPanelBotao->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        b->setMinimumHeight(0);
        altura = std::max(altura, b->sizeHint().height());
    }
    // Second pass: e.g. hints of 52, 68 and 52 give every button a minimum height of 68.
    for (QToolButton* b : bsPanelBotao->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        b->setMinimumHeight(altura);
}

void TfPrincipal::rotularAbas() {
    // Every tab from what it was opened with: the unsigned suffix follows
    // the language, and a file name holding "(" keeps its name.
    try {
        // A tab whose page is no longer in pagecontrolPrincipal gives index -1 and is skipped.
        // semMnemonico doubles each '&', so a name like "a&b" shows as typed.
        for (const auto& a : abas_) {
            const int i = pagecontrolPrincipal->indexOf(a->pagina);
            if (i >= 0) pagecontrolPrincipal->setTabText(i, semMnemonico(legendaAba(*a)));
        }
    } catch (...) {
    }
}

// IdiomaAtual is set first, since every t() call below reads it.
void TfPrincipal::selecionarIdioma(int idioma) {
    txt::IdiomaAtual = idioma;
    aplicarTraducoesQt(idioma);  // Qt's own dialogs follow too
    mudeIdioma();
    // The folder tab and the active document are relabelled only when they exist.
    if (abaPasta_) {
        abaPasta_->mudeIdioma();
        // The folder tab's filter label is composed here: send it again in
        // the new language.
        setFiltro(filtro_);
    }
    if (IDocumento* doc = documentoAtivo()) doc->mudeIdioma();
}

}  // namespace orv::desktop::ui
