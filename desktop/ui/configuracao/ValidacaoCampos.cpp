#include "desktop/ui/configuracao/ValidacaoCampos.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>

#include "desktop/core/texts/Textos.h"
#include "desktop/ui/configuracao/Auxiliares.h"

namespace orv::desktop::ui::cfg {


std::optional<QString> validarPorta(const QString& texto) {
    bool ok = false;
    const int porta = texto.trimmed().toInt(&ok);
    if (!ok || porta < 1 || porta > 65535) return t(txt::txtPortaForaIntervalo);
    return std::nullopt;
}

std::optional<QString> validarComprimento(const QString& valor, const QString& rotulo, int maximo) {
    if (valor.size() <= maximo) return std::nullopt;
    return t(txt::txtCampoMuitoLongo).arg(semAcelerador(rotulo).trimmed()).arg(maximo);
}

std::optional<QString> validarPasta(const QString& pasta) {
    if (auto longo = validarComprimento(pasta, t(txt::txtUsarEstaPasta), kMaxPasta)) return longo;
    const QFileInfo info(pasta);
    if (!info.exists() || !info.isDir()) return t(txt::txtPastaNaoExiste);
    // access() asks the kernel, so ACLs and read-only mounts count; the
    // mode's write bit counts too, so that a folder marked read-only is
    // refused even for the administrator, whom access() never refuses.
    const QByteArray nativo = QFile::encodeName(info.absoluteFilePath());
    struct stat st {};
    if (::stat(nativo.constData(), &st) != 0 || ::access(nativo.constData(), W_OK | X_OK) != 0)
        return t(txt::txtPastaSemPermissao);
    const mode_t bit = ::geteuid() == 0              ? (S_IWUSR | S_IWGRP | S_IWOTH)
                       : st.st_uid == ::geteuid() ? S_IWUSR
                       : st.st_gid == ::getegid() ? S_IWGRP
                                                  : S_IWOTH;
    if ((st.st_mode & bit) == 0) return t(txt::txtPastaSemPermissao);
    return std::nullopt;
}

}  // namespace orv::desktop::ui::cfg
