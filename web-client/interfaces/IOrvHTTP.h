#pragma once
// IOrvHTTP: the interface of OrvClienteHTTP's class OrvHTTP (ProgID
// "OrvClienteHTTP.OrvHTTP"), a small HTTP/HTTPS client: one connection and
// one request at a time. Dual interface of ORVCLIENTEHTTPLib ("IOrvHTTP
// Interface"); its own methods start at slot 7 and their DISPIDs do not
// follow the slots.
//
// Every method returns S_OK; the outcome is the [out,retval] value where the
// method has one: 50001 success, -50126 the object is not initialised (for
// inicializar: it already is), -12xx failed steps, a positive WinInet-style
// error number (12002 time-out, 12029 no connection, 12038 a server
// certificate of another name, 12044 a client certificate is needed, ...)
// when the send itself fails, or the mapped HTTP status. A null BSTR counts
// as an empty text; strings given back are new BSTRs that the caller frees.
//
// Order of use: inicializar, then (optionally) setAgente, setMetodoRequisicao,
// setTipoConteudo; abrirConexao; then setCertificado, setUsuario, setSenha act
// on the open request; enviarDados (or reEnviarDados), receberDados;
// finalizarConexao, after which another URL can be opened.

#include "platform/com/Dispatch.h"
#include "platform/com/InterfaceInfo.h"

namespace orv::webclient {

using orv::com::BSTR;
using orv::com::HRESULT;
using orv::com::INT;

class IOrvHTTP : public orv::com::IDispatch {
public:
    static constexpr orv::com::Guid kIid = orv::com::Guid::parse("{922E7377-E478-4ADA-B0D6-8BAE25825D18}");
    using BaseInterface = orv::com::IDispatch;

    // Slot 7. Opens a request to the URL: 50001; -1220 the URL cannot be
    // split; -1221, -1222 the session or connection cannot be made; -1223 the
    // request cannot be opened (a verb that is not an HTTP token). An open
    // request is closed first.
    virtual HRESULT abrirConexao(BSTR URL, INT* retorno) = 0;
    // Slot 8. The client certificate with that SHA-1 thumbprint (40
    // hexadecimal digits), looked for in "MY" (user, then machine),
    // "AddressBook", "CA" and "Root": 50001 set on the open request; -1226 it
    // cannot be set (its private key cannot be had); 0 no such certificate or
    // no open request.
    virtual HRESULT setCertificado(BSTR idCertificado, INT* retorno) = 0;
    // Slot 9. Makes the connection object; __milisegundos becomes the connect
    // time-out of every HTTP transfer of the process (_segundos is not used).
    virtual HRESULT inicializar(INT _segundos, INT milisegundos, INT* retorno) = 0;
    // Slot 10. Adds the content type line and sends the first __tamanho
    // bytes of __dado (clamped to the text) as the body: the send status.
    virtual HRESULT enviarDados(BSTR dado, INT tamanho, INT* retorno) = 0;
    // Slot 11. Sends again on the same request, adding no header.
    virtual HRESULT reEnviarDados(BSTR dado, INT tamanho, INT* retorno) = 0;
    // Slot 12. Closes the request and frees the certificate; the password is
    // wiped. 50001.
    virtual HRESULT finalizarConexao(INT* retorno) = 0;
    // Slot 13. A whole header line ("Content-Type: text/xml") added by every
    // later enviarDados; a line that could split the request is not added.
    virtual HRESULT setTipoConteudo(BSTR tipoConteudo) = 0;
    // Slot 14. The response body read as text up to its first zero byte, and
    // the number of bytes read (written only on success): 50001; -1224 no
    // open request; -1215 no Content-Length; -1225 the body cannot be read.
    virtual HRESULT receberDados(BSTR* conteudo, INT* tamanho, INT* retorno) = 0;
    // Slot 15. The user name for the server (basic or digest) on the open
    // request: 50001, or 0 without one.
    virtual HRESULT setUsuario(BSTR usuario, INT* retorno) = 0;
    // Slot 16. The password for the server on the open request: 50001, or 0.
    virtual HRESULT setSenha(BSTR senha, INT* retorno) = 0;
    // Slot 17. Not 0: failures and authentication challenges go through the
    // platform's error dialog before the status is given.
    virtual HRESULT setInterfaceGrafica(INT inteface) = 0;
    // Slot 18. The verb of the next request ("POST" initially).
    virtual HRESULT setMetodoRequisicao(BSTR metodo) = 0;
    // Slot 19. The user agent of the next session ("OrvHTTPCliente" initially).
    virtual HRESULT setAgente(BSTR agente) = 0;
    // Slot 20. 1 when the machine reports a network connection, else 0 (also
    // when not initialised).
    virtual HRESULT verificarConectividade(INT* conectividade) = 0;

    static const orv::com::InterfaceInfo& typeInfo() {
        using namespace orv::com::param;
        using orv::com::VT_INT;
        using orv::com::method;
        static const orv::com::InterfaceInfo info = orv::com::describeInterface<IOrvHTTP>("IOrvHTTP", {
            method<&IOrvHTTP::abrirConexao>("abrirConexao", 1, in("__URL"), retval("__retorno", VT_INT)),
            method<&IOrvHTTP::setCertificado>("setCertificado", 2, in("__idCertificado"),
                                              retval("__retorno", VT_INT)),
            method<&IOrvHTTP::inicializar>("inicializar", 3, in("_segundos", VT_INT), in("__milisegundos", VT_INT),
                                           retval("__retorno", VT_INT)),
            method<&IOrvHTTP::enviarDados>("enviarDados", 4, in("__dado"), in("__tamanho", VT_INT),
                                           retval("__retorno", VT_INT)),
            method<&IOrvHTTP::reEnviarDados>("reEnviarDados", 8, in("__dado"), in("__tamanho", VT_INT),
                                             retval("__retorno", VT_INT)),
            method<&IOrvHTTP::finalizarConexao>("finalizarConexao", 5, retval("__retorno", VT_INT)),
            method<&IOrvHTTP::setTipoConteudo>("setTipoConteudo", 6, in("__tipoConteudo")),
            method<&IOrvHTTP::receberDados>("receberDados", 7, out("__conteudo"), out("__tamanho", VT_INT),
                                            retval("__retorno", VT_INT)),
            method<&IOrvHTTP::setUsuario>("setUsuario", 9, in("__usuario"), retval("__retorno", VT_INT)),
            method<&IOrvHTTP::setSenha>("setSenha", 10, in("__senha"), retval("__retorno", VT_INT)),
            method<&IOrvHTTP::setInterfaceGrafica>("setInterfaceGrafica", 11, in("__inteface")),
            method<&IOrvHTTP::setMetodoRequisicao>("setMetodoRequisicao", 12, in("__metodo")),
            method<&IOrvHTTP::setAgente>("setAgente", 13, in("__agente")),
            method<&IOrvHTTP::verificarConectividade>("verificarConectividade", 14, retval("__conectividade")),
        });
        return info;
    }

protected:
    ~IOrvHTTP() = default;
};

}  // namespace orv::webclient
