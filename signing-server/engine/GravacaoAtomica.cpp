#include "signing-server/engine/GravacaoAtomica.h"

#include <cerrno>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace orv::signing {

namespace {

[[noreturn]] void falhar(const std::string& oque) { throw std::system_error(errno, std::generic_category(), oque); }

std::string sufixoAleatorio() {
    static thread_local std::mt19937_64 gerador{std::random_device{}()};
    constexpr char kDigitos[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string s;
    for (int i = 0; i < 12; ++i) s.push_back(kDigitos[gerador() % 36]);
    return s;
}

}  // namespace

void gravarArquivoAtomico(const std::string& caminho, std::span<const std::uint8_t> bytes) {
    gravarArquivoAtomico(caminho, [bytes](const EscritorPartes& escrever) { escrever(bytes); });
}

void gravarArquivoAtomico(const std::string& caminho, const std::function<void(const EscritorPartes&)>& produzir) {
    std::string temporario;
    int fd = -1;
    for (int tentativa = 0; tentativa < 16 && fd < 0; ++tentativa) {
        temporario = caminho + ".orvtmp-" + sufixoAleatorio();
        fd = ::open(temporario.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) falhar("cannot create " + temporario);
    }
    if (fd < 0) falhar("cannot create a temporary file beside " + caminho);
    auto desistir = [&](int erro) {
        ::close(fd);
        ::unlink(temporario.c_str());
        errno = erro;
    };
    const EscritorPartes escrever = [&](std::span<const std::uint8_t> bytes) {
        std::size_t escritos = 0;
        while (escritos < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + escritos, bytes.size() - escritos);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) falhar("cannot write " + temporario);
            escritos += static_cast<std::size_t>(n);
        }
    };
    try {
        produzir(escrever);
    } catch (...) {
        desistir(errno);
        throw;
    }
    if (::close(fd) != 0 || ::rename(temporario.c_str(), caminho.c_str()) != 0) {
        const int erro = errno;
        ::unlink(temporario.c_str());
        errno = erro;
        falhar("cannot put the file in place at " + caminho);
    }
}

}  // namespace orv::signing
