// The certificate and CRL windows behind the process's viewers: the texts
// read from the test PKI's certificates and CRLs (names, dates, fields, the
// path the chain engine builds with each element's status), and the hook
// that opens the window through the modal runner.

#include <gtest/gtest.h>

#include <QColor>
#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTreeView>
#include <QTreeWidget>

#include <fstream>
#include <iterator>

#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CrlContext.h"
#include "platform/crypt/TrustGate.h"
#include "platform/crypt/Viewers.h"
#include "platform/os/testing/TempStateTree.h"
#include "platform/ui/DialogoCertificado.h"
#include "platform/ui/DialogoLCR.h"
#include "platform/ui/ExecutorModal.h"
#include "platform/ui/ModeloRevogadosLCR.h"
#include "platform/ui/visualizadores/VisualizadoresSistema.h"

namespace orv::ui {
namespace {

namespace fs = std::filesystem;
using namespace orv::crypt;

// Reads a whole test PKI file as bytes; a file that cannot be opened yields an empty vector.
std::vector<std::uint8_t> ler(const std::string& nome) {
    std::ifstream in(fs::path(ORV_TEST_PKI_DIR) / nome, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Puts the test root in the user's ROOT store, and the intermediate with both CRLs in CA, so that
// chains to root-ca can be built and revocation can be checked.
void confiar() {
    // The TrustGate callback returns true for any certificate for as long as aceitar lives, which
    // is until confiar returns.
    TrustGate::Scoped aceitar([](const CertificateContext&, StoreScope) { return true; });
    CertificateStore::open(StoreScope::CurrentUser, "ROOT")
        .add(CertificateContext::fromFile(fs::path(ORV_TEST_PKI_DIR) / "root-ca.der"), AddDisposition::UseExisting);
    CertificateStore ca = CertificateStore::open(StoreScope::CurrentUser, "CA");
    ca.add(CertificateContext::fromFile(fs::path(ORV_TEST_PKI_DIR) / "intermediate-ca.der"), AddDisposition::UseExisting);
    ca.addCrl(CrlContext::fromFile(fs::path(ORV_TEST_PKI_DIR) / "intermediate-ca.crl"), AddDisposition::Always);
    ca.addCrl(CrlContext::fromFile(fs::path(ORV_TEST_PKI_DIR) / "root-ca.crl"), AddDisposition::Always);
}

// One certificate case: the file, whether the stores are set up first, and the expected validity,
// status text, path length and picture of the certificate's own path element.
struct CasoCertificado {
    const char* arquivo;
    bool confiavel;  // root-ca in "ROOT"
    const char* emitidoPara;
    bool valido;
    int elementos;
    const char* situacao;
    GravidadeVisualizacao gravidade;  // the certificate's own picture in the path
};

std::ostream& operator<<(std::ostream& os, const CasoCertificado& c) { return os << c.arquivo; }

class LerCertificado : public ::testing::TestWithParam<CasoCertificado> {};

TEST_P(LerCertificado, NamesPathAndStatus) {
    const CasoCertificado& c = GetParam();
    orv::testing::TempStateTree arvore;
    if (c.confiavel) confiar();
    // Default texts, so the expected strings are the built-in ones.
    const TextosVisualizacao t;
    const DadosCertificadoVisualizacao d = lerCertificadoVisualizacao(ler(c.arquivo), t);
    EXPECT_TRUE(d.emitidoPara.startsWith(QString::fromUtf8(c.emitidoPara))) << d.emitidoPara.toStdString();
    EXPECT_EQ(d.valido, c.valido);
    EXPECT_EQ(d.situacao, QString::fromUtf8(c.situacao));
    // ASSERT so that the back() calls below never run on an empty path.
    ASSERT_EQ(static_cast<int>(d.caminho.size()), c.elementos);
    // The last path element is the certificate itself.
    EXPECT_TRUE(d.caminho.back().nome.startsWith(QString::fromUtf8(c.emitidoPara)));
    EXPECT_EQ(d.campos.front().campo, QStringLiteral("Versão"));
    EXPECT_EQ(d.campos.front().valor, QStringLiteral("V3"));
    EXPECT_EQ(d.campos.back().campo, QStringLiteral("Impressão digital (SHA-1)"));
    // The last field must equal CertificateContext's own thumbprint of the same bytes.
    EXPECT_EQ(d.campos.back().valor, QString::fromStdString(CertificateContext::fromDer(ler(c.arquivo)).thumbprint()));

    DialogoCertificado janela(d, t);
    auto* caminho = janela.findChild<QTreeWidget*>(QStringLiteral("tvCaminho"));
    ASSERT_NE(caminho, nullptr);
    // In the window the path is a tree whose top item is the first element, the root.
    EXPECT_EQ(caminho->topLevelItem(0)->text(0), d.caminho.front().nome) << "the root comes first";
    // The status box shows the status of the certificate's own element, the last one.
    EXPECT_EQ(janela.findChild<QPlainTextEdit*>(QStringLiteral("mmStatusCaminho"))->toPlainText(),
              d.caminho.back().status);
    EXPECT_EQ(d.caminho.back().gravidade, c.gravidade);
}

// With the stores set up, each chain has three elements: the root, the intermediate and the end
// certificate.
INSTANTIATE_TEST_SUITE_P(
    Pki, LerCertificado,
    ::testing::Values(
        CasoCertificado{"ee-person.der", true, "", true, 3, "Este certificado está OK.", GravidadeVisualizacao::Ok},
        CasoCertificado{"ee-revoked.der", true, "", false, 3,
                        "Este certificado foi revogado pela autoridade de certificação.",
                        GravidadeVisualizacao::Falha},
        CasoCertificado{"ee-expired.der", true, "", false, 3, "Este certificado expirou ou ainda não é válido.",
                        GravidadeVisualizacao::Falha},
        // Without the stores the issuer is unknown: the path stops at the certificate.
        CasoCertificado{"ee-person.der", false, "", false, 1,
                        "Não foi possível encontrar o emissor deste certificado.", GravidadeVisualizacao::Alerta}));

// The purposes in the caller's language, and the path's pictures from the
// caller's one mapping of states to pictures.
TEST(LerCertificadoTextos, PurposesAndPicturesComeFromTheCaller) {
    orv::testing::TempStateTree arvore;
    confiar();
    TextosVisualizacao t;
    // The caller's table maps one purpose OID to its own name.
    t.nomesFinalidades = {{QStringLiteral("1.3.6.1.5.5.7.3.4"), QStringLiteral("E-mail protection (ours)")}};
    // A solid red failure picture, so the path item's picture can be checked by the colour of one
    // pixel.
    QPixmap vermelho(16, 16);
    vermelho.fill(Qt::red);
    t.iconeFalha = QIcon(vermelho);
    const DadosCertificadoVisualizacao pessoa = lerCertificadoVisualizacao(ler("ee-person.der"), t);
    EXPECT_TRUE(pessoa.finalidades.contains(QStringLiteral("E-mail protection (ours)")))
        << pessoa.finalidades.join(QLatin1Char('|')).toStdString();
    // Not in the caller's table: OpenSSL's name rather than nothing.
    EXPECT_TRUE(pessoa.finalidades.contains(QStringLiteral("TLS Web Client Authentication")));
    // With default texts the two purposes come out in the built-in language, in this order.
    EXPECT_EQ(lerCertificadoVisualizacao(ler("ee-person.der"), TextosVisualizacao{}).finalidades,
              (QStringList{QStringLiteral("Autenticação do cliente"), QStringLiteral("Proteção de e-mail")}));

    const DadosCertificadoVisualizacao revogado = lerCertificadoVisualizacao(ler("ee-revoked.der"), t);
    DialogoCertificado janela(revogado, t);
    auto* caminho = janela.findChild<QTreeWidget*>(QStringLiteral("tvCaminho"));
    QTreeWidgetItem* item = caminho->topLevelItem(0);
    while (item->childCount() > 0) item = item->child(0);
    // A red centre pixel shows the failure picture was taken from t.
    EXPECT_EQ(item->icon(0).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
}

TEST(LerLCR, FieldsAndRevokedEntries) {
    const DadosLCRVisualizacao d = lerLCRVisualizacao(ler("intermediate-ca.crl"));
    ASSERT_TRUE(d.revogados);
    // The intermediate's CRL has exactly one revoked entry.
    ASSERT_EQ(d.revogados->quantidade(), 1u);
    const EntradaLCRVisualizacao e = d.revogados->entrada(0);
    EXPECT_FALSE(e.numeroSerie.isEmpty());
    EXPECT_TRUE(e.dataRevogacao.startsWith(QStringLiteral("15/06/2010")) ||
                e.dataRevogacao.contains(QStringLiteral("/06/2010")));
    // The first field is the version, V2 for this CRL.
    EXPECT_EQ(d.campos[0].valor, QStringLiteral("V2"));
    DialogoLCR janela(d, TextosVisualizacao{});
    const ModeloRevogadosLCR& modelo = janela.modeloRevogados();
    EXPECT_EQ(modelo.rowCount(), 1);
    // The window's tree shows the very model object the test reads.
    EXPECT_EQ(janela.findChild<QTreeView*>(QStringLiteral("lvRevogados"))->model(), &modelo);
    EXPECT_EQ(modelo.index(0, ModeloRevogadosLCR::NumeroSerie).data().toString(), e.numeroSerie);
    // ee-revoked is listed for keyCompromise.
    EXPECT_EQ(modelo.index(0, ModeloRevogadosLCR::Motivo).data().toString(), QStringLiteral("Comprometimento da chave"));
}

// Records the dialogs the hook opens.
class ExecutorGravador final : public ExecutorModal {
public:
    // Answers 1 for every dialog without showing it.
    int executar(QDialog& d) override {
        nomes << d.objectName();
        titulos << d.windowTitle();
        return 1;
    }
    QStringList nomes, titulos;
};

TEST(VisualizadoresProcesso, TheHooksOpenTheWindowsThroughTheModalRunner) {
    orv::testing::TempStateTree arvore;
    ExecutorGravador gravador;
    // A process-wide runner, so the windows the hooks open are recorded and not shown; it is
    // cleared at the end.
    definirExecutorModal(&gravador);
    TextosVisualizacao t;
    t.tituloCertificado = QStringLiteral("Certificate");
    // The hooks take a function that supplies the texts on each call; here it returns the title
    // set above.
    instalarVisualizadores([t] { return t; });
    ASSERT_TRUE(certificateViewer());
    ASSERT_TRUE(crlViewer());
    // Both hooks get raw bytes, and each opens one dialog, recorded in call order.
    certificateViewer()(ler("ee-person.der"), "Certificado");
    crlViewer()(ler("intermediate-ca.crl"));
    EXPECT_EQ(gravador.nomes, (QStringList{QStringLiteral("DialogoCertificado"), QStringLiteral("DialogoLCR")}));
    // The title comes from the supplied tituloCertificado, not from the "Certificado" passed to
    // the hook.
    EXPECT_EQ(gravador.titulos.front(), QStringLiteral("Certificate"));
    // After removal the certificate hook is empty again.
    removerVisualizadores();
    EXPECT_FALSE(certificateViewer());
    definirExecutorModal(nullptr);
}

}  // namespace
}  // namespace orv::ui
