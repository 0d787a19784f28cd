/*
 * Carries out the Help menu's commands and the update check at startup through injected functions,
 * each of which may be empty. Each empty function, missing file or failure is reported through the
 * window's message box, or the command does nothing. Update runs go through a fresh updater object
 * made for each call and released at the end of it. The startup check records that it ran, and
 * after that it does nothing.
 */
#include "desktop/ui/principal/AjudaPrincipal.h"

#include <QFileInfo>
#include <QUrl>
#include <QWidget>

#include <exception>

#include "desktop/core/startup/InstalacaoCertificadoRaiz.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/comum/Texto.h"
#include "desktop/ui/principal/Tfsobre.h"
#include "platform/ui/CaixaMensagem.h"
#include "platform/ui/ExecutorModal.h"
#include "platform/ui/TdmSkins.h"

namespace orv::desktop::ui {

using namespace orv::ui;
namespace txt = orv::idioma;

AjudaPrincipal::AjudaPrincipal(Dependencias dependencias, QWidget& dono)
    : QObject(&dono), dep_(std::move(dependencias)), dono_(dono) {
    setObjectName(QStringLiteral("ajudaPrincipal"));
}

void AjudaPrincipal::informar(const QString& texto, int tipo) {
    dep_.caixa->MessageDlg(texto, static_cast<TMsgDlgType>(tipo), {mbOK});
}

void AjudaPrincipal::mostrarSobre() {
    // A local dialog, shown modally and destroyed when this method returns.
    Tfsobre sobre(dep_.pastaPrograma, &dono_);
    if (dep_.skins) dep_.skins->bsInternas->aplicar(sobre);
    sobre.setAbrirUrl(dep_.abrirUrl);
    executorModal().executar(sobre);
}

void AjudaPrincipal::abrir(const QUrl& url) {
    // Gives the same message both when no opener was supplied and when the opener returns false.
    if (dep_.abrirUrl && dep_.abrirUrl(url)) return;
    informar(t(txt::txtNenhumProgramaAbriu) + QLatin1Char('\n') + url.toDisplayString(QUrl::PreferLocalFile),
             mtInformation);
}

void AjudaPrincipal::abrirAjuda() {
    // The help file is looked for in the program folder only.
    const QString arquivo = QString::fromStdString((dep_.pastaPrograma / kArquivoAjuda).string());
    if (!QFileInfo(arquivo).isFile()) {
        informar(t(txt::txtAjudaNaoInstalada) + QLatin1Char('\n') + arquivo, mtInformation);
        return;
    }
    abrir(QUrl::fromLocalFile(arquivo));
}

void AjudaPrincipal::abrirSite() {
    const QString pergunta = t(txt::txtNavegadorSeraAberto) + QStringLiteral("\n\n\t\t") + t(txt::txtDesejaContinuar);
    // Anything but Yes, including closing the box, opens nothing.
    if (dep_.caixa->MessageDlg(pergunta, mtConfirmation, {mbYes, mbNo}) == mrYes)
        abrir(QUrl(QString::fromLatin1(kSiteFabricante)));
}

void AjudaPrincipal::instalarRaiz(bool icpBrasil) {
    // Without an installer function the command does nothing and shows no message.
    if (!dep_.instalarRaiz) return;
    try {
        const inicio::InstalacaoRaiz r = dep_.instalarRaiz(icpBrasil);
        // The installer chooses both the text and the message type shown.
        informar(QString::fromStdString(r.mensagem), r.tipoMensagem);
    } catch (const std::exception& e) {
        informar(QString::fromUtf8(e.what()), mtError);
    }
}

void AjudaPrincipal::verificarAtualizacaoInicial() {
    // Runs at most once with success; an empty factory stops it without setting the flag.
    if (atualizacaoVerificada_ || !dep_.criarAtualizador) return;
    std::unique_ptr<AtualizadorPrograma> atualizador;
    try {
        atualizador = dep_.criarAtualizador();
    } catch (const std::exception& e) {
        // Tried again at the next activation.
        informar(QString::fromUtf8(e.what()), mtError);
        return;
    }
    // A null updater still counts as checked, so no message comes and no retry happens.
    if (atualizador) {
        const int tipo = atualizador->getUpdateType();
        if (tipo == 1) {
            const int r = atualizador->checkForUpdates();
            // Other results of checkForUpdates, such as 0, are treated as no update.
            if ((r == 1 || r == 2) &&
                dep_.caixa->MessageDlg(t(txt::txtNovaVersaoDisponivel), mtConfirmation, {mbYes, mbNo}) == mrYes) {
                atualizador->setLanguage(txt::IdiomaAtual);
                atualizador->setUpdateMode(1);
                atualizador->runUpdate();
            }
        } else if (tipo == 0) {
            const int r = atualizador->checkForUpdates();
            if (r == 1 || r == 2) {
                atualizador->setLanguage(txt::IdiomaAtual);
                // Mode 2 follows type 0, with no question; the menu's run and type 1 use mode 1.
                atualizador->setUpdateMode(2);
                atualizador->runUpdate();
            }
        }
    }
    // Also set when the type is neither 0 nor 1, such as 2.
    atualizacaoVerificada_ = true;
}

void AjudaPrincipal::executarAtualizacao() {
    if (!dep_.criarAtualizador) return;
    try {
        std::unique_ptr<AtualizadorPrograma> atualizador = dep_.criarAtualizador();
        if (!atualizador) return;
        // Errors from any of these calls land in the one handler below.
        if (!atualizador->isInstalado()) {
            informar(t(txt::txtAtualizadorNaoInstalado), mtInformation);
            return;
        }
        atualizador->setLanguage(txt::IdiomaAtual);
        atualizador->setUpdateMode(1);
        atualizador->runUpdate();
    } catch (const std::exception& e) {
        informar(QString::fromUtf8(e.what()), mtError);
    }
}

}  // namespace orv::desktop::ui
