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

    HRESULT abrirConexao(BSTR URL, INT* retorno) override;
    HRESULT setCertificado(BSTR idCertificado, INT* retorno) override;
    HRESULT inicializar(INT _segundos, INT milisegundos, INT* retorno) override;
    HRESULT enviarDados(BSTR dado, INT tamanho, INT* retorno) override;
    HRESULT reEnviarDados(BSTR dado, INT tamanho, INT* retorno) override;
    HRESULT finalizarConexao(INT* retorno) override;
    HRESULT setTipoConteudo(BSTR tipoConteudo) override;
    HRESULT receberDados(BSTR* conteudo, INT* tamanho, INT* retorno) override;
    HRESULT setUsuario(BSTR usuario, INT* retorno) override;
    HRESULT setSenha(BSTR senha, INT* retorno) override;
    HRESULT setInterfaceGrafica(INT inteface) override;
    HRESULT setMetodoRequisicao(BSTR metodo) override;
    HRESULT setAgente(BSTR agente) override;
    HRESULT verificarConectividade(INT* conectividade) override;

private:
    // Null until inicializar; owned, deleted with the object.
    std::unique_ptr<CConexaoHTTP> conexao_;
};

}  // namespace orv::webclient
