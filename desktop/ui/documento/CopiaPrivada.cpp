/*
 * Copies a document into a new folder made just for it, under the document's own file name. One
 * routine serves both public functions; `entregue` only selects the folder. The source must be a
 * regular file. The destination is created exclusively without following links, filled by
 * streaming the source's chunks, and removed on any write, read or close error. Any exception
 * gives nothing.
 */
#include "desktop/ui/documento/CopiaPrivada.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <span>
#include <string>

#include "platform/os/RegularFile.h"
#include "platform/os/StateLocations.h"
#include "platform/os/TempFolders.h"

namespace orv::desktop::ui {

namespace fs = std::filesystem;

namespace {

std::optional<QString> copiar(const QString& origem, bool entregue) {
    try {
        const fs::path fonte = origem.toStdString();
        std::error_code ec;
        const auto estado = fs::status(fonte, ec);
        // A source that cannot be examined, or is not a regular file, gives nothing.
        if (ec || !fs::is_regular_file(estado)) return std::nullopt;
        // Only the last component: the name may come from signed content.
        std::string nome = fonte.filename().string();
        // "." or ".." would name the new folder itself or its parent, not a file inside it.
        if (nome.empty() || nome == "." || nome == "..") return std::nullopt;

        fs::path pasta;
        if (entregue) {
            // mkdtemp replaces the six X's with unique characters and creates the folder for the
            // owner only, for instance ".a1B2c3" inside the handed-over folder.
            std::string tmpl = (orv::os::handedOverTempDir() / ".XXXXXX").string();
            if (!::mkdtemp(tmpl.data())) return std::nullopt;
            pasta = tmpl;
        } else {
            pasta = orv::os::newPrivateSubfolder(".");
        }
        const fs::path destino = pasta / nome;

        // Only a regular file, read exactly as it was when opened.
        const orv::os::OpenedFile in = orv::os::openRegularFile(fonte.string(), std::numeric_limits<std::uint64_t>::max());
        if (in.error != orv::os::FileReadError::None) return std::nullopt;
        // O_EXCL with O_NOFOLLOW fails if anything, a link included, already has the name. The
        // copy is readable and writable only by its owner (0600).
        const int out = ::open(destino.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (out < 0) return std::nullopt;
        bool ok = true;
        const orv::os::FileReadError lido = orv::os::readChunks(in.fd.get(), in.size, [&](std::span<const std::uint8_t> bloco) {
            // Retries partial writes and EINTR. A zero return or any other error stops writing,
            // and once `ok` is false every later chunk is skipped.
            for (std::size_t feito = 0; ok && feito < bloco.size();) {
                const ssize_t w = ::write(out, bloco.data() + feito, bloco.size() - feito);
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) ok = false;
                else feito += static_cast<std::size_t>(w);
            }
        });
        // close runs first, so the descriptor is released whatever happened. A failed close, write
        // or read each fails the copy.
        ok = (::close(out) == 0) && ok && lido == orv::os::FileReadError::None;
        if (!ok) {
            ::unlink(destino.c_str());
            return std::nullopt;
        }
        return QString::fromStdString(destino.string());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<QString> criarCopiaPrivada(const QString& origem) { return copiar(origem, false); }

std::optional<QString> criarCopiaEntregue(const QString& origem) { return copiar(origem, true); }

}  // namespace orv::desktop::ui
