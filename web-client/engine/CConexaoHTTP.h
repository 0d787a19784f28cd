#pragma once
// CConexaoHTTP: the engine behind OrvHTTP. One HTTP(S) request at a time over
// platform/net, in the shape the class has always had with WinInet: a session
// (the Internet handle: agent and the system's proxy), a connection (host,
// port, TLS) and a request (verb, object name, headers, credentials, client
// certificate). Results are OrvClienteHTTP's status codes (CodigosOrvHTTP.h).
//
// Where it keeps to the safe behaviour rather than to the old flags:
// - the server certificate's chain and host name are always checked (the old
//   request flags asked WinInet to ignore a certificate of another name; a
//   mismatch now fails the send with 12038), trusting the system bundle and
//   our ROOT stores;
// - the URL's explicit port is used (it used to go to 80 or 443), and an http
//   URL is sent in clear rather than with TLS on port 80;
// - opening another URL closes the request of the first;
// - the body sent is at most the text given (a larger or negative length is
//   clamped), and Content-Length always states the bytes actually sent; a read
//   never goes past the bytes that arrived;
// - the password is wiped from memory when the request is closed.
//
// Not thread-safe: one object serves one thread (apartment threading). The
// connect time-out is process-wide, as WinInet's option without a handle is.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/ClientCredential.h"

namespace orv::net {
class HttpRequest;
}

namespace orv::webclient {

class CConexaoHTTP {
public:
    // The defaults: agent "OrvHTTPCliente", verb "POST", no content type, no
    // dialogs. Sets the connect time-out of every transfer of the process to
    // `milisegundos` (taken as an unsigned 32-bit count, as WinInet's option
    // is; below 1 ms counts as 1 ms).
    explicit CConexaoHTTP(int milisegundos);
    ~CConexaoHTTP();
    CConexaoHTTP(const CConexaoHTTP&) = delete;
    CConexaoHTTP& operator=(const CConexaoHTTP&) = delete;

    // Splits the URL, makes the session and connection and opens a request
    // with the verb and the URL's path and query: 50001, -1220 (the URL does
    // not split, or a part is longer than its 254-character buffer), -1223
    // (the verb is not an HTTP token, or the host cannot be put in a request).
    // The request of an earlier call is closed first. (-1221 and -1222, the
    // WinInet handles that could not be made, do not arise: the session and
    // the connection are plain values, and connecting happens at the send.)
    int abrir(const std::string& url);

    // Looks the thumbprint up (buscarCertificadoCliente) and keeps what it
    // finds, replacing the kept one; when a certificate is found and a request
    // is open, the certificate with its private key becomes the request's
    // client certificate: 50001, or -1226 when the key cannot be had or does
    // not match (-1227 its PIN or passphrase refused as wrong, -1228 its PIN
    // needed and nothing can ask it). Otherwise 0.
    int anexarCertificado(const std::string& idCertificado);

    // The thumbprint's certificate with its private key: exactly 40
    // hexadecimal digits (either case); the stores "MY" of the user, "MY" of
    // the machine, "AddressBook", "CA" and "Root" of the user, in this order.
    // `semChave` is set when a certificate was found but its key cannot be
    // loaded, and `statusChave` then to -1227 when the PIN or passphrase was
    // refused as wrong, -1228 when it is needed and nothing can ask it (else
    // 0). nullopt when nothing usable is found; never throws.
    static std::optional<orv::net::ClientCredential> buscarCertificadoCliente(const std::string& idCertificado,
                                                                            bool* semChave = nullptr,
                                                                            int* statusChave = nullptr);

    // Adds "Content-Length" (always the real body length) and the content
    // type line to the open request; a line refused by the network layer
    // (CR, LF, no name) is left out, silently, as failures to add headers
    // have always been.
    void adicionarCabecalhos(int tamanho);

    // Sends the first `tamanho` bytes of `dados` (clamped to 0..its length)
    // on the open request: the mapped HTTP status (statusDaResposta), or the
    // network error number when the send fails; -1215 without an open
    // request. With the dialogs on, a failed send and a 407 go through the
    // platform's error dialog first; its answer does not change the result.
    int enviarRequisicao(const std::string& dados, int tamanho);

    // Reads the response body of the size its Content-Length gives, clamped
    // to the bytes that arrived: 50001 with `conteudo` and `tamanho`; -1224
    // without an open request; -1215 without Content-Length (or before a
    // response); -1225 when the body broke off before its announced length
    // (a response that ended cleanly with less, as to HEAD, is read as it is).
    // `conteudo` is nullopt when no body buffer was made (-1224, -1215) and
    // empty after -1225.
    int lerResposta(std::optional<std::string>& conteudo, int& tamanho);

    // Closes the request, drops the client certificate and wipes the
    // credentials: 50001. Closing twice closes nothing the second time.
    int fecharConexao();

    // Server credentials of the open request: 50001, or 0 without one.
    int definirUsuario(const std::string& usuario);
    int definirSenha(const std::string& senha);

    void definirTipoConteudo(const std::string& linha) { tipoConteudo_ = linha; }
    void definirAgente(const std::string& agente) { agente_ = agente; }
    void definirMetodo(const std::string& metodo) { metodo_ = metodo; }
    void definirInterfaceGrafica(bool ligada) { dialogos_ = ligada; }

    // Whether the machine reports a network connection.
    static bool estaConectado();

    bool requisicaoAberta() const;

private:
    void fecharRequisicao();
    void apagarCredenciais();

    std::unique_ptr<orv::net::HttpRequest> requisicao_;
    std::optional<orv::net::ClientCredential> certificado_;
    std::string tipoConteudo_;
    bool dialogos_ = false;
    std::string agente_ = "OrvHTTPCliente";
    std::string metodo_ = "POST";
    std::string usuario_;
    std::string senha_;
};

}  // namespace orv::webclient
