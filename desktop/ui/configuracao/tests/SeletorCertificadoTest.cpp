// The certificate chooser over the real signing server, with a store that
// holds valid, expired, revoked, not-yet-valid, token-backed and non-ICP
// certificates: what each filter lists in each mode, the path tree with the
// checker's verdicts, the nonconformity question, the CRL loop, the stored
// filter; and the windows that open the chooser (configuration window,
// server selection, wizard) taking the certificate chosen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTreeView>
#include <QTreeWidget>
#include <QTest>
#include <QTimer>

#include <set>

#include "ArvoreIcp.h"
#include "desktop/core/wrappers/TOrvCertificado.h"
#include "desktop/ui/configuracao/TUConfiguracao.h"
#include "desktop/ui/configuracao/TfrmFinalidades.h"
#include "desktop/ui/configuracao/TfrmOrientacao.h"
#include "desktop/ui/configuracao/IconesCertificado.h"
#include "desktop/ui/configuracao/TfrmSelCertificado.h"
#include "desktop/ui/configuracao/TfrmTelaSelecaoCarimbo.h"
#include "desktop/ui/configuracao/InstalarConfiguracao.h"
#include "platform/crypt/KeyProviderLink.h"
#include "platform/crypt/PropertyBag.h"
#include "platform/net/Connectivity.h"
#include "platform/os/StateLocations.h"
#include "platform/ui/testing/CaixaMensagemRoteirizada.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/comum/Texto.h"
#include "desktop/ui/comum/TfrmCarregando.h"
#include "desktop/core/texts/TextoIdioma.h"

#include "ApoioTestes.h"

namespace orv::desktop::ui::testes {
namespace {

using orv::desktop::testes::ArvoreIcp;
using orv::desktop::testes::icp;
using orv::desktop::testes::thumbprintIcp;
using orv::ui::testing::CaixaMensagemRoteirizada;

// Joins a file name to the test PKI directory that the build supplies through ORV_TEST_PKI_DIR.
fs::path pki(const std::string& nome) { return fs::path(ORV_TEST_PKI_DIR) / nome; }

// Reads manifest.tsv line by line, where each line holds a stem, a tab, then the thumbprint. It
// returns the 40 characters that follow the tab on the first line whose stem matches exactly. An
// unknown stem throws, so a misspelt stem fails the test instead of being compared as an id that
// matches nothing.
std::string thumbprintPki(const std::string& stem) {
    std::ifstream in(pki("manifest.tsv"));
    for (std::string linha; std::getline(in, linha);) {
        const auto tab = linha.find('\t');
        if (linha.substr(0, tab) == stem) return linha.substr(tab + 1, 40);
    }
    throw std::runtime_error("not in the test PKI: " + stem);
}

// The store of the chooser: the ICP test PKI's signer with its key, two more
// ICP-Brasil certificates (one on a token), a certificate of another root,
// and the test PKI's valid, expired, revoked, not-yet-valid and unrelated
// end entities. The test PKI's root stands for the maker's root.
class Loja {
public:
    // Fills the current user's stores in this order: the test root into ROOT, the intermediate and
    // both CRLs into CA, the five test end entities into MY, two ICP certificates through arvore,
    // then a token-linked one. The Scoped gate's lambda answers true for every certificate and
    // scope while aceitar lives, so none of these adds is stopped for approval.
    Loja() {
        using namespace orv::crypt;
        TrustGate::Scoped aceitar([](const CertificateContext&, StoreScope) { return true; });
        CertificateStore::open(StoreScope::CurrentUser, "ROOT")
            .add(CertificateContext::fromFile(pki("root-ca.der")), AddDisposition::UseExisting);
        CertificateStore ca = CertificateStore::open(StoreScope::CurrentUser, "CA");
        ca.add(CertificateContext::fromFile(pki("intermediate-ca.der")), AddDisposition::UseExisting);
        // Both CRLs are loaded, so the test PKI's paths have every CRL they need; the download
        // tests depend on which paths lack one.
        ca.addCrl(CrlContext::fromFile(pki("intermediate-ca.crl")), AddDisposition::Always);
        ca.addCrl(CrlContext::fromFile(pki("root-ca.crl")), AddDisposition::Always);
        CertificateStore my = CertificateStore::open(StoreScope::CurrentUser, "MY");
        for (const char* s : {"ee-person", "ee-expired", "ee-revoked", "ee-notyetvalid", "ee-unrelated"})
            my.add(CertificateContext::fromFile(pki(std::string(s) + ".der")), AddDisposition::UseExisting);
        // These two ICP certificates are added to the personal store through the ICP tree helper
        // rather than from the test PKI directory.
        for (const char* s : {"icp-t3-conforme", "outra-ee"}) arvore.adicionarPessoal(s);
        // A certificate whose key is on a token: in "MY" with a PKCS#11 link.
        vincularToken("cnpj-valido");
        // The first list holds the ICP root thumbprint and the second argument is the test PKI's
        // root, which stands for the maker's root. The maker's-filter test passes an empty string
        // there instead.
        contexto = ContextoCom::comCatalogo(CatalogoRaizes({thumbprintIcp("icp-root")}, thumbprintPki("root-ca")));
    }

    // Adds the ICP tree's certificate to MY with UseExisting and then sets the key provider
    // property on its SHA-1. A certificate already present therefore only gains the link; a new
    // one appears in the store as well.
    void vincularToken(const std::string& stem) {
        using namespace orv::crypt;
        CertificateStore my = CertificateStore::open(StoreScope::CurrentUser, "MY");
        const CertificateContext c = my.add(CertificateContext::fromFile(icp(stem + ".der")), AddDisposition::UseExisting);
        KeyProviderLink link;
        link.kind = KeyProviderLink::Kind::Pkcs11;
        link.location = "pkcs11:token=Cartao%20Teste;id=%01;type=private";
        // The serialized PKCS#11 link is what marks this entry as backed by a token rather than by
        // a local key.
        my.setProperty(c.sha1(), orv::crypt::KeyProviderInfoProperty, link.serialize());
    }

    ArvoreIcp arvore;
    std::shared_ptr<const ContextoCom> contexto;
};

// Collects thumbprints into a set, so expectations compare membership and ignore the order of the
// list.
std::set<std::string> ids(const std::vector<std::shared_ptr<TOrvCertificado>>& v) {
    std::set<std::string> r;
    for (const auto& c : v) r.insert(c->getIdCertificado());
    return r;
}

// Members are built in declaration order, and programa reads loja.arvore. Loja must therefore stay
// declared above ArquivosPrograma.
class Seletor : public ::testing::Test {
protected:
    static void SetUpTestSuite() {}
    Loja loja;
    ArquivosPrograma programa{loja.arvore.arvore()};
    CaixaMensagemRoteirizada caixa;
    ExecutorRoteirizado executor;
    // Counts every call to the baixarLCR stub. The stub downloads nothing, so a missing CRL stays
    // missing.
    int downloads = 0;

    // The dependencies shared by every window under test: the scripted message box, the store's
    // root catalogue and the counting CRL download.
    DependenciasConfiguracao deps() {
        DependenciasConfiguracao d;
        d.caixa = &caixa;
        d.contexto = loja.contexto;
        d.baixarLCR = [this](TOrvCertificado&) { ++downloads; };
        return d;
    }
    // The per-user settings file. Tests check that writes land here and leave the program folder's
    // file unchanged.
    fs::path iniUsuario() const { return orv::os::settingsDir() / "OrvSigner.ini"; }

    // Selects the list row of the certificate with this thumbprint.
    static void selecionar(TfrmSelCertificado& s, const std::string& id) {
        // Finds the thumbprint's position among the rows the current filter shows and selects that
        // index. A certificate the filter hides throws instead of selecting a wrong row.
        const auto& v = s.certificadosExibidos();
        for (std::size_t i = 0; i < v.size(); ++i)
            if (v[i]->getIdCertificado() == id) {
                s.selecionarItem(static_cast<int>(i));
                return;
            }
        throw std::logic_error("not listed: " + id);
    }

    // The chooser's "install the CRLs", online or not.
    static void instalarLCR(TfrmSelCertificado& s, bool conectado) {
        // Forces the connectivity answer for this call only. The reset to nullopt gives later
        // tests the real state again.
        orv::net::Connectivity::setOverride(conectado);
        s.instalarLCR();
        orv::net::Connectivity::setOverride(std::nullopt);
    }
};

// The expected rows for each filter over the nine certificates. Filter 0 lists the three
// ICP-Brasil ones. Filter 1 lists the four under the test root, including the expired, revoked and
// not-yet-valid ones. Filter 2 lists the ICP ones plus outra-ee and ee-person. Any other index
// lists all nine.
std::set<std::string> esperados(int filtro) {
    const std::string a1 = thumbprintIcp("icp-a1-valido"), t3 = thumbprintIcp("icp-t3-conforme"),
                      token = thumbprintIcp("cnpj-valido"), outra = thumbprintIcp("outra-ee");
    const std::string pessoa = thumbprintPki("ee-person"), expirado = thumbprintPki("ee-expired"),
                      revogado = thumbprintPki("ee-revoked"), futuro = thumbprintPki("ee-notyetvalid"),
                      alheio = thumbprintPki("ee-unrelated");
    switch (filtro) {
        case 0: return {a1, t3, token};
        case 1: return {pessoa, expirado, revogado, futuro};
        case 2: return {a1, t3, token, outra, pessoa};
        default: return {a1, t3, token, outra, pessoa, expirado, revogado, futuro, alheio};
    }
}

struct ModoFiltro {
    int modo;
    int filtro;
};
// Lets gtest print a parameter as, for example, modo1_filtro2 in failure messages.
void PrintTo(const ModoFiltro& m, std::ostream* os) { *os << "modo" << m.modo << "_filtro" << m.filtro; }

class ListaPorModoEFiltro : public Seletor, public ::testing::WithParamInterface<ModoFiltro> {};

TEST_P(ListaPorModoEFiltro, ListsWhatTheFilterAdmits) {
    const auto [modo, filtro] = GetParam();
    // The chooser takes its filter from the stored configuration, so the value must be set before
    // construction.
    orv::inicio::ConfiguracaoInicial.Filtro = filtro;
    TfrmSelCertificado s(deps());
    // All nine certificates are loaded whatever the filter. Only the displayed list is narrowed.
    EXPECT_EQ(s.todosCertificados().size(), 9u);
    s.setModo(modo);
    s.ativar();
    EXPECT_EQ(ids(s.certificadosExibidos()), esperados(filtro));
    // The combo box shows the stored filter index.
    EXPECT_EQ(s.findChild<QComboBox*>("cboFiltroCertificado")->currentIndex(), filtro);
    auto* lista = qobject_cast<ModeloCertificados*>(s.findChild<QTreeView*>("lvCertificados")->model());
    ASSERT_NE(lista, nullptr);
    // The model holds one row per displayed certificate, in the same order; the loop below relies
    // on this to pair rows by index.
    EXPECT_EQ(lista->quantidade(), static_cast<int>(s.certificadosExibidos().size()));
    // The buttons and the title of the mode.
    EXPECT_EQ(s.findChild<QPushButton*>("btSelecionarCert")->isHidden(), modo == 0);
    EXPECT_EQ(s.findChild<QPushButton*>("btnVisualizar")->isHidden(), modo != 0);
    // Indexed by mode: 0 views, 1 selects for signing, 2 selects for authentication.
    const char* titulo[] = {"Visualize os certificados de seu repositório abaixo",
                            "Selecione um certificado para assinatura",
                            "Selecione o certificado de autenticação abaixo"};
    EXPECT_EQ(s.windowTitle().toStdString(), titulo[modo]);
    // ICP-Brasil rows carry their type.
    for (int i = 0; i < lista->quantidade(); ++i) {
        const std::string id = s.certificadosExibidos()[static_cast<std::size_t>(i)]->getIdCertificado();
        const LinhaCertificado& linha = lista->linhas()[static_cast<std::size_t>(i)];
        EXPECT_EQ(linha.emitidoPara.toStdString(), s.certificadosExibidos()[static_cast<std::size_t>(i)]->getAssuntoCN());
        // An ICP-Brasil A1 row carries the type "A1" and the ICP icon, both in the row data and
        // through the model's Tipo column.
        if (id == thumbprintIcp("icp-a1-valido")) {
            EXPECT_EQ(linha.tipo, QStringLiteral("A1"));
            EXPECT_EQ(linha.icone, cfg::icICPBrasil);
            EXPECT_EQ(lista->index(i, ModeloCertificados::Tipo).data().toString(), QStringLiteral("A1"));
        }
        // A certificate outside ICP-Brasil gets an empty type and the generic certificate icon.
        if (id == thumbprintPki("ee-person")) {
            EXPECT_TRUE(linha.tipo.isEmpty());
            EXPECT_EQ(linha.icone, cfg::icCertificado);
        }
    }
    // Reaching the stored filter writes nothing.
    EXPECT_FALSE(fs::exists(iniUsuario()));
}

// Three modes times four filters gives twelve cases, each named like modo2_filtro3.
INSTANTIATE_TEST_SUITE_P(Tabela, ListaPorModoEFiltro,
                         ::testing::Values(ModoFiltro{0, 0}, ModoFiltro{0, 1}, ModoFiltro{0, 2}, ModoFiltro{0, 3},
                                           ModoFiltro{1, 0}, ModoFiltro{1, 1}, ModoFiltro{1, 2}, ModoFiltro{1, 3},
                                           ModoFiltro{2, 0}, ModoFiltro{2, 1}, ModoFiltro{2, 2}, ModoFiltro{2, 3}),
                         [](const auto& i) {
                             return "modo" + std::to_string(i.param.modo) + "_filtro" + std::to_string(i.param.filtro);
                         });

// No maker's root ships with the suite: its filter lists nothing and says
// why, rather than looking like a store without the maker's certificates.
TEST_F(Seletor, MakersFilterSaysNoMakersRootIsShipped) {
    orv::inicio::ConfiguracaoInicial.Filtro = 1;
    DependenciasConfiguracao d = deps();
    // No maker's root is given in the catalogue, so filter 1 cannot anchor any certificate.
    d.contexto = ContextoCom::comCatalogo(CatalogoRaizes({thumbprintIcp("icp-root")}, ""));
    TfrmSelCertificado s(d);
    s.ativar();
    EXPECT_TRUE(s.certificadosExibidos().empty());
    // The status pane explains the empty list with the "no maker's root" text.
    EXPECT_EQ(s.findChild<QTextEdit*>("mmStatus")->toPlainText(), orv::idioma::t(orv::idioma::txtFiltroOrvSemRaiz));
}

TEST_F(Seletor, ChangingTheFilterStoresItInTheUsersFile) {
    orv::inicio::ConfiguracaoInicial.Filtro = 3;
    TfrmSelCertificado s(deps());
    s.ativar();
    auto* filtro = s.findChild<QComboBox*>("cboFiltroCertificado");
    // setCurrentIndex alone does not emit activated in Qt, so the user's pick is simulated by
    // emitting it by hand.
    filtro->setCurrentIndex(0);
    Q_EMIT filtro->activated(0);
    EXPECT_EQ(ids(s.certificadosExibidos()), esperados(0));
    // The change is written to the user's file and to the in-memory configuration.
    EXPECT_EQ(ler(iniUsuario(), "Geral", "Filtro"), "0");
    EXPECT_EQ(orv::inicio::ConfiguracaoInicial.Filtro, 0);
    // The program folder's file still matches the shipped default byte for byte.
    EXPECT_EQ(conteudo(programa.iniPrograma()), conteudo(fs::path(ORV_PADRAO_DIR) / "OrvSigner.ini"));
}

TEST_F(Seletor, PathTreeShowsTheVerdictOfEveryCertificateAndTheDetails) {
    orv::inicio::ConfiguracaoInicial.Filtro = 3;
    TfrmSelCertificado s(deps());
    s.ativar();
    selecionar(s, thumbprintIcp("icp-a1-valido"));
    auto* tv = s.findChild<QTreeWidget*>("tvCaminho");
    // A single top-level node is the root. The loop follows first children down to the leaf and
    // counts the levels.
    ASSERT_EQ(tv->topLevelItemCount(), 1);
    QTreeWidgetItem* no = tv->topLevelItem(0);
    int profundidade = 1;
    while (no->childCount() > 0) {
        no = no->child(0);
        ++profundidade;
    }
    EXPECT_EQ(profundidade, 3) << "root, authority, certificate";
    // The leaf, the certificate itself, is left as the current item.
    EXPECT_EQ(tv->currentItem(), no);
    // The A1 signer's validity exceeds one year: an error, shown for it.
    const QString status = s.findChild<QTextEdit*>("mmStatus")->toPlainText();
    EXPECT_TRUE(status.contains(QStringLiteral("Certificados do tipo A1 só podem ter 1 ano de validade")))
        << status.toStdString();
    const QString detalhes = s.findChild<QTextEdit*>("mmDetalhesAss")->toPlainText();
    EXPECT_TRUE(detalhes.contains(QStringLiteral("ICP Brasil - Tipo A1"))) << detalhes.toStdString();
    EXPECT_TRUE(detalhes.contains(QStringLiteral("Dados Pessoais")));
    EXPECT_TRUE(detalhes.contains(QStringLiteral("CPF = 12345678909")));
    EXPECT_TRUE(detalhes.contains(QStringLiteral("Usos do certificado")));

    // Selecting a certificate outside ICP-Brasil rewrites the details with the unknown-type
    // heading and its own subject fields.
    selecionar(s, thumbprintPki("ee-person"));
    const QString outro = s.findChild<QTextEdit*>("mmDetalhesAss")->toPlainText();
    EXPECT_TRUE(outro.contains(QStringLiteral("Certificado - Tipo desconhecido")));
    EXPECT_TRUE(outro.contains(QStringLiteral("Dados Titulo Eleitor")));
}

TEST_F(Seletor, NonconformitiesAskBeforeChoosingNoKeepsTheChooserOpen) {
    orv::inicio::ConfiguracaoInicial.Filtro = 3;
    TfrmSelCertificado s(deps());
    s.setModo(1);
    s.ativar();
    selecionar(s, thumbprintIcp("icp-a1-valido"));
    QString detalhes;
    // Queues a script for the next modal dialog, the nonconformity question. The script reads its
    // details, checks that they start collapsed and open on toggle, then answers No.
    executor.depois([&detalhes](QDialog& d) {
        auto& f = como<TfrmFinalidades>(d);
        detalhes = f.textoDetalhes();
        EXPECT_FALSE(f.detalhesVisiveis());
        f.alternarDetalhes();
        EXPECT_TRUE(f.detalhesVisiveis());
        d.findChild<QPushButton*>("btnNao")->click();
    });
    s.selecionar();
    // No keeps the chooser open: the result stays 0 and nothing is chosen.
    EXPECT_EQ(s.result(), 0);
    EXPECT_EQ(s.getCertificadoSelecionado(), nullptr);
    EXPECT_TRUE(detalhes.contains(QStringLiteral("Certificados do tipo A1 só podem ter 1 ano de validade")));
    // The same selection answered Yes closes with result 1 and the A1 certificate.
    executor.depois([](QDialog& d) { d.findChild<QPushButton*>("btnSim")->click(); });
    s.selecionar();
    EXPECT_EQ(s.result(), 1);
    ASSERT_NE(s.getCertificadoSelecionado(), nullptr);
    EXPECT_EQ(s.getCertificadoSelecionado()->getIdCertificado(), thumbprintIcp("icp-a1-valido"));
}

TEST_F(Seletor, WarningsOnlyStillAskAndAConformingCertificateIsChosenAtOnce) {
    orv::inicio::ConfiguracaoInicial.Filtro = 3;
    TfrmSelCertificado s(deps());
    s.setModo(2);
    s.ativar();
    selecionar(s, thumbprintIcp("outra-ee"));
    // outra-ee only draws warnings (ncAlerta), yet the question is still asked; esgotado confirms
    // the queued Yes was used.
    EXPECT_EQ(s.verificador().getResultado(), ncAlerta);
    executor.depois([](QDialog& d) { d.findChild<QPushButton*>("btnSim")->click(); });
    s.selecionar();
    EXPECT_TRUE(executor.esgotado());
    EXPECT_EQ(s.result(), 1);

    s.ativar();
    selecionar(s, thumbprintIcp("icp-t3-conforme"));
    EXPECT_EQ(s.verificador().getResultado(), ncConforme);
    // The result is reset to 0 so that the next check proves this second selection set it.
    s.setResult(0);
    s.selecionar();
    EXPECT_EQ(s.result(), 1);
    EXPECT_EQ(s.getCertificadoSelecionado()->getIdCertificado(), thumbprintIcp("icp-t3-conforme"));
    // Only one dialog ran across both selections, the one for outra-ee, so the conforming
    // certificate went through without a question.
    EXPECT_EQ(executor.nomes.size(), 1u) << "no question for a conforming certificate";
}

TEST_F(Seletor, NothingSelectedSaysSo) {
    TfrmSelCertificado s(deps());
    s.ativar();
    caixa.padrao = orv::ui::mrOk;
    // Selecting, viewing and installing CRLs with no row selected each show the same informational
    // message, three in all.
    s.selecionar();
    s.exibirCertificado();
    instalarLCR(s, true);
    ASSERT_EQ(caixa.chamadas.size(), 3u);
    for (const auto& c : caixa.chamadas) {
        EXPECT_EQ(c.mensagem, QStringLiteral("Certificado não foi selecionado"));
        EXPECT_EQ(c.tipo, orv::ui::mtInformation);
    }
    EXPECT_EQ(s.result(), 0);
}

TEST_F(Seletor, InstallingCrlsWhenEveryOneIsPresentDownloadsNothing) {
    orv::inicio::ConfiguracaoInicial.Filtro = 3;
    TfrmSelCertificado s(deps());
    s.ativar();
    selecionar(s, thumbprintIcp("icp-a1-valido"));
    caixa.padrao = orv::ui::mrOk;
    // Offline, the connectivity message is shown. Online, every CRL on the A1 path is present, so
    // nothing is downloaded and the "none needed" text is shown.
    instalarLCR(s, false);
    instalarLCR(s, true);
    ASSERT_EQ(caixa.chamadas.size(), 2u);
    EXPECT_EQ(caixa.chamadas[0].mensagem, QStringLiteral("Você não está conectado a internet!"));
    EXPECT_EQ(caixa.chamadas[1].mensagem,
              QStringLiteral("Nenhuma LCR foi baixada: nenhum certificado do caminho precisava de uma LCR nova."));
    EXPECT_EQ(downloads, 0);
}

TEST_F(Seletor, AMissingCrlIsDownloadedAndStillMissingIsSaid) {
    orv::inicio::ConfiguracaoInicial.Filtro = 3;
    TfrmSelCertificado s(deps());
    s.ativar();
    selecionar(s, thumbprintPki("ee-unrelated"));
    caixa.padrao = orv::ui::mrOk;
    // ee-unrelated has no CRL in the stores, so a download is requested. The stub installs nothing
    // and the chooser reports the shortfall.
    instalarLCR(s, true);
    EXPECT_GE(downloads, 1);
    ASSERT_EQ(caixa.chamadas.size(), 1u);
    EXPECT_TRUE(caixa.chamadas[0].mensagem.startsWith(QStringLiteral("Não foi possível instalar todas as LCRs:\r\n")))
        << caixa.chamadas[0].mensagem.toStdString();
    // And how many of those needed went in: none.
    EXPECT_TRUE(caixa.chamadas[0].mensagem.endsWith(QStringLiteral("\r\nLCRs instaladas: 0 de %1").arg(downloads)))
        << caixa.chamadas[0].mensagem.toStdString();
}

// Records each showing of the loading window with the text it carried.
class VigiaCarregando final : public QObject {
public:
    std::vector<QString> mostrados;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && o->objectName() == QStringLiteral("frmCarregando"))
            mostrados.push_back(static_cast<TfrmCarregando*>(o)->texto());
        return false;
    }
};

class CarregandoPorIdioma : public Seletor, public ::testing::WithParamInterface<int> {};

// Every showing, the first one included, says it is loading the
// certificates, in the language in force, and the notice is gone before the
// person gets the chooser.
TEST_P(CarregandoPorIdioma, EveryShowingSaysItIsLoading) {
    // Sets the global language for this case; the end of the test puts Portuguese back for the
    // other tests.
    orv::idioma::IdiomaAtual = GetParam();
    VigiaCarregando vigia;
    qApp->installEventFilter(&vigia);
    TfrmSelCertificado s(deps());
    for (int vez = 1; vez <= 2; ++vez) {
        bool escondido = false;
        // Runs when the chooser's modal dialog is up: it records whether the loading notice is
        // already hidden, then cancels.
        executor.depois([&](QDialog& d) {
            auto* aviso = d.findChild<TfrmCarregando*>();
            escondido = aviso != nullptr && aviso->isHidden();
            d.findChild<QPushButton*>("btCancelar")->click();
        });
        // Alternates the mode, 1 on the first pass and 0 on the second; cancelling answers 2.
        EXPECT_EQ(s.exibir(vez % 2), 2);
        EXPECT_TRUE(escondido) << vez;
        // At least one loading showing per pass, and the last one carried the loading text in the
        // current language.
        ASSERT_GE(vigia.mostrados.size(), static_cast<std::size_t>(vez)) << vez;
        EXPECT_EQ(vigia.mostrados.back(),
                  QString::fromUtf8(orv::idioma::texto(orv::idioma::txtCarregandoCertificados)));
    }
    qApp->removeEventFilter(&vigia);
    orv::idioma::IdiomaAtual = orv::idioma::Portugues;
}

// Languages 1, 2 and 3; Portuguese is restored afterwards.
INSTANTIATE_TEST_SUITE_P(Idiomas, CarregandoPorIdioma, ::testing::Values(1, 2, 3));

TEST_F(Seletor, ATokenLinkedAfterTheChooserWasMadeAppearsAtTheNextShowing) {
    orv::inicio::ConfiguracaoInicial.Filtro = 0;
    TfrmSelCertificado s(deps());
    EXPECT_EQ(s.todosCertificados().size(), 9u);
    // icp-t3-conforme is already in MY and only gains a token link. cnpj-formatado is new, which
    // raises the count from nine to ten once exibir reloads the store.
    loja.vincularToken("icp-t3-conforme");  // already there: gains its link only
    loja.vincularToken("cnpj-formatado");   // new on the token
    executor.depois([](QDialog& d) { d.findChild<QPushButton*>("btCancelar")->click(); });
    EXPECT_EQ(s.exibir(1), 2);
    EXPECT_EQ(s.todosCertificados().size(), 10u);
    EXPECT_TRUE(ids(s.certificadosExibidos()).count(thumbprintIcp("cnpj-formatado")));
}

TEST_F(Seletor, ConfigurationWindowKeepsTheChosenCertificatesAndReadsThemBack) {
    orv::inicio::ConfiguracaoInicial.Filtro = 3;
    FakeJanelaPrincipal principal;
    DependenciasConfiguracao d = deps();
    d.principal = &principal;
    auto w = std::make_unique<TUConfiguracao>(d);
    const std::string t3 = thumbprintIcp("icp-t3-conforme");
    const std::string a1 = thumbprintIcp("icp-a1-valido");
    // Builds a script that selects the given certificate in the chooser and confirms it.
    auto escolher = [](const std::string& id) {
        return [id](QDialog& dlg) {
            auto& s = como<TfrmSelCertificado>(dlg);
            selecionar(s, id);
            s.selecionar();
        };
    };
    // The conforming T3 certificate is chosen for signing with no question. The A1 for
    // authentication needs a second script that answers Yes to its nonconformity question.
    executor.depois(escolher(t3));
    w->selecionarCertificadoAssinatura();
    executor.depois(escolher(a1));
    executor.depois([](QDialog& d2) { d2.findChild<QPushButton*>("btnSim")->click(); });
    w->selecionarCertificadoAutenticacao();
    EXPECT_TRUE(executor.esgotado());
    EXPECT_TRUE(w->isCertificadoFixo());
    EXPECT_EQ(w->getModoAutenticacao(), 2);
    // On refusal, the window's warning text is printed to explain why.
    ASSERT_TRUE(w->confirmar()) << w->mensagemAdvertencia().toStdString();
    // Signing stores mode 0 with the T3 thumbprint; authentication stores mode 2 with the A1
    // thumbprint.
    EXPECT_EQ(ler(iniUsuario(), "Seguranca", "EscolherCertificado"), "0");
    EXPECT_EQ(ler(iniUsuario(), "Seguranca", "HashCertificado"), t3);
    EXPECT_FALSE(ler(iniUsuario(), "Seguranca", "NomeCertificado").empty());
    EXPECT_EQ(ler(iniUsuario(), "Autenticacao", "EscolherCertificado"), "2");
    EXPECT_EQ(ler(iniUsuario(), "Autenticacao", "HashCertificadoAut"), a1);
    EXPECT_EQ(orv::inicio::ConfiguracaoInicial.HashCertificado, t3);

    w.reset();
    // A new window built from the same settings reads both certificates and the friendly name
    // back.
    TUConfiguracao r(d);
    EXPECT_TRUE(r.isCertificadoFixo());
    ASSERT_NE(r.getCertificadoAssinatura(), nullptr);
    EXPECT_EQ(r.getCertificadoAssinatura()->getIdCertificado(), t3);
    EXPECT_EQ(r.getModoAutenticacao(), 2);
    ASSERT_NE(r.getCertificadoAutenticacao(), nullptr);
    EXPECT_EQ(r.getCertificadoAutenticacao()->getIdCertificado(), a1);
    EXPECT_FALSE(r.findChild<QLineEdit*>("edtNomeAmigavel")->text().isEmpty());

    // A thumbprint the store does not hold gives no certificate.
    orv::inicio::ConfiguracaoInicial.HashCertificado = std::string(40, 'A');
    r.ativar();
    EXPECT_EQ(r.getCertificadoAssinatura(), nullptr);
}

// Closing these windows with the title-bar button (the window manager's
// close comes to them the same way) or Escape answers Cancel, whatever the
// mode: never a result their callers could take for "go on".
TEST_F(Seletor, ClosingTheWindowAnswersCancel) {
    orv::inicio::ConfiguracaoInicial.Filtro = 3;
    // The program's own runner, over the real dialogs.
    orv::ui::definirExecutorModal(nullptr);
    // Polls every 50 ms until a visible modal widget exists, then stops, schedules its own
    // deletion and closes that widget or presses Escape once. It must start before exibir, because
    // exibir blocks inside the modal loop.
    auto fecharAoMostrar = [](bool escape) {
        auto* relogio = new QTimer;
        relogio->setInterval(50);
        QObject::connect(relogio, &QTimer::timeout, [relogio, escape] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !modal->isVisible()) return;
            relogio->stop();
            relogio->deleteLater();
            if (escape) QTest::keyClick(modal, Qt::Key_Escape);
            else modal->close();
        });
        relogio->start();
    };
    for (const bool escape : {false, true}) {
        for (const int modo : {0, 1, 2}) {
            SCOPED_TRACE(std::string(escape ? "escape" : "close") + " chooser mode " + std::to_string(modo));
            TfrmSelCertificado s(deps());
            fecharAoMostrar(escape);
            // Each of the three chooser modes, and then the server selection window, must answer
            // mrCancel.
            EXPECT_EQ(s.exibir(modo), orv::ui::mrCancel);
        }
        {
            SCOPED_TRACE(std::string(escape ? "escape" : "close") + " server selection");
            TfrmTelaSelecaoCarimbo w(programa.iniPrograma(), deps());
            fecharAoMostrar(escape);
            EXPECT_EQ(w.exibir(), orv::ui::mrCancel);
        }
    }
    // Restores the scripted runner for the remaining tests.
    orv::ui::definirExecutorModal(&executor);
}

TEST_F(Seletor, SelectionWindowTakesTheAuthenticationCertificateForOneShowing) {
    orv::inicio::ConfiguracaoInicial.Filtro = 3;
    TfrmTelaSelecaoCarimbo w(programa.iniPrograma(), deps());
    w.ativar();
    executor.depois([](QDialog& d) {
        auto& s = como<TfrmSelCertificado>(d);
        // The selection window opens the chooser in authentication mode.
        EXPECT_EQ(s.getModo(), TfrmSelCertificado::mdAutenticacao);
        selecionar(s, thumbprintIcp("icp-t3-conforme"));
        s.selecionar();
    });
    w.alterarCertificado();
    // The chosen certificate marks the request as authenticated and fills the name field.
    EXPECT_TRUE(w.isRequisicaoAutenticada());
    ASSERT_NE(w.getCertificadoAutenticacao(), nullptr);
    EXPECT_FALSE(w.findChild<QLineEdit*>("edtNomeCertAutenticacao")->text().isEmpty());
    // Activating again clears the authentication, so it holds for one showing only.
    w.ativar();
    EXPECT_FALSE(w.isRequisicaoAutenticada());
}

TEST_F(Seletor, WizardSavesTheChosenSigningCertificate) {
    orv::inicio::ConfiguracaoInicial.Filtro = 3;
    TfrmOrientacao w(deps());
    // The first step moves past the opening page. Checking the pre-select option enables the
    // second select button.
    w.avancar();
    w.findChild<QRadioButton*>("rbPreSelecionar")->setChecked(true);
    EXPECT_TRUE(w.findChild<QPushButton*>("bt_selecionar2")->isEnabled());
    executor.depois([](QDialog& d) {
        auto& s = como<TfrmSelCertificado>(d);
        selecionar(s, thumbprintIcp("icp-t3-conforme"));
        s.selecionar();
    });
    w.selecionarCertificadoAssinatura();
    // Yes answers any question on the way. The loop advances to the final page and the last
    // avancar finishes, writing the choice.
    caixa.padrao = orv::ui::mrYes;
    while (w.paginaAtual() < TfrmOrientacao::tbConcluir) w.avancar();
    w.avancar();
    EXPECT_EQ(ler(iniUsuario(), "Seguranca", "EscolherCertificado"), "0");
    EXPECT_EQ(ler(iniUsuario(), "Seguranca", "HashCertificado"), thumbprintIcp("icp-t3-conforme"));
}

TEST_F(Seletor, TheInstalledChooserOpensTheProgramsCrlDownloadDialog) {
    orv::inicio::ConfiguracaoInicial.Filtro = 3;
    FabricasJanelas f;
    DependenciasConfiguracao d = deps();
    // With no baibarLCR dependency, the installed chooser turns to the window factories'
    // downloadLCR slot.
    d.baixarLCR = nullptr;
    instalarConfiguracao(f, d);
    std::vector<std::string> pedidos;
    // Filled after the chooser's group was installed, as a later group would.
    f.downloadLCR = [&pedidos](IJanelaPrincipal&, TOrvCertificado& c) { pedidos.push_back(c.getIdCertificado()); };
    FakeJanelaPrincipal principal;
    auto seletor = f.seletorCertificado(principal);
    auto& s = dynamic_cast<TfrmSelCertificado&>(*seletor);
    s.ativar();
    selecionar(s, thumbprintPki("ee-unrelated"));
    caixa.padrao = orv::ui::mrOk;
    instalarLCR(s, true);
    ASSERT_FALSE(pedidos.empty());
    // The last request is for the selected certificate itself.
    EXPECT_EQ(pedidos.back(), thumbprintPki("ee-unrelated"));
}

TEST_F(Seletor, InstallFillsTheFourSlots) {
    FabricasJanelas f;
    instalarConfiguracao(f, deps());
    // Installation fills the chooser, configuration, server selection and wizard slots and leaves
    // abaPasta empty.
    ASSERT_TRUE(f.seletorCertificado && f.configuracao && f.selecaoCarimbo && f.assistente);
    EXPECT_FALSE(f.abaPasta);
    FakeJanelaPrincipal principal;
    EXPECT_NE(f.seletorCertificado(principal), nullptr);
    EXPECT_NE(f.configuracao(principal), nullptr);
    EXPECT_NE(f.selecaoCarimbo(principal), nullptr);
    caixa.padrao = orv::ui::mrYes;
    // The wizard is cancelled through its script; Yes answers the confirmation, and the slot
    // returns 2.
    executor.depois([](QDialog& d) { como<TfrmOrientacao>(d).cancelar(); });
    EXPECT_EQ(f.assistente(principal), 2);
}

}  // namespace
}  // namespace orv::desktop::ui::testes
