/*
 * Splits bundle text into records of three angle-bracketed fields, and maps a store word to a
 * store name through a table the caller passes. lerPacoteCertificados finds each record's opening
 * "<". It then reads the three fields with lerCampoPacote, which moves one shared position
 * forward, and looks for the record's own ">" after the last field.
 */
#include "certificate-library/PacoteCertificados.h"

namespace orv::certlib {

std::string lerCampoPacote(std::string_view texto, std::size_t& pos) {
    const auto abre = texto.find('<', pos);
    if (abre == std::string_view::npos) {
        pos = texto.size();
        return {};
    }
    // The search starts after the "<", so "<>" gives an empty field, and a second "<" before the
    // ">" stays inside the field's text.
    const auto fecha = texto.find('>', abre + 1);
    if (fecha == std::string_view::npos) {
        pos = texto.size();
        return {};
    }
    std::string campo;
    for (char c : texto.substr(abre + 1, fecha - abre - 1))
        if (c != '\r' && c != '\n') campo.push_back(c);
    pos = fecha + 1;
    return campo;
}

LeituraPacote lerPacoteCertificados(std::string_view texto) {
    LeituraPacote leitura;
    auto inicio = texto.find('<');
    while (inicio != std::string_view::npos) {
        std::size_t pos = inicio + 1;
        RegistroPacote r;
        r.palavra = lerCampoPacote(texto, pos);
        r.texto = lerCampoPacote(texto, pos);
        r.certificadoHex = lerCampoPacote(texto, pos);
        leitura.registros.push_back(std::move(r));
        // Example "<<root><x><AB>>": the fields end with pos at 14, and the ">" found at 14 closes
        // the record. When a field is unclosed, pos is at the end and the record counts as not
        // closed.
        const auto fim = pos < texto.size() ? texto.find('>', pos) : std::string_view::npos;
        if (fim == std::string_view::npos) {
            leitura.ultimoNaoFechado = true;
            break;
        }
        inicio = texto.find('<', fim + 1);
    }
    return leitura;
}

// The first entry whose word matches exactly wins.
std::string armazenamentoDaPalavra(std::string_view palavra, std::span<const PalavraArmazenamento> tabela) {
    for (const auto& p : tabela)
        if (p.palavra == palavra) return std::string(p.armazenamento);
    return {};
}

}  // namespace orv::certlib
