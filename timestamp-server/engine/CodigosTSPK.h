#pragma once
// The status codes of the time-stamp server. Every engine operation gives a
// signed 32-bit status: 50001 (50002 granted with modifications) for success,
// the PKIStatus 0 or 1 for the stamping operations, 10 to 13 for the verifying
// ones, and negative codes grouped by family:
//   -500xx files, outputs and packages    -501xx request, token and engine
//   -502xx transport (TCP)                -503xx refusals by the authority
//   -504xx certificates                   -505xx stores
//   -506xx CMS                            -507xx request signing, token checks
//   -12xx  the HTTP transport (the numbers the signing server's CRL download
//          uses for the same HTTP statuses and failed steps)

#include <array>
#include <cstdint>
#include <string_view>

#include "signing-server/interfaces/CodigosAssinador.h"
#include "timestamp-server/interfaces/CodigosTSPK.h"

namespace orv::tspk {

// PKIFailureInfo bit numbers (RFC 3161) and the refusal each one gives.
struct RecusaAutoridade {
    int falha;
    int codigo;
    std::string_view nome;
};

inline constexpr std::array<RecusaAutoridade, 8> TABELA_RECUSAS = {{
    {0, CodigosTSPK::RECUSA_BAD_ALG, "badAlg"},
    {2, CodigosTSPK::RECUSA_BAD_REQUEST, "badRequest"},
    {5, CodigosTSPK::RECUSA_BAD_DATA_FORMAT, "badDataFormat"},
    {14, CodigosTSPK::RECUSA_TIME_NOT_AVAILABLE, "timeNotAvailable"},
    {15, CodigosTSPK::RECUSA_UNACCEPTED_POLICY, "unacceptedPolicy"},
    {16, CodigosTSPK::RECUSA_UNACCEPTED_EXTENSION, "unacceptedExtension"},
    {17, CodigosTSPK::RECUSA_ADD_INFO_NOT_AVAILABLE, "addInfoNotAvailable"},
    {25, CodigosTSPK::RECUSA_SYSTEM_FAILURE, "systemFailure"},
}};

// The refusal code of a failure number; -50103 for a number outside the table.
constexpr int codigoDaFalha(int falha) {
    for (const auto& r : TABELA_RECUSAS)
        if (r.falha == falha) return r.codigo;
    return CodigosTSPK::RESPOSTA_MALFORMADA;
}

// HTTP statuses other than 200 and what the HTTP transport gives for them.
struct StatusHttp {
    int status;
    int codigo;
};

inline constexpr std::array<StatusHttp, 5> TABELA_STATUS_HTTP = {{
    {401, CodigosTSPK::HTTP_401},
    {407, CodigosTSPK::HTTP_407},
    {500, CodigosTSPK::HTTP_500},
    {403, CodigosTSPK::HTTP_403},
    {404, CodigosTSPK::HTTP_404},
}};

// 50001 for 200; the table's code; -1216 for any other status.
constexpr int codigoDoStatusHttp(int status) {
    if (status == 200) return CodigosTSPK::SUCESSO;
    for (const auto& s : TABELA_STATUS_HTTP)
        if (s.status == status) return s.codigo;
    return CodigosTSPK::HTTP_ENVIO_FALHOU;
}

// ---- The class Certificado: the certificate library's status codes as this
// server reports them. The library (shared with the signing server) gives
// 1 for success and its own negative codes; the class Certificado of this
// server reports each code of the left column as the right one. Codes not
// in the table (-1201 to -1206 and -1208 to -1214: the CRL download's HTTP
// statuses and other WinInet errors) are reported unchanged.
struct TraducaoCodigoCertificado {
    int biblioteca;
    int tspk;
};

// The library's codes by the names the signing server gives them.
namespace codigosBiblioteca = orv::signing::status;

inline constexpr std::array<TraducaoCodigoCertificado, 37> TABELA_CODIGOS_CERTIFICADO = {{
    {codigosBiblioteca::SUCESSO, CodigosTSPK::SUCESSO},
    {codigosBiblioteca::ERRO_MEMORIA, CodigosTSPK::CERTIFICADO_SEM_MEMORIA},
    {codigosBiblioteca::ERRO_INDICE, CodigosTSPK::CERTIFICADO_INDICE_INVALIDO},  // also outside the elements
    {codigosBiblioteca::ERRO_ABRIR_REPOSITORIO, CodigosTSPK::REPOSITORIO_MY_NAO_ABRE},
    {codigosBiblioteca::ERRO_SEM_CERTIFICADO, CodigosTSPK::CERTIFICADO_AUSENTE},
    {codigosBiblioteca::ERRO_VISUALIZADOR, CodigosTSPK::CERTIFICADO_NAO_MOSTRADO},
    {codigosBiblioteca::ERRO_SEM_ENDERECO_LCR, CodigosTSPK::CERTIFICADO_SEM_ENDERECO_LCR},
    {codigosBiblioteca::ERRO_LER_USO_AVANCADO, CodigosTSPK::CERTIFICADO_FINALIDADES_ILEGIVEIS},
    {codigosBiblioteca::ERRO_LER_USO_CHAVE, CodigosTSPK::CERTIFICADO_USO_CHAVE_ILEGIVEL},
    {codigosBiblioteca::ERRO_LER_THUMBPRINT, CodigosTSPK::CERTIFICADO_IMPRESSAO_ILEGIVEL},
    {codigosBiblioteca::ERRO_LER_VALIDADE, CodigosTSPK::CERTIFICADO_VALIDADE_ILEGIVEL},
    {codigosBiblioteca::ERRO_CARGA_CERTIFICADO, CodigosTSPK::CERTIFICADO_NAO_CARREGADO},
    {codigosBiblioteca::ERRO_EMISSOR_NAO_ENCONTRADO, CodigosTSPK::CERTIFICADO_EMISSOR_NAO_ENCONTRADO},
    {codigosBiblioteca::ERRO_CARGA_PARCIAL, CodigosTSPK::CERTIFICADO_CARGA_PARCIAL},
    {codigosBiblioteca::ERRO_SEM_CAMPO_ICP_BRASIL, CodigosTSPK::CERTIFICADO_SEM_CAMPO_ICP_BRASIL},
    {codigosBiblioteca::ERRO_LER_POLITICAS, CodigosTSPK::CERTIFICADO_POLITICAS_ILEGIVEIS},
    {codigosBiblioteca::ERRO_EXTENSAO_USO_AVANCADO, CodigosTSPK::CERTIFICADO_USO_EXTENDIDO_ILEGIVEL},
    {codigosBiblioteca::ERRO_RESTRICOES_BASICAS, CodigosTSPK::CERTIFICADO_RESTRICOES_BASICAS_ILEGIVEIS},
    {codigosBiblioteca::ERRO_URL_LCR, CodigosTSPK::LCR_URL_INVALIDA},
    {codigosBiblioteca::ERRO_INSTALAR_LCR, CodigosTSPK::LCR_DOWNLOAD_FALHOU},
    {codigosBiblioteca::LCR_AINDA_NAO_VALIDA, CodigosTSPK::LCR_AINDA_NAO_VALIDA},
    {codigosBiblioteca::LCR_EXPIRADA, CodigosTSPK::LCR_EXPIRADA},
    {codigosBiblioteca::LCR_NAO_INSTALADA, CodigosTSPK::LCR_NAO_INSTALADA},
    {codigosBiblioteca::ERRO_BAIXAR_LCR_CACHE, CodigosTSPK::LCR_DOWNLOAD_CACHE_FALHOU},
    {codigosBiblioteca::ERRO_TAMANHO_LCR_CACHE, CodigosTSPK::LCR_TAMANHO_CACHE_ILEGIVEL},
    {codigosBiblioteca::ERRO_ABRIR_LCR_CACHE, CodigosTSPK::LCR_CACHE_NAO_ABRE},
    {codigosBiblioteca::ERRO_CAMINHO_CERTIFICACAO, CodigosTSPK::CERTIFICADO_CAMINHO_NAO_CONSTRUIDO},
    {codigosBiblioteca::ERRO_HEXADECIMAL, CodigosTSPK::NAO_HEXADECIMAL},
    {codigosBiblioteca::ERRO_NUMERO_SERIE_VAZIO, CodigosTSPK::NUMERO_SERIE_VAZIO},
    {codigosBiblioteca::CERTIFICADO_REVOGADO, CodigosTSPK::CERTIFICADO_REVOGADO},
    {codigosBiblioteca::CERTIFICADO_AINDA_NAO_VALIDO, CodigosTSPK::CERTIFICADO_AINDA_NAO_VALIDO},
    {codigosBiblioteca::CERTIFICADO_EXPIRADO, CodigosTSPK::CERTIFICADO_EXPIRADO},
    {codigosBiblioteca::ERRO_INTERNET_12002, CodigosTSPK::TCP_RECEBIMENTO_FALHOU},  // the download's time-out
    {codigosBiblioteca::ERRO_NOME_SUJEITO, CodigosTSPK::CERTIFICADO_NOME_SUJEITO_FALHOU},
    {codigosBiblioteca::ERRO_NOME_EMISSOR, CodigosTSPK::CERTIFICADO_NOME_EMISSOR_FALHOU},
    {codigosBiblioteca::ERRO_DATA, CodigosTSPK::CERTIFICADO_DATA_INVALIDA},
    {codigosBiblioteca::ERRO_NAO_INICIALIZADO, CodigosTSPK::OBJETO_NAO_INICIALIZADO},
}};

// The time-stamp server's code for the certificate library's `codigo`;
// codes not in the table unchanged.
constexpr int codigoDoCertificado(int codigo) {
    for (const auto& t : TABELA_CODIGOS_CERTIFICADO)
        if (t.biblioteca == codigo) return t.tspk;
    return codigo;
}
// ---- end of the class Certificado's codes

}  // namespace orv::tspk
