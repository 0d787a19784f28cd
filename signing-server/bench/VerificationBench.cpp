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

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/TrustGate.h"
#include "signing-server/engine/Verifier.h"

namespace fs = std::filesystem;

namespace {

using Relogio = std::chrono::steady_clock;

bool executar(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int nulo = open("/dev/null", O_WRONLY);
        dup2(nulo, 1);
        dup2(nulo, 2);
        execvp(args[0], args.data());
        _exit(127);
    }
    int estado = 0;
    if (pid < 0 || waitpid(pid, &estado, 0) < 0) return false;
    return WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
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

double segundos(Relogio::time_point inicio) {
    return std::chrono::duration<double>(Relogio::now() - inicio).count();
}

}  // namespace

int main() {
    char modelo[] = "/tmp/verification-bench-XXXXXX";
    if (!mkdtemp(modelo)) return 1;
    const fs::path raiz = modelo;
    setenv("ORVSIGNER_USER_DIR", (raiz / "user").c_str(), 1);
    setenv("ORVSIGNER_MACHINE_DIR", (raiz / "machine").c_str(), 1);
    setenv("ORVSIGNER_CONFIG_DIR", (raiz / "config").c_str(), 1);
    setenv("TMPDIR", raiz.c_str(), 1);

    const std::string r = (raiz / "root").string(), s = (raiz / "signer").string();
    bool ok = executar({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-sha256", "-days", "3650",
                        "-subj", "/CN=Bench Root", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                        "keyUsage=critical,keyCertSign,cRLSign", "-keyout", r + ".key", "-out", r + ".pem"});
    ok = ok && executar({"openssl", "req", "-new", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=Bench Signer",
                         "-keyout", s + ".key", "-out", s + ".csr"});
    ok = ok && executar({"openssl", "x509", "-req", "-in", s + ".csr", "-CA", r + ".pem", "-CAkey", r + ".key",
                         "-CAcreateserial", "-days", "3650", "-sha256", "-out", s + ".pem"});
    if (!ok) {
        std::fprintf(stderr, "verification-bench: openssl could not make the certificates\n");
        return 1;
    }
    {
        orv::crypt::TrustGate::Scoped aceitar([](const auto&, auto) { return true; });
        orv::crypt::CertificateStore::open(orv::crypt::StoreScope::CurrentUser, "ROOT")
            .add(orv::crypt::CertificateContext::fromFile(r + ".pem"), orv::crypt::AddDisposition::UseExisting);
    }

    auto assinar = [&](const fs::path& doc, const fs::path& sig) {
        return executar({"openssl", "cms", "-sign", "-binary", "-nodetach", "-md", "sha256", "-outform", "DER",
                         "-in", doc.string(), "-signer", s + ".pem", "-inkey", s + ".key", "-out", sig.string()});
    };
    auto opensslVerifica = [&](const fs::path& sig) {
        return executar({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-purpose", "any", "-in",
                         sig.string(), "-CAfile", r + ".pem", "-out", "/dev/null"});
    };

    std::printf("%-28s %12s %12s %s\n", "case", "engine s", "openssl s", "signature/certificate/path statuses / openssl");
    const std::pair<const char*, std::size_t> casos[] = {{"1 KB", 1 << 10}, {"1 MB", 1 << 20}, {"100 MB", 100u << 20}};
    for (const auto& [nome, tamanho] : casos) {
        const fs::path doc = raiz / "doc.bin", sig = raiz / "doc.p7s";
        criarArquivo(doc, tamanho);
        if (!assinar(doc, sig)) return 1;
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
        const bool o = opensslVerifica(sig);
        const double openssl = segundos(t0);
        std::printf("%-28s %12.4f %12.4f %s / %s\n", nome, motor, openssl, estados, o ? "valid" : "INVALID");
        fs::remove(doc);
        fs::remove(sig);
    }

    // 1,000 small signatures in a row.
    const int n = 1000;
    std::vector<fs::path> assinaturas;
    for (int i = 0; i < n; ++i) {
        const fs::path doc = raiz / ("p" + std::to_string(i) + ".txt"), sig = raiz / ("p" + std::to_string(i) + ".p7s");
        criarArquivo(doc, 1 << 10);
        if (!assinar(doc, sig)) return 1;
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
        if (opensslVerifica(sig)) ++validosOpenssl;
    const double openssl = segundos(t0);
    std::printf("%-28s %12.4f %12.4f %d / %d valid\n", "1,000 x 1 KB in a row", motor, openssl, validos,
                validosOpenssl);
    fs::remove_all(raiz);
    return 0;
}
