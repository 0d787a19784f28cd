// TUConfiguracao: the buttons' handlers, and "Ok": the checks and the
// writing of both settings files.
#include "desktop/ui/configuracao/TUConfiguracao.h"

#include "desktop/core/settings/ArquivosConfiguracao.h"
#include "desktop/core/settings/ChavesConfiguracao.h"
#include "desktop/core/settings/IniManipulador.h"
#include "desktop/core/startup/ConfiguracaoInicial.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/core/wrappers/TOrvCertificado.h"
#include "desktop/ui/configuracao/Auxiliares.h"
#include "desktop/ui/configuracao/ModeloServidoresCarimbo.h"
#include "desktop/ui/configuracao/TfOpenDiretorio.h"
#include "desktop/ui/configuracao/TfrmSelCertificado.h"
#include "desktop/ui/configuracao/TfrmServidorCarimboTempo.h"
#include "desktop/ui/configuracao/ValidacaoCampos.h"
#include "platform/ini/Conversions.h"
#include "platform/ini/ProfileFile.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>

namespace orv::desktop::ui {

using cfg::marcarFaltando;
using cfg::q;
using cfg::s;
using cfg::t;
namespace fs = std::filesystem;

namespace {

// Builds the "click on "Select" …" hint: the select label loses its accelerator mark and goes in
// quotes, between the "click on" text and the complement naming what to pick.
QString cliqueSelecionar(const orv::idioma::TTextoIdioma& complemento) {
    return t(txt::txtCliqueEm) + QLatin1Char('"') + cfg::semAcelerador(t(txt::txtSelecionar)) + QLatin1Char('"') +
           t(complemento);
}

}  // namespace

// ---- handlers -----------------------------------------------------------------

void TUConfiguracao::atualizarBotoes() {
    // The folder button stays usable whatever the folder option. The authentication and time-stamp
    // server buttons follow their "always use" choice.
    pasta_.bt_selecionar1->setEnabled(true);
    autenticacao_.selecionar->setEnabled(autenticacao_.certificadoFixo->isChecked());
    btSelecionarCarimbo->setEnabled(chkUtilizarSempreServidorCarimbo->isChecked());
}

void TUConfiguracao::colorirEdits() {
    // While ativar fills the controls, their change signals must not mark fields as missing, so
    // marking waits until loading ends.
    if (carregando_) return;
    // Proxy fields are marked only when the proxy is on; with it off, all four are unmarked even
    // if blank.
    const bool proxy = proxy_.chkProxy->isChecked();
    for (QLineEdit* e : {proxy_.edServidorProxy, proxy_.edPortaProxy, proxy_.edUsuarioProxy, proxy_.edSenhaProxy})
        marcarFaltando(e, proxy && e->text().isEmpty());
    marcarFaltando(pasta_.edtRepositorio, pasta_.usarPasta->isChecked() && pasta_.edtRepositorio->text().isEmpty());
    marcarFaltando(assinatura_.edtNomeAmigavel, assinatura_.preSelecionar->isChecked() && assinatura_.edtNomeAmigavel->text().isEmpty());
    marcarFaltando(autenticacao_.edtNomeCertAutenticacao, autenticacao_.certificadoFixo->isChecked() && autenticacao_.edtNomeCertAutenticacao->text().isEmpty());
}

void TUConfiguracao::mostrarAdvertencia(const QString& mensagem, int pagina) {
    // Switches to the failing page first, so the warning is read beside the field it is about.
    pcConfig->setCurrentIndex(pagina);
    advertencia_.mostrar(mensagem);
}

void TUConfiguracao::esconderAdvertencia() { advertencia_.esconder(); }

void TUConfiguracao::setModoSincronismo(int modo) {
    // Keeps the mode in a member because gravar writes modoSincronismo_, not the control, and
    // flags the clock settings as changed so that Ok reloads synchronisation.
    modoSincronismo_ = modo;
    sincronismo_.setModo(modo);
    servidoresAlterados_ = true;
}

TfrmSelCertificado* TUConfiguracao::seletor() {
    // The chooser is created on first use and reused for later choices; it is owned by
    // frmSeletor_.
    if (!frmSeletor_) frmSeletor_ = std::make_unique<TfrmSelCertificado>(deps_, this);
    return frmSeletor_.get();
}

void TUConfiguracao::selecionarPasta() {
    // Any earlier warning, such as a missing folder, is cleared after choosing.
    pasta_.escolher(this, deps_.dialogos);
    esconderAdvertencia();
}

void TUConfiguracao::escolherCertificado(int modo,
                                         const std::function<void(const std::shared_ptr<TOrvCertificado>&)>& usar) {
    // Exceptions from the chooser and from `usar` land in the same catch, so a failure while
    // applying the chosen certificate is also reported in a message box.
    try {
        // Only a result of 1 counts as a choice. A chooser closed with no certificate selected
        // leaves the current one untouched.
        if (seletor()->exibir(modo) == 1) {
            if (auto c = frmSeletor_->getCertificadoSelecionado()) usar(c);
        }
    } catch (const std::exception& e) {
        caixa().MessageDlg(QString::fromUtf8(e.what()), orv::ui::mtError, {orv::ui::mbOK});
    }
    // Runs after success, cancel or failure alike, so the red marks always reflect the name field
    // as it now stands.
    colorirEdits();
}

void TUConfiguracao::selecionarCertificadoAssinatura() {
    escolherCertificado(TfrmSelCertificado::mdAssinatura, [this](const std::shared_ptr<TOrvCertificado>& c) {
        // The shown name, thumbprint and certificate object change together. Checking "pre-select"
        // makes the choice the one saved, even if "choose each time" was on.
        assinatura_.edtNomeAmigavel->setText(q(c->getAssuntoCN()));
        hashAssinatura_ = c->getIdCertificado();
        certAssinatura_ = c;
        assinatura_.preSelecionar->setChecked(true);
    });
}

void TUConfiguracao::selecionarCertificadoAutenticacao() {
    // Mirrors the signing case for the time-stamp authentication certificate, setting the fixed
    // mode.
    escolherCertificado(TfrmSelCertificado::mdAutenticacao, [this](const std::shared_ptr<TOrvCertificado>& c) {
        autenticacao_.edtNomeCertAutenticacao->setText(q(c->getAssuntoCN()));
        hashAutenticacao_ = c->getIdCertificado();
        certAutenticacao_ = c;
        autenticacao_.certificadoFixo->setChecked(true);
        esconderAdvertencia();
    });
}

void TUConfiguracao::selecionarServidor() {
    // The program's own settings path comes first; when it is empty the settings file is searched
    // for instead.
    fs::path ini = orv::inicio::CaminhoIniPrograma;
    if (ini.empty()) ini = conf::localizarOrvSignerIni();
    // The server form is built once with the path found on the first call and reused afterwards.
    if (!frmServidores_) frmServidores_ = std::make_unique<TfrmServidorCarimboTempo>(ini, deps_, this);
    frmServidores_->setModoEdicao(0);
    // Accepting with a blank host changes nothing. Otherwise the single pre-selected row is
    // replaced, not appended to, with the port turned to text.
    if (frmServidores_->exibir() == 1 && !frmServidores_->getHost().trimmed().isEmpty()) {
        servidorSelecionado_->setServidores({{frmServidores_->getNome(), frmServidores_->getHost(),
                                              QString::number(frmServidores_->getPorta()), false}});
        esconderAdvertencia();
    }
}

void TUConfiguracao::adicionarServidorTempo() {
    const QString url = urlEdit->text().trimmed();
    const QString local = localEdit->text().trimmed();
    // The address is checked before the nickname, so an entry with both blank only reports the
    // address.
    if (url.isEmpty()) {
        marcarFaltando(urlEdit, true);
        mostrarAdvertencia(t(txt::txtVerifiqueEnderecoServidor), pgHora);
        return;
    }
    marcarFaltando(urlEdit, false);
    if (local.isEmpty()) {
        marcarFaltando(localEdit, true);
        mostrarAdvertencia(t(txt::txtVerifiqueApelidoServidor), pgHora);
        return;
    }
    marcarFaltando(localEdit, false);
    // Length checks run only once both fields are filled; the nickname check is skipped when the
    // address already failed.
    std::optional<QString> erro = cfg::validarComprimento(url, t(txt::txtURLIP), cfg::kMaxHost);
    if (!erro) erro = cfg::validarComprimento(local, t(txt::txtLocal), cfg::kMaxNome);
    if (erro) {
        mostrarAdvertencia(*erro, pgHora);
        return;
    }
    // The new row goes at the end and becomes current, so the order arrows act on it straight
    // away.
    auto* item = new QTreeWidgetItem(ListaServidores, {url, local});
    ListaServidores->setCurrentItem(item);
    ListaServidores->scrollToItem(item);
    urlEdit->clear();
    localEdit->clear();
    esconderAdvertencia();
    servidoresAlterados_ = true;
}

void TUConfiguracao::removerServidorTempo() {
    auto* item = ListaServidores->currentItem();
    if (item == nullptr) {
        caixa().MessageDlg(t(txt::txtNenhumSelecionado), orv::ui::mtError, {orv::ui::mbOK});
        return;
    }
    // Deleting a QTreeWidgetItem also takes it out of the tree, so the list shrinks at once.
    delete item;
    servidoresAlterados_ = true;
}

void TUConfiguracao::limparServidoresTempo() { servidoresAlterados_ = true; }

// Rows are not moved. Their two texts are swapped, and the selection follows the text. Example: A,
// B, C with B current and direcao -1 gives i=1 and j=0, so the list becomes B, A, C with row 0
// current. Moving past either end does nothing.
void TUConfiguracao::moverServidorTempo(int direcao) {
    auto* item = ListaServidores->currentItem();
    if (item == nullptr) return;
    const int i = ListaServidores->indexOfTopLevelItem(item);
    const int j = i + direcao;
    if (j < 0 || j >= ListaServidores->topLevelItemCount()) return;
    auto* outro = ListaServidores->topLevelItem(j);
    for (int c = 0; c < 2; ++c) {
        const QString tmp = item->text(c);
        item->setText(c, outro->text(c));
        outro->setText(c, tmp);
    }
    ListaServidores->setCurrentItem(outro);
    servidoresAlterados_ = true;
}

// ---- "Ok" -----------------------------------------------------------------------

std::optional<std::pair<QString, int>> TUConfiguracao::validar() const {
    // Every check runs; the last one that fails is the one shown.
    std::optional<std::pair<QString, int>> falha;
    // With "use this folder" off, the folder text is not checked at all, even if it holds
    // something.
    if (pasta_.usarPasta->isChecked()) {
        const QString pasta = pasta_.edtRepositorio->text().trimmed();
        if (pasta.isEmpty())
            falha = {cliqueSelecionar(txt::txtESelecionePasta), pgGeral};
        else if (auto erro = cfg::validarPasta(pasta))
            falha = {*erro, pgGeral};
    }
    // Only the first missing or invalid proxy field is reported, in the order server, user, port,
    // port value, then the lengths. The password may be empty; only its length is checked.
    if (proxy_.chkProxy->isChecked()) {
        if (proxy_.edServidorProxy->text().trimmed().isEmpty())
            falha = {t(txt::txtVerifiqueServidorProxy), pgGeral};
        else if (proxy_.edUsuarioProxy->text().trimmed().isEmpty())
            falha = {t(txt::txtVerifiqueO) + QLatin1Char('"') + t(txt::txtUsuario) + QLatin1Char('"') +
                         t(txt::txtUtilizadaPeloProxy),
                     pgGeral};
        else if (proxy_.edPortaProxy->text().trimmed().isEmpty())
            falha = {t(txt::txtVerifiqueA) + QLatin1Char('"') + t(txt::txtPorta) + QLatin1Char('"') +
                         t(txt::txtUtilizadaPeloProxy),
                     pgGeral};
        else if (auto e = cfg::validarPorta(proxy_.edPortaProxy->text()))
            falha = {*e, pgGeral};
        else if (auto e2 = cfg::validarComprimento(proxy_.edServidorProxy->text(), t(txt::txtServidor), cfg::kMaxHost))
            falha = {*e2, pgGeral};
        else if (auto e3 = cfg::validarComprimento(proxy_.edUsuarioProxy->text(), t(txt::txtUsuario), cfg::kMaxUsuario))
            falha = {*e3, pgGeral};
        else if (auto e4 = cfg::validarComprimento(proxy_.edSenhaProxy->text(), t(txt::txtSenha), cfg::kMaxSenha))
            falha = {*e4, pgGeral};
    }
    // Example: if the folder is empty and the signing certificate is also missing, both set
    // `falha`, but this later check wins, so the signing page is shown.
    if (assinatura_.preSelecionar->isChecked() && (assinatura_.edtNomeAmigavel->text().trimmed().isEmpty() || hashAssinatura_.empty()))
        falha = {cliqueSelecionar(txt::txtESelecioneCertificado), pgAssinatura};
    // The name alone is not enough. Without a thumbprint, for example a name typed by hand, the
    // certificate still counts as not chosen.
    if (autenticacao_.certificadoFixo->isChecked() &&
        (autenticacao_.edtNomeCertAutenticacao->text().trimmed().isEmpty() || hashAutenticacao_.empty()))
        falha = {cliqueSelecionar(txt::txtESelecioneCertificado), pgCarimbo};
    if (chkUtilizarSempreServidorCarimbo->isChecked() &&
        (servidorSelecionado_->quantidade() == 0 || servidorSelecionado_->servidor(0).host.trimmed().isEmpty()))
        falha = {cliqueSelecionar(txt::txtESelecioneServidor), pgCarimbo};
    return falha;
}

// Nothing is written while any check fails. The window stays open with the warning.
bool TUConfiguracao::confirmar() {
    if (auto falha = validar()) {
        mostrarAdvertencia(falha->first, falha->second);
        // Two checks report on the time-stamp page. They differ only by text, so the server
        // message opens sub-tab 1 and the certificate message opens sub-tab 0.
        if (falha->second == pgCarimbo)
            pcTSPK->setCurrentIndex(falha->first == cliqueSelecionar(txt::txtESelecioneServidor) ? 1 : 0);
        return false;
    }
    // With "choose each time", the saved thumbprint, name and certificate are dropped before
    // writing, so the file keeps no stale pre-selection.
    if (assinatura_.escolherSempre->isChecked()) {
        assinatura_.edtNomeAmigavel->clear();
        hashAssinatura_.clear();
        certAssinatura_.reset();
    }
    try {
        gravar();
    } catch (const std::exception&) {
        // The exception's own text is not shown; any write failure gives the same generic message,
        // and Ok returns false.
        caixa().MessageDlg(t(txt::txtErroGravarConfiguracao), orv::ui::mtError, {orv::ui::mbOK});
        return false;
    }
    return true;
}

void TUConfiguracao::gravar() {
    // The clock settings.
    std::vector<std::string> urls, locais;
    // Column 0 is the address and column 1 the nickname. Both lists keep row order, so index i
    // pairs them.
    for (int i = 0; i < ListaServidores->topLevelItemCount(); ++i) {
        urls.push_back(s(ListaServidores->topLevelItem(i)->text(0)));
        locais.push_back(s(ListaServidores->topLevelItem(i)->text(1)));
    }
    cfg::sincronizerGravavel();
    conf::IniManipulador(cfg::caminhoExecutavel())
        .gravarConfiguracao(urls, locais, std::to_string(modoSincronismo_), std::to_string(sincronismo_.edtPeriodo->value()),
                            std::to_string(edtTentativa->value()));

    // The proxy, handed to the main window.
    IJanelaPrincipal* principal = deps_.principal;
    // A proxy switched off is still handed over, as a default ProxyPrincipal, so the main window
    // drops any proxy it had.
    if (principal != nullptr) {
        ProxyPrincipal proxy;
        if (proxy_.chkProxy->isChecked()) {
            proxy.ativo = true;
            proxy.servidor = s(proxy_.edServidorProxy->text());
            // A blank port becomes 0. Text that is not a number also gives 0 from toInt, but
            // validar has already checked the port.
            proxy.porta = proxy_.edPortaProxy->text().trimmed().isEmpty() ? 0 : proxy_.edPortaProxy->text().trimmed().toInt();
            proxy.senha = s(proxy_.edSenhaProxy->text());
            proxy.usuario = s(proxy_.edUsuarioProxy->text());
        }
        principal->setProxy(proxy);
    }

    fs::path lido = orv::inicio::CaminhoIniPrograma;
    if (lido.empty()) lido = conf::localizarOrvSignerIni();
    // Writes go to the file iniGravavel returns for the path that was read, which need not be the
    // path read.
    const fs::path destino = cfg::iniGravavel(lido);
    orv::ini::ProfileFile ini(destino);
    const bool pasta = pasta_.usarPasta->isChecked();
    ini.writeString("Geral", "DeixarDocAssinadoDirCorrente", pasta ? "1" : "0");
    ini.writeString("Geral", "DirDocumentoAssinado", s(pasta_.edtRepositorio->text()));
    const bool fixo = assinatura_.preSelecionar->isChecked();
    ini.writeString("Seguranca", "EscolherCertificado", fixo ? "0" : "1");
    ini.writeString("Seguranca", "HashCertificado", hashAssinatura_);
    ini.writeString("Seguranca", "NomeCertificado", s(assinatura_.edtNomeAmigavel->text()));
    // The numeric authentication mode comes from the controls through getModoAutenticacao, not
    // from a stored member.
    ini.writeString("Autenticacao", "EscolherCertificado", std::to_string(getModoAutenticacao()));
    ini.writeString("Autenticacao", "HashCertificadoAut", hashAutenticacao_);
    ini.writeString("Autenticacao", "NomeCertificadoAut", s(autenticacao_.edtNomeCertAutenticacao->text()));
    ini.writeString("InterfaceAbertura", "MostrarJanelaAbertura", "1");
    proxy_.gravar(ini);
    ini.writeString("LCR", "Download", orv::ini::boolToStr(chkLCR->isChecked()));
    ini.writeString("Atualizacao", "tipo", std::to_string(tipoAtualizacao_));
    // The pre-selected server is saved only when a row exists. "Always use" with no row writes
    // OpcaoSelecao 0, though validar normally stops that case earlier.
    if (isServidorPadrao() && servidorSelecionado_->quantidade() > 0) {
        const ServidorCarimbo& linha = servidorSelecionado_->servidor(0);
        ini.writeString("ServidorTSPK", "OpcaoSelecao", "1");
        ini.writeString("ServidorTSPK", "Servidor", s(linha.nome));
        ini.writeString("ServidorTSPK", "Host", s(linha.host));
        ini.writeString("ServidorTSPK", "Porta", s(linha.porta));
    } else {
        ini.writeString("ServidorTSPK", "OpcaoSelecao", "0");
    }
    // The digest is written in both branches, so it is kept even when no server is pre-selected.
    ini.writeString("ServidorTSPK", conf::kChaveAlgoritmoHash, std::to_string(getAlgoritmoHash()));

    // The rest of the program sees the new settings at once.
    auto& inicial = orv::inicio::ConfiguracaoInicial;
    // These start-up values must match what was just written, because ativar and lerAssinatura
    // read the folder and signing choices from here, not from the file.
    inicial.DeixarDocAssinadoDirCorrente = pasta ? 1 : 0;
    inicial.DirDocumentoAssinado = s(pasta_.edtRepositorio->text());
    inicial.EscolherCertificado = fixo ? 0 : 1;
    inicial.HashCertificado = hashAssinatura_;
    inicial.NomeCertificado = s(assinatura_.edtNomeAmigavel->text());
    // Once a program path is in use, it moves to the written copy so later reads see these edits.
    // An empty path stays empty and is searched for again.
    if (!orv::inicio::CaminhoIniPrograma.empty()) orv::inicio::CaminhoIniPrograma = destino;

    // Only changed clock settings reload the clock synchronisation: a reload
    // in the "at start" mode sets the clock again, which an "Ok" about the
    // proxy or the signing folder must not do.
    if (principal != nullptr && servidoresAlterados_) {
        // The comment form, when there is one, reloads synchronisation before the main window
        // applies the settings.
        if (IComentario* comentario = principal->getFormComentario()) comentario->recarregarSincronizacao();
        principal->aplicarConfiguracao();
    }
    // Cleared after every successful write, so the next Ok reloads the clock only if the clock
    // settings change again.
    servidoresAlterados_ = false;
}

}  // namespace orv::desktop::ui
