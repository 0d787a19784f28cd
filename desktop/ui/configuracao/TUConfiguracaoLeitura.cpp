// TUConfiguracao: both settings files read into the controls, and the
// getters the main window reads the options through.
#include "desktop/ui/configuracao/TUConfiguracao.h"

#include "desktop/core/settings/ArquivosConfiguracao.h"
#include "desktop/core/settings/ChavesConfiguracao.h"
#include "desktop/core/settings/IniManipulador.h"
#include "desktop/core/settings/TOrvConfiguracaoGeral.h"
#include "desktop/core/startup/ConfiguracaoInicial.h"
#include "desktop/core/wrappers/Desfecho.h"
#include "desktop/core/wrappers/TOrvCertificado.h"
#include "desktop/ui/configuracao/Auxiliares.h"
#include "desktop/ui/configuracao/ModeloServidoresCarimbo.h"
#include "platform/ini/Conversions.h"
#include "platform/ini/ProfileFile.h"
#include "platform/ui/ExecutorModal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>

namespace orv::desktop::ui {

using cfg::q;
using cfg::s;

namespace {

// A thumbprint other than the one kept replaces it and its certificate; a
// certificate that cannot be opened leaves none.
void trocarCertificado(const std::string& hash, std::string& atual, std::shared_ptr<TOrvCertificado>& certificado,
                       const std::shared_ptr<const ContextoCom>& contexto) {
    // The same thumbprint keeps the certificate object already held, so a new showing does not
    // reopen it.
    if (hash == atual) return;
    atual = hash;
    certificado.reset();
    // An empty thumbprint leaves no certificate. An exception while opening also leaves none but
    // keeps the new thumbprint.
    if (hash.empty()) return;
    try {
        certificado = std::make_shared<TOrvCertificado>(hash, contexto);
    } catch (const std::exception&) {
    }
}

}  // namespace

// ---- reading --------------------------------------------------------------

void TUConfiguracao::carregarServidoresTempo() {
    // Addresses set the row count. An address with no matching location gets an empty nickname,
    // and extra locations are ignored.
    ListaServidores->clear();
    const conf::IniManipulador ini(cfg::caminhoExecutavel());
    const auto urls = ini.getServidores();
    const auto locais = ini.getLocalizacoes();
    for (std::size_t i = 0; i < urls.size(); ++i)
        new QTreeWidgetItem(ListaServidores, {q(urls[i]), i < locais.size() ? q(locais[i]) : QString()});
}

void TUConfiguracao::carregarCriacao() {
    const conf::TOrvConfiguracaoGeral geral(conf::localizarOrvSignerIni());
    const conf::TConfigProxy proxy = geral.getConfigProxy();
    // Proxy and update type come from the general settings reader. A stored port of 0 is shown as
    // blank.
    proxy_.chkProxy->setChecked(proxy.AtivarProxy);
    proxy_.edServidorProxy->setText(q(proxy.URLProxy));
    proxy_.edSenhaProxy->setText(q(proxy.Senha));
    proxy_.edUsuarioProxy->setText(q(proxy.Usuario));
    tipoAtualizacao_ = geral.getTipoAtualizacao();
    proxy_.edPortaProxy->setText(proxy.Porta != 0 ? QString::number(proxy.Porta) : QString());
    // The check box is the inverse of the "do not download" setting.
    chkLCR->setChecked(!geral.isNaoBaixarLCR());
}

void TUConfiguracao::ativar() {
    // The guard puts carregando_ back to its value before the call, even when a reading throws, so
    // colorirEdits stays off only while the controls are filled.
    const bool antes = carregando_;
    carregando_ = true;
    struct Fim {
        bool& flag;
        bool valor;
        ~Fim() { flag = valor; }
    } fim{carregando_, antes};

    mudaIdioma();
    esconderAdvertencia();
    // The radios first follow the value held from the last reading; lerOrvSigner then sets them
    // again from the file.
    rbAutomatico->setChecked(tipoAtualizacao_ == 0);
    rbNotificar->setChecked(tipoAtualizacao_ == 1);

    lerSincronismo();
    // Reset after reading, so that filling the clock controls never counts as a change made by the
    // person.
    servidoresAlterados_ = false;

    // The folder text comes from the start-up values, which gravar keeps up to date, not from the
    // file.
    pasta_.edtRepositorio->setText(q(orv::inicio::ConfiguracaoInicial.DirDocumentoAssinado));
    lerOrvSigner();
    lerAssinatura();
    atualizarBotoes();
}

// The clock settings: the server list, the mode and both intervals.
void TUConfiguracao::lerSincronismo() {
    try {
        carregarServidoresTempo();
        const conf::IniManipulador sinc(cfg::caminhoExecutavel());
        // Unreadable values fall back: mode 0, period 5, retry 1. Example: a period of "150" shows
        // as 99, and "abc" shows as 5.
        const int modo = orv::ini::strToIntDef(sinc.getTipoSincronismo(), 0);
        modoSincronismo_ = modo;
        sincronismo_.setModo(modo);
        sincronismo_.edtPeriodo->setValue(std::clamp(orv::ini::strToIntDef(sinc.getPeriodo(), 5), 0, 99));
        edtTentativa->setValue(std::clamp(orv::ini::strToIntDef(sinc.getTentativa(), 1), 0, 99));
    } catch (const std::exception&) {
    }
}

// What OrvSigner.ini holds beyond the start-up values; a value that does not
// read ends the reading there.
void TUConfiguracao::lerOrvSigner() {
    try {
        const orv::ini::ProfileFile ini(conf::localizarOrvSignerIni());
        // Called in this order: a throw in lerProxy leaves the default server, update type and CRL
        // controls as they were.
        lerAutenticacao(ini);
        lerProxy(ini);
        lerServidorPadrao(ini);
        const int tipo = orv::ini::strToIntDef(ini.readString("Atualizacao", "tipo", "0"), 0);
        tipoAtualizacao_ = tipo;
        rbAutomatico->setChecked(tipo == 0);
        rbNotificar->setChecked(tipo == 1);
        // A missing key reads as -1 and so ticks the box. Only a stored 0 unticks it.
        chkLCR->setChecked(orv::ini::strToIntDef(ini.readString("LCR", "Download", "-1"), -1) != 0);
    } catch (const std::exception&) {
    }
}

void TUConfiguracao::lerAutenticacao(const orv::ini::ProfileFile& ini) {
    std::string modoAut = ini.readString("Autenticacao", "EscolherCertificado", "1");
    // An empty value is read as mode 1, the same as a missing key.
    if (modoAut.empty()) modoAut = '1';
    const int m = orv::ini::strToIntDef(modoAut, 1);
    autenticacao_.setModo(m);
    // The current thumbprint and name are the defaults, so a missing key keeps what the window
    // already held.
    const std::string hashAut = ini.readString("Autenticacao", "HashCertificadoAut", hashAutenticacao_);
    autenticacao_.edtNomeCertAutenticacao->setText(q(ini.readString("Autenticacao", "NomeCertificadoAut", s(autenticacao_.edtNomeCertAutenticacao->text()))));
    trocarCertificado(hashAut, hashAutenticacao_, certAutenticacao_, deps_.contexto);
}

void TUConfiguracao::lerProxy(const orv::ini::ProfileFile& ini) {
    // Without the on/off key the proxy controls are left as they are. With the proxy off, only the
    // check box is set and the other fields are not read.
    if (!ini.valueExists("ConfigProxy", "AtivarProxy")) return;
    const bool ligado = orv::ini::strToIntDef(ini.readString("ConfigProxy", "AtivarProxy", "0"), 0) != 0;
    proxy_.chkProxy->setChecked(ligado);
    if (!ligado) return;
    proxy_.lerCampos(ini);
    // A port of 0 is no port.
    if (proxy_.edPortaProxy->text() == QLatin1String("0")) proxy_.edPortaProxy->clear();
}

void TUConfiguracao::lerServidorPadrao(const orv::ini::ProfileFile& ini) {
    // Cleared first, so option "0" leaves no pre-selected row from an earlier showing.
    servidorSelecionado_->limpar();
    if (ini.readString("ServidorTSPK", "OpcaoSelecao", "0") == "1") {
        chkUtilizarSempreServidorCarimbo->setChecked(true);
        servidorSelecionado_->setServidores({{q(ini.readString("ServidorTSPK", "Servidor", "")),
                                              q(ini.readString("ServidorTSPK", "Host", "")),
                                              q(ini.readString("ServidorTSPK", "Porta", "")), false}});
    } else {
        chkEscolherservidorCarimbo->setChecked(true);
    }
    cmbHash->setCurrentIndex(indiceAlgoritmoHash(ini.readString("ServidorTSPK", conf::kChaveAlgoritmoHash, "1")));
}

// The folder and signing-certificate choices, from the start-up values.
void TUConfiguracao::lerAssinatura() {
    const auto& inicial = orv::inicio::ConfiguracaoInicial;
    pasta_.pastaCorrente->setChecked(inicial.DeixarDocAssinadoDirCorrente == 0);
    pasta_.usarPasta->setChecked(inicial.DeixarDocAssinadoDirCorrente != 0);
    assinatura_.preSelecionar->setChecked(inicial.EscolherCertificado == 0);
    assinatura_.escolherSempre->setChecked(inicial.EscolherCertificado != 0);
    // A stored thumbprint of "0" is taken as none, which clears the certificate held.
    const std::string hash = inicial.HashCertificado == "0" ? std::string() : inicial.HashCertificado;
    assinatura_.edtNomeAmigavel->setText(q(inicial.NomeCertificado));
    trocarCertificado(hash, hashAssinatura_, certAssinatura_, deps_.contexto);
}

int TUConfiguracao::exibir(int pagina) {
    ativar();
    colorirEdits();
    // An out-of-range page leaves whichever tab was current.
    if (pagina >= 0 && pagina < pcConfig->count()) pcConfig->setCurrentIndex(pagina);
    esconderAdvertencia();
    // A result of 1 means the showing ended with Ok; any other value counts as given up.
    const int resultado = orv::ui::executorModal().executar(*this);
    // The signing commands read their options from this window: a showing
    // that ends without "Ok" must leave the saved settings in force, not the
    // edits the person gave up.
    if (resultado != 1) {
        try {
            // A failure while re-reading is swallowed, so exibir still returns the dialog's
            // result.
            ativar();
        } catch (const std::exception&) {
        }
    }
    return resultado;
}

// ---- getters ----------------------------------------------------------------

QString TUConfiguracao::getDiretorioDocumento() const { return pasta_.edtRepositorio->text(); }
bool TUConfiguracao::isDiretorioDocumento() const { return pasta_.usarPasta->isChecked(); }
bool TUConfiguracao::isCertificadoFixo() const { return assinatura_.fixo(); }

// A new certificate object is built from the thumbprint on each call instead of returning the one
// held. A thumbprint whose certificate is no longer found gives null.
std::shared_ptr<TOrvCertificado> TUConfiguracao::getCertificadoAssinatura() const {
    if (hashAssinatura_.empty()) return nullptr;
    auto c = std::make_shared<TOrvCertificado>(hashAssinatura_, deps_.contexto);
    if (c->status() == codigos::ERRO_SEM_CERTIFICADO) return nullptr;
    return c;
}

bool TUConfiguracao::isAtualizarLCR() const { return chkLCR->isChecked(); }

int TUConfiguracao::getModoAutenticacao() const { return autenticacao_.modo(); }

std::shared_ptr<TOrvCertificado> TUConfiguracao::getCertificadoAutenticacao() const {
    // Unlike the signing getter, the certificate's status is not checked here; any non-empty
    // thumbprint yields an object.
    if (hashAutenticacao_.empty()) return nullptr;
    return std::make_shared<TOrvCertificado>(hashAutenticacao_, deps_.contexto);
}

bool TUConfiguracao::isServidorPadrao() const { return chkUtilizarSempreServidorCarimbo->isChecked(); }

QString TUConfiguracao::getHostServidorPadrao() const {
    // No host when the person picks a server each time or when no row exists.
    if (!isServidorPadrao() || servidorSelecionado_->quantidade() == 0) return {};
    return servidorSelecionado_->servidor(0).host;
}

int TUConfiguracao::getPortaServidorPadrao() const {
    if (!isServidorPadrao() || servidorSelecionado_->quantidade() == 0) return 0;
    // A port text that is not a number gives 0, the same as having no server.
    return servidorSelecionado_->servidor(0).porta.toInt();
}

int TUConfiguracao::getAlgoritmoHash() const {
    // The list's indices 0, 1 and 2 map to 1, 256 and 512.
    switch (cmbHash->currentIndex()) {
        case 1: return 256;
        case 2: return 512;
        default: return 1;
    }
}

// The inverse of getAlgoritmoHash, so a value that reads as 256 or 512 selects the same entry
// again when the window reopens.
int TUConfiguracao::indiceAlgoritmoHash(const std::string& valor) {
    // The same reading as the command-line run's ("1", empty, missing or
    // anything else: SHA1).
    switch (conf::TOrvConfiguracaoProtocolacao::algoritmoHash(valor)) {
        case 256: return 1;
        case 512: return 2;
        default: return 0;
    }
}

int TUConfiguracao::paginaAtual() const { return pcConfig->currentIndex(); }

// Reads the panel's stored message, so tests can check which failure Ok reported.
QString TUConfiguracao::mensagemAdvertencia() const {
    return advertencia_.mensagem();
}

}  // namespace orv::desktop::ui
