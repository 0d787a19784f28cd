#pragma once
// TfVerificaDetalhesTSPK ("Informações sobre o carimbo"): one signature's
// time stamp. Page "Geral": serial number, generation time in UTC and local
// time, the authority, a small status tree (authority certificate valid or
// expired at the stamp's time, time stamp valid or invalid) and a button that
// shows the authority's certificate. Page "Detalhes": every field of the
// token, the selected one shown in full below the list. Escape on any
// control closes it.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QWidget;

namespace orv::desktop {
class TOrvCarimboTempo;
}

namespace orv::desktop::ui {

struct CampoCarimbo {
    QString legenda;
    QString valor;
    int imagem = -1;
};

// What the window shows, read from the time stamp once.
struct ModeloCarimbo {
    QString numeroSerial, dataUTC, dataLocal, emitidoPor;
    bool certificadoValido = false;
    bool carimboValido = false;
    std::vector<CampoCarimbo> campos;
    // The authority certificate's CN, O, OU, L, S, C and E.
    QStringList emissor;
};

// Never raises: a field the server cannot give is left out or empty. Gives
// the authority's certificate the stamp's UTC time as its verification date.
ModeloCarimbo montarModeloCarimbo(TOrvCarimboTempo& carimbo);

class TfVerificaDetalhesTSPK final : public QDialog {
    Q_OBJECT
public:
    // `carimbo` is not owned and must outlive the window.
    TfVerificaDetalhesTSPK(TOrvCarimboTempo& carimbo, QWidget* dono = nullptr);
    // Fixed data, nothing to show behind the certificate button (the gallery).
    explicit TfVerificaDetalhesTSPK(ModeloCarimbo modelo, QWidget* dono = nullptr);

    void mudeIdioma();
    // Shows item `indice` of the list in pValores (ListViewClick).
    void selecionarCampo(int indice);
    const ModeloCarimbo& modelo() const { return modelo_; }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void construir();
    void criarAbaGeral();
    void criarAbaDetalhes();
    void criarRodape();
    void ligarSinais();
    void preencher();
    void exibirCertificado();

    TOrvCarimboTempo* carimbo_ = nullptr;
    ModeloCarimbo modelo_;

    QTabWidget* bsDetalhes;
    QWidget* lb_Geral1;
    QWidget* lb_detalhes;
    QLabel* lbArqAssinado;
    QLabel* lbNroRecibo;
    QLabel* lbDataUTC;
    QLabel* lbDataLocal;
    QLabel* lbEmitidoPor;
    QLineEdit* edNumRecibo;
    QLineEdit* edDataHora;
    QLineEdit* edDataHoraLocal;
    QLineEdit* edEmitidoPor;
    QTreeWidget* tvStatusAssinatura;
    QPushButton* btExibirCert;
    QLabel* ls_detalhes1;
    QTreeWidget* ListView;
    QPlainTextEdit* pValores;
    QPushButton* botao_ok;
};

}  // namespace orv::desktop::ui
