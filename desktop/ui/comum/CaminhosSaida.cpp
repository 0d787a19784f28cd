#include "desktop/ui/comum/CaminhosSaida.h"

#include <QFileInfo>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

#include "desktop/core/settings/ArquivosConfiguracao.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/StateLocations.h"

namespace orv::desktop::ui {

namespace fs = std::filesystem;

QString PastaSaida::efetiva() const {
    if (!ativa) return {};
    if (!pasta.trimmed().isEmpty()) return pasta;
    return QString::fromStdString(orv::configuracao::diretorioDocumentoPadrao().string());
}

QString juntarPasta(const QString& pasta, const QString& nome) {
    if (pasta.isEmpty()) return nome;
    if (pasta.endsWith(QLatin1Char('/'))) return pasta + nome;
    return pasta + QLatin1Char('/') + nome;
}

bool isAssinaturaP7s(const QString& caminho) { return caminho.endsWith(QStringLiteral(".p7s"), Qt::CaseSensitive); }

QString saidaAssinatura(const QString& documento, const PastaSaida& pasta) {
    const QString saida = documento + QStringLiteral(".p7s");
    if (!pasta.ativa) return saida;
    return juntarPasta(pasta.efetiva(), QFileInfo(saida).fileName());
}

QString saidaCoAssinatura(const QString& assinatura, const PastaSaida& pasta) {
    if (!pasta.ativa) return {};
    return juntarPasta(pasta.efetiva(), QFileInfo(assinatura).fileName());
}

QString saidaAssinarECarimbar(const QString& caminho, const PastaSaida& pasta) {
    const QString nome = QFileInfo(caminho).fileName() + (isAssinaturaP7s(caminho) ? QString() : QStringLiteral(".p7s"));
    if (pasta.ativa) return juntarPasta(pasta.efetiva(), nome);
    return isAssinaturaP7s(caminho) ? caminho : caminho + QStringLiteral(".p7s");
}

fs::path novaPastaPrivada() { return orv::os::newPrivateSubfolder("orvassinatura-"); }

bool prepararPastaSaida(const PastaSaida& pasta) {
    if (!pasta.ativa || !pasta.pasta.trimmed().isEmpty()) return true;
    try {
        orv::os::ensureDirectory(orv::configuracao::diretorioDocumentoPadrao(), 0700);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

orv::os::ReplaceResult substituirPorCopia(const QString& origem, const QString& destino,
                                          std::function<bool(const orv::os::FileIdentity&)> recusar) {
    // The bytes reach the disk before the new file takes the old one's name,
    // and a read-only folder fails here, never by writing the file in place:
    // a crash or a failure leaves the old file or the whole new one, never
    // an empty or half-written signature. The signature is the user's file:
    // it keeps the old one's mode, else 0666 less the umask, and through a
    // link the file the link leads to is the one replaced.
    const orv::os::ReplaceOptions opcoes{
        .mode = 0666, .applyUmask = true, .keepMode = true, .followLink = true, .refuseTarget = std::move(recusar)};
    return orv::os::replaceFileWithCopy(destino.toStdString(), origem.toStdString(),
                                        std::numeric_limits<std::uint64_t>::max(), opcoes);
}

void removerIntermediario(const QString& arquivo) {
    if (arquivo.isEmpty()) return;
    const fs::path p = arquivo.toStdString();
    std::error_code ec;
    fs::remove(p, ec);
    // Only the folder made for it, and only when nothing else is left there.
    if (p.parent_path().filename().string().rfind("orvassinatura-", 0) == 0) fs::remove(p.parent_path(), ec);
}

}  // namespace orv::desktop::ui
