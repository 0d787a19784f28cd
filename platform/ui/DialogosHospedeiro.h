#pragma once
// The two questions a host program answers for the platform when a person
// must decide: whether a certificate may go into a "ROOT" store (Windows asks
// here before it trusts a new root), and the PIN of a token or the passphrase
// of an encrypted key. The windows show texts only: the caller reads the
// certificate and hands over the captions in its own language
// (hospedeiro/ChamadasHospedeiro.h does both for a program).

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orv::ui {

// What the root confirmation names.
struct DadosConfirmacaoRaiz {
    QString assunto;     // the subject, one attribute a line
    QString emissor;     // the issuer, the same way
    QString thumbprint;  // SHA-1, hexadecimal pairs
    QString validoDe, validoAte;
};

struct TextosConfirmacaoRaiz {
    QString titulo = QStringLiteral("Aviso de Segurança");
    QString pergunta = QStringLiteral(
        "Você está prestes a instalar um certificado de uma autoridade de certificação raiz. Tudo o que for "
        "assinado por certificados emitidos por ela será considerado confiável.");
    QString assunto = QStringLiteral("Assunto:");
    QString emissor = QStringLiteral("Emissor:");
    QString thumbprint = QStringLiteral("Impressão digital (SHA-1):");
    QString validade = QStringLiteral("Validade:");
    QString periodo = QStringLiteral("de %1 até %2");
    QString confirmacao = QStringLiteral(
        "Confira a impressão digital com a publicada pela autoridade. Deseja instalar este certificado?");
    QString sim = QStringLiteral("&Sim");
    QString nao = QStringLiteral("&Não");
};

// Asks whether the certificate may be trusted as a root. btnSim accepts,
// btnNao (the default button, and Escape) refuses.
class DialogoConfirmaRaiz final : public QDialog {
    Q_OBJECT
public:
    DialogoConfirmaRaiz(const DadosConfirmacaoRaiz& dados, const TextosConfirmacaoRaiz& textos, QWidget* pai = nullptr);

    QLabel* lblPergunta;
    QLabel* lblAssunto;
    QLabel* lblEmissor;
    QLabel* lblThumbprint;
    QLabel* lblValidade;
    QLabel* lblConfirmacao;
    QPushButton* btnSim;
    QPushButton* btnNao;
};

// What the PIN prompt says about the ask.
struct DadosPIN {
    QString token;        // the token's label; empty: the passphrase of a key file
    QString serial;       // the token's serial number
    QString certificado;  // the certificate's display name (or the key file's name)
    bool respostaErrada = false;  // the previous answer was refused
    enum class Tentativas { Desconhecidas, Poucas, Ultima } tentativas = Tentativas::Desconhecidas;
};

struct TextosPIN {
    QString titulo = QStringLiteral("PIN do token");
    QString tituloSenha = QStringLiteral("Senha da chave privada");
    // %1 the token's label, %2 its serial number, %3 the certificate.
    QString pedidoToken = QStringLiteral("Digite o PIN do token \"%1\" (número de série %2) para usar o certificado \"%3\".");
    // %1 the certificate or key file.
    QString pedidoSenha = QStringLiteral("Digite a senha da chave privada do certificado \"%1\".");
    QString rotuloPIN = QStringLiteral("PIN:");
    QString rotuloSenha = QStringLiteral("Senha:");
    QString pinErrado = QStringLiteral("O PIN digitado está errado.");
    QString senhaErrada = QStringLiteral("A senha digitada está errada.");
    QString poucasTentativas = QStringLiteral("Restam poucas tentativas antes que o PIN seja bloqueado.");
    QString ultimaTentativa = QStringLiteral("Esta é a última tentativa: mais um PIN errado bloqueia o token.");
    QString ok = QStringLiteral("OK");
    QString cancelar = QStringLiteral("Cancelar");
};

// Asks for a PIN or passphrase: edtPIN (never echoed), btnOK (enabled once
// something is typed) and btnCancelar. The answer is taken once with
// tomarResposta(), which empties the field.
class DialogoPIN final : public QDialog {
    Q_OBJECT
public:
    DialogoPIN(const DadosPIN& dados, const TextosPIN& textos, QWidget* pai = nullptr);
    ~DialogoPIN() override;

    // The typed text as UTF-8; the field is emptied. The caller wipes the bytes.
    QByteArray tomarResposta();

    QLabel* lblPedido;
    QLabel* lblSituacao;  // wrong answer, few tries left, final try; hidden when there is nothing to say
    QLabel* lblPIN;
    QLineEdit* edtPIN;
    QPushButton* btnOK;
    QPushButton* btnCancelar;
};

}  // namespace orv::ui
