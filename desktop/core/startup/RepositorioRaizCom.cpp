/*
 * Implements RepositorioRaiz by creating a new signing-server object for every call, inside a COM
 * apartment that lasts only for that call. Each method opens the apartment, creates the object,
 * passes its argument to inicialize as a Bstr, makes its one query, calls finalize and returns the
 * server's own status. Only a failed HRESULT raises, through exigir. Status codes of the store or
 * the certificate are returned as they come.
 */
#include "desktop/core/startup/RepositorioRaizCom.h"

#include <stdexcept>

#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Runtime.h"
#include "signing-server/interfaces/ICertificado.h"
#include "signing-server/interfaces/IRepositorio.h"
#include "signing-server/interfaces/OrvSignerComIds.h"

namespace orv::inicio {

namespace {

// Only S_OK passes. Any other HRESULT raises with the call's name and the described code,
// including success codes other than S_OK.
void exigir(com::HRESULT hr, const char* chamada) {
    if (hr != com::S_OK) throw std::runtime_error(std::string(chamada) + ": " + com::describeHResult(hr));
}

// COM for the calling thread while the operation runs.
class ApartamentoCom {
public:
    ApartamentoCom() { com::CoInitialize(nullptr); }
    ~ApartamentoCom() { com::CoUninitialize(); }
    ApartamentoCom(const ApartamentoCom&) = delete;
    ApartamentoCom& operator=(const ApartamentoCom&) = delete;
};

}  // namespace

int RepositorioRaizCom::adicionarDoArquivo(const std::string& loja, const std::filesystem::path& arquivo) {
    // Declared before the ComPtr so that the object is released before COM is uninitialized,
    // because locals are destroyed in reverse order.
    ApartamentoCom apartamento;
    com::ComPtr<signing::IRepositorio> repositorio;
    exigir(com::createInstance(signing::CLSID_Repositorio, repositorio), "Repositorio");
    com::Bstr nome(loja);
    exigir(repositorio->inicialize(nome.get(), 0), "IRepositorio.inicialize");
    com::Bstr caminho(arquivo.string());
    int status = 0;
    exigir(repositorio->adicionarDoArquivo(caminho.get(), &status), "IRepositorio.adicionarDoArquivo");
    repositorio->finalize();
    return status;
}

int RepositorioRaizCom::contarCertificados(const std::string& loja) {
    ApartamentoCom apartamento;
    com::ComPtr<signing::IRepositorio> repositorio;
    exigir(com::createInstance(signing::CLSID_Repositorio, repositorio), "Repositorio");
    com::Bstr nome(loja);
    exigir(repositorio->inicialize(nome.get(), 0), "IRepositorio.inicialize");
    int quantidade = 0;
    // The HRESULT is held here so that finalize runs before a failure raises.
    const com::HRESULT hr = repositorio->getCountCertificados(&quantidade);
    repositorio->finalize();
    exigir(hr, "IRepositorio.getCountCertificados");
    return quantidade;
}

int RepositorioRaizCom::verificarValidade(const std::string& thumbprint) {
    ApartamentoCom apartamento;
    com::ComPtr<signing::ICertificado> certificado;
    exigir(com::createInstance(signing::CLSID_Certificado, certificado), "Certificado");
    com::Bstr hash(thumbprint);
    exigir(certificado->inicialize(hash.get()), "ICertificado.inicialize");
    int status = 0;
    exigir(certificado->verificarValidade(&status), "ICertificado.verificarValidade");
    certificado->finalize();
    return status;
}

}  // namespace orv::inicio
