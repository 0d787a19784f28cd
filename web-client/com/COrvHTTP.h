#pragma once
// COrvHTTP: the COM class OrvHTTP of OrvClienteHTTP, over CConexaoHTTP. Thin:
// converts BSTRs (UTF-8 inside), calls the engine and gives its status; no
// exception crosses the interface. Aggregatable.

#include <memory>

#include "platform/com/DispatchImpl.h"
#include "platform/com/Object.h"
#include "web-client/engine/CConexaoHTTP.h"
#include "web-client/interfaces/IOrvHTTP.h"

namespace orv::webclient {

class COrvHTTP : public orv::com::Object<COrvHTTP, orv::com::DispatchImpl<IOrvHTTP>> {
public:
    COrvHTTP();
    ~COrvHTTP() override;

    HRESULT abrirConexao(BSTR __URL, INT* __retorno) override;
    HRESULT setCertificado(BSTR __idCertificado, INT* __retorno) override;
    HRESULT inicializar(INT _segundos, INT __milisegundos, INT* __retorno) override;
    HRESULT enviarDados(BSTR __dado, INT __tamanho, INT* __retorno) override;
    HRESULT reEnviarDados(BSTR __dado, INT __tamanho, INT* __retorno) override;
    HRESULT finalizarConexao(INT* __retorno) override;
    HRESULT setTipoConteudo(BSTR __tipoConteudo) override;
    HRESULT receberDados(BSTR* __conteudo, INT* __tamanho, INT* __retorno) override;
    HRESULT setUsuario(BSTR __usuario, INT* __retorno) override;
    HRESULT setSenha(BSTR __senha, INT* __retorno) override;
    HRESULT setInterfaceGrafica(INT __inteface) override;
    HRESULT setMetodoRequisicao(BSTR __metodo) override;
    HRESULT setAgente(BSTR __agente) override;
    HRESULT verificarConectividade(INT* __conectividade) override;

private:
    // Null until inicializar; owned, deleted with the object.
    std::unique_ptr<CConexaoHTTP> conexao_;
};

}  // namespace orv::webclient
