#pragma once
// The status codes of OrvClienteHTTP, and the one table that turns a
// response's HTTP status into the send status. The server shares 50001 and
// -50126 with the time-stamp server; a failed send gives the network layer's
// WinInet-style number itself (positive, above 12000).

#include <array>

#include "web-client/interfaces/CodigosOrvHTTP.h"

namespace orv::webclient {

// HTTP statuses of a response with a send status of their own; any other
// status is -1216.
struct StatusHttpOrvHTTP {
    int http;
    int status;
};
inline constexpr std::array kStatusHttpOrvHTTP = {
    StatusHttpOrvHTTP{200, CodigoOrvHTTP::HTTP_SUCESSO},
    StatusHttpOrvHTTP{401, CodigoOrvHTTP::HTTP_NAO_AUTORIZADO},
    StatusHttpOrvHTTP{403, CodigoOrvHTTP::HTTP_PROIBIDO},
    StatusHttpOrvHTTP{404, CodigoOrvHTTP::HTTP_NAO_ENCONTRADO},
    StatusHttpOrvHTTP{407, CodigoOrvHTTP::HTTP_PROXY_AUTENTICACAO},
    StatusHttpOrvHTTP{500, CodigoOrvHTTP::HTTP_ERRO_SERVIDOR},
};
inline constexpr int kStatusHttpOutro = CodigoOrvHTTP::HTTP_OUTRO;

constexpr int statusDaResposta(int http) {
    for (const auto& s : kStatusHttpOrvHTTP)
        if (s.http == http) return s.status;
    return kStatusHttpOutro;
}

}  // namespace orv::webclient
