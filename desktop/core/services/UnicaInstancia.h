#pragma once
// Single instance: only one OrvSigner runs per user. The first instance
// listens on a user-only local socket named after getNomeClasse; a second
// start connects to it, hands over its command-line arguments (the copy-data
// frame of QuadroUnicaInstancia.h), asks it to come to the front and ends.
//
// The socket lives in diretorioSocket(): $ORVSIGNER_RUNTIME_DIR when set, else
// $XDG_RUNTIME_DIR/orvsigner, else <user data>/run; the folder is 0700 and must
// belong to the user. A lock file beside the socket serialises the check, so
// two programs started at once cannot both become the first instance, and a
// socket file left by a killed instance (nothing answers on it) is removed.
//
// The running instance answers a hand-over as soon as it has read it, and
// delivers the arguments (OnParametro, parametrosRecebidos) and the restore
// request afterwards, in the order they came, from the program's own event
// loop: never inside the connection's handler, and never inside a dialog's
// nested loop (they wait until it has ended), so what the program does with
// a file cannot hold the sender up nor outlive the connection.
//
// TUnicaInstancia's getNomeClasse and getIdentificador are virtual, so a
// program specialises them (TOrvSignerUnicaInstancia). The program's main
// block owns one object; no process-wide singleton.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace orv::desktop {

class TUnicaInstancia : public QObject {
    Q_OBJECT
public:
    explicit TUnicaInstancia(QObject* parent = nullptr);
    ~TUnicaInstancia() override;

    virtual std::string getNomeClasse() const { return "UnicaInstanciaClass"; }
    virtual std::int32_t getIdentificador() const { return 0; }

    static std::filesystem::path diretorioSocket();
    std::filesystem::path caminhoSocket() const;

    enum class Resultado {
        Primeira,     // no other instance: this one listens for later starts
        Entregue,     // the running instance took the arguments: end
        Recusada,     // the running instance refused them: carry on, not listening
        SemResposta,  // the running instance did not answer in time: end, start nothing
    };
    // `argumentos` are the command-line arguments after the program name.
    Resultado verificarInstancia(const std::vector<std::string>& argumentos);
    // True for Primeira and Recusada: this process carries on as the first.
    bool isPrimeiraInstancia(const std::vector<std::string>& argumentos);
    bool isEscutando() const;

    // Called once per received argument; may be unset (arguments are then
    // acknowledged and dropped).
    std::function<void(const std::string&)> OnParametro;

    // How long a second start waits for the running instance to answer.
    // The answer comes as soon as the running instance's event loop reads
    // the hand-over (even while it shows a dialog); only a main thread blocked
    // for that long leaves the sender without one.
    static constexpr int kEsperaRespostaMs = 10000;
    // While a nested loop (a dialog) runs, deliveries are looked at again
    // this often.
    static constexpr int kIntervaloEntregaMs = 100;

signals:
    // A later start handed over arguments that were accepted.
    void parametrosRecebidos(const QStringList& argumentos);
    // A later start asked this instance to come to the front.
    void restauracaoPedida();

private:
    // The hand-over on a connected socket: true when the running instance
    // accepted it (then the restore request has been sent).
    Resultado ativarInstancia(QLocalSocket& socket, const std::vector<std::string>& argumentos);
    // The running instance's answer (1 accepted); nullopt when none came.
    std::optional<std::int32_t> enviarParametros(QLocalSocket& socket, const std::vector<std::string>& argumentos);
    void novaConexao();
    // Runs the deliveries waiting, from the outermost event loop only.
    void entregarPendentes();

    QLocalServer* servidor_ = nullptr;
    // Received and answered, not yet delivered: the arguments of one
    // hand-over, or nothing for a restore request.
    std::deque<std::optional<std::vector<std::string>>> pendentes_;
    QTimer entrega_;
};

class TOrvSignerUnicaInstancia : public TUnicaInstancia {
    Q_OBJECT
public:
    using TUnicaInstancia::TUnicaInstancia;
    std::string getNomeClasse() const override { return "OrvSigner.UnicaInstancia.1"; }
    std::int32_t getIdentificador() const override { return 666; }
};

}  // namespace orv::desktop
