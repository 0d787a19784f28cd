// The Verifier's extraction of a signed document: to a file the caller
// names, or to a private folder from which the desktop opens it (never a
// program or a script).

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <span>
#include <string_view>

#include "certificate-library/Arquivo.h"
#include "platform/cms/CmsError.h"
#include "platform/os/Process.h"
#include "platform/os/StateLocations.h"
#include "signing-server/engine/CodigosStatus.h"
#include "signing-server/engine/CodigosVerificacao.h"
#include "signing-server/engine/GravacaoAtomica.h"
#include "signing-server/engine/Verifier.h"
#include "signing-server/interfaces/NomeDocumentoSeguro.h"

namespace orv::signing {

namespace {

// Types that run code when handed to the desktop's opener, or whose opener
// runs what they name: never opened from a signed document.
bool tipoExecutavel(const std::filesystem::path& caminho, std::span<const std::uint8_t> conteudo) {
    static constexpr std::string_view kExtensoes[] = {
        ".sh", ".bash", ".zsh", ".csh", ".ksh", ".fish", ".run", ".bin", ".out", ".elf", ".appimage",
        ".desktop", ".exe", ".com", ".bat", ".cmd", ".scr", ".pif", ".msi", ".vbs", ".vbe", ".js",
        ".jse", ".wsf", ".wsh", ".ps1", ".jar", ".py", ".pyc", ".pl", ".rb", ".php", ".lnk", ".url",
        ".deb", ".rpm", ".so", ".ko", ".command", ".tool", ".app", ".x86_64", ".flatpakref", ".snap",
    };
    std::string ext = caminho.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::string_view e : kExtensoes)
        if (ext == e) return true;
    // Scripts and programs whatever they are called.
    if (conteudo.size() >= 2 && conteudo[0] == '#' && conteudo[1] == '!') return true;
    if (conteudo.size() >= 4 && conteudo[0] == 0x7F && conteudo[1] == 'E' && conteudo[2] == 'L' && conteudo[3] == 'F')
        return true;
    if (conteudo.size() >= 2 && conteudo[0] == 'M' && conteudo[1] == 'Z') return true;
    return false;
}

bool abrirComDesktop(const std::filesystem::path& caminho) {
    try {
        // Never through a shell: the path is one argument.
        auto processo = orv::os::Process::start({"xdg-open", caminho.string()});
        const auto fim = processo.waitFor(std::chrono::seconds(5));
        return !fim || *fim == 0;
    } catch (...) {
        return false;
    }
}

// A new folder orvNNNN.tmp (0700) in `pasta`, made exclusively.
std::optional<std::filesystem::path> novaPastaPrivada(const std::filesystem::path& pasta) {
    std::uint8_t aleatorio[2];
    for (int tentativa = 0; tentativa < 256; ++tentativa) {
        if (::getrandom(aleatorio, sizeof aleatorio, 0) != static_cast<ssize_t>(sizeof aleatorio)) return std::nullopt;
        char nome[16];
        std::snprintf(nome, sizeof nome, "orv%02X%02X.tmp", aleatorio[0], aleatorio[1]);
        const std::filesystem::path candidata = pasta / nome;
        if (::mkdir(candidata.c_str(), 0700) == 0) return candidata;
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

// The first bytes of a document, enough to tell a program or a script.
constexpr std::size_t kBytesInicio = 4;

enum class Gravacao { Feita, SemConteudo, Falhou };

// Creates `caminho` exclusively (never following a link) and writes what
// `produzir` gives; a failure removes the file. SemConteudo when the content
// could not be read (the signature file changed or went away).
Gravacao gravarExclusivo(const std::filesystem::path& caminho,
                         const std::function<void(const EscritorPartes&)>& produzir) {
    const int fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return Gravacao::Falhou;
    struct FalhaEscrita {};
    const EscritorPartes escrever = [fd](std::span<const std::uint8_t> bytes) {
        std::size_t feito = 0;
        while (feito < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + feito, bytes.size() - feito);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw FalhaEscrita{};
            feito += static_cast<std::size_t>(n);
        }
    };
    Gravacao resultado = Gravacao::Feita;
    try {
        produzir(escrever);
    } catch (const orv::cms::CmsError&) {
        resultado = Gravacao::SemConteudo;
    } catch (...) {
        resultado = Gravacao::Falhou;
    }
    if (::close(fd) != 0 && resultado == Gravacao::Feita) resultado = Gravacao::Falhou;
    if (resultado != Gravacao::Feita) ::unlink(caminho.c_str());
    return resultado;
}

}  // namespace

Verifier::Verifier() : abridor_(abrirComDesktop) {}

// ---- extraction --------------------------------------------------------------

int Verifier::extrairDocumento(const std::string& assinatura, const std::string& saida, int flag, bool verificar,
                               int sobrescrever) {
    ultimoExtraido_.clear();
    if (assinatura.empty()) return status::ERRO_ARQUIVO;
    if (verificar) {
        const int r = verifiqueAssinaturaArquivo(assinatura, std::string(), 0);
        if (r != status::SUCESSO) return r;
        for (const auto& registro : assinaturas_)
            if (registro->statusAssinatura != status::SUCESSO) return registro->statusAssinatura;
    }
    int codigo = 0;
    auto mensagem = abrirArquivo(assinatura, &codigo);
    if (!mensagem) return codigo;
    // The content is written as it is read, never held whole; the first
    // bytes are kept apart to tell programs and scripts.
    std::vector<std::uint8_t> inicio;
    const auto gravarConteudo = [&](const EscritorPartes& escrever) {
        mensagem->forEachContentChunk([&](orv::cms::ByteView trecho) {
            if (inicio.size() < kBytesInicio)
                inicio.insert(inicio.end(), trecho.begin(),
                              trecho.begin() + static_cast<std::ptrdiff_t>(
                                                   std::min(trecho.size(), kBytesInicio - inicio.size())));
            escrever(trecho);
        });
    };
    std::string nome;
    lerNomeDocumento(&*mensagem, nome, 0);

    if (flag == 1) {
        // The signed name is chosen by whoever signed: keep only a safe last component.
        std::string seguro = nomeDocumentoSeguro(nome);
        if (seguro.empty()) seguro = nomeDocumentoSeguro(orv::certlib::nomeDoArquivo(assinatura));
        if (seguro.empty()) seguro = "documento";
        std::optional<std::filesystem::path> pasta;
        try {
            pasta = novaPastaPrivada(orv::os::privateTempDir());
        } catch (...) {
        }
        if (!pasta) return status::ERRO_CRIAR_SAIDA;
        const std::filesystem::path caminho = *pasta / seguro;
        switch (gravarExclusivo(caminho, gravarConteudo)) {
            case Gravacao::Feita: break;
            case Gravacao::SemConteudo: return status::ERRO_MENSAGEM;
            case Gravacao::Falhou: return status::ERRO_CRIAR_SAIDA;
        }
        ultimoExtraido_ = caminho;
        if (tipoExecutavel(caminho, inicio)) return status::ERRO_ABRIR_DOCUMENTO;
        if (!abridor_ || !abridor_(caminho)) return status::ERRO_ABRIR_DOCUMENTO;
        return status::SUCESSO;
    }

    if (saida.empty()) return status::ERRO_CRIAR_SAIDA;
    struct stat st{};
    if (sobrescrever == 0 && ::stat(saida.c_str(), &st) == 0) return status::ERRO_SAIDA_EXISTE;
    // An output never replaces its own input: not by its name, nor through
    // a link to it (the file a link leads to is the one written).
    std::error_code ec;
    if (std::filesystem::equivalent(saida, assinatura, ec)) return status::ERRO_CRIAR_SAIDA;
    try {
        gravarArquivoAtomico(saida, gravarConteudo, {assinatura});
    } catch (const std::bad_alloc&) {
        return status::ERRO_MEMORIA;
    } catch (const orv::cms::CmsError&) {
        // The signature file could not be read again, or changed meanwhile.
        return status::ERRO_MENSAGEM;
    } catch (...) {
        return status::ERRO_CRIAR_SAIDA;
    }
    ultimoExtraido_ = saida;
    return status::SUCESSO;
}

}  // namespace orv::signing
