#pragma once
// CRepositorio: the COM class Repositorio of OrvSignerCOM, registered and creatable
// while its engine is still to be built: every method answers as the class
// does when it holds nothing (NaoConstruido.h), one line per method of
// interfaces/IRepositorio.h. The real class replaces it when its engine lands.

#include "platform/com/DispatchImpl.h"
#include "platform/com/Object.h"
#include "signing-server/com/NaoConstruido.h"
#include "signing-server/interfaces/IRepositorio.h"

namespace orv::signing::com {

class CRepositorio : public orv::com::Object<CRepositorio, orv::com::DispatchImpl<IRepositorio>> {
public:
    HRESULT finalize() override { return orv::com::S_OK; }
    HRESULT inicialize(BSTR /*__local*/, INT /*__armazenamento*/) override { return orv::com::S_OK; }
    HRESULT adicionar(BSTR /*__certificado*/, INT /*__FLAG*/, INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT adicionarDoArquivo(BSTR /*__arquivo*/, INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getCertificado(INT /*__i*/, ICertificado** __certificado) override { return naoConstruido(__certificado); }
    HRESULT getCountCertificados(INT* __retorno) override { return naoConstruido(__retorno); }
    HRESULT getCertificadoBase64(INT /*__i*/, BSTR* __strCertBase64) override { return naoConstruido(__strCertBase64); }
    HRESULT existeCartaoLeitora(orv::com::LONG* __retorno) override { return naoConstruido(__retorno); }
};

}  // namespace orv::signing::com
