#include "desktop/ui/documento/CopiaPrivada.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/os/StateLocations.h"

namespace orv::desktop::ui {

namespace fs = std::filesystem;

std::optional<QString> criarCopiaPrivada(const QString& origem) {
    try {
        const fs::path fonte = origem.toStdString();
        std::error_code ec;
        const auto estado = fs::status(fonte, ec);
        if (ec || !fs::is_regular_file(estado)) return std::nullopt;
        // Only the last component: the name may come from signed content.
        std::string nome = fonte.filename().string();
        if (nome.empty() || nome == "." || nome == "..") return std::nullopt;

        std::string modelo = (orv::os::privateTempDir() / ".XXXXXX").string();
        if (!::mkdtemp(modelo.data())) return std::nullopt;
        const fs::path destino = fs::path(modelo) / nome;

        const int in = ::open(fonte.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) return std::nullopt;
        const int out = ::open(destino.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (out < 0) {
            ::close(in);
            return std::nullopt;
        }
        bool ok = true;
        char buf[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(in, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0) break;
            for (ssize_t feito = 0; feito < n;) {
                const ssize_t w = ::write(out, buf + feito, static_cast<size_t>(n - feito));
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) {
                    ok = false;
                    break;
                }
                feito += w;
            }
            if (!ok) break;
        }
        ::close(in);
        ok = (::close(out) == 0) && ok;
        if (!ok) {
            ::unlink(destino.c_str());
            return std::nullopt;
        }
        return QString::fromStdString(destino.string());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace orv::desktop::ui
