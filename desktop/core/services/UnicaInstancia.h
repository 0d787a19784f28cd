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

    // `argumentos` are the command-line arguments after the program name.
    // False when another instance runs and accepted the hand-over (this
    // process should end); true otherwise, and then this object listens for
    // later starts (unless another instance holds the socket and refused the
    // data: the new process then carries on without listening).
    bool isPrimeiraInstancia(const std::vector<std::string>& argumentos);
    bool isEscutando() const;

    // Called once per received argument; may be unset (arguments are then
    // acknowledged and dropped).
    std::function<void(const std::string&)> OnParametro;

    // How long a second start waits for the running instance to answer.
    static constexpr int kEsperaRespostaMs = 10000;

signals:
    // A later start handed over arguments that were accepted.
    void parametrosRecebidos(const QStringList& argumentos);
    // A later start asked this instance to come to the front.
    void restauracaoPedida();

private:
    // The hand-over on a connected socket: true when the running instance
    // accepted it (then the restore request has been sent).
    bool ativarInstancia(QLocalSocket& socket, const std::vector<std::string>& argumentos);
    bool enviarParametros(QLocalSocket& socket, const std::vector<std::string>& argumentos);
    void novaConexao();

    QLocalServer* servidor_ = nullptr;
};

class TOrvSignerUnicaInstancia : public TUnicaInstancia {
    Q_OBJECT
public:
    using TUnicaInstancia::TUnicaInstancia;
    std::string getNomeClasse() const override { return "OrvSigner.UnicaInstancia.1"; }
    std::int32_t getIdentificador() const override { return 666; }
};

}  // namespace orv::desktop
