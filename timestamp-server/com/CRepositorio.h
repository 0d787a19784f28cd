#pragma once
// CRepositorio: the COM class Repositorio of OrvTSPKCom
// ({788B2114-DA32-455C-95CF-C54EC87F727A}, ProgID "OrvTSPKCom.Repositorio").
// Lists the SHA-1 thumbprints of one named system store (inicialize with a
// name and a location, 0 current user or 1 local machine) and hands each out
// as a Certificado object of this server; adds certificates to that store,
// and those of a record file to the stores its records name.
//
// Created with an empty list and no store engine. inicialize makes an engine
// and appends its store's thumbprints to the list (a second inicialize
// replaces the engine and appends again); finalize returns the object to its
// created state. A name longer than 100 wide characters, one the store layer
// refuses ("/", "\\", ".." or empty) and a location other than 0 or 1 make no
// engine and list nothing. Before an engine, adicionar gives -50126;
// adicionarDoArquivo needs none. Adding to "Root" goes through the trust gate
// and is refused (-50502) unless the user confirms it.
//
// Every method returns S_OK (E_POINTER only for a null [out,retval] pointer,
// where no outcome can be put); no exception leaves a method.

#include <memory>
#include <string>
#include <vector>

#include "platform/com/DispatchImpl.h"
#include "platform/com/Object.h"
#include "timestamp-server/engine/ArmazenamentoCertificados.h"
#include "timestamp-server/interfaces/IRepositorio.h"

namespace orv::tspk::com {

class CRepositorio : public orv::com::Object<CRepositorio, orv::com::DispatchImpl<IRepositorio>> {
public:
    HRESULT inicialize(BSTR local, INT armazenamento) override;
    HRESULT finalize() override;
    HRESULT adicionar(BSTR certificado, INT FLAG, INT* retorno) override;
    HRESULT adicionarDoArquivo(BSTR arquivo, INT* retorno) override;
    HRESULT getCountCertificados(INT* retorno) override;
    HRESULT getCertificado(INT iArg, ICertificado** certificado) override;

private:
    // The thumbprint at `i`; null for an index outside the list or an empty entry.
    const std::string* hashEm(INT i) const;

    std::vector<std::string> hashes_;
    std::unique_ptr<ArmazenamentoCertificados> motor_;
};

}  // namespace orv::tspk::com
