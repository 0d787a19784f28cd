// signing-bench: Signer::assineArquivo beside `openssl cms -sign -binary -md
// sha1` on the same files and key: wall time and peak memory of each.
//
//   signing-bench [--keep]
//
// A fresh RSA 2048 key and a self-signed certificate are made with the openssl
// command line and put, with the key link, into the "MY" store of a private
// state tree (ORVSIGNER_* variables point there). Every measured run is a
// child process (the engine's runs re-execute this program), so that each
// peak RSS (wait4) is that run's own. Cases: 1 KB, 1 MB and 100 MB, attached
// and detached, and 1,000 files of 1 KB signed by one Signer in one process
// (openssl: one process per file, the only way its command line signs them).

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/pem.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/KeyProvider.h"
#include "signing-server/engine/Signer.h"

namespace fs = std::filesystem;

namespace {

struct Medida {
    double segundos = 0;
    long picoKiB = 0;
    bool ok = false;
};

Medida executar(const std::vector<std::string>& argv, bool silencioso = false) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto inicio = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (silencioso) {
            const int nulo = open("/dev/null", O_WRONLY);
            dup2(nulo, 1);
            dup2(nulo, 2);
        }
        execvp(args[0], args.data());
        _exit(127);
    }
    Medida m;
    if (pid < 0) return m;
    int estado = 0;
    struct rusage uso {};
    if (wait4(pid, &estado, 0, &uso) < 0) return m;
    m.segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    m.picoKiB = uso.ru_maxrss;
    m.ok = WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
    return m;
}

// Runs `vezes` processes one after the other; total wall time, largest peak.
Medida executarVarias(const std::vector<std::vector<std::string>>& comandos) {
    Medida total;
    total.ok = true;
    for (const auto& argv : comandos) {
        const Medida m = executar(argv);
        total.segundos += m.segundos;
        total.picoKiB = std::max(total.picoKiB, m.picoKiB);
        total.ok = total.ok && m.ok;
    }
    return total;
}

void criarArquivo(const fs::path& p, std::size_t tamanho) {
    std::ofstream out(p, std::ios::binary);
    std::vector<char> bloco(1 << 20);
    for (std::size_t i = 0; i < bloco.size(); ++i) bloco[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (std::size_t feito = 0; feito < tamanho;) {
        const std::size_t n = std::min(bloco.size(), tamanho - feito);
        out.write(bloco.data(), static_cast<std::streamsize>(n));
        feito += n;
    }
}

// The child: signing-bench --child attached|detached THUMBPRINT OUT_FOLDER FILE...
int filho(int argc, char** argv) {
    if (argc < 6) return 2;
    const int separada = std::strcmp(argv[2], "detached") == 0 ? 1 : 0;
    orv::signing::Signer signer;
    for (int i = 5; i < argc; ++i) {
        const fs::path entrada = argv[i];
        const fs::path saida = fs::path(argv[4]) / entrada.filename();
        const int status = signer.assineArquivo(entrada.string(), saida.string(), "", argv[3], separada, 0);
        if (status != 1) {
            std::fprintf(stderr, "signing-bench: %s gave %d\n", entrada.c_str(), status);
            return 1;
        }
    }
    return 0;
}

std::string celula(const Medida& m) {
    char texto[64];
    if (!m.ok) std::snprintf(texto, sizeof texto, "%24s", "failed");
    else std::snprintf(texto, sizeof texto, "%10.3f s %9.1f MB", m.segundos, m.picoKiB / 1024.0);
    return texto;
}

void linha(const std::string& caso, const Medida& nossa, const Medida& openssl) {
    std::printf("%-24s %s   %s\n", caso.c_str(), celula(nossa).c_str(), celula(openssl).c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return filho(argc, argv);
    const bool manter = argc > 1 && std::strcmp(argv[1], "--keep") == 0;

    const char* tmp = std::getenv("TMPDIR");
    std::string modelo = std::string(tmp && *tmp ? tmp : "/tmp") + "/signing-bench-XXXXXX";
    if (!mkdtemp(modelo.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path pasta = modelo;
    // The engine's state (stores, keys) lives in the bench's own tree.
    setenv("ORVSIGNER_USER_DIR", (pasta / "user").c_str(), 1);
    setenv("ORVSIGNER_MACHINE_DIR", (pasta / "machine").c_str(), 1);
    setenv("ORVSIGNER_CONFIG_DIR", (pasta / "config").c_str(), 1);

    const std::string chave = (pasta / "key.pem").string(), certificado = (pasta / "cert.pem").string();
    if (!executar({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", chave, "-out", certificado,
                   "-subj", "/CN=signing-bench", "-days", "3650"},
                  true)
             .ok) {
        std::fprintf(stderr, "cannot make a key with openssl\n");
        return 1;
    }
    std::string thumbprint;
    try {
        FILE* f = std::fopen(chave.c_str(), "r");
        EVP_PKEY* pkey = f ? PEM_read_PrivateKey(f, nullptr, nullptr, nullptr) : nullptr;
        if (f) std::fclose(f);
        if (!pkey) throw std::runtime_error("cannot read the key");
        const orv::crypt::KeyProviderLink vinculo = orv::crypt::KeyProvider::storeKey(pkey);
        EVP_PKEY_free(pkey);
        orv::crypt::CertificateContext cert = orv::crypt::CertificateContext::fromFile(certificado);
        cert.properties().setKeyProviderLink(vinculo);
        thumbprint = orv::crypt::CertificateStore::open(orv::crypt::StoreScope::CurrentUser, "MY")
                         .add(cert, orv::crypt::AddDisposition::Always)
                         .thumbprint();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "signing-bench: %s\n", e.what());
        return 1;
    }
    const std::string eu = fs::read_symlink("/proc/self/exe").string();
    const fs::path saidas = pasta / "out";
    fs::create_directories(saidas);

    std::printf("%-24s %24s   %24s\n", "case", "assineArquivo (wall, RSS)", "openssl cms -sign");
    struct Tamanho {
        const char* nome;
        std::size_t bytes;
    };
    for (const Tamanho& t : {Tamanho{"1 KB", 1024}, Tamanho{"1 MB", 1u << 20}, Tamanho{"100 MB", 100u << 20}}) {
        const fs::path entrada = pasta / ("doc-" + std::to_string(t.bytes));
        criarArquivo(entrada, t.bytes);
        for (const char* modo : {"attached", "detached"}) {
            const Medida nossa = executar({eu, "--child", modo, thumbprint, saidas.string(), entrada.string()});
            std::vector<std::string> ossl{"openssl", "cms", "-sign", "-binary", "-md", "sha1", "-in", entrada.string(),
                                          "-signer", certificado, "-inkey", chave, "-outform", "DER",
                                          "-out", (saidas / "openssl.p7").string()};
            if (std::strcmp(modo, "attached") == 0) ossl.push_back("-nodetach");
            linha(std::string(t.nome) + " " + modo, nossa, executar(ossl));
        }
        fs::remove(entrada);
    }

    const fs::path pequenos = pasta / "small";
    fs::create_directories(pequenos);
    std::vector<std::string> filhoLote{eu, "--child", "attached", thumbprint, saidas.string()};
    std::vector<std::vector<std::string>> opensslLote;
    for (int i = 0; i < 1000; ++i) {
        const fs::path p = pequenos / ("f" + std::to_string(i));
        criarArquivo(p, 1024);
        filhoLote.push_back(p.string());
        opensslLote.push_back({"openssl", "cms", "-sign", "-binary", "-md", "sha1", "-nodetach", "-in", p.string(),
                               "-signer", certificado, "-inkey", chave, "-outform", "DER", "-out",
                               (saidas / ("o" + std::to_string(i))).string()});
    }
    linha("1000 x 1 KB attached", executar(filhoLote), executarVarias(opensslLote));

    if (manter) std::printf("files kept in %s\n", pasta.c_str());
    else fs::remove_all(pasta);
    return 0;
}
