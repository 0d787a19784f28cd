// The CRL window's revoked list as a model: its columns read from each
// entry (serial, date, reason by name), in the list's order, and a list of
// tens of thousands of entries opens reading only the rows on screen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>
#include <QTreeView>

#include <atomic>
#include <memory>
#include <vector>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "../../crypt/tests/CryptTestSupport.h"
#include "platform/ui/DialogoLCR.h"
#include "platform/ui/ModeloRevogadosLCR.h"
#include "platform/ui/visualizadores/VisualizadoresSistema.h"

namespace orv::ui {
namespace {

using Coluna = ModeloRevogadosLCR::Columns;

// Builds an entry from a serial, a date and an optional reason code, leaving the third field
// empty.
EntradaLCRVisualizacao entrada(const char* serie, const char* data, std::optional<int> motivo) {
    return {QString::fromLatin1(serie), QString::fromLatin1(data), {}, motivo};
}

// One row case: an entry and the text the Reason column must show for it.
struct CasoLinha {
    EntradaLCRVisualizacao entrada;
    const char* motivo;  // the Reason column as the window shows it
};

// Names each case by its serial, which differs in every case.
void PrintTo(const CasoLinha& c, std::ostream* os) { *os << c.entrada.numeroSerie.toStdString(); }

class ModeloRevogadosLinha : public ::testing::TestWithParam<CasoLinha> {};

TEST_P(ModeloRevogadosLinha, CadaColunaLeDaEntrada) {
    const CasoLinha& c = GetParam();
    // A model over a one-entry list with default texts; each column is read back from that single
    // row.
    ModeloRevogadosLCR modelo(std::make_shared<RevogadosLCREmLista>(std::vector{c.entrada}), TextosVisualizacao{});
    ASSERT_EQ(modelo.rowCount(), 1);
    EXPECT_EQ(modelo.index(0, Coluna::NumeroSerie).data().toString(), c.entrada.numeroSerie);
    EXPECT_EQ(modelo.index(0, Coluna::DataRevogacao).data().toString(), c.entrada.dataRevogacao);
    EXPECT_EQ(modelo.index(0, Coluna::Motivo).data().toString(), QString::fromUtf8(c.motivo));
}

// Known reason codes show a name, no code shows an empty cell and unknown codes show their digits.
INSTANTIATE_TEST_SUITE_P(
    Motivos, ModeloRevogadosLinha,
    ::testing::Values(CasoLinha{entrada("0A 02 05", "15/06/2010 12:00:00", 1), "Comprometimento da chave"},
                      CasoLinha{entrada("0A 02 06", "01/01/2011 00:00:00", 0), "Não especificado"},
                      CasoLinha{entrada("0A 02 07", "01/01/2012 00:00:00", 10), "Comprometimento da AA"},
                      // No reason: an empty cell, never a made-up one.
                      CasoLinha{entrada("0A 02 08", "01/01/2013 00:00:00", std::nullopt), ""},
                      // 7 is not used by RFC 5280, 42 is no code at all: the number.
                      CasoLinha{entrada("0A 02 09", "01/01/2014 00:00:00", 7), "7"},
                      CasoLinha{entrada("0A 02 0A", "01/01/2015 00:00:00", 42), "42"}));

// A null list yields zero rows but still three columns, whose headers come from the given texts.
TEST(ModeloRevogados, TitulosDasColunasEListaVazia) {
    TextosVisualizacao t;
    t.numeroSerie = QStringLiteral("Serial number");
    t.dataRevogacao = QStringLiteral("Revocation date");
    t.motivo = QStringLiteral("Reason");
    ModeloRevogadosLCR modelo(nullptr, t);
    EXPECT_EQ(modelo.rowCount(), 0);
    ASSERT_EQ(modelo.columnCount(), 3);
    EXPECT_EQ(modelo.headerData(Coluna::NumeroSerie, Qt::Horizontal).toString(), t.numeroSerie);
    EXPECT_EQ(modelo.headerData(Coluna::DataRevogacao, Qt::Horizontal).toString(), t.dataRevogacao);
    EXPECT_EQ(modelo.headerData(Coluna::Motivo, Qt::Horizontal).toString(), t.motivo);
}

// Counts the entries the window reads.
class RevogadosContados final : public RevogadosLCR {
public:
    // Reports n entries without holding any; every row is built on demand in entrada().
    explicit RevogadosContados(std::size_t n) : n_(n) {}
    std::size_t quantidade() const override { return n_; }
    // Each read bumps lidas. For row i the serial is i as six uppercase hex digits and the reason
    // is i % 3, so rows cycle through codes 0, 1 and 2.
    EntradaLCRVisualizacao entrada(std::size_t i) const override {
        ++lidas;
        return {QStringLiteral("%1").arg(i, 6, 16, QLatin1Char('0')).toUpper(), QStringLiteral("01/01/2020 00:00:00"),
                {}, static_cast<int>(i % 3)};
    }
    // Mutable so that the const entrada() can count its reads.
    mutable std::atomic<std::size_t> lidas{0};

private:
    std::size_t n_;
};

// Opens the real window over 60000 counted entries and checks how many of them the list view read.
TEST(ModeloRevogados, UmaListaLongaAbreLendoSoAsLinhasVisiveis) {
    auto revogados = std::make_shared<RevogadosContados>(60000);
    DadosLCRVisualizacao d;
    d.revogados = revogados;
    DialogoLCR janela(d, TextosVisualizacao{});
    // Tab 1 holds the revoked list; showing it and running the event loop lets the view lay out
    // and fetch its visible rows.
    janela.findChild<QTabWidget*>(QStringLiteral("tabs"))->setCurrentIndex(1);
    janela.show();
    QApplication::processEvents();
    auto* lista = janela.findChild<QTreeView*>(QStringLiteral("lvRevogados"));
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(lista->model()->rowCount(), 60000);
    // The rows on screen and the header's sizing sample, not one per entry.
    EXPECT_LT(revogados->lidas.load(), 6000u);
    // Row 59999 formats as 0xEA5F padded to six digits, giving "00EA5F". This read happens after
    // the count was checked, so it does not affect that check.
    EXPECT_EQ(janela.modeloRevogados().index(59999, Coluna::NumeroSerie).data().toString(), QStringLiteral("00EA5F"));
}

// A CRL signed by the test key with `n` entries, serials 1..n, every third
// revoked for superseded (4).
std::vector<std::uint8_t> lcrLonga(int n) {
    // Ownership follows OpenSSL's naming: set1/add1 calls keep copies, so the name, times, serial
    // and reason are freed here, while add0 hands each revoked entry to the CRL.
    X509_CRL* crl = X509_CRL_new();
    X509_CRL_set_version(crl, X509_CRL_VERSION_2);
    X509_NAME* nome = X509_NAME_new();
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("AC Longa"), -1, -1, 0);
    X509_CRL_set_issuer_name(crl, nome);
    X509_NAME_free(nome);
    ASN1_TIME* t = ASN1_TIME_set(nullptr, 1577836800);  // 2020-01-01
    X509_CRL_set1_lastUpdate(crl, t);
    // Reuses the same ASN1_TIME for nextUpdate, since set1 already copied the lastUpdate value.
    ASN1_TIME_set(t, 4070908800);  // 2099-01-01
    X509_CRL_set1_nextUpdate(crl, t);
    ASN1_TIME_free(t);
    for (int i = 1; i <= n; ++i) {
        X509_REVOKED* r = X509_REVOKED_new();
        ASN1_INTEGER* serial = ASN1_INTEGER_new();
        ASN1_INTEGER_set(serial, i);
        X509_REVOKED_set_serialNumber(r, serial);
        ASN1_INTEGER_free(serial);
        // Each revocation time is lastUpdate plus i seconds, so entry i differs from its
        // neighbours.
        ASN1_TIME* quando = ASN1_TIME_set(nullptr, 1577836800 + i);
        X509_REVOKED_set_revocationDate(r, quando);
        ASN1_TIME_free(quando);
        // With i % 3 == 0, serials 3, 6, 9 and so on carry reason 4, and the rest carry no reason
        // extension.
        if (i % 3 == 0) {
            ASN1_ENUMERATED* motivo = ASN1_ENUMERATED_new();
            ASN1_ENUMERATED_set(motivo, 4);
            X509_REVOKED_add1_ext_i2d(r, NID_crl_reason, motivo, 0, 0);
            ASN1_ENUMERATED_free(motivo);
        }
        X509_CRL_add0_revoked(crl, r);
    }
    // Signs with the shared test key over SHA-256 and encodes to DER. i2d allocates buf when it is
    // passed as null, which is why buf is freed with OPENSSL_free.
    X509_CRL_sign(crl, orv::crypt::testing::testKey(), EVP_sha256());
    unsigned char* buf = nullptr;
    const int tamanho = i2d_X509_CRL(crl, &buf);
    std::vector<std::uint8_t> der(buf, buf + tamanho);
    OPENSSL_free(buf);
    X509_CRL_free(crl);
    return der;
}

// Parses a 30000-entry CRL through lerLCRVisualizacao and checks that the model keeps the CRL's
// order.
TEST(ModeloRevogados, UmaLCRLongaNaOrdemDaLista) {
    const int n = 30000;
    const DadosLCRVisualizacao d = lerLCRVisualizacao(lcrLonga(n));
    DialogoLCR janela(d, TextosVisualizacao{});
    const ModeloRevogadosLCR& modelo = janela.modeloRevogados();
    ASSERT_EQ(modelo.rowCount(), n);
    // Serial 1 is one byte, shown as "01".
    EXPECT_EQ(modelo.index(0, Coluna::NumeroSerie).data().toString(), QStringLiteral("01"));
    EXPECT_EQ(modelo.index(n - 1, Coluna::NumeroSerie).data().toString(), QStringLiteral("75 30"));  // 30000
    // Row 2 is serial 3, the first with reason 4. Row 3 is serial 4, which has no reason extension
    // and so an empty cell.
    EXPECT_EQ(modelo.index(2, Coluna::Motivo).data().toString(), QStringLiteral("Substituído"));
    EXPECT_EQ(modelo.index(3, Coluna::Motivo).data().toString(), QString());
    EXPECT_FALSE(modelo.index(n - 1, Coluna::DataRevogacao).data().toString().isEmpty());
}

}  // namespace
}  // namespace orv::ui
