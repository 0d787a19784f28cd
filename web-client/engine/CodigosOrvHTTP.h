#pragma once
// The status codes of OrvClienteHTTP, and the one table that turns a
// response's HTTP status into the send status. The server shares 50001 and
// -50126 with the time-stamp server; a failed send gives the network layer's
// WinInet-style number itself (positive, above 12000).

#include <array>

namespace orv::webclient {

struct CodigoOrvHTTP {
    static constexpr int SUCESSO = 50001;
    static constexpr int NAO_INICIALIZADO = -50126;  // also: inicializar on an initialised object
    static constexpr int URL_INVALIDA = -1220;
    static constexpr int SESSAO_FALHOU = -1221;
    static constexpr int CONEXAO_FALHOU = -1222;
    static constexpr int REQUISICAO_FALHOU = -1223;
    static constexpr int SEM_REQUISICAO_LEITURA = -1224;
    static constexpr int LEITURA_FALHOU = -1225;
    static constexpr int CERTIFICADO_RECUSADO = -1226;
    // The client certificate's key: its PIN or passphrase (told apart from a
    // missing key or token, -1226).
    static constexpr int PIN_INCORRETO = -1227;   // the token refused the PIN, or the key file the passphrase
    static constexpr int PIN_SEM_PROMPT = -1228;  // needed, and nothing can ask it (no prompt, no pinentry, no terminal)
    // Sending without an open request; reading a response without Content-Length.
    static constexpr int SEM_REQUISICAO_OU_TAMANHO = -1215;
    // setCertificado: no such certificate or no open request; setUsuario,
    // setSenha: no open request.
    static constexpr int NADA = 0;
};

// HTTP statuses of a response with a send status of their own; any other
// status is -1216.
struct StatusHttpOrvHTTP {
    int http;
    int status;
};
inline constexpr std::array kStatusHttpOrvHTTP = {
    StatusHttpOrvHTTP{200, CodigoOrvHTTP::SUCESSO},
    StatusHttpOrvHTTP{401, 401},  // passed on as it is, positive
    StatusHttpOrvHTTP{403, -1204},
    StatusHttpOrvHTTP{404, -1205},
    StatusHttpOrvHTTP{407, -1202},
    StatusHttpOrvHTTP{500, -1203},
};
inline constexpr int kStatusHttpOutro = -1216;

constexpr int statusDaResposta(int http) {
    for (const auto& s : kStatusHttpOrvHTTP)
        if (s.http == http) return s.status;
    return kStatusHttpOutro;
}

}  // namespace orv::webclient
