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

#include "certificate-library/StatusCertificado.h"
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

using orv::certlib::StatusCertificado;

inline constexpr std::array<TraducaoCodigoCertificado, 37> TABELA_CODIGOS_CERTIFICADO = {{
    {StatusCertificado::OK, CodigosTSPK::SUCESSO},
    {StatusCertificado::SEM_MEMORIA, CodigosTSPK::CERTIFICADO_SEM_MEMORIA},
    {StatusCertificado::INDICE_INVALIDO, CodigosTSPK::CERTIFICADO_INDICE_INVALIDO},  // also outside the elements
    {StatusCertificado::REPOSITORIO_NAO_ABRE, CodigosTSPK::REPOSITORIO_MY_NAO_ABRE},
    {StatusCertificado::SEM_CONTEXTO, CodigosTSPK::CERTIFICADO_AUSENTE},
    {StatusCertificado::VISUALIZADOR_AUSENTE, CodigosTSPK::CERTIFICADO_NAO_MOSTRADO},
    {StatusCertificado::SEM_ENDERECO_CRL, CodigosTSPK::CERTIFICADO_SEM_ENDERECO_LCR},
    {StatusCertificado::FINALIDADES_ILEGIVEIS, CodigosTSPK::CERTIFICADO_FINALIDADES_ILEGIVEIS},
    {StatusCertificado::USO_CHAVE_ILEGIVEL, CodigosTSPK::CERTIFICADO_USO_CHAVE_ILEGIVEL},
    {StatusCertificado::HASH_ILEGIVEL, CodigosTSPK::CERTIFICADO_IMPRESSAO_ILEGIVEL},
    {StatusCertificado::DATAS_ILEGIVEIS, CodigosTSPK::CERTIFICADO_VALIDADE_ILEGIVEL},
    {StatusCertificado::CARGA_FALHOU_TODA, CodigosTSPK::CERTIFICADO_NAO_CARREGADO},
    {StatusCertificado::EMISSOR_NAO_ENCONTRADO, CodigosTSPK::CERTIFICADO_EMISSOR_NAO_ENCONTRADO},
    {StatusCertificado::CARGA_FALHOU_EM_PARTE, CodigosTSPK::CERTIFICADO_CARGA_PARCIAL},
    {StatusCertificado::SEM_CAMPO_ICP_BRASIL, CodigosTSPK::CERTIFICADO_SEM_CAMPO_ICP_BRASIL},
    {StatusCertificado::POLITICAS_ILEGIVEIS, CodigosTSPK::CERTIFICADO_POLITICAS_ILEGIVEIS},
    {StatusCertificado::USO_EXTENDIDO_ILEGIVEL, CodigosTSPK::CERTIFICADO_USO_EXTENDIDO_ILEGIVEL},
    {StatusCertificado::RESTRICOES_BASICAS_ILEGIVEIS, CodigosTSPK::CERTIFICADO_RESTRICOES_BASICAS_ILEGIVEIS},
    {StatusCertificado::CRL_URL_INVALIDA, CodigosTSPK::LCR_URL_INVALIDA},
    {StatusCertificado::CRL_DOWNLOAD_FALHOU, CodigosTSPK::LCR_DOWNLOAD_FALHOU},
    {StatusCertificado::CRL_AINDA_NAO_VALIDA, CodigosTSPK::LCR_AINDA_NAO_VALIDA},
    {StatusCertificado::CRL_EXPIRADA, CodigosTSPK::LCR_EXPIRADA},
    {StatusCertificado::SEM_CRL, CodigosTSPK::LCR_NAO_INSTALADA},
    {StatusCertificado::CRL_CACHE_NAO_BAIXADA, CodigosTSPK::LCR_DOWNLOAD_CACHE_FALHOU},
    {StatusCertificado::CRL_CACHE_TAMANHO_ILEGIVEL, CodigosTSPK::LCR_TAMANHO_CACHE_ILEGIVEL},
    {StatusCertificado::CRL_CACHE_NAO_ABRE, CodigosTSPK::LCR_CACHE_NAO_ABRE},
    {StatusCertificado::CADEIA_NAO_CONSTRUIDA, CodigosTSPK::CERTIFICADO_CAMINHO_NAO_CONSTRUIDO},
    {StatusCertificado::HASH_VAZIO, CodigosTSPK::NAO_HEXADECIMAL},
    {StatusCertificado::SERIAL_VAZIO, CodigosTSPK::NUMERO_SERIE_VAZIO},
    {StatusCertificado::REVOGADO, CodigosTSPK::CERTIFICADO_REVOGADO},
    {StatusCertificado::AINDA_NAO_VALIDO, CodigosTSPK::CERTIFICADO_AINDA_NAO_VALIDO},
    {StatusCertificado::EXPIRADO, CodigosTSPK::CERTIFICADO_EXPIRADO},
    {StatusCertificado::CRL_DOWNLOAD_TEMPO_ESGOTADO, CodigosTSPK::TCP_RECEBIMENTO_FALHOU},  // the download's time-out
    {StatusCertificado::NOME_ASSUNTO_FALHOU, CodigosTSPK::CERTIFICADO_NOME_SUJEITO_FALHOU},
    {StatusCertificado::NOME_EMISSOR_FALHOU, CodigosTSPK::CERTIFICADO_NOME_EMISSOR_FALHOU},
    {StatusCertificado::DATA_INVALIDA, CodigosTSPK::CERTIFICADO_DATA_INVALIDA},
    {StatusCertificado::NAO_INICIALIZADO, CodigosTSPK::OBJETO_NAO_INICIALIZADO},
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
