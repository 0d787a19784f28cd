#include "desktop/core/startup/InstalacaoCertificadoRaiz.h"

#include <exception>
#include <system_error>

#include "desktop/core/texts/Textos.h"
#include "platform/os/StateLocations.h"
#include "signing-server/interfaces/CodigosAssinador.h"

namespace orv::inicio {

namespace {

constexpr int kStatusAdicionado = orv::signing::status::SUCESSO;
constexpr int kStatusSemCertificado = orv::signing::status::ERRO_SEM_CERTIFICADO;
constexpr int kInformacao = 2;
constexpr int kErro = 1;

struct Variante {
    std::string_view loja;
    std::string_view arquivo;
    // Empty: no certificate to look for afterwards. The maker's root does not
    // exist in this build, so its file, when a user supplies one, is judged
    // by the store's answer alone.
    std::string_view thumbprint;
    const idioma::TTextoIdioma& necessario;
    bool distribuido;  // the installation ships this bundle
};

// The store's number of certificates; -1 when it cannot be told.
int contar(RepositorioRaiz& repositorio, const std::string& loja) {
    try {
        return repositorio.contarCertificados(loja);
    } catch (const std::exception&) {
        return -1;
    }
}

// `modelo` with its "%1" replaced by `n`.
std::string substituirNumero(std::string modelo, int n) {
    const auto p = modelo.find("%1");
    if (p != std::string::npos) modelo.replace(p, 2, std::to_string(n));
    return modelo;
}

InstalacaoRaiz instalar(RepositorioRaiz& repositorio, const std::filesystem::path& pastaPrograma, const Variante& v) {
    using namespace idioma;
    const std::filesystem::path caminho = pastaPrograma / v.arquivo;
    std::error_code ec;
    // No maker's root exists for this suite and none is made up: without a
    // file someone placed there, the command says so instead of naming a
    // missing file as if the installation were damaged.
    if (!v.distribuido && !std::filesystem::is_regular_file(caminho, ec))
        return {ResultadoInstalacao::NaoDistribuido, texto(txtRaizOrvNaoDistribuida), kInformacao};
    if (!std::filesystem::is_regular_file(caminho, ec))
        return {ResultadoInstalacao::ArquivoInexistente,
                std::string(texto(txtArquivoRaizPrefixo)) + caminho.string() + texto(txtArquivoRaizNaoExiste) + "\n\r" +
                    texto(v.necessario),
                kInformacao};

    // A refusal by the store (a root the user declined, a damaged record)
    // is a failure even when the expected root was already installed; the
    // store goes on with the other records, and the message says how many
    // of them went in.
    const std::string loja(v.loja);
    const int antes = contar(repositorio, loja);
    const int adicionado = repositorio.adicionarDoArquivo(loja, caminho);
    if (adicionado != kStatusAdicionado) {
        const int depois = antes < 0 ? -1 : contar(repositorio, loja);
        const std::string codigo = " (" + std::to_string(adicionado) + ")";
        if (depois > antes)
            return {ResultadoInstalacao::Parcial,
                    substituirNumero(texto(txtInstalacaoParcial), depois - antes) + codigo, kErro};
        return {ResultadoInstalacao::Recusada, std::string(texto(txtInstalacaoRecusada)) + codigo, kErro};
    }

    if (!v.thumbprint.empty() && repositorio.verificarValidade(std::string(v.thumbprint)) == kStatusSemCertificado)
        return {ResultadoInstalacao::NaoCarregada, texto(txtErroInstalarCertificado), kInformacao};
    return {ResultadoInstalacao::Concluida, texto(txtInstalacaoConcluida), kInformacao};
}

}  // namespace

InstalacaoRaiz instalarCertificadoRaiz(RepositorioRaiz& repositorio, const std::filesystem::path& pastaPrograma) {
    return instalar(repositorio, pastaPrograma, {"ROOT", kArquivoRaizOrv, "", idioma::txtArquivoRaizNecessarioOrv, false});
}

InstalacaoRaiz instalarCertificadoRaizICPBrasil(RepositorioRaiz& repositorio,
                                                const std::filesystem::path& pastaPrograma) {
    return instalar(repositorio, pastaPrograma,
                    {"Root", kArquivoRaizICPBrasil, kThumbprintRaizICPBrasil, idioma::txtArquivoRaizNecessarioICPBrasil, true});
}

InstalacaoRaiz instalarCertificadoRaiz(RepositorioRaiz& repositorio) {
    return instalarCertificadoRaiz(repositorio, os::programDir());
}

InstalacaoRaiz instalarCertificadoRaizICPBrasil(RepositorioRaiz& repositorio) {
    return instalarCertificadoRaizICPBrasil(repositorio, os::programDir());
}

}  // namespace orv::inicio
