#pragma once
// The status codes OrvClienteHTTP's methods return, by name. The server
// shares 50001 and -50126 with the time-stamp server; a failed send gives the
// network layer's WinInet-style number itself (positive, above 12000).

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
    // A response's HTTP status with a send status of its own (401 is passed
    // on as it is, positive); any other status gives HTTP_OUTRO.
    static constexpr int HTTP_SUCESSO = SUCESSO;
    static constexpr int HTTP_NAO_AUTORIZADO = 401;
    static constexpr int HTTP_PROXY_AUTENTICACAO = -1202;  // 407
    static constexpr int HTTP_ERRO_SERVIDOR = -1203;       // 500
    static constexpr int HTTP_PROIBIDO = -1204;            // 403
    static constexpr int HTTP_NAO_ENCONTRADO = -1205;      // 404
    static constexpr int HTTP_OUTRO = -1216;
};

}  // namespace orv::webclient
