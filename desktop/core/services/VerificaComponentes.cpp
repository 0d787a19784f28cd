/*
 * Checks and repairs the installation's three component files. Each file is one row of kLinhas,
 * which ties its name to its missing-file code, its cannot-create code and the component to
 * create. verificar fills problemas_ from those rows: first whether each file is present, then
 * whether each component can be created through the injected CriadorComponentes. corrigirProblema
 * maps a code back to its row. It then either registers the file again, or first restores it from
 * a spare copy whose SHA-256 must match the manifest. Registration runs an external program with a
 * bounded wait, and every repair path turns exceptions into false.
 */
#include "desktop/core/services/VerificaComponentes.h"

#include <cctype>
#include <cerrno>
#include <optional>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include "platform/com/Runtime.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/Process.h"
#include "platform/os/RegularFile.h"
#include "signing-server/interfaces/OrvSignerComIds.h"
#include "timestamp-server/interfaces/OrvTSPKComIds.h"

namespace orv::desktop {

namespace fs = std::filesystem;

namespace {

// The imaging control: class and interface.
constexpr com::Guid kClsidImaging = com::Guid::parse("{98DD86C5-41AB-4F46-97DA-F758AD460584}");
constexpr com::Guid kIidImaging = com::Guid::parse("{035CF68C-95C1-419A-B698-52560277940B}");
constexpr com::Guid kIidICertificado = com::Guid::parse("{D00A8723-BFDF-4582-82FF-5B05F2FC2D79}");
constexpr com::Guid kIidITSPK = com::Guid::parse("{B05FA7F5-43E3-4EAD-9C7D-2AEC779B496B}");

// The server files are a few megabytes; anything far larger is not one of them.
constexpr std::uintmax_t kTamanhoMaximoReserva = 256u << 20;

struct Linha {
    const char* arquivo;
    std::int32_t faltando;
    std::int32_t naoCria;
    Componente componente;
};
// The row order fixes the order of the codes verificar records: 4, 5, 7 for files, then 0, 1, 3
// for creation.
constexpr Linha kLinhas[] = {
    {kArquivoServidorAssinatura, FaltaServidorAssinatura, ProblemaCertificado, Componente::Certificado},
    {kArquivoServidorCarimbo, FaltaServidorCarimbo, ProblemaTSPK, Componente::TSPK},
    {kArquivoVisualizadorImagem, FaltaVisualizador, ProblemaVisualizador, Componente::Visualizador},
};

std::optional<std::string> sha256Hex(const std::string& dados) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // A failed digest gives nullopt, which copiarReserva treats as NaoConfere; for SHA-256, n is
    // 32, so the result is 64 lower-case hex characters.
    if (EVP_Digest(dados.data(), dados.size(), md, &n, EVP_sha256(), nullptr) != 1) return std::nullopt;
    static const char* hex = "0123456789abcdef";
    std::string s;
    for (unsigned i = 0; i < n; ++i) {
        // High nibble first, then low: the byte 0xA5 becomes "a5".
        s.push_back(hex[md[i] >> 4]);
        s.push_back(hex[md[i] & 0xf]);
    }
    return s;
}

// The digest the manifest gives for `nome`, lower case; none when the
// manifest or the line is missing.
std::optional<std::string> digestDoManifesto(const fs::path& manifesto, const std::string& nome) {
    const auto lido = orv::os::readRegularFile(manifesto.string(), kTamanhoMaximoReserva);
    if (!lido.ok()) return std::nullopt;
    std::istringstream in(std::string(lido.bytes.begin(), lido.bytes.end()));
    std::string linha;
    while (std::getline(in, linha)) {
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        // 64 digest characters, a space and a mode character take 66; shorter lines are skipped,
        // and a line of exactly 66 has an empty name.
        if (linha.size() < 66) continue;
        std::string digest = linha.substr(0, 64);
        bool ok = true;
        // Lowered in place, so an upper-case digest in the manifest still equals sha256Hex's
        // lower-case output.
        for (char& c : digest) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            ok = ok && std::isxdigit(static_cast<unsigned char>(c));
        }
        // "<digest>  <name>" (text mode) or "<digest> *<name>" (binary mode).
        if (!ok || linha[64] != ' ' || (linha[65] != ' ' && linha[65] != '*')) continue;
        // The name must match exactly, case included; the first matching line wins.
        if (linha.substr(66) == nome) return digest;
    }
    return std::nullopt;
}

std::optional<std::string> lerArquivoRegular(const fs::path& caminho) {
    const auto lido = orv::os::readRegularFile(caminho.string(), kTamanhoMaximoReserva);
    // An empty file is treated like a missing one, so copiarReserva reports SemReserva for it.
    if (!lido.ok() || lido.bytes.empty()) return std::nullopt;
    return std::string(lido.bytes.begin(), lido.bytes.end());
}

// Writes `dados` to `destino` through a temporary file renamed over it.
bool gravarSubstituindo(const fs::path& destino, const std::string& dados) {
    // The replaced file gets mode 0755.
    return orv::os::replaceFile(destino.string(), std::string_view(dados), {.mode = 0755}).ok();
}

}  // namespace

bool CriadorComponentesCom::podeCriar(Componente componente) {
    // Any component other than Certificado and TSPK uses the imaging control's class and
    // interface.
    com::REFCLSID clsid = componente == Componente::Certificado ? signing::CLSID_Certificado
                          : componente == Componente::TSPK      ? tspk::CLSID_TSPK
                                                                : kClsidImaging;
    com::REFIID iid = componente == Componente::Certificado ? kIidICertificado
                      : componente == Componente::TSPK      ? kIidITSPK
                                                            : kIidImaging;
    void* objeto = nullptr;
    const com::HRESULT hr = com::CoCreateInstance(clsid, nullptr, com::CLSCTX_INPROC_SERVER, iid, &objeto);
    if (com::FAILED(hr) || !objeto) return false;
    // The object is created only to prove it can be, and is released at once.
    static_cast<com::IUnknown*>(objeto)->Release();
    return true;
}

TVerificaComponentes::TVerificaComponentes(OpcoesVerificacao opcoes, std::unique_ptr<CriadorComponentes> criador)
    : opcoes_(std::move(opcoes)), criador_(std::move(criador)) {}

bool TVerificaComponentes::verificar() {
    // Cleared first, so calling verificar again does not pile up codes from earlier runs.
    problemas_.clear();
    for (const Linha& l : kLinhas) {
        std::error_code ec;
        // An error from exists counts as the file missing.
        if (!fs::exists(opcoes_.pastaPrograma / l.arquivo, ec)) problemas_.push_back(l.faltando);
    }
    for (const Linha& l : kLinhas)
        if (!criador_->podeCriar(l.componente)) problemas_.push_back(l.naoCria);
    return !problemas_.empty();
}

std::int32_t TVerificaComponentes::getProblema(int indice) const {
    // Negative indexes and indexes past the end both give -1.
    if (indice < 0 || indice >= static_cast<int>(problemas_.size())) return -1;
    return problemas_[static_cast<std::size_t>(indice)];
}

bool TVerificaComponentes::corrigirProblema(std::int32_t problema) {
    try {
        for (const Linha& l : kLinhas) {
            // A cannot-create code only registers the file again; no spare is copied.
            if (problema == l.naoCria) return registrar(l.arquivo);
            if (problema == l.faltando) {
                switch (copiarReserva(l.arquivo)) {
                    case Copia::Copiada: return registrar(l.arquivo);
                    // No usable spare: false, without trying to register.
                    case Copia::SemReserva: return false;
                    case Copia::NaoConfere: {
                        // The spare is not the installed one: keep to registering
                        // whatever the program folder holds.
                        std::error_code ec;
                        return fs::exists(opcoes_.pastaPrograma / l.arquivo, ec) && registrar(l.arquivo);
                    }
                }
            }
        }
    } catch (...) {
    }
    // Reached for a code no row has, or after any exception.
    return false;
}

TVerificaComponentes::Copia TVerificaComponentes::copiarReserva(const std::string& nome) {
    try {
        std::error_code ec;
        // Without a settings folder there is nowhere to take a spare from.
        if (opcoes_.pastaConfiguracao.empty() || !fs::is_directory(opcoes_.pastaConfiguracao, ec))
            return Copia::SemReserva;
        const auto dados = lerArquivoRegular(opcoes_.pastaConfiguracao / nome);
        if (!dados) return Copia::SemReserva;  // missing, empty or not a regular file
        const auto esperado = digestDoManifesto(opcoes_.pastaPrograma / kArquivoManifesto, nome);
        const auto obtido = sha256Hex(*dados);
        // A missing manifest, a missing line, a failed digest and a mismatch all give NaoConfere,
        // so only a matching spare is ever written.
        if (!esperado || !obtido || *esperado != *obtido) return Copia::NaoConfere;
        // A failed write is reported as SemReserva, so corrigirProblema returns false without
        // registering.
        return gravarSubstituindo(opcoes_.pastaPrograma / nome, *dados) ? Copia::Copiada : Copia::SemReserva;
    } catch (...) {
        return Copia::SemReserva;
    }
}

fs::path pastaFerramentas(const fs::path& pastaPrograma) {
    // Normalised without touching the file system, so the result does not depend on the folder
    // existing.
    return (pastaPrograma / ORV_FERRAMENTAS_RELATIVAS).lexically_normal();
}

bool TVerificaComponentes::registrar(const std::string& nome) {
    try {
        // A configured vector is used as given; only "/s" and the file's path are appended to it.
        std::vector<std::string> argv = opcoes_.programaRegistro;
        if (argv.empty()) {
            std::string programa = kProgramaRegistro;
            // The program folder is tried before the tools folder; when neither holds the program,
            // the bare name is left for the process start to find.
            for (const fs::path& pasta : {opcoes_.pastaPrograma, pastaFerramentas(opcoes_.pastaPrograma)}) {
                std::error_code ec;
                const fs::path candidato = pasta / kProgramaRegistro;
                // A regular file that is not executable for this process is passed over.
                if (fs::is_regular_file(candidato, ec) && ::access(candidato.c_str(), X_OK) == 0) {
                    programa = candidato.string();
                    break;
                }
            }
            argv.push_back(programa);
        }
        argv.push_back("/s");
        argv.push_back((opcoes_.pastaPrograma / nome).string());
        os::Process processo = os::Process::start(argv);
        // Still running after the wait counts as a failure, as an exit code
        // other than 0 does.
        const auto codigo = processo.waitFor(opcoes_.esperaRegistro);
        // Only exit code 0 counts as success.
        return codigo && *codigo == 0;
    } catch (...) {
        return false;
    }
}

}  // namespace orv::desktop
