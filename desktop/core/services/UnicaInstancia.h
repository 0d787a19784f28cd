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
// a file cannot hold the sender up nor outlive the connection. Until the
// program says it can take them (liberarEntregas: its main window exists and
// is connected), deliveries are held in the order they came: a file handed
// over while a start-up dialog is open is answered and kept, never dropped.
//
// A second start sends its file as an absolute path made against its own
// working folder (argumentosParaEnvio): the running instance has another
// working folder, where a relative name means another file or none.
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
        Interrompida, // `interromper` answered true while waiting: end
    };
    // `argumentos` are the command-line arguments after the program name.
    Resultado verificarInstancia(const std::vector<std::string>& argumentos);
    // True for Primeira and Recusada: this process carries on as the first.
    bool isPrimeiraInstancia(const std::vector<std::string>& argumentos);
    bool isEscutando() const;

    // Called once per received argument, once deliveries are released.
    std::function<void(const std::string&)> OnParametro;

    // The receiver is ready (the main window is connected): the deliveries
    // held so far go out in order, and later ones as they come. Before this
    // call everything received is answered and kept.
    void liberarEntregas();
    bool isEntregasLiberadas() const { return entregasLiberadas_; }
    std::size_t entregasPendentes() const { return pendentes_.size(); }

    // Asked while a second start waits (for the lock, the connection, the
    // answer): true ends the wait at once (a signal came), and
    // verificarInstancia answers Interrompida.
    std::function<bool()> interromper;

    // The arguments as they are handed over: the base class sends them as
    // they are; a program whose first argument is a file makes it absolute.
    virtual std::vector<std::string> argumentosParaEnvio(const std::vector<std::string>& argumentos) const {
        return argumentos;
    }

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
    bool entregasLiberadas_ = false;
};

// `arquivo` as an absolute path against `pastaAtual` (the process's working
// folder): "." and ".." resolved, the file's own name kept as given (a link
// is not followed). An empty or already absolute path is kept (an absolute
// one only loses "." and ".." of its folder part).
std::string caminhoAbsoluto(const std::string& arquivo, const std::filesystem::path& pastaAtual);

// The command line with its first argument (the file) made absolute against
// `pastaAtual`; the others (the command) as they are.
std::vector<std::string> comArquivoAbsoluto(const std::vector<std::string>& argumentos,
                                            const std::filesystem::path& pastaAtual);

class TOrvSignerUnicaInstancia : public TUnicaInstancia {
    Q_OBJECT
public:
    using TUnicaInstancia::TUnicaInstancia;
    std::string getNomeClasse() const override { return "OrvSigner.UnicaInstancia.1"; }
    std::int32_t getIdentificador() const override { return 666; }
    // Argument 1 is the file: absolute against this process's working folder.
    std::vector<std::string> argumentosParaEnvio(const std::vector<std::string>& argumentos) const override;
};

}  // namespace orv::desktop
