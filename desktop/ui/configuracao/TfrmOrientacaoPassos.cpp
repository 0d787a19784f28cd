// TfrmOrientacao: what the wizard reads when it opens, its steps forward
// and back with each page's checks, the pages' buttons, and what
// "Concluir" writes.
#include "desktop/ui/configuracao/TfrmOrientacao.h"

#include "desktop/core/settings/ArquivosConfiguracao.h"
#include "desktop/core/settings/IniManipulador.h"
#include "desktop/core/settings/TOrvConfiguracaoProtocolacao.h"
#include "desktop/core/startup/ConfiguracaoInicial.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/core/wrappers/TOrvCertificado.h"
#include "desktop/ui/configuracao/Auxiliares.h"
#include "desktop/ui/configuracao/ModeloServidoresCarimbo.h"
#include "desktop/ui/configuracao/TfOpenDiretorio.h"
#include "desktop/ui/configuracao/TfrmSelCertificado.h"
#include "desktop/ui/configuracao/ValidacaoCampos.h"
#include "platform/ini/Conversions.h"
#include "platform/ini/ProfileFile.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeView>

#include <algorithm>

namespace orv::desktop::ui {

using cfg::q;
using cfg::s;
using cfg::t;

// ---- loading --------------------------------------------------------------

void TfrmOrientacao::carregar() {
    try {
        // Everything on these pages is read from the located OrvSigner.ini, except the clock
        // values, which come through IniManipulador rooted at the executable's path. The order of
        // the three calls below matters: carregarAutenticacao reuses certAssinatura_ when mode 1
        // is saved, so the signing page must be read first.
        const orv::ini::ProfileFile ini(conf::localizarOrvSignerIni());
        carregarAssinatura(ini);
        carregarAutenticacao(ini);
        carregarServidores(ini);
        const conf::IniManipulador sinc(cfg::caminhoExecutavel());
        const int modo = orv::ini::strToInt(sinc.getTipoSincronismo());
        // The mode is set first. The period that follows falls back to the edit's current value
        // when the saved text does not convert, and is then held to 0..99. For example, a saved
        // "150" shows 99, and "abc" keeps whatever the spin box held.
        sincronismo_.setModo(modo);
        // The saved period whatever the mode, so that the page shows what is
        // in force and saving writes it back unchanged.
        sincronismo_.edtPeriodo->setValue(
            std::clamp(orv::ini::strToIntDef(sinc.getPeriodo(), sincronismo_.edtPeriodo->value()), 0, 99));
        // Any value other than "0" selects the fixed folder, and only then is DirDocumentoAssinado
        // shown. A missing key reads as "0" and selects the current folder. salvar writes "1" or
        // "0", so its own output round-trips.
        if (ini.readString("Geral", "DeixarDocAssinadoDirCorrente", "0") != "0") {
            pasta_.usarPasta->setChecked(true);
            pasta_.edtRepositorio->setText(q(ini.readString("Geral", "DirDocumentoAssinado", "")));
        } else {
            pasta_.pastaCorrente->setChecked(true);
        }
        // The saved server, port and user also while the proxy is off: the
        // page shows them and saving keeps them.
        proxy_.chkProxy->setChecked(orv::ini::strToInt(ini.readString("ConfigProxy", "AtivarProxy", "0")) != 0);
        // lerCampos fills the proxy edits from the same file after the checkbox state is set.
        proxy_.lerCampos(ini);
    } catch (const std::exception&) {
        // The first value that does not read ends the loading; the pages
        // keep what was read.
    }
}

void TfrmOrientacao::carregarAssinatura(const orv::ini::ProfileFile& ini) {
    // Only the exact text "1" means choosing the certificate every time. Any other value, a
    // missing key included, pre-selects.
    if (ini.readString("Seguranca", "EscolherCertificado", "0") == "1") {
        assinatura_.escolherSempre->setChecked(true);
    } else {
        assinatura_.preSelecionar->setChecked(true);
        // A saved hash builds the certificate through deps_.contexto, and its subject CN goes into
        // the edit. An empty hash leaves certAssinatura_ null, and avancar then asks before
        // leaving the page.
        const std::string hash = ini.readString("Seguranca", "HashCertificado", "");
        if (!hash.empty()) {
            certAssinatura_ = std::make_shared<TOrvCertificado>(hash, deps_.contexto);
            assinatura_.edtNomeAmigavel->setText(q(certAssinatura_->getAssuntoCN()));
        }
    }
}

void TfrmOrientacao::carregarAutenticacao(const orv::ini::ProfileFile& ini) {
    // Modes 0, 1 and 2 match what salvar writes. Any other number checks none of the three radios
    // and loads no certificate.
    const int aut = orv::ini::strToInt(ini.readString("Autenticacao", "EscolherCertificado", "0"));
    if (aut == 0) {
        autenticacao_.naoAutenticar->setChecked(true);
    } else if (aut == 1) {
        autenticacao_.mesmoCertificado->setChecked(true);
        // In mode 1 the authentication pointer shares the signing certificate's object.
        // HashCertificadoAut is consulted only when no signing certificate was loaded.
        if (certAssinatura_) {
            certAutenticacao_ = certAssinatura_;
        } else {
            const std::string hash = ini.readString("Autenticacao", "HashCertificadoAut", "");
            if (!hash.empty()) certAutenticacao_ = std::make_shared<TOrvCertificado>(hash, deps_.contexto);
        }
        if (certAutenticacao_) autenticacao_.edtNomeCertAutenticacao->setText(q(certAutenticacao_->getAssuntoCN()));
    } else if (aut == 2) {
        autenticacao_.certificadoFixo->setChecked(true);
        const std::string hash = ini.readString("Autenticacao", "HashCertificadoAut", "");
        if (!hash.empty()) {
            certAutenticacao_ = std::make_shared<TOrvCertificado>(hash, deps_.contexto);
            autenticacao_.edtNomeCertAutenticacao->setText(q(certAutenticacao_->getAssuntoCN()));
        }
    }
}

void TfrmOrientacao::carregarServidores(const orv::ini::ProfileFile& ini) {
    std::vector<ServidorCarimbo> linhas;
    // Sections TSPK1 to TSPK<kServidores> are read, and a section with an empty Name is skipped,
    // so gaps leave no blank rows. For example, if only TSPK1 and TSPK3 have names, the list gets
    // two rows. The fourth field is true only when "checked" reads exactly "0"; a missing key
    // gives false.
    for (int n = 1; n <= conf::TOrvConfiguracaoProtocolacao::kServidores; ++n) {
        const std::string secao = "TSPK" + std::to_string(n);
        const std::string nome = ini.readString(secao, "Name", "");
        if (nome.empty()) continue;
        linhas.push_back({q(nome), q(ini.readString(secao, "HostName", "")), q(ini.readString(secao, "PortNumber", "")),
                          ini.readString(secao, "checked", "") == "0"});
    }
    // setServidores replaces the model's rows with those just read.
    servidores_.modelo->setServidores(std::move(linhas));
}

// ---- navigation -----------------------------------------------------------

void TfrmOrientacao::avancar() {
    try {
        // Each case checks the page being left, moves forward, then marks the step numbered like
        // the page it left (tbAssinatura is step 1, tbRede is step 6). A declined question returns
        // before irPara, so the page and the marks stay as they were. An accepted one switches to
        // a mode that needs no further choice.
        switch (pagina_) {
            case tbBemVindo:
                irPara(tbAssinatura);
                break;
            case tbAssinatura:
                // Pre-selecting with no certificate chosen: accepting the question falls back to
                // choosing every time. salvar would write that same mode anyway, since it stores a
                // pre-selection only with a certificate.
                if (assinatura_.preSelecionar->isChecked() && !certAssinatura_) {
                    if (!perguntar(t(txt::txtNaoSelecionouCertificadoContinuar))) return;
                    assinatura_.escolherSempre->setChecked(true);
                }
                irPara(tbCarimboTempo);
                marcarPasso(1);
                break;
            case tbCarimboTempo:
                // A fixed authentication certificate with none chosen: accepting the question
                // falls back to using the signing certificate.
                if (autenticacao_.certificadoFixo->isChecked() && !certAutenticacao_) {
                    if (!perguntar(t(txt::txtNaoSelecionouCertificadoContinuar))) return;
                    autenticacao_.mesmoCertificado->setChecked(true);
                }
                irPara(tbServidor);
                marcarPasso(2);
                break;
            case tbServidor:
                irPara(tbHorario);
                marcarPasso(3);
                break;
            case tbHorario:
                irPara(tbArquivos);
                marcarPasso(4);
                break;
            case tbArquivos:
                // A fixed folder with a blank path asks, and accepting reverts to the current
                // folder. A non-blank path must pass validarPasta; an error keeps the wizard on
                // this page with a message and no question.
                if (pasta_.usarPasta->isChecked() && pasta_.edtRepositorio->text().trimmed().isEmpty()) {
                    if (!perguntar(t(txt::txtNaoSelecionouDiretorioContinuar))) return;
                    pasta_.pastaCorrente->setChecked(true);
                } else if (pasta_.usarPasta->isChecked()) {
                    if (auto erro = cfg::validarPasta(pasta_.edtRepositorio->text().trimmed())) {
                        cfg::caixaOuPadrao(deps_.caixa, this).MessageDlg(*erro, orv::ui::mtError, {orv::ui::mbOK});
                        return;
                    }
                }
                irPara(tbRede);
                marcarPasso(5);
                break;
            case tbRede:
                if (proxy_.chkProxy->isChecked()) {
                    // Only the first failing check among server, port, password and user is asked
                    // about. Accepting a blank server or user turns the proxy off. Accepting a
                    // blank port or password keeps the proxy on.
                    if (proxy_.edServidorProxy->text().trimmed().isEmpty()) {
                        if (!perguntar(t(txt::txtProxyInvalidoContinuar))) return;
                        proxy_.chkProxy->setChecked(false);
                    } else if (proxy_.edPortaProxy->text().trimmed().isEmpty()) {
                        if (!perguntar(t(txt::txtPortaProxyVaziaContinuar))) return;
                    } else if (proxy_.edSenhaProxy->text().isEmpty()) {
                        if (!perguntar(t(txt::txtSenhaProxyVaziaContinuar))) return;
                    } else if (proxy_.edUsuarioProxy->text().trimmed().isEmpty()) {
                        if (!perguntar(t(txt::txtUsuarioProxyInvalidoContinuar))) return;
                        proxy_.chkProxy->setChecked(false);
                    }
                    // The port is validated only while the proxy is still on and the port is
                    // non-empty. A blank port the person accepted above therefore passes, and an
                    // invalid one keeps the wizard here with focus on the port edit.
                    if (proxy_.chkProxy->isChecked() && !proxy_.edPortaProxy->text().trimmed().isEmpty()) {
                        if (auto erro = cfg::validarPorta(proxy_.edPortaProxy->text())) {
                            cfg::caixaOuPadrao(deps_.caixa, this).MessageDlg(*erro, orv::ui::mtError, {orv::ui::mbOK});
                            proxy_.edPortaProxy->setFocus();
                            return;
                        }
                    }
                }
                irPara(tbConcluir);
                // On the end page the forward button reads "Concluir"; voltar puts the earlier
                // caption back.
                btnAvancar->setText(t(txt::txtConcluir));
                marcarPasso(6);
                break;
            case tbConcluir:
                // Finishing saves and closes with result 1, while cancelar closes with 2. Failures
                // inside salvar are caught there, so the dialog closes even when saving stops
                // partway.
                salvar();
                done(1);
                break;
            default:
                break;
        }
    } catch (const std::exception&) {
        // A step that fails leaves the wizard where it was.
    }
}

void TfrmOrientacao::voltar() {
    // From the welcome page or the signing page this goes to welcome. Any later page steps back
    // one place in the Pagina order.
    if (pagina_ <= tbAssinatura) {
        irPara(tbBemVindo);
        return;
    }
    // The caption goes back as the wizard always had it, in Portuguese.
    if (pagina_ == tbConcluir) btnAvancar->setText(QString::fromUtf8(txt::txtAvancar[orv::idioma::Portugues]));
    irPara(pagina_ - 1);
}

void TfrmOrientacao::cancelar() {
    // Declining keeps the wizard open. A failure to write Config is ignored, and the dialog still
    // closes with 2.
    if (!perguntar(t(txt::txtFecharAssistente))) return;
    try {
        orv::ini::ProfileFile ini(cfg::iniGravavel(conf::localizarOrvSignerIni()));
        // The language is written only when the person picks one in the
        // main window's menu.
        ini.writeString("Geral", "Config", "1");
    } catch (const std::exception&) {
    }
    done(2);
}

// ---- page handlers ----------------------------------------------------------

void TfrmOrientacao::selecionarCertificadoAssinatura() {
    try {
        // A certificate is kept only when the selector returns 1 and holds a selection.
        if (seletor()->exibir(TfrmSelCertificado::mdAssinatura) == 1 && frmSeletor_->getCertificadoSelecionado()) {
            certAssinatura_ = frmSeletor_->getCertificadoSelecionado();
            assinatura_.edtNomeAmigavel->setText(q(certAssinatura_->getAssuntoCN()));
            return;
        }
    } catch (const std::exception& e) {
        cfg::caixaOuPadrao(deps_.caixa, this).MessageDlg(QString::fromUtf8(e.what()), orv::ui::mtError, {orv::ui::mbOK});
    }
    // Every other outcome reaches this line: cancel, no selection, or an error already shown in a
    // box. Each one falls back to choosing every time, so the page never shows a pre-selection
    // without a certificate.
    assinatura_.escolherSempre->setChecked(true);
}

void TfrmOrientacao::selecionarCertificadoAutenticacao() {
    try {
        // Unlike the signing handler, a cancel or a failure here leaves the radio choice and any
        // earlier authentication certificate as they were.
        if (seletor()->exibir(TfrmSelCertificado::mdAssinatura) == 1 && frmSeletor_->getCertificadoSelecionado()) {
            certAutenticacao_ = frmSeletor_->getCertificadoSelecionado();
            autenticacao_.edtNomeCertAutenticacao->setText(q(certAutenticacao_->getAssuntoCN()));
        }
    } catch (const std::exception& e) {
        cfg::caixaOuPadrao(deps_.caixa, this).MessageDlg(QString::fromUtf8(e.what()), orv::ui::mtError, {orv::ui::mbOK});
    }
}

void TfrmOrientacao::adicionarServidor() {
    auto& caixa = cfg::caixaOuPadrao(deps_.caixa, this);
    const std::pair<QLineEdit*, const orv::idioma::TTextoIdioma*> campos[] = {
        {servidores_.edtNome, &txt::txtNome}, {servidores_.edtHost, &txt::txtURLServidor}, {servidores_.edtPorta, &txt::txtNumeroPorta}};
    // Blank fields are checked in the order name, host, port. The first blank one gets a message
    // naming that field and receives focus.
    for (auto [edit, rotulo] : campos) {
        if (edit->text().trimmed().isEmpty()) {
            caixa.MessageDlg(t(txt::txtParametroInvalido) + QStringLiteral(": ") + t(*rotulo), orv::ui::mtError,
                             {orv::ui::mbOK});
            edit->setFocus();
            return;
        }
    }
    auto falha = servidores_.validar();
    // A full list is reported only when the fields themselves pass validar, and focus then goes to
    // the port edit.
    if (!falha && servidores_.listaCheia())
        falha = std::pair{t(txt::txtListaServidoresCheia), servidores_.edtPorta};
    if (falha) {
        caixa.MessageDlg(falha->first, orv::ui::mtError, {orv::ui::mbOK});
        falha->second->setFocus();
        return;
    }
    // The port is stored as the number it parses to, so " 0443" becomes "443". A new row's fourth
    // field is false.
    servidores_.modelo->adicionar({servidores_.edtNome->text().trimmed(), servidores_.edtHost->text().trimmed(),
                                   QString::number(servidores_.edtPorta->text().trimmed().toInt()), false});
}

void TfrmOrientacao::removerServidor() {
    // A negative row means none is selected. After a removal, limpar empties the entry fields.
    const int linha = linhaAtual(servidores_.grade);
    if (linha < 0) {
        cfg::caixaOuPadrao(deps_.caixa, this)
            .MessageDlg(t(txt::txtSelecioneRegistroRemover), orv::ui::mtError, {orv::ui::mbOK});
        return;
    }
    servidores_.modelo->remover(linha);
    servidores_.limpar();
}

void TfrmOrientacao::selecionarPasta() {
    pasta_.escolher(this, deps_.dialogos);
}

// ---- saving -------------------------------------------------------------------

void TfrmOrientacao::salvar() {
    try {
        // The writes go in order: Config, signing, authentication, servers, folder, proxy, then
        // the clock file, then the re-read. An exception anywhere skips every later step, the
        // re-read included.
        orv::ini::ProfileFile ini(cfg::iniGravavel(conf::localizarOrvSignerIni()));
        // The language is written only when the person picks one in the
        // main window's menu.
        ini.writeString("Geral", "Config", "1");
        // Pre-selecting without a certificate is saved as choosing every time, with the hash and
        // name cleared.
        if (assinatura_.preSelecionar->isChecked() && certAssinatura_) {
            ini.writeString("Seguranca", "EscolherCertificado", "0");
            ini.writeString("Seguranca", "HashCertificado", certAssinatura_->getIdCertificado());
            ini.writeString("Seguranca", "NomeCertificado", certAssinatura_->getAssuntoCN());
        } else {
            ini.writeString("Seguranca", "EscolherCertificado", "1");
            ini.writeString("Seguranca", "HashCertificado", "");
            ini.writeString("Seguranca", "NomeCertificado", "");
        }
        // A fixed authentication choice is kept only with a certificate. If the fixed radio is
        // checked without one, the else branch writes "0", because the same-certificate radio is
        // then unchecked.
        if (autenticacao_.certificadoFixo->isChecked() && certAutenticacao_) {
            ini.writeString("Autenticacao", "EscolherCertificado", "2");
            ini.writeString("Autenticacao", "HashCertificadoAut", certAutenticacao_->getIdCertificado());
            ini.writeString("Autenticacao", "NomeCertificadoAut", certAutenticacao_->getAssuntoCN());
        } else {
            ini.writeString("Autenticacao", "EscolherCertificado", autenticacao_.mesmoCertificado->isChecked() ? "1" : "0");
            ini.writeString("Autenticacao", "HashCertificadoAut", "");
            ini.writeString("Autenticacao", "NomeCertificadoAut", "");
        }
        gravarServidores(ini, *servidores_.modelo, true);
        if (pasta_.usarPasta->isChecked()) {
            ini.writeString("Geral", "DeixarDocAssinadoDirCorrente", "1");
            ini.writeString("Geral", "DirDocumentoAssinado", s(pasta_.edtRepositorio->text()));
        } else {
            ini.writeString("Geral", "DeixarDocAssinadoDirCorrente", "0");
        }
        proxy_.gravar(ini);

        orv::ini::ProfileFile sinc(cfg::sincronizerGravavel());
        // Mode 0 leaves the saved "Tipo Sincronismo" untouched, and the period is written only for
        // mode 4. For example, mode 2 writes just "Tipo Sincronismo" = 2, and the earlier period
        // stays in the file.
        const int modo = sincronismo_.modo();
        if (modo != 0) sinc.writeString("Geral", "Tipo Sincronismo", std::to_string(modo));
        if (modo == 4) sinc.writeString("Geral", "Periodo", std::to_string(sincronismo_.edtPeriodo->value()));

        // The start-up values are read again so that the rest of the program uses the settings
        // just written.
        orv::inicio::lerConfiguracaoInicial();
    } catch (const std::exception&) {
        // Saving stops at the first failure; what was written stays.
    }
}

}  // namespace orv::desktop::ui
