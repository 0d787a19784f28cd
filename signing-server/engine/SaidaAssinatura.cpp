/*
 * Builds the path a signature is written to and keeps that path off the operation's inputs.
 * caminhoSaidaAssinatura completes the caller's path from the document's folder and name and adds
 * the extension. saidaDistintaDasEntradas then uses mesmoArquivo to compare the result with each
 * input, appending the extension again while any of them matches.
 */
#include "signing-server/engine/SaidaAssinatura.h"

#include <filesystem>
#include <system_error>

#include "certificate-library/Arquivo.h"

namespace orv::signing {

using orv::certlib::extensaoDoArquivo;
using orv::certlib::nomeDoArquivo;
using orv::certlib::pastaDoArquivo;

// An empty `caminho` starts from the document's own full path, extension included. So
// "/docs/a.pdf" with ".p7s" becomes "/docs/a.pdf.p7s".
std::string caminhoSaidaAssinatura(std::string_view documento, std::string_view caminho, std::string_view extensao) {
    std::string saida;
    if (caminho.empty()) {
        saida = std::string(documento);
    } else {
        std::string pasta = pastaDoArquivo(caminho);
        // A bare file name has no folder, so it lands beside the document.
        if (pasta.empty()) pasta = pastaDoArquivo(documento);
        std::string nome = nomeDoArquivo(caminho);
        if (nome.empty()) nome = nomeDoArquivo(documento);
        // The document's extension is never taken here.
        saida = pasta + nome + extensaoDoArquivo(caminho);
    }
    // The extension is added only when it is not already the last one, so "/out/b.p7s" is left as
    // it is.
    if (extensaoDoArquivo(saida) != extensao) saida += extensao;
    return saida;
}

bool mesmoArquivo(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code ec;
    // filesystem::equivalent sets `ec` when either path does not exist. When both exist, its
    // answer is final, links and hard links included.
    const bool iguais = std::filesystem::equivalent(a, b, ec);
    if (!ec) return iguais;
    // Not both existing: compare the spellings once made absolute and normal.
    const auto normal = [](const std::string& p) {
        std::error_code e;
        const std::filesystem::path abs = std::filesystem::absolute(p, e);
        // This comparison is lexical only, so a link to a path that does not exist is not
        // resolved. A failed absolute() falls back to the spelling as given.
        return (e ? std::filesystem::path(p) : abs).lexically_normal();
    };
    return normal(a) == normal(b);
}

std::string saidaDistintaDasEntradas(std::string saida, const std::vector<std::string>& entradas,
                                     std::string_view extensao) {
    // The scan starts over after each append, because the longer name may now match another input.
    // Empty inputs are skipped.
    for (bool repetir = true; repetir;) {
        repetir = false;
        for (const std::string& entrada : entradas) {
            if (!entrada.empty() && mesmoArquivo(saida, entrada)) {
                saida += extensao;
                repetir = true;
                break;
            }
        }
    }
    return saida;
}

}  // namespace orv::signing
