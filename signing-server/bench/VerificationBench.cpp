// verification-bench: Verifier::verifiqueAssinaturaArquivo beside `openssl
// cms -verify -binary` on the same attached signatures: wall time of each.
//
//   verification-bench
//
// A fresh root and signer are made with the openssl command line; the root
// goes into the "ROOT" store of a private state tree (ORVSIGNER_* variables
// point there), so the engine builds and checks the whole path as it does
// for users. Cases: 1 KB, 1 MB and 100 MB attached signatures, and 1,000
// signatures of 1 KB verified in a row by one Verifier in one process
// (openssl: one process per signature, the only way its command line
// verifies them). Not run by CTest.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/TrustGate.h"
#include "platform/os/testing/MedidaBench.h"
#include "signing-server/engine/Verifier.h"

namespace fs = std::filesystem;

namespace {

using Relogio = std::chrono::steady_clock;
using orv::testing::bench::criarArquivo;

bool executar(const std::vector<std::string>& argv) {
    return orv::testing::bench::medirFilho(argv, orv::testing::bench::SaidaFilho::Silenciada).ok();
}

double segundos(Relogio::time_point inicio) {
    return std::chrono::duration<double>(Relogio::now() - inicio).count();
}

// The root (trusted in "ROOT") and the signer it issues, made by openssl.
bool criarCertificados(const std::string& r, const std::string& s) {
    bool ok = executar(orv::testing::bench::comandoRaiz(r));
    ok = ok && executar(orv::testing::bench::comandoPedidoAssinante(s));
    ok = ok && executar({"openssl", "x509", "-req", "-in", s + ".csr", "-CA", r + ".pem", "-CAkey", r + ".key",
                         "-CAcreateserial", "-days", "3650", "-sha256", "-out", s + ".pem"});
    if (!ok) {
        std::fprintf(stderr, "verification-bench: openssl could not make the certificates\n");
        return false;
    }
    orv::crypt::TrustGate::Scoped aceitar([](const auto&, auto) { return true; });
    orv::crypt::CertificateStore::open(orv::crypt::StoreScope::CurrentUser, "ROOT")
        .add(orv::crypt::CertificateContext::fromFile(r + ".pem"), orv::crypt::AddDisposition::UseExisting);
    return true;
}

// The folder, the root's and the signer's file stems.
struct Bancada {
    fs::path raiz;
    std::string r, s;

    bool assinar(const fs::path& doc, const fs::path& sig) const {
        return executar({"openssl", "cms", "-sign", "-binary", "-nodetach", "-md", "sha256", "-outform", "DER",
                         "-in", doc.string(), "-signer", s + ".pem", "-inkey", s + ".key", "-out", sig.string()});
    }
    bool opensslVerifica(const fs::path& sig) const {
        return executar({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-purpose", "any", "-in",
                         sig.string(), "-CAfile", r + ".pem", "-out", "/dev/null"});
    }
};

// 1 KB, 1 MB and 100 MB attached signatures, one at a time.
bool medirTamanhos(const Bancada& b) {
    const std::pair<const char*, std::size_t> casos[] = {{"1 KB", 1 << 10}, {"1 MB", 1 << 20}, {"100 MB", 100u << 20}};
    for (const auto& [nome, tamanho] : casos) {
        const fs::path doc = b.raiz / "doc.bin", sig = b.raiz / "doc.p7s";
        criarArquivo(doc, tamanho);
        if (!b.assinar(doc, sig)) return false;
        orv::signing::Verifier v;
        auto t0 = Relogio::now();
        const int res = v.verifiqueAssinaturaArquivo(sig.string(), "", 0);
        const double motor = segundos(t0);
        const auto* a = v.getAssinatura(0);
        // The engine's three statuses: the bench root publishes no CRL, so the
        // certificate reads -705 and the path 64 (revocation unknown), which
        // openssl, checking no CRL by default, does not look at.
        char estados[64];
        std::snprintf(estados, sizeof estados, "%d/%d/%d", res == 1 && a ? a->statusAssinatura : res,
                      a ? a->statusCertificado : -2, a ? a->statusCadeia : -2);
        t0 = Relogio::now();
        const bool o = b.opensslVerifica(sig);
        const double openssl = segundos(t0);
        std::printf("%-28s %12.4f %12.4f %s / %s\n", nome, motor, openssl, estados, o ? "valid" : "INVALID");
        fs::remove(doc);
        fs::remove(sig);
    }
    return true;
}

// 1,000 small signatures in a row.
bool medirEmSequencia(const Bancada& b) {
    const int n = 1000;
    std::vector<fs::path> assinaturas;
    for (int i = 0; i < n; ++i) {
        const fs::path doc = b.raiz / ('p' + std::to_string(i) + ".txt");
        const fs::path sig = b.raiz / ('p' + std::to_string(i) + ".p7s");
        criarArquivo(doc, 1 << 10);
        if (!b.assinar(doc, sig)) return false;
        assinaturas.push_back(sig);
    }
    orv::signing::Verifier v;
    int validos = 0;
    auto t0 = Relogio::now();
    for (const fs::path& sig : assinaturas)
        if (v.verifiqueAssinaturaArquivo(sig.string(), "", 0) == 1 && v.getAssinatura(0)->statusAssinatura == 1) ++validos;
    const double motor = segundos(t0);
    int validosOpenssl = 0;
    t0 = Relogio::now();
    for (const fs::path& sig : assinaturas)
        if (b.opensslVerifica(sig)) ++validosOpenssl;
    const double openssl = segundos(t0);
    std::printf("%-28s %12.4f %12.4f %d / %d valid\n", "1,000 x 1 KB in a row", motor, openssl, validos,
                validosOpenssl);
    return true;
}

}  // namespace

int main() {
    Bancada b;
    b.raiz = orv::testing::bench::pastaPrivada("/tmp/verification-bench-XXXXXX");
    if (b.raiz.empty()) return 1;
    orv::testing::bench::apontarEstadoPara(b.raiz);
    setenv("TMPDIR", b.raiz.c_str(), 1);

    b.r = (b.raiz / "root").string();
    b.s = (b.raiz / "signer").string();
    if (!criarCertificados(b.r, b.s)) return 1;

    std::printf("%-28s %12s %12s %s\n", "case", "engine s", "openssl s", "signature/certificate/path statuses / openssl");
    if (!medirTamanhos(b) || !medirEmSequencia(b)) return 1;
    fs::remove_all(b.raiz);
    return 0;
}
