/*
 * Reads and writes the clock-synchronisation settings through ini::ProfileFile. Every call opens
 * the file anew, at the path arquivo() resolves from the stored executable path. The getters read
 * [GERAL] with fallback values and scan sections ServidorTempo0 to ServidorTempo200. The writer
 * builds every section in memory and replaces the whole file at once, so any section it does not
 * write is gone afterwards.
 */
#include "desktop/core/settings/IniManipulador.h"

#include "desktop/core/settings/ArquivosConfiguracao.h"
#include "platform/ini/ProfileFile.h"

namespace orv::configuracao {

namespace {

constexpr const char* kSecaoGeral = "GERAL";

// For example, n = 3 gives "ServidorTempo3". Reading and writing both number from 0, so they agree
// on section names.
std::string secaoServidor(int n) { return "ServidorTempo" + std::to_string(n); }

// A location shown on two lines in the window is stored on one: the line
// breaks go, every other character stays.
std::string semQuebras(const std::string& texto) {
    std::string s;
    for (char c : texto)
        if (c != '\r' && c != '\n') s.push_back(c);
    return s;
}

}  // namespace

IniManipulador::IniManipulador(std::filesystem::path caminhoExecutavel)
    : caminhoExecutavel_(std::move(caminhoExecutavel)) {}

void IniManipulador::setCaminhoExecutavel(std::filesystem::path caminhoExecutavel) {
    caminhoExecutavel_ = std::move(caminhoExecutavel);
}

std::filesystem::path IniManipulador::arquivo() const { return localizarOrvSincronizerIni(caminhoExecutavel_); }

std::vector<std::string> IniManipulador::getServidores() const {
    const ini::ProfileFile f(arquivo());
    std::vector<std::string> hosts;
    // Empty URLs are skipped. With URLs only in ServidorTempo0 and ServidorTempo5 the result has
    // two entries, and a later gravarConfiguracao renumbers them 0 and 1.
    for (int n = 0; n <= kUltimoServidor; ++n) {
        std::string url = f.readString(secaoServidor(n), "URL", "");
        if (!url.empty()) hosts.push_back(std::move(url));
    }
    return hosts;
}

std::vector<std::string> IniManipulador::getLocalizacoes() const {
    const ini::ProfileFile f(arquivo());
    std::vector<std::string> locais;
    // A section counts by its URL, not its Location. An empty Location still adds an empty string,
    // which keeps this list index-aligned with getServidores.
    for (int n = 0; n <= kUltimoServidor; ++n)
        if (!f.readString(secaoServidor(n), "URL", "").empty())
            locais.push_back(f.readString(secaoServidor(n), "Location", ""));
    return locais;
}

std::string IniManipulador::getTipoSincronismo() const {
    return ini::ProfileFile(arquivo()).readString(kSecaoGeral, "Tipo Sincronismo", "0");
}
std::string IniManipulador::getPeriodo() const { return ini::ProfileFile(arquivo()).readString(kSecaoGeral, "Periodo", "60"); }
std::string IniManipulador::getTentativa() const {
    return ini::ProfileFile(arquivo()).readString(kSecaoGeral, "Tentativa", "10");
}

void IniManipulador::gravarConfiguracao(const std::vector<std::string>& servidores,
                                        const std::vector<std::string>& localizacoes, const std::string& tipo,
                                        const std::string& periodo, const std::string& tentativa) const {
    // On a size mismatch nothing is written and the old file stays as it was.
    if (servidores.size() != localizacoes.size()) return;
    std::vector<ini::ProfileSection> secoes;
    secoes.push_back({kSecaoGeral, {{"Tipo Sincronismo", tipo}, {"Periodo", periodo}, {"Tentativa", tentativa}}});
    for (std::size_t i = 0; i < servidores.size(); ++i)
        secoes.push_back({secaoServidor(static_cast<int>(i)),
                          {{"URL", semQuebras(servidores[i])}, {"Location", semQuebras(localizacoes[i])}}});
    // One atomic replacement instead of delete-then-write: a crash midway
    // never leaves the user without a file.
    ini::ProfileFile(arquivo()).replaceWith(secoes);
}

}  // namespace orv::configuracao
