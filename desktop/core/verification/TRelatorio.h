#pragma once
// The parameters of the printed verification report: one TStatusRelatorio
// per signature (filled by the details window) and the TRelatorio that
// carries them with the document's name, size and digest.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "desktop/core/verification/TOrvAssinaturaDigital.h"

namespace orv::desktop {

// One verdict and its message lines.
struct VeredictoRelatorio {
    std::int32_t veredicto = 0;
    std::vector<std::string> mensagens;
};

struct TStatusRelatorio {
    VeredictoRelatorio integridade;      // 1 intact, 2 altered
    VeredictoRelatorio certificadoICP;   // 1 conforming, 2 error, 3 warning
    VeredictoRelatorio caminhoICP;       // 1 conforming, 2 error, 3 warning
    VeredictoRelatorio cadeiaICP;        // 1 ICP-Brasil, 3 not ICP-Brasil
    VeredictoRelatorio carimbo;          // 1 valid, 2 invalid, 3 absent
};

class TRelatorio {
public:
    // `assinaturas` is the verifier's result list, not owned.
    TRelatorio(std::string nomeArquivo, std::int32_t tamanhoArquivo, std::string hash,
               std::vector<TStatusRelatorio> status, std::vector<const TOrvAssinaturaDigital*> assinaturas)
        : nome_(std::move(nomeArquivo)), tamanho_(tamanhoArquivo), status_(std::move(status)),
          assinaturas_(std::move(assinaturas)), hash_(std::move(hash)) {}

    const std::string& getNomeArquivo() const { return nome_; }
    std::int32_t getTamanhoArquivo() const { return tamanho_; }
    const std::vector<TStatusRelatorio>& getStatusAssinaturas() const { return status_; }
    const std::vector<const TOrvAssinaturaDigital*>& getAssinaturas() const { return assinaturas_; }
    const std::string& getHash() const { return hash_; }

private:
    std::string nome_;
    std::int32_t tamanho_;
    std::vector<TStatusRelatorio> status_;
    std::vector<const TOrvAssinaturaDigital*> assinaturas_;
    std::string hash_;
};

}  // namespace orv::desktop
