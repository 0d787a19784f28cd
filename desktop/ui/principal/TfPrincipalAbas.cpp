// The main window's tabs: the folder tab, the document tabs, opening and
// closing them.

// The servers' interface headers name a parameter "slots", which Qt's
// keyword macros would rewrite: they come before any Qt header.
#include "desktop/core/verification/TOrvVerificadora.h"
#include "desktop/core/wrappers/TOrvAssinadora.h"
#include "desktop/core/wrappers/TOrvCarimbadora.h"
#include "desktop/ui/principal/TfPrincipal.h"

#include <QFileInfo>
#include <QLabel>
#include <QRandomGenerator>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "desktop/core/wrappers/Desfecho.h"
#include "desktop/ui/comum/TfrmCarregando.h"
#include "desktop/ui/principal/TfPrincipalApoio.h"
#include "platform/ui/CaixaMensagem.h"

namespace orv::desktop::ui {

using namespace orv::ui;
namespace txt = orv::idioma;
using namespace apoio_principal;

// ---- tabs -------------------------------------------------------------------

TfPrincipal::Aba* TfPrincipal::abaDe(QWidget* pagina) {
    // A linear search over abas_ by page pointer; it gives null for a page that belongs to no tab.
    for (auto& a : abas_)
        if (a->pagina == pagina) return a.get();
    return nullptr;
}

// Same search for const callers such as documentoAtivo.
const TfPrincipal::Aba* TfPrincipal::abaDe(QWidget* pagina) const {
    for (const auto& a : abas_)
        if (a->pagina == pagina) return a.get();
    return nullptr;
}

IDocumento* TfPrincipal::documentoAtivo() const {
    // currentWidget is null when there are no tabs, and the folder tab has no document, so both
    // give null.
    const Aba* a = abaDe(pagecontrolPrincipal->currentWidget());
    return a ? a->documento.get() : nullptr;
}

// Unsigned documents show their name followed by the translated not-signed text in parentheses; a
// signature shows its bare file name.
QString TfPrincipal::legendaAba(const Aba& aba) const {
    switch (aba.tipo) {
        case TipoAba::Pasta: return t(txt::txtDiretorio);
        case TipoAba::Assinado: return aba.nomeArquivo;
        case TipoAba::NaoAssinado:
            return aba.nomeArquivo + QStringLiteral(" (") + t(txt::txtNaoAssinado) + QLatin1Char(')');
    }
    return aba.nomeArquivo;
}

QString TfPrincipal::nomeLivreAba() const {
    // "aba" and a number below 10000 drawn at random, as documents have
    // always been named; one already in use is never given twice.
    auto emUso = [this](const QString& nome) {
        for (const auto& a : abas_)
            if (a->pagina->objectName().compare(nome, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    // Tries up to 10000 names, wrapping around from a random start: from 9998 it tries aba9998,
    // aba9999, aba0, aba1 and so on.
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

// Unsigned files are matched by path. abrirArquivo passes absolute paths, so two spellings of the
// same file still match.
void TfPrincipal::abrirAba(const QString& legenda, const QString& caminho, TipoAba tipo) {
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
    auto aba = std::make_unique<Aba>();
    aba->tipo = tipo;
    aba->nomeArquivo = legenda;
    aba->caminho = caminho;
    // The page is parented to the window; every early return below deletes it by hand.
    aba->pagina = new QWidget(this);
    auto* layout = new QVBoxLayout(aba->pagina);
    layout->setContentsMargins(0, 0, 0, 0);

    if (tipo == TipoAba::Pasta) {
        aba->pagina->setObjectName(QStringLiteral("TabDiretorio"));
        if (dep_.fabricas.abaPasta) {
            // The factory may return null; the window then shows a disabled, centred label in
            // place of the tab.
            abaPasta_ = dep_.fabricas.abaPasta(*this, aba->pagina);
            if (abaPasta_ && abaPasta_->widget()) layout->addWidget(abaPasta_->widget());
        }
        if (!abaPasta_) {
            // Said plainly rather than an empty page that looks broken.
            auto* aviso = new QLabel(aba->pagina);
            aviso->setObjectName(QStringLiteral("lblPastaIndisponivel"));
            aviso->setAlignment(Qt::AlignCenter);
            aviso->setWordWrap(true);
            aviso->setEnabled(false);
            layout->addWidget(aviso);
        }
        Aba* bruta = aba.get();
        abas_.push_back(std::move(aba));
        // The tab is recorded in abas_ before it is added, so a tab-change signal from addTab
        // already finds it.
        const int i = pagecontrolPrincipal->addTab(bruta->pagina, style()->standardIcon(QStyle::SP_DirIcon),
                                                   semMnemonico(legendaAba(*bruta)));
        pagecontrolPrincipal->setCurrentIndex(i);
        if (abaPasta_) {
            abaPasta_->setModoExibicao(modo_);
            // The filter caption is built here from the translated filter text plus its suffix.
            abaPasta_->setFiltro(QString::fromLatin1(kFiltros[filtro_].padrao),
                                 t(*kTextosFiltros[filtro_]) + QString::fromLatin1(kFiltros[filtro_].sufixoRotulo));
        }
        return;
    }

    // The unique_ptr frees the Aba; only the page needs deleting.
    if (!dep_.fabricas.documento) {
        delete aba->pagina;
        return;
    }
    // Named before the document is made, so its widget can be named "Doc" plus this name.
    aba->pagina->setObjectName(nomeLivreAba());
    aba->documento = dep_.fabricas.documento(*this, aba->pagina);
    if (!aba->documento || !aba->documento->widget()) {
        delete aba->pagina;
        return;
    }
    QWidget* doc = aba->documento->widget();
    doc->setObjectName(QStringLiteral("Doc") + aba->pagina->objectName());
    layout->addWidget(doc);
    if (tipo == TipoAba::NaoAssinado) aba->documento->esconderIconeAssinado();
    const int resultado = aba->documento->abrirArquivo(caminho);
    // Only a signature is dropped on a verdict that is not accepted; an unsigned file gets a tab
    // whatever abrirArquivo returns.
    if (tipo == TipoAba::Assinado && !isVeredictoAceito(resultado)) {
        // The document tab told the user why; no tab for it.
        aba->documento.reset();
        delete aba->pagina;
        return;
    }
    aba->documento->atualizarPaginas();
    Aba* bruta = aba.get();
    abas_.push_back(std::move(aba));
    const QIcon icone = style()->standardIcon(tipo == TipoAba::Assinado ? QStyle::SP_DialogApplyButton
                                                                         : QStyle::SP_FileIcon);
    // Signatures get the apply icon, other files the plain file icon.
    const int i = pagecontrolPrincipal->addTab(bruta->pagina, icone, semMnemonico(legendaAba(*bruta)));
    pagecontrolPrincipal->setCurrentIndex(i);
}

// The document is matched by identity; one that belongs to no tab is ignored.
void TfPrincipal::documentoAssinado(IDocumento& documento, const QString& assinatura) {
    for (const auto& a : abas_) {
        if (a->documento.get() != &documento) continue;
        // What the caption and a language change are rebuilt from.
        const QFileInfo info(assinatura);
        a->tipo = TipoAba::Assinado;
        a->nomeArquivo = info.fileName();
        a->caminho = info.absoluteFilePath();
        const int i = pagecontrolPrincipal->indexOf(a->pagina);
        if (i >= 0) {
            pagecontrolPrincipal->setTabText(i, semMnemonico(legendaAba(*a)));
            pagecontrolPrincipal->setTabIcon(i, style()->standardIcon(QStyle::SP_DialogApplyButton));
        }
        atualizarComandos();
        return;
    }
}

void TfPrincipal::abrirArquivo(const QString& caminho) {
    const QFileInfo info(caminho);
    if (!info.isFile()) {
        informar(t(txt::txtArquivoInexistente) + QStringLiteral("\n\r") + caminho, mtInformation);
        return;
    }
    if (!dep_.fabricas.documento) {
        informar(t(txt::txtVisualizadorIndisponivel), mtWarning);
        return;
    }
    // The loading window covers abrirAba and is hidden on both the normal and the exception path;
    // the exception is thrown on unchanged.
    if (carregando_) {
        carregando_->setTexto(t(txt::txtCarregandoDocumento));
        carregando_->mostrar();
    }
    try {
        // The suffix is compared without case, so "A.P7S" opens as a signature.
        const bool assinado = info.suffix().compare(QLatin1String("p7s"), Qt::CaseInsensitive) == 0;
        abrirAba(info.fileName(), info.absoluteFilePath(), assinado ? TipoAba::Assinado : TipoAba::NaoAssinado);
    } catch (...) {
        if (carregando_) carregando_->hide();
        throw;
    }
    if (carregando_) carregando_->hide();
}

void TfPrincipal::receberParametro(const QString& caminho) {
    const QFileInfo info(caminho);
    // Only an existing .p7s file opens here; anything else is ignored without a message.
    if (info.isFile() && info.suffix().toUpper() == QLatin1String("P7S") && dep_.fabricas.documento)
        abrirArquivo(caminho);
}

void TfPrincipal::abrirSelecionado() {
    if (!abaPasta_) return;
    QString caminho = abaPasta_->pastaAtual();
    if (abaPasta_->listaComFoco()) {
        const QStringList selecionados = abaPasta_->arquivosSelecionados();
        if (!selecionados.isEmpty()) caminho = selecionados.first();
    }
    if (QFileInfo(caminho).isFile()) abrirArquivo(caminho);
    else abaPasta_->executarPadrao();
    pagecontrolPrincipalChange();
}

void TfPrincipal::fecharPagina(int indice) {
    // indice is a position in abas_; the tab widget's own position is looked up again by page.
    if (indice < 0 || indice >= static_cast<int>(abas_.size())) return;
    std::unique_ptr<Aba> aba = std::move(abas_[static_cast<std::size_t>(indice)]);
    abas_.erase(abas_.begin() + indice);
    const int i = pagecontrolPrincipal->indexOf(aba->pagina);
    if (i >= 0) pagecontrolPrincipal->removeTab(i);
    // The window's object first, then its page: the object may own the widget.
    aba->documento.reset();
    // Closing the folder tab also drops the window's folder-tab object.
    if (aba->tipo == TipoAba::Pasta) abaPasta_.reset();
    delete aba->pagina;
}

void TfPrincipal::fecharAba() {
    try {
        // Exceptions while closing are swallowed, and the commands are refreshed either way.
        QWidget* atual = pagecontrolPrincipal->currentWidget();
        for (std::size_t i = 0; i < abas_.size(); ++i)
            if (abas_[i]->pagina == atual) {
                fecharPagina(static_cast<int>(i));
                break;
            }
    } catch (...) {
    }
    pagecontrolPrincipalChange();
}

}  // namespace orv::desktop::ui
