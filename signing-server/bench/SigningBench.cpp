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

#include <openssl/pem.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/KeyProvider.h"
#include "platform/os/testing/MedidaBench.h"
#include "signing-server/engine/Signer.h"

namespace fs = std::filesystem;

namespace {

using orv::testing::bench::Medida;
using orv::testing::bench::SaidaFilho;
using orv::testing::bench::criarArquivo;
using orv::testing::bench::medirFilho;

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

void linha(const std::string& caso, const Medida& nossa, const Medida& openssl) {
    std::printf("%-24s %s   %s\n", caso.c_str(), orv::testing::bench::celulaMedida(nossa, 24, 9).c_str(),
                orv::testing::bench::celulaMedida(openssl, 24, 9).c_str());
    std::fflush(stdout);
}

// The bench's key and self-signed certificate, made by openssl and put with
// the key link into "MY"; the certificate's thumbprint, or empty on failure.
std::string criarCredencial(const std::string& chave, const std::string& certificado) {
    if (!medirFilho(orv::testing::bench::comandoAutoassinado(chave, certificado, "signing-bench"),
                    SaidaFilho::Silenciada)
             .ok()) {
        std::fprintf(stderr, "cannot make a key with openssl\n");
        return {};
    }
    try {
        FILE* f = std::fopen(chave.c_str(), "r");
        EVP_PKEY* pkey = f ? PEM_read_PrivateKey(f, nullptr, nullptr, nullptr) : nullptr;
        if (f) std::fclose(f);
        if (!pkey) throw std::runtime_error("cannot read the key");
        const orv::crypt::KeyProviderLink vinculo = orv::crypt::KeyProvider::storeKey(pkey);
        EVP_PKEY_free(pkey);
        orv::crypt::CertificateContext cert = orv::crypt::CertificateContext::fromFile(certificado);
        cert.properties().setKeyProviderLink(vinculo);
        return orv::crypt::CertificateStore::open(orv::crypt::StoreScope::CurrentUser, "MY")
            .add(cert, orv::crypt::AddDisposition::Always)
            .thumbprint();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "signing-bench: %s\n", e.what());
        return {};
    }
}

// What every case needs: the folder, this program, the key and its certificate.
struct Bancada {
    fs::path pasta, saidas;
    std::string eu, chave, certificado, thumbprint;
};

// `openssl cms -sign` of `entrada` with the bench's key.
std::vector<std::string> opensslAssina(const Bancada& b, const fs::path& entrada, const fs::path& saida) {
    return {"openssl", "cms",   "-sign",  "-binary", "-md",      "sha1", "-in",  entrada.string(),
            "-signer", b.certificado, "-inkey", b.chave, "-outform", "DER",  "-out", saida.string()};
}

// 1 KB, 1 MB and 100 MB, attached and detached.
void medirTamanhos(const Bancada& b) {
    struct Tamanho {
        const char* nome;
        std::size_t bytes;
    };
    for (const Tamanho& t : {Tamanho{"1 KB", 1024}, Tamanho{"1 MB", 1u << 20}, Tamanho{"100 MB", 100u << 20}}) {
        const fs::path entrada = b.pasta / ("doc-" + std::to_string(t.bytes));
        criarArquivo(entrada, t.bytes);
        for (const char* modo : {"attached", "detached"}) {
            const Medida nossa = medirFilho({b.eu, "--child", modo, b.thumbprint, b.saidas.string(), entrada.string()});
            std::vector<std::string> ossl = opensslAssina(b, entrada, b.saidas / "openssl.p7");
            if (std::strcmp(modo, "attached") == 0) ossl.push_back("-nodetach");
            linha(std::string(t.nome) + " " + modo, nossa, medirFilho(ossl));
        }
        fs::remove(entrada);
    }
}

// 1,000 files of 1 KB: one Signer in one process, against one openssl run a file.
void medirLote(const Bancada& b) {
    const fs::path pequenos = b.pasta / "small";
    fs::create_directories(pequenos);
    std::vector<std::string> filhoLote{b.eu, "--child", "attached", b.thumbprint, b.saidas.string()};
    std::vector<std::vector<std::string>> opensslLote;
    for (int i = 0; i < 1000; ++i) {
        const fs::path p = pequenos / ('f' + std::to_string(i));
        criarArquivo(p, 1024);
        filhoLote.push_back(p.string());
        std::vector<std::string> ossl = opensslAssina(b, p, b.saidas / ('o' + std::to_string(i)));
        ossl.insert(ossl.begin() + 6, "-nodetach");
        opensslLote.push_back(std::move(ossl));
    }
    linha("1000 x 1 KB attached", medirFilho(filhoLote), orv::testing::bench::medirEmSerie(opensslLote));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return filho(argc, argv);
    const bool manter = argc > 1 && std::strcmp(argv[1], "--keep") == 0;

    Bancada b;
    b.pasta = orv::testing::bench::pastaPrivada(orv::testing::bench::modeloSobTmpdir("signing-bench"));
    if (b.pasta.empty()) {
        std::perror("mkdtemp");
        return 1;
    }
    orv::testing::bench::apontarEstadoPara(b.pasta);
    b.chave = (b.pasta / "key.pem").string();
    b.certificado = (b.pasta / "cert.pem").string();
    b.thumbprint = criarCredencial(b.chave, b.certificado);
    if (b.thumbprint.empty()) return 1;
    b.eu = fs::read_symlink("/proc/self/exe").string();
    b.saidas = b.pasta / "out";
    fs::create_directories(b.saidas);

    std::printf("%-24s %24s   %24s\n", "case", "assineArquivo (wall, RSS)", "openssl cms -sign");
    medirTamanhos(b);
    medirLote(b);

    if (manter) std::printf("files kept in %s\n", b.pasta.c_str());
    else fs::remove_all(b.pasta);
    return 0;
}
