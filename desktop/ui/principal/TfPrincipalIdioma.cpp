// The main window's language: every caption relabelled, the choice saved.

// The servers' interface headers name a parameter "slots", which Qt's
// keyword macros would rewrite: they come before any Qt header.
#include "desktop/core/verification/TOrvVerificadora.h"
#include "desktop/core/wrappers/TOrvAssinadora.h"
#include "desktop/core/wrappers/TOrvCarimbadora.h"
#include "desktop/ui/principal/TfPrincipal.h"

#include <QAction>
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

namespace orv::desktop::ui {

using namespace orv::ui;
namespace id = orv::idioma;
using namespace apoio_principal;

// ---- language -----------------------------------------------------------------

void TfPrincipal::gravarIdioma() {
    if (inicio::CaminhoIniPrograma.empty()) return;
    try {
        ArquivoPerfilIni().gravar(inicio::CaminhoIniPrograma, "Geral", "Idioma", std::to_string(id::IdiomaAtual));
    } catch (const std::exception& e) {
        informar(QString::fromUtf8(e.what()), mtError);
    }
}

void TfPrincipal::mudeIdioma() {
    rotularMenus();
    rotularBotoes();
    igualarAlturaBotoes();

    gravarIdioma();

    const char* idiomaMarcado = id::IdiomaAtual == 2 ? "mn_ingles1" : id::IdiomaAtual == 3 ? "mn_espanhol1"
                                                                                           : "mn_portugues1";
    acoes_.at(QString::fromLatin1(idiomaMarcado))->setChecked(true);

    rotularAbas();
    if (carregando_) carregando_->setTexto(t(id::txtCarregandoDocumento));
    if (auto* aviso = findChild<QLabel*>(QStringLiteral("lblPastaIndisponivel")))
        aviso->setText(t(id::txtPastaIndisponivel));
    update();
    menuBar()->update();
}

void TfPrincipal::rotularMenus() {
    auto rotular = [this](const char* nome, const id::TTextoIdioma& e) {
        acoes_.at(QString::fromLatin1(nome))->setText(t(e));
    };
    auto rotularMenu = [this](const char* nome, const id::TTextoIdioma& e) {
        menus_.at(QString::fromLatin1(nome))->setTitle(t(e));
    };
    rotular("Certificados1", id::txtCertificado);
    rotularMenu("mn_arquivo1", id::txtMenuArquivo);
    rotular("mn_sair1", id::txtMenuFechar);
    rotularMenu("mn_exibir1", id::txtMenuExibir);
    rotular("mn_documentos_assinados1", id::txtDocumentosAssinados);
    rotular("mn_pastas1", id::txtDiretorio);
    const id::TTextoIdioma* modos[] = {&id::txtIconesGrandes, &id::txtIconesPequenos, &id::txtLista, &id::txtDetalhes};
    for (int i = 0; i < 4; ++i) {
        rotular(kNomesModos1[i], *modos[i]);
        rotular(kNomesModos2[i], *modos[i]);
    }
    rotular("mnConfigurador", id::txtAssistenteConfiguracao);
    rotular("mnAtualizacao", id::txtVerificarAtualizacoes);
    rotularMenu("mn_signer1", id::txtMenuSigner);
    rotular("mn_assinar1", id::txtAssinar);
    acoes_.at("mnassinarcarimbar1")->setText(umaQuebra(t(id::txtAssinarCarimbar)).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    rotular("mnuCarimbar", id::txtCarimbar);
    rotular("mn_AbrirVerificar1", id::txtAbrir);
    rotular("mnPrVerificar", id::txtVerificar);
    rotular("mn_propriedades1", id::txtPropriedades);
    rotular("mn_configuracao1", id::txtConfiguracao);
    rotularMenu("mn_idioma1", id::txtIdioma);
    rotular("mn_portugues1", id::txtPortugues);
    rotular("mn_espanhol1", id::txtEspanhol);
    rotular("mn_ingles1", id::txtIngles);
    rotularMenu("mn_ajuda1", id::txtMenuAjuda);
    rotular("mn_ajuda2", id::txtMenuAjuda);
    rotular("mn_site_orv1", id::txtSiteOrv);
    rotular("mn_sobre1", id::txtSobre);
    rotular("mn_Instala_Certificado1", id::txtInstalaCertificadoOrv);
    rotular("mn_Instala_CertificadoICPBrasil1", id::txtInstalaCertificadoICPBrasil);

    for (int i = 0; i < 5; ++i)
        acoes_.at(QString::fromLatin1(kFiltros[i].nomeObjeto))
            ->setText(t(*kTextosFiltros[i]) + QString::fromLatin1(kFiltros[i].sufixoMenu));
}

void TfPrincipal::rotularBotoes() {
    btnVerificar->setText(t(id::txtVerificar));
    btn_modos->setText(umaQuebra(t(id::txtModosExibicao)));
    btn_Filtros->setText(umaQuebra(t(id::txtFiltrosExtensao)));
    btn_Configuracao->setText(t(id::txtConfiguracao));
    btnAssina->setText(t(id::txtAssinar));
    btnCarimba->setText(t(id::txtCarimbar));
    btnAssinarCarimbar->setText(umaQuebra(t(id::txtAssinarCarimbar)));
    btnAbrirVerificar->setText(t(id::txtAbrir));
    btnAssina->setToolTip(t(id::txtHintAssinar));
    btn_Filtros->setToolTip(t(id::txtHintFiltros));
    btnAbrirVerificar->setToolTip(t(id::txtHintAbrirVerificar));
    btn_Configuracao->setToolTip(t(id::txtHintConfiguracao));
    btn_modos->setToolTip(t(id::txtHintModos));
    // The buttons without a hint of their own say what they do.
    btnCarimba->setToolTip(t(id::txtCarimbar));
    btnAssinarCarimbar->setToolTip(acoes_.at("mnassinarcarimbar1")->text());
    btnVerificar->setToolTip(t(id::txtVerificar));
}

void TfPrincipal::igualarAlturaBotoes() {
    // The buttons as high as the tallest caption, so that their icons line up.
    int altura = 0;
    for (QToolButton* b : bsPanelBotao->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        b->setMinimumHeight(0);
        altura = std::max(altura, b->sizeHint().height());
    }
    for (QToolButton* b : bsPanelBotao->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        b->setMinimumHeight(altura);
}

void TfPrincipal::rotularAbas() {
    // Every tab from what it was opened with: the unsigned suffix follows
    // the language, and a file name holding "(" keeps its name.
    try {
        for (const auto& a : abas_) {
            const int i = pagecontrolPrincipal->indexOf(a->pagina);
            if (i >= 0) pagecontrolPrincipal->setTabText(i, semMnemonico(legendaAba(*a)));
        }
    } catch (...) {
    }
}

void TfPrincipal::selecionarIdioma(int idioma) {
    id::IdiomaAtual = idioma;
    mudeIdioma();
    if (abaPasta_) abaPasta_->mudeIdioma();
    if (IDocumento* doc = documentoAtivo()) doc->mudeIdioma();
}

}  // namespace orv::desktop::ui
