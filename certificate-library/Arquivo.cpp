/*
 * Splits paths with string views into the caller's text and copies out the part asked for. It also
 * wraps the file status call and memory zeroing, checking their inputs first. The views in
 * PartesCaminho are valid only while the argument passed to dividir lives.
 */
#include "certificate-library/Arquivo.h"

#include <cstring>

#include <sys/stat.h>

namespace orv::certlib {

namespace {

struct PartesCaminho {
    std::string_view drive, pasta, nome, extensao;
};

bool ehSeparador(char c) { return c == '\\' || c == '/'; }

PartesCaminho dividir(std::string_view caminho) {
    PartesCaminho p;
    // Only an ASCII letter before the colon counts as a drive, so a path such as "1:x" keeps those
    // characters in the rest of the path.
    if (caminho.size() >= 2 && caminho[1] == ':' &&
        ((caminho[0] >= 'A' && caminho[0] <= 'Z') || (caminho[0] >= 'a' && caminho[0] <= 'z'))) {
        p.drive = caminho.substr(0, 2);
        caminho.remove_prefix(2);
    }
    std::size_t fimPasta = 0;  // one past the last separator
    for (std::size_t i = 0; i < caminho.size(); ++i)
        if (ehSeparador(caminho[i])) fimPasta = i + 1;
    p.pasta = caminho.substr(0, fimPasta);
    // Example: "C:\docs\a.b.p7s" leaves "\docs\" as the folder and "a.b.p7s" here. The last dot
    // then splits it into "a.b" and ".p7s".
    const std::string_view ultimo = caminho.substr(fimPasta);
    const std::size_t ponto = ultimo.rfind('.');
    if (ponto == std::string_view::npos) {
        p.nome = ultimo;
    } else {
        p.nome = ultimo.substr(0, ponto);
        p.extensao = ultimo.substr(ponto);
    }
    return p;
}

}  // namespace

std::int32_t tamanhoArquivo(const std::string& caminho) {
    struct stat st {};
    if (::stat(caminho.c_str(), &st) != 0) return -1;
    // A negative size and one above INT32_MAX give the same -1 as a failed call, so callers cannot
    // tell them apart.
    if (st.st_size < 0 || st.st_size > INT32_MAX) return -1;
    return static_cast<std::int32_t>(st.st_size);
}

int zerarMemoria(void* buffer, std::int32_t tamanho) {
    if (buffer && tamanho >= 1) ::explicit_bzero(buffer, static_cast<std::size_t>(tamanho));
    return 1;
}

int zerarMemoria(std::span<std::uint8_t> buffer) {
    if (!buffer.empty()) ::explicit_bzero(buffer.data(), buffer.size());
    return 1;
}

std::string nomeDoArquivo(std::string_view caminho) { return std::string(dividir(caminho).nome); }

std::string extensaoDoArquivo(std::string_view caminho) { return std::string(dividir(caminho).extensao); }

std::string pastaDoArquivo(std::string_view caminho) {
    const PartesCaminho p = dividir(caminho);
    return std::string(p.drive) + std::string(p.pasta);
}

}  // namespace orv::certlib
