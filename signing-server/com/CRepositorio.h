#pragma once
// CRepositorio: the COM class Repositorio of OrvSignerCOM
// ({5B12C0E6-F4E6-4A74-9314-89AFA21AA1C5}, ProgID "OrvSignerCOM.Repositorio").
// One system store: the thumbprints of its certificates (taken when the
// store is opened, in the store's order), each certificate as a Certificado
// object or as Base64 text, adding certificates to it or to the stores a
// bundle names, and the smart-card presence test.
//
// Initialised while it holds a store engine (inicialize with a name and a
// location 0 current user or 1 local machine); before that, and after
// finalize, adicionar, adicionarDoArquivo and existeCartaoLeitora give
// -30031, getCountCertificados 0, getCertificado null and
// getCertificadoBase64 an empty text. Adding to a "Root" store goes through
// the trust gate of the store engine and is refused (-1001) when the user
// does not confirm it.

#include <memory>
#include <string>
#include <vector>

#include "certificate-library/RepositorioCertificados.h"
#include "platform/com/DispatchImpl.h"
#include "platform/com/Object.h"
#include "signing-server/com/ConvencoesCom.h"
#include "signing-server/interfaces/IRepositorio.h"

namespace orv::signing::com {

class CRepositorio : public orv::com::Object<CRepositorio, orv::com::DispatchImpl<IRepositorio>> {
public:
    HRESULT finalize() override;
    HRESULT inicialize(BSTR local, INT armazenamento) override;
    HRESULT adicionar(BSTR certificado, INT FLAG, INT* retorno) override;
    HRESULT adicionarDoArquivo(BSTR arquivo, INT* retorno) override;
    HRESULT getCertificado(INT iArg, ICertificado** certificado) override;
    HRESULT getCountCertificados(INT* retorno) override;
    HRESULT getCertificadoBase64(INT iArg, BSTR* strCertBase64) override;
    HRESULT existeCartaoLeitora(orv::com::LONG* retorno) override;

private:
    // The thumbprint at `i`, or null for an index out of range or an empty entry.
    const std::string* hashEm(INT i) const;

    std::vector<std::string> hashes_;
    std::unique_ptr<orv::certlib::RepositorioCertificados> motor_;
};

}  // namespace orv::signing::com
