#pragma once
// Every section and key of the two settings files, as their readers and
// writers spell them, with the value the shipped default file holds. One
// table read by the tests and by the default files' check; "TSPK" and
// "ServidorTempo" stand for their numbered sections.

#include <array>
#include <ostream>
#include <string_view>

namespace orv::configuracao {

// The time-stamp digest chosen in the configuration window: "1" SHA1,
// "256" SHA256, "512" SHA512 (the numbers the time-stamp server takes).
inline constexpr char kChaveAlgoritmoHash[] = "AlgoritmoHash";

struct ChaveConfiguracao {
    std::string_view secao;
    std::string_view chave;
    std::string_view padrao;  // in the shipped default file
};

// For test output: "[Geral] Idioma".
inline void PrintTo(const ChaveConfiguracao& c, std::ostream* os) { *os << '[' << c.secao << "] " << c.chave; }

inline constexpr std::array<ChaveConfiguracao, 32> kChavesOrvSigner{{
    {"Geral", "DeixarDocAssinadoDirCorrente", "0"},
    {"Geral", "DirDocumentoAssinado", ""},
    {"Geral", "Idioma", "1"},
    {"Geral", "Filtro", "3"},
    {"Geral", "Config", "0"},
    {"Seguranca", "EscolherCertificado", "1"},
    {"Seguranca", "HashCertificado", ""},
    {"Seguranca", "NomeCertificado", ""},
    {"Autenticacao", "EscolherCertificado", "1"},
    {"Autenticacao", "HashCertificadoAut", ""},
    {"Autenticacao", "NomeCertificadoAut", ""},
    {"InterfaceAbertura", "MostrarJanelaAbertura", "0"},
    {"InterfaceAbertura", "SelecionarCertificado", "15"},
    {"InterfaceAbertura", "InterfaceVerifica", "1"},
    {"ConfigProxy", "AtivarProxy", "0"},
    {"ConfigProxy", "URLProxy", ""},
    {"ConfigProxy", "Porta", "8080"},
    {"ConfigProxy", "Usuario", ""},
    {"ConfigProxy", "Senha", ""},
    {"LCR", "Download", "-1"},
    {"Atualizacao", "tipo", "0"},
    {"ServidorTSPK", "OpcaoSelecao", "0"},
    {"ServidorTSPK", "Servidor", ""},
    {"ServidorTSPK", "Host", ""},
    {"ServidorTSPK", "Porta", ""},
    {"ServidorTSPK", "AlgoritmoHash", "1"},
    {"TSPK", "Name", ""},
    {"TSPK", "HostName", ""},
    {"TSPK", "PortNumber", ""},
    {"TSPK", "checked", ""},
    {"VerificacaoCertificado", "CPFeCNPJ", "0"},
    {"VerificacaoCertificado", "CaracteresEspeciaisAssunto", "0"},
}};

inline constexpr std::array<ChaveConfiguracao, 5> kChavesOrvSincronizer{{
    {"GERAL", "Tipo Sincronismo", "0"},
    {"GERAL", "Periodo", "60"},
    {"GERAL", "Tentativa", "10"},
    {"ServidorTempo", "URL", ""},
    {"ServidorTempo", "Location", ""},
}};

}  // namespace orv::configuracao
