#include "desktop/ui/comum/PlanoSaidas.h"

#include <QDir>
#include <QFileInfo>

namespace orv::desktop::ui {

namespace {

using orv::os::FileIdentity;

std::string chave(char tipo, const FileIdentity& f) {
    return tipo + std::to_string(f.device) + ':' + std::to_string(f.inode);
}

// What names the file a write to `alvo` (links already followed) lands on:
// the file itself when it exists; else its folder, as a file, and its name
// in it, so that one folder reached by two paths gives one place. Without
// the folder either (the write will fail), the path written plainly.
std::string lugarDeGravacao(const std::string& alvo, const std::optional<FileIdentity>& existente) {
    if (existente) return chave('f', *existente);
    const auto barra = alvo.find_last_of('/');
    const std::string pasta = barra == std::string::npos ? "." : (barra == 0 ? "/" : alvo.substr(0, barra));
    const std::string nome = barra == std::string::npos ? alvo : alvo.substr(barra + 1);
    if (const auto p = orv::os::fileIdentity(pasta)) return chave('d', *p) + '/' + nome;
    return 'p' + QDir::cleanPath(QFileInfo(QString::fromStdString(alvo)).absoluteFilePath()).toStdString();
}

}  // namespace

QString saidaFinal(OperacaoArquivo operacao, const QString& arquivo, const PastaSaida& pasta) {
    if (operacao == OperacaoArquivo::Carimbar) return arquivo;
    return saidaAssinarECarimbar(arquivo, pasta);
}

PlanoSaidas::PlanoSaidas(OperacaoArquivo operacao, const QStringList& arquivos, const PastaSaida& pasta) {
    arquivos_.resize(static_cast<std::size_t>(arquivos.size()));
    documentos_.reserve(arquivos_.size());
    destinos_.reserve(arquivos_.size());
    for (int i = 0; i < arquivos.size(); ++i) {
        Arquivo& a = arquivos_[i];
        a.saida = saidaFinal(operacao, arquivos[i], pasta);
        a.noLugar = operacao == OperacaoArquivo::Carimbar || isAssinaturaP7s(arquivos[i]);
        a.proprio = orv::os::fileIdentity(arquivos[i].toStdString());
        if (a.proprio) documentos_.emplace(*a.proprio, i);
    }
    for (int i = 0; i < arquivos.size(); ++i) {
        Arquivo& a = arquivos_[i];
        // Nothing is written for these, so they claim no output: a stamp
        // run refuses a file that is no .p7s, and a missing document fails
        // before its output.
        if (operacao == OperacaoArquivo::Carimbar && !isAssinaturaP7s(arquivos[i])) continue;
        if (!a.proprio) continue;
        // A link that cannot be followed fails the write with its own error.
        const std::optional<std::string> alvo = orv::os::replacementTarget(a.saida.toStdString(), true);
        if (!alvo) continue;
        const std::optional<FileIdentity> existente = orv::os::fileIdentity(*alvo);
        if (existente) {
            a.destino = sobreDocumento(i, *existente);
            if (a.destino != DestinoSaida::Livre) continue;
        }
        const auto [primeiro, novo] = destinos_.emplace(lugarDeGravacao(*alvo, existente), i);
        if (!novo) {
            a.destino = DestinoSaida::SobreOutraSaida;
            a.anterior = primeiro->second;
        }
    }
}

DestinoSaida PlanoSaidas::sobreDocumento(int i, const FileIdentity& alvo) const {
    const auto d = documentos_.find(alvo);
    if (d == documentos_.end()) return DestinoSaida::Livre;
    const Arquivo& a = arquivos_[i];
    if (a.proprio && *a.proprio == alvo) return a.noLugar ? DestinoSaida::Livre : DestinoSaida::SobreOProprio;
    return DestinoSaida::SobreOutroDocumento;
}

DestinoSaida PlanoSaidas::conferir(int i, const FileIdentity& alvo) {
    Arquivo& a = arquivos_[i];
    DestinoSaida d = sobreDocumento(i, alvo);
    if (d == DestinoSaida::Livre) {
        const auto g = gravadas_.find(alvo);
        if (g != gravadas_.end() && g->second != i) {
            d = DestinoSaida::SobreOutraSaida;
            a.anterior = g->second;
        }
    }
    if (d != DestinoSaida::Livre) a.destino = d;
    return d;
}

void PlanoSaidas::gravada(int i) {
    const std::optional<std::string> alvo = orv::os::replacementTarget(arquivos_[i].saida.toStdString(), true);
    if (!alvo) return;
    if (const auto f = orv::os::fileIdentity(*alvo)) gravadas_[*f] = i;
}

}  // namespace orv::desktop::ui
