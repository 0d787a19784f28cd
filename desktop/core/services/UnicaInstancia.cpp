#include "desktop/core/services/UnicaInstancia.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

#include "desktop/core/services/QuadroUnicaInstancia.h"
#include "platform/os/StateLocations.h"

namespace orv::desktop {

namespace fs = std::filesystem;

namespace {

constexpr int kEsperaConexaoMs = 2000;
constexpr int kEsperaEscritaMs = 5000;
// A waiting second start asks `interromper` this often.
constexpr int kFatiaEsperaMs = 50;

// Waits in slices, asking `parar` between them; false past `esperaMs` or
// when `parar` answered true.
template <typename Espera>
bool esperarEmFatias(int esperaMs, const std::function<bool()>& parar, Espera espera) {
    QElapsedTimer relogio;
    relogio.start();
    for (;;) {
        if (parar && parar()) return false;
        const qint64 resta = esperaMs - relogio.elapsed();
        if (resta <= 0) return false;
        if (espera(static_cast<int>(std::min<qint64>(resta, kFatiaEsperaMs)))) return true;
    }
}

// Held while this process decides whether it is the first instance. Taken
// by polling, so that a wait for another start's turn can be interrupted.
class TravaArquivo {
public:
    TravaArquivo(const fs::path& caminho, const std::function<bool()>& parar) {
        fd_ = ::open(caminho.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "single-instance lock");
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                const int e = errno;
                ::close(fd_);
                throw std::system_error(e, std::generic_category(), "single-instance lock");
            }
            if (parar && parar()) return;
            ::usleep(kFatiaEsperaMs * 1000);
        }
        tomada_ = true;
    }
    ~TravaArquivo() { ::close(fd_); }  // closing releases the lock
    TravaArquivo(const TravaArquivo&) = delete;
    TravaArquivo& operator=(const TravaArquivo&) = delete;
    bool tomada() const { return tomada_; }

private:
    int fd_ = -1;
    bool tomada_ = false;
};

bool lerExato(QLocalSocket& socket, char* destino, qint64 n, int esperaMs, const std::function<bool()>& parar) {
    qint64 lidos = 0;
    while (lidos < n) {
        if (socket.bytesAvailable() == 0 &&
            !esperarEmFatias(esperaMs, parar, [&](int ms) { return socket.waitForReadyRead(ms); }))
            return false;
        const qint64 r = socket.read(destino + lidos, n - lidos);
        if (r < 0) return false;
        lidos += r;
    }
    return true;
}

bool escrever(QLocalSocket& socket, const std::string& bytes, const std::function<bool()>& parar) {
    if (socket.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) return false;
    while (socket.bytesToWrite() > 0)
        if (!esperarEmFatias(kEsperaEscritaMs, parar, [&](int ms) { return socket.waitForBytesWritten(ms); }))
            return false;
    return true;
}

// Sends one frame and gives the answer; nullopt when none came.
std::optional<std::int32_t> pedir(QLocalSocket& socket, const std::string& quadro, const std::function<bool()>& parar) {
    if (!escrever(socket, quadro, parar)) return std::nullopt;
    char resposta[4];
    if (!lerExato(socket, resposta, 4, TUnicaInstancia::kEsperaRespostaMs, parar)) return std::nullopt;
    return lerResposta(reinterpret_cast<const unsigned char*>(resposta));
}

// One connection of a later start: frames are read as they arrive, each
// answered at once. `tratar` only records what came; it never runs the
// program's handlers, which may show dialogs: the connection may end (and this
// object go with its socket) while they run.
class Conexao : public QObject {
public:
    Conexao(QLocalSocket* socket, std::function<std::int32_t(const CabecalhoQuadro&, const QByteArray&)> tratar)
        : QObject(socket), socket_(socket), tratar_(std::move(tratar)) {
        connect(socket_, &QLocalSocket::readyRead, this, [this] { ler(); });
        connect(socket_, &QLocalSocket::disconnected, socket_, &QObject::deleteLater);
        ler();
    }

private:
    void ler() {
        buffer_.append(socket_->readAll());
        for (;;) {
            if (buffer_.size() < static_cast<qsizetype>(kTamanhoCabecalho)) return;
            const CabecalhoQuadro c = lerCabecalho(reinterpret_cast<const unsigned char*>(buffer_.constData()));
            if (c.tamanho > kTamanhoMaximoDados) {
                // Refused before its data is buffered; the connection ends.
                socket_->write(QByteArray::fromStdString(montarResposta(0)));
                socket_->disconnectFromServer();
                buffer_.clear();
                return;
            }
            const qsizetype total = static_cast<qsizetype>(kTamanhoCabecalho) + c.tamanho;
            if (buffer_.size() < total) return;
            const QByteArray dados = buffer_.mid(kTamanhoCabecalho, c.tamanho);
            buffer_.remove(0, total);
            socket_->write(QByteArray::fromStdString(montarResposta(tratar_(c, dados))));
            socket_->flush();
        }
    }

    QLocalSocket* socket_;
    std::function<std::int32_t(const CabecalhoQuadro&, const QByteArray&)> tratar_;
    QByteArray buffer_;
};

}  // namespace

TUnicaInstancia::TUnicaInstancia(QObject* parent) : QObject(parent) {
    entrega_.setSingleShot(true);
    connect(&entrega_, &QTimer::timeout, this, &TUnicaInstancia::entregarPendentes);
}

TUnicaInstancia::~TUnicaInstancia() = default;

fs::path TUnicaInstancia::diretorioSocket() {
    fs::path dir;
    if (const char* v = std::getenv("ORVSIGNER_RUNTIME_DIR"); v && *v) dir = v;
    else if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x) dir = fs::path(x) / "orvsigner";
    else dir = os::userDataDir() / "run";
    os::ensureDirectory(dir, 0700);
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) throw std::system_error(errno, std::generic_category(), dir.string());
    // Another user's folder, or one others may write to, could hold a socket
    // that impersonates the running instance.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        throw std::system_error(EPERM, std::generic_category(), "not the user's own folder: " + dir.string());
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
        throw std::system_error(errno, std::generic_category(), dir.string());
    return dir;
}

fs::path TUnicaInstancia::caminhoSocket() const { return diretorioSocket() / getNomeClasse(); }

bool TUnicaInstancia::isEscutando() const { return servidor_ && servidor_->isListening(); }

bool TUnicaInstancia::isPrimeiraInstancia(const std::vector<std::string>& argumentos) {
    const Resultado r = verificarInstancia(argumentos);
    return r == Resultado::Primeira || r == Resultado::Recusada;
}

TUnicaInstancia::Resultado TUnicaInstancia::verificarInstancia(const std::vector<std::string>& argumentos) {
    constexpr Resultado kSozinha = Resultado::Primeira;
    fs::path caminho;
    try {
        caminho = caminhoSocket();
    } catch (const std::exception&) {
        return kSozinha;  // no safe place for the socket: run alone
    }
    const QString nome = QString::fromStdString(caminho.string());
    try {
        TravaArquivo trava(fs::path(caminho.string() + ".lock"), interromper);
        if (!trava.tomada()) return Resultado::Interrompida;
        QLocalSocket socket;
        socket.connectToServer(nome);
        if (socket.waitForConnected(kEsperaConexaoMs)) {
            // Another instance is running. The lock is held until it has
            // answered, so that a start at the same moment waits its turn.
            return ativarInstancia(socket, argumentos);
        }
        const auto erro = socket.error();
        if (erro != QLocalSocket::ServerNotFoundError && erro != QLocalSocket::ConnectionRefusedError)
            return kSozinha;  // something holds the name but does not answer: leave it be
        // Nothing answers on the name: a socket file left by a killed instance.
        QLocalServer::removeServer(nome);
        auto* servidor = new QLocalServer(this);
        servidor->setSocketOptions(QLocalServer::UserAccessOption);
        if (!servidor->listen(nome)) {
            delete servidor;
            return kSozinha;
        }
        servidor_ = servidor;
        connect(servidor_, &QLocalServer::newConnection, this, &TUnicaInstancia::novaConexao);
    } catch (const std::exception&) {
        return kSozinha;
    }
    return Resultado::Primeira;
}

TUnicaInstancia::Resultado TUnicaInstancia::ativarInstancia(QLocalSocket& socket,
                                                            const std::vector<std::string>& argumentos) {
    if (!argumentos.empty()) {
        const auto resposta = enviarParametros(socket, argumentos);
        if (interromper && interromper()) return Resultado::Interrompida;
        // No answer is no refusal: the running instance exists and may still
        // read the arguments; a second window on the same state is never the
        // way out.
        if (!resposta) return Resultado::SemResposta;
        if (*resposta != 1) return Resultado::Recusada;
    }
    // The arguments were taken; whether the window came forward or not, they
    // are the running instance's now.
    pedir(socket, montarQuadro(kMensagemRestaurar, getIdentificador(), std::string()), interromper);
    return Resultado::Entregue;
}

std::optional<std::int32_t> TUnicaInstancia::enviarParametros(QLocalSocket& socket,
                                                              const std::vector<std::string>& argumentos) {
    return pedir(socket,
                 montarQuadro(kMensagemCopiaDados, getIdentificador(), montarDados(argumentosParaEnvio(argumentos))),
                 interromper);
}

void TUnicaInstancia::novaConexao() {
    while (QLocalSocket* socket = servidor_->nextPendingConnection()) {
        new Conexao(socket, [this](const CabecalhoQuadro& c, const QByteArray& dados) -> std::int32_t {
            if (c.mensagem == kMensagemRestaurar) {
                pendentes_.emplace_back(std::nullopt);
            } else {
                if (c.mensagem != kMensagemCopiaDados || c.identificador != getIdentificador()) return 0;
                auto argumentos = lerArgumentos(dados.constData(), static_cast<std::size_t>(dados.size()));
                if (!argumentos) return 0;
                pendentes_.emplace_back(std::move(*argumentos));
            }
            if (entregasLiberadas_ && !entrega_.isActive()) entrega_.start(0);
            return 1;
        });
    }
}

void TUnicaInstancia::liberarEntregas() {
    entregasLiberadas_ = true;
    if (!pendentes_.empty() && !entrega_.isActive()) entrega_.start(0);
}

void TUnicaInstancia::entregarPendentes() {
    if (!entregasLiberadas_) return;
    // A dialog's nested loop is running: what the program does with a file
    // (open a tab, show a dialog of its own) waits until it has ended.
    if (QThread::currentThread()->loopLevel() > 1) {
        if (!pendentes_.empty()) entrega_.start(kIntervaloEntregaMs);
        return;
    }
    // One at a time: a handler may itself run a nested loop, in which a
    // later hand-over is only recorded.
    if (pendentes_.empty()) return;
    const auto item = std::move(pendentes_.front());
    pendentes_.pop_front();
    if (!pendentes_.empty()) entrega_.start(0);
    if (!item) {
        emit restauracaoPedida();
        return;
    }
    QStringList lista;
    for (const std::string& a : *item) {
        if (OnParametro) OnParametro(a);
        lista << QString::fromStdString(a);
    }
    emit parametrosRecebidos(lista);
}

std::string caminhoAbsoluto(const std::string& arquivo, const fs::path& pastaAtual) {
    if (arquivo.empty()) return arquivo;
    fs::path p(arquivo);
    if (p.is_relative()) p = pastaAtual / p;
    std::error_code ec;
    const fs::path nome = p.filename();
    if (nome.empty() || nome == "." || nome == "..") {
        const fs::path r = fs::weakly_canonical(p, ec);
        return ec ? p.lexically_normal().string() : r.string();
    }
    // The folder part resolved; the name as given, so a link keeps its name.
    fs::path pasta = fs::weakly_canonical(p.parent_path(), ec);
    if (ec) pasta = p.parent_path().lexically_normal();
    return (pasta / nome).string();
}

std::vector<std::string> comArquivoAbsoluto(const std::vector<std::string>& argumentos, const fs::path& pastaAtual) {
    std::vector<std::string> r = argumentos;
    if (!r.empty()) r[0] = caminhoAbsoluto(r[0], pastaAtual);
    return r;
}

std::vector<std::string> TOrvSignerUnicaInstancia::argumentosParaEnvio(const std::vector<std::string>& argumentos) const {
    std::error_code ec;
    const fs::path pasta = fs::current_path(ec);
    // Without a working folder a relative name means nothing: sent as it is,
    // the running instance says it cannot open it.
    return ec ? argumentos : comArquivoAbsoluto(argumentos, pasta);
}

}  // namespace orv::desktop
