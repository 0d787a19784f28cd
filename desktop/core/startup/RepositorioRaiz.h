#pragma once
// What the root-certificate installation needs of the signing server: add a
// bundle file to a store and load a certificate by thumbprint. The program
// uses RepositorioRaizCom (the server's Repositorio and Certificado classes);
// tests give their own answers.

#include <filesystem>
#include <string>

namespace orv::inicio {

class RepositorioRaiz {
public:
    virtual ~RepositorioRaiz() = default;
    // Opens store `loja` of the current user and adds the bundle file; the
    // status of IRepositorio.adicionarDoArquivo (1 when every record went in).
    // A failed call into the server raises.
    virtual int adicionarDoArquivo(const std::string& loja, const std::filesystem::path& arquivo) = 0;
    // The number of certificates store `loja` of the current user shows
    // (IRepositorio.getCountCertificados). Raises likewise.
    virtual int contarCertificados(const std::string& loja) = 0;
    // Loads the certificate of that SHA-1 thumbprint from the stores and
    // checks its validity: the status of ICertificado.verificarValidade
    // (-202 when no such certificate could be loaded). Raises likewise.
    virtual int verificarValidade(const std::string& thumbprint) = 0;
};

}  // namespace orv::inicio
