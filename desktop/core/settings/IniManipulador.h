#pragma once
// The clock-synchronisation settings, OrvSincronizer.ini: the synchronisation
// type, period and retry in [GERAL], and the time servers in the sections
// ServidorTempo0 to ServidorTempo200.
//
// The file is found again on every call (see ArquivosConfiguracao.h), from
// the executable path given.

#include <filesystem>
#include <string>
#include <vector>

namespace orv::configuracao {

class IniManipulador {
public:
    static constexpr int kUltimoServidor = 200;

    explicit IniManipulador(std::filesystem::path caminhoExecutavel);
    void setCaminhoExecutavel(std::filesystem::path caminhoExecutavel);

    // The non-empty URL values of ServidorTempo0..200, in that order.
    std::vector<std::string> getServidores() const;
    // The Location values of the same sections, parallel to getServidores().
    std::vector<std::string> getLocalizacoes() const;
    std::string getTipoSincronismo() const;  // "0" when missing
    std::string getPeriodo() const;          // "60" when missing
    std::string getTentativa() const;        // "10" when missing

    // Rewrites the whole file: [GERAL] with the three values, then one
    // ServidorTempo<i> per host from 0. Does nothing unless both lists hold
    // as many entries. A location's line breaks are dropped (its other
    // characters kept): a value is one line. Raises orv::ini::ProfileWriteError
    // when the file cannot be written.
    void gravarConfiguracao(const std::vector<std::string>& servidores, const std::vector<std::string>& localizacoes,
                            const std::string& tipo, const std::string& periodo, const std::string& tentativa) const;

private:
    std::filesystem::path arquivo() const;

    std::filesystem::path caminhoExecutavel_;
};

}  // namespace orv::configuracao
