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
struct CodigosCertificadoTSPK {
    // -1: memory cannot be allocated (also any allocation failure in the class).
    static constexpr int SEM_MEMORIA = -50127;
    // -2: an index outside the certification path.
    static constexpr int INDICE_INVALIDO = -50128;
    // -606: the certificate cannot be loaded (also any other failure the
    // library raises instead of answering with a code).
    static constexpr int CERTIFICADO_NAO_CARREGADO = -50406;
};

struct TraducaoCodigoCertificado {
    int biblioteca;
    int tspk;
};

inline constexpr std::array<TraducaoCodigoCertificado, 37> TABELA_CODIGOS_CERTIFICADO = {{
    {1, 50001},           // success
    {-1, -50127},         // memory cannot be allocated
    {-2, -50128},         // index outside the certification path (or the elements)
    {-201, -50501},       // a system store cannot be opened
    {-202, -50401},       // the object holds no certificate
    {-502, -50402},       // the certificate viewer is not available
    {-601, -50414},       // CRL distribution points
    {-602, -50418},       // purposes
    {-603, -50419},       // key usage
    {-604, -50403},       // thumbprint
    {-605, -50404},       // validity dates
    {-606, -50406},       // certificate not loaded
    {-608, -50410},       // issuer not in the stores
    {-609, -50405},       // certificate not loaded
    {-610, -50452},       // ICP-Brasil alternative name fields
    {-611, -50453},       // certificate policies
    {-612, -50443},       // extended key usage
    {-613, -50444},       // basic constraints
    {-701, -50421},       // CRL download
    {-702, -50423},       // CRL download, WinInet error without a code of its own
    {-703, -50411},       // CRL not yet valid
    {-704, -50412},       // CRL expired
    {-705, -50413},       // no CRL of the issuer
    {-706, -50420},       // CRL download
    {-707, -50422},       // CRL download
    {-708, -50424},       // CRL download
    {-709, -50425},       // certification path cannot be built
    {-801, -50115},       // bad hexadecimal text
    {-802, -50116},       // serial number
    {-901, -50415},       // revoked
    {-902, -50408},       // not yet valid
    {-903, -50409},       // expired
    {-1207, -50206},      // CRL download: WinInet time-out (12002)
    {-1215, -50449},      // subject name object
    {-1216, -50450},      // issuer name object
    {-30026, -50451},     // date not valid
    {-30031, -50126},     // object not initialised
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
