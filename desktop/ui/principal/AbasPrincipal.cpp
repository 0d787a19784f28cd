/*
 * Keeps the main window's tab control and one record per tab, in the order the tabs were added, in
 * `abas_`. Each record keeps the type, file name and path a tab was opened with, so its caption
 * and icon can be rebuilt at any time. abrirArquivo checks the file and picks signed or unsigned
 * by its extension, and abrirAba builds the page through a factory or throws it away on failure.
 * fecharPagina and fecharTodas release the document object before its page, and the destructor
 * closes whatever is left.
 */
#include "desktop/ui/principal/AbasPrincipal.h"

#include <QFileInfo>
#include <QLabel>
#include <QRandomGenerator>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "desktop/core/texts/Textos.h"
#include "desktop/core/wrappers/Desfecho.h"
#include "desktop/ui/comum/EstadoAssinatura.h"
#include "desktop/ui/comum/Texto.h"
#include "desktop/ui/comum/TfrmCarregando.h"
#include "platform/ui/CaixaMensagem.h"
#include "platform/ui/NomeObjeto.h"

namespace orv::desktop::ui {

using namespace orv::ui;
namespace txt = orv::idioma;

namespace {

// A tab caption shows the file name as it is: '&' is no mnemonic there.
QString semMnemonico(QString s) { return s.replace(QLatin1Char('&'), QStringLiteral("&&")); }

}  // namespace

AbasPrincipal::AbasPrincipal(QWidget& dono, IJanelaPrincipal& janela, const FabricasJanelas& fabricas,
                             orv::ui::CaixaMensagem& caixa)
    : QObject(&dono), dono_(dono), janela_(janela), fabricas_(fabricas), caixa_(caixa) {
    setObjectName(QStringLiteral("abasPrincipal"));
    pagecontrolPrincipal = new QTabWidget(&dono);
    ORV_SET_OBJECT_NAME(pagecontrolPrincipal);
    pagecontrolPrincipal->setDocumentMode(true);
    carregando_ = new TfrmCarregando(&dono);
    // Signal to signal: each change of the current tab is passed on as abaMudou, including the
    // change when the last tab goes.
    connect(pagecontrolPrincipal, &QTabWidget::currentChanged, this, &AbasPrincipal::abaMudou);
}

// Closing here, while `abas_`, `abaPasta_` and the tab control still exist, releases each document
// before its page.
AbasPrincipal::~AbasPrincipal() { fecharTodas(); }

// Linear search by page widget; null for a page that is not in `abas_`, such as no current tab at
// all.
const AbasPrincipal::Aba* AbasPrincipal::abaDe(QWidget* pagina) const {
    for (const auto& a : abas_)
        if (a->pagina == pagina) return a.get();
    return nullptr;
}

// Assumes the folder tab sits at position 0; true when abrirPasta is called before any file is
// opened.
bool AbasPrincipal::naPasta() const { return pagecontrolPrincipal->currentIndex() == 0; }

IDocumento* AbasPrincipal::documentoAtivo() const {
    // currentWidget is null with no tabs, and abaDe then gives null, so no document is active.
    const Aba* a = abaDe(pagecontrolPrincipal->currentWidget());
    return a ? a->documento.get() : nullptr;
}

void AbasPrincipal::informar(const QString& texto, int tipo) {
    // `tipo` is an mt* value passed as an int and cast back; the box only ever offers OK.
    caixa_.MessageDlg(texto, static_cast<TMsgDlgType>(tipo), {mbOK});
}

QString AbasPrincipal::legendaAba(const Aba& aba) const {
    // For an unsigned file "x.pdf" this gives "x.pdf (" plus the translated suffix plus ")"; the
    // folder tab ignores its stored name.
    switch (aba.tipo) {
        case TipoAba::Pasta: return t(txt::txtDiretorio);
        case TipoAba::Assinado: return aba.nomeArquivo;
        case TipoAba::NaoAssinado:
            return aba.nomeArquivo + QStringLiteral(" (") + t(txt::txtNaoAssinado) + QLatin1Char(')');
    }
    // Reached only for a value outside the three enumerators.
    return aba.nomeArquivo;
}

QString AbasPrincipal::nomeLivreAba() const {
    // "aba" and a number below 10000 drawn at random, as documents have
    // always been named; one already in use is never given twice.
    auto emUso = [this](const QString& nome) {
        for (const auto& a : abas_)
            if (a->pagina->objectName().compare(nome, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    // Random start, then a wrap-around walk: from start 9998, the names tried are aba9998,
    // aba9999, aba0, aba1, and so on, giving the first free one.
    const int inicio = static_cast<int>(QRandomGenerator::global()->bounded(10000));
    for (int i = 0; i < 10000; ++i) {
        const QString nome = QStringLiteral("aba") + QString::number((inicio + i) % 10000);
        if (!emUso(nome)) return nome;
    }
    // Ten thousand open documents: past the numbered names.
    int n = 10000;
    while (emUso(QStringLiteral("aba") + QString::number(n))) ++n;
    return QStringLiteral("aba") + QString::number(n);
}

IAbaPasta* AbasPrincipal::abrirPasta() {
    abrirAba(t(txt::txtDiretorio), QString(), TipoAba::Pasta);
    // Null when the factory is missing or gave no object; the tab still opens with its notice
    // label.
    return abaPasta_.get();
}

void AbasPrincipal::abrirAba(const QString& legenda, const QString& caminho, TipoAba tipo) {
    // The same unsigned document twice: back to its tab. (A signature opened
    // again gets a tab of its own, as its verification may have changed.)
    if (tipo == TipoAba::NaoAssinado) {
        for (const auto& a : abas_) {
            if (a->tipo == TipoAba::NaoAssinado && a->caminho == caminho) {
                pagecontrolPrincipal->setCurrentWidget(a->pagina);
                informar(t(txt::txtDocumentoJaAberto), mtInformation);
                return;
            }
        }
    }
    // The record is only moved into `abas_` once the page is known to be good; each early return
    // before that deletes the page by hand.
    auto aba = std::make_unique<Aba>();
    aba->tipo = tipo;
    aba->nomeArquivo = legenda;
    aba->caminho = caminho;
    aba->pagina = new QWidget(&dono_);
    auto* layout = new QVBoxLayout(aba->pagina);
    layout->setContentsMargins(0, 0, 0, 0);

    if (tipo == TipoAba::Pasta) {
        aba->pagina->setObjectName(QStringLiteral("TabDiretorio"));
        if (fabricas_.abaPasta) {
            abaPasta_ = fabricas_.abaPasta(janela_, aba->pagina);
            // A folder object without a widget is kept, but its page stays empty.
            if (abaPasta_ && abaPasta_->widget()) layout->addWidget(abaPasta_->widget());
        }
        if (!abaPasta_) {
            // Said plainly rather than an empty page that looks broken.
            auto* aviso = new QLabel(aba->pagina);
            aviso->setObjectName(QStringLiteral("lblPastaIndisponivel"));
            aviso->setAlignment(Qt::AlignCenter);
            aviso->setWordWrap(true);
            // Its text is only filled in by mudeIdioma, which finds it by this object name.
            aviso->setEnabled(false);
            layout->addWidget(aviso);
        }
        // The raw pointer stays valid after the move, since only the unique_ptr changes owner.
        Aba* bruta = aba.get();
        abas_.push_back(std::move(aba));
        const int i = pagecontrolPrincipal->addTab(bruta->pagina, dono_.style()->standardIcon(QStyle::SP_DirIcon),
                                                   semMnemonico(legendaAba(*bruta)));
        pagecontrolPrincipal->setCurrentIndex(i);
        return;
    }

    if (!fabricas_.documento) {
        delete aba->pagina;
        return;
    }
    // The page must have its name before the factory runs, because the document widget's name
    // ("Doc" plus "aba" and a number) is taken from it.
    aba->pagina->setObjectName(nomeLivreAba());
    aba->documento = fabricas_.documento(janela_, aba->pagina);
    // Without a factory, a document or a widget, nothing is added and nothing is said to the user.
    if (!aba->documento || !aba->documento->widget()) {
        delete aba->pagina;
        return;
    }
    QWidget* doc = aba->documento->widget();
    doc->setObjectName(QStringLiteral("Doc") + aba->pagina->objectName());
    layout->addWidget(doc);
    // Called before abrirArquivo so the icon is already hidden when the file loads.
    if (tipo == TipoAba::NaoAssinado) aba->documento->esconderIconeAssinado();
    // The result counts only for signatures; an unsigned file gets its tab whatever this returns.
    const int resultado = aba->documento->abrirArquivo(caminho);
    if (tipo == TipoAba::Assinado && !isVeredictoAceito(resultado)) {
        // The document tab told the user why; no tab for it.
        aba->documento.reset();
        delete aba->pagina;
        return;
    }
    aba->documento->atualizarPaginas();
    Aba* bruta = aba.get();
    abas_.push_back(std::move(aba));
    // A signature's tab shows its verdict, as the document's status button does.
    const QIcon icone = tipo == TipoAba::Assinado ? iconeEstado(*dono_.style(), bruta->documento->getEstado())
                                                  : dono_.style()->standardIcon(QStyle::SP_FileIcon);
    const int i = pagecontrolPrincipal->addTab(bruta->pagina, icone, semMnemonico(legendaAba(*bruta)));
    pagecontrolPrincipal->setCurrentIndex(i);
}

bool AbasPrincipal::documentoAssinado(IDocumento& documento, const QString& assinatura) {
    for (const auto& a : abas_) {
        if (a->documento.get() != &documento) continue;
        // What the caption and a language change are rebuilt from.
        const QFileInfo info(assinatura);
        // The type changes too, so a later mudeIdioma drops the unsigned suffix, and reopening the
        // old unsigned path no longer finds this tab.
        a->tipo = TipoAba::Assinado;
        a->nomeArquivo = info.fileName();
        a->caminho = info.absoluteFilePath();
        const int i = pagecontrolPrincipal->indexOf(a->pagina);
        // indexOf is -1 if the page is no longer in the tab control; the record is still updated
        // and true returned.
        if (i >= 0) {
            pagecontrolPrincipal->setTabText(i, semMnemonico(legendaAba(*a)));
            pagecontrolPrincipal->setTabIcon(i, iconeEstado(*dono_.style(), documento.getEstado()));
        }
        return true;
    }
    return false;
}

void AbasPrincipal::abrirArquivo(const QString& caminho) {
    const QFileInfo info(caminho);
    // False both for a missing path and for a directory.
    if (!info.isFile()) {
        informar(t(txt::txtArquivoInexistente) + QStringLiteral("\n\r") + caminho, mtInformation);
        return;
    }
    if (!fabricas_.documento) {
        informar(t(txt::txtVisualizadorIndisponivel), mtWarning);
        return;
    }
    // `carregando_` is a QPointer, so it reads null once that window has been destroyed elsewhere.
    if (carregando_) {
        carregando_->setTexto(t(txt::txtCarregandoDocumento));
        carregando_->mostrar();
    }
    try {
        // "a.P7S" counts as signed; any other extension, or none, opens as unsigned.
        const bool assinado = info.suffix().compare(QLatin1String("p7s"), Qt::CaseInsensitive) == 0;
        abrirAba(info.fileName(), info.absoluteFilePath(), assinado ? TipoAba::Assinado : TipoAba::NaoAssinado);
    } catch (...) {
        if (carregando_) carregando_->hide();
        throw;
    }
    if (carregando_) carregando_->hide();
}

void AbasPrincipal::fecharPagina(int indice) {
    // `indice` is a position in `abas_`, not in the tab control; the tab is found through its
    // page.
    if (indice < 0 || indice >= static_cast<int>(abas_.size())) return;
    std::unique_ptr<Aba> aba = std::move(abas_[static_cast<std::size_t>(indice)]);
    abas_.erase(abas_.begin() + indice);
    const int i = pagecontrolPrincipal->indexOf(aba->pagina);
    if (i >= 0) pagecontrolPrincipal->removeTab(i);
    // The window's object first, then its page: the object may own the widget.
    aba->documento.reset();
    // Closing the folder tab also drops `abaPasta_`, so abaPasta() reads null afterwards.
    if (aba->tipo == TipoAba::Pasta) abaPasta_.reset();
    delete aba->pagina;
}

void AbasPrincipal::fecharAtiva() {
    // Any exception thrown while closing is dropped, and the remaining tabs stay open.
    try {
        QWidget* atual = pagecontrolPrincipal->currentWidget();
        for (std::size_t i = 0; i < abas_.size(); ++i)
            if (abas_[i]->pagina == atual) {
                fecharPagina(static_cast<int>(i));
                break;
            }
    } catch (...) {
    }
}

void AbasPrincipal::fecharTodas() {
    while (!abas_.empty()) fecharPagina(static_cast<int>(abas_.size()) - 1);
}

void AbasPrincipal::mudeIdioma() {
    // Every tab from what it was opened with: the unsigned suffix follows
    // the language, and a file name holding "(" keeps its name.
    try {
        // Failures in relabelling are dropped; tabs after a failing one keep their old caption.
        for (const auto& a : abas_) {
            const int i = pagecontrolPrincipal->indexOf(a->pagina);
            if (i >= 0) pagecontrolPrincipal->setTabText(i, semMnemonico(legendaAba(*a)));
        }
    } catch (...) {
    }
    if (carregando_) carregando_->setTexto(t(txt::txtCarregandoDocumento));
    // The label only exists when the folder factory gave no object.
    if (auto* aviso = pagecontrolPrincipal->findChild<QLabel*>(QStringLiteral("lblPastaIndisponivel")))
        aviso->setText(t(txt::txtPastaIndisponivel));
}

}  // namespace orv::desktop::ui
