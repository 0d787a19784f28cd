/*
 * Writes the updater's log: gravarLog builds a line from the injected clock, a fixed separator and
 * the message with control bytes blanked, picks the file through arquivoAtual, makes the program
 * folder's logs directory when that is the target, then appends through abrirParaAcrescentar.
 * criarArquivoLog creates the settings copy, and from then on arquivoAtual prefers it over the
 * program copy. Every failure becomes ErroLogLCR through falhar, naming the path and the reason.
 */
#include "crl-updater/LogLCR.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>

#include "platform/os/StateLocations.h"

namespace orv::lcr {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void falhar(const fs::path& arquivo, const std::string& motivo) {
    throw ErroLogLCR("logLCR: " + arquivo.string() + ": " + motivo);
}

// Opens for appending, creating with 0600; refuses links and anything that is
// not a regular file, and tightens a looser mode left by another program.
int abrirParaAcrescentar(const fs::path& arquivo) {
    // O_NOFOLLOW makes the open fail when the last path component is a link; the 0600 mode applies
    // only when the file is created here.
    const int fd = ::open(arquivo.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) falhar(arquivo, std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        falhar(arquivo, "not a regular file");
    }
    // A file already at 0600 is left alone; other permission bits (0644, say) are narrowed through
    // the open descriptor, so the check and the change hit the same file.
    if ((st.st_mode & 0777) != 0600 && ::fchmod(fd, 0600) != 0) {
        const int e = errno;
        ::close(fd);
        falhar(arquivo, std::strerror(e));
    }
    return fd;
}

}  // namespace

std::string dataHoraLocal() {
    const std::time_t agora = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&agora, &local);
    char texto[128];
    // strftime returns 0 when the text does not fit in 128 bytes, which gives an empty timestamp.
    const std::size_t n = std::strftime(texto, sizeof texto, "%x %X", &local);
    return std::string(texto, n);
}

LogLCR::LogLCR(Relogio relogio) : relogio_(std::move(relogio)) {}

fs::path LogLCR::arquivoConfiguracao() { return orv::os::settingsDir() / kArquivoLogLCR; }

fs::path LogLCR::arquivoPrograma() { return orv::os::programDir() / "logs" / kArquivoLogLCR; }

void LogLCR::criarArquivoLog() const {
    const fs::path arquivo = arquivoConfiguracao();
    std::error_code ec;
    // symlink_status rather than status: a link at the path counts as present, so nothing is
    // created through it.
    if (fs::exists(fs::symlink_status(arquivo, ec))) return;
    ::close(abrirParaAcrescentar(arquivo));
}

fs::path LogLCR::arquivoAtual() {
    const fs::path configuracao = arquivoConfiguracao();
    std::error_code ec;
    if (fs::exists(fs::symlink_status(configuracao, ec))) return configuracao;
    return arquivoPrograma();
}

void LogLCR::gravarLog(std::string_view mensagem) const {
    std::string linha = relogio_();
    linha += ": MSG: ";
    for (const char c : mensagem) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes 0x00 to 0x1F and 0x7F become spaces; bytes from 0x80 up stay, so UTF-8 names pass
        // through unchanged.
        linha += (u < 0x20 || u == 0x7F) ? ' ' : c;
    }
    linha += '\n';

    const fs::path arquivo = arquivoAtual();
    // Only the program folder's path needs its directory made; the settings path is chosen only
    // when its file already exists.
    if (arquivo != arquivoConfiguracao()) {
        try {
            orv::os::ensureDirectory(arquivo.parent_path(), 0700);
        } catch (const std::system_error& e) {
            falhar(arquivo, e.what());
        }
    }
    const int fd = abrirParaAcrescentar(arquivo);
    // One write per line: O_APPEND puts each whole line at the end even with
    // another writer; a short write (disk full) continues where it stopped.
    std::size_t feito = 0;
    while (feito < linha.size()) {
        const ssize_t n = ::write(fd, linha.data() + feito, linha.size() - feito);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no error number, so it is reported as a full disk.
            const int e = n < 0 ? errno : ENOSPC;
            ::close(fd);
            falhar(arquivo, std::strerror(e));
        }
        feito += static_cast<std::size_t>(n);
    }
    // EINTR from close is not treated as a failure.
    if (::close(fd) != 0 && errno != EINTR) falhar(arquivo, std::strerror(errno));
}

}  // namespace orv::lcr
