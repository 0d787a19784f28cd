#pragma once
// RepositorioRaiz over the signing server's Repositorio and Certificado
// classes, created through the COM runtime for each operation (the objects
// live only for it). A failed HRESULT raises std::runtime_error naming it.

#include "desktop/core/startup/RepositorioRaiz.h"

namespace orv::inicio {

class RepositorioRaizCom final : public RepositorioRaiz {
public:
    int adicionarDoArquivo(const std::string& loja, const std::filesystem::path& arquivo) override;
    int verificarValidade(const std::string& thumbprint) override;
    int contarCertificados(const std::string& loja) override;
};

}  // namespace orv::inicio
