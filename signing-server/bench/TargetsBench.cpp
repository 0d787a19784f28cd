// targets-bench: the suite's performance targets measured end to end through
// the COM classes of OrvSignerCOM, beside OpenSSL on the same inputs in the
// same run, printed as ratios (ours / OpenSSL's):
//
//   1. attached verification of 100 MB and 1 GB (Verificador.verifiqueAssinatura)
//      vs `openssl cms -verify`: wall time and peak memory;
//   2. the first revocation check against a CRL of 200,000 entries
//      (Certificado.inicialize + verificarCRL) vs `openssl verify -crl_check`,
//      peak memory, and the check from a second object in the same process;
//   3. signing a 1 MB file from a script (orv-script ... assineArquivo) vs
//      `openssl cms -sign`, and the CPU time of creating an object through
//      the script host.
//
//   targets-bench [--no-1g]
//   (TARGETS_BENCH_MODULE, _REGSVR, _SCRIPT, _CERTUTIL: another build's programs;
//   TARGETS_BENCH_KEEP=1 keeps the temporary folder, for profiling a child run)
//
// Every measured run is a child process (this program re-executed, the
// script host, or openssl), so each peak RSS (wait4) and CPU time is that
// run's own. Everything lives in a private temporary folder under /tmp
// (certificates, the state tree the server reads, the big files), removed
// at the end. Build it in Release for meaningful figures. Not run by CTest.

#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Runtime.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/TrustGate.h"
#include "platform/os/testing/MedidaBench.h"
#include "signing-server/interfaces/ICertificado.h"
#include "signing-server/interfaces/IVerificador.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using orv::com::FAILED;
using orv::com::INT;
using orv::signing::ICertificado;
using orv::signing::IVerificador;
using orv::testing::bench::Medida;

namespace {

// Runs argv as a child (no shell), its stdout captured; wall, CPU, peak RSS.
Medida run(const std::vector<std::string>& argv) {
    return orv::testing::bench::medirFilho(argv, orv::testing::bench::SaidaFilho::Capturada);
}

double ratio(double a, double b) { return orv::testing::bench::razao(a, b); }

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "targets-bench: %s\n", what.c_str());
    std::exit(1);
}

// A CRL of `entries` entries (none of them the signer) signed by the root,
// with a nextUpdate far ahead. Made here: `openssl ca` would take minutes.
void makeCrl(const fs::path& rootPem, const fs::path& rootKey, const fs::path& out, int entries) {
    FILE* f = std::fopen(rootPem.c_str(), "r");
    X509* root = f ? PEM_read_X509(f, nullptr, nullptr, nullptr) : nullptr;
    if (f) std::fclose(f);
    f = std::fopen(rootKey.c_str(), "r");
    EVP_PKEY* key = f ? PEM_read_PrivateKey(f, nullptr, nullptr, nullptr) : nullptr;
    if (f) std::fclose(f);
    if (!root || !key) fail("cannot read the root");
    X509_CRL* crl = X509_CRL_new();
    X509_CRL_set_version(crl, X509_CRL_VERSION_2);
    X509_CRL_set_issuer_name(crl, X509_get_subject_name(root));
    ASN1_TIME* t = ASN1_TIME_set(nullptr, std::time(nullptr) - 3600);
    X509_CRL_set1_lastUpdate(crl, t);
    ASN1_TIME_set(t, std::time(nullptr) + 30L * 86400);
    X509_CRL_set1_nextUpdate(crl, t);
    ASN1_TIME_set(t, std::time(nullptr) - 86400);
    for (int i = 0; i < entries; ++i) {
        X509_REVOKED* r = X509_REVOKED_new();
        BIGNUM* bn = BN_new();
        BN_set_word(bn, 0x7000000000ULL + static_cast<unsigned long long>(i) * 7919ULL);
        ASN1_INTEGER* serial = BN_to_ASN1_INTEGER(bn, nullptr);
        X509_REVOKED_set_serialNumber(r, serial);
        X509_REVOKED_set_revocationDate(r, t);
        ASN1_INTEGER_free(serial);
        BN_free(bn);
        X509_CRL_add0_revoked(crl, r);
    }
    ASN1_TIME_free(t);
    X509_CRL_sort(crl);
    if (X509_CRL_sign(crl, key, EVP_sha256()) <= 0) fail("cannot sign the CRL");
    FILE* o = std::fopen(out.c_str(), "w");
    PEM_write_X509_CRL(o, crl);
    std::fclose(o);
    X509_CRL_free(crl);
    EVP_PKEY_free(key);
    X509_free(root);
}

// ---- the child runs ------------------------------------------------------------

int childVerify(const char* signature) {
    orv::com::CoInitialize(nullptr);
    orv::com::ComPtr<IVerificador> v;
    if (FAILED(orv::com::createInstance("OrvSignerCOM.Verificador", v))) return 2;
    orv::com::Bstr path{std::string_view(signature)};
    INT status = 0, signatureStatus = 0;
    v->verifiqueAssinatura(path.get(), &status);
    v->getStatusAssinatura(0, &signatureStatus);
    std::printf("%d %d %ld\n", status, signatureStatus, orv::testing::bench::picoProprioKiB());
    v.reset();
    orv::com::CoUninitialize();
    return status == 1 && signatureStatus == 1 ? 0 : 1;
}

int childCrl(const char* thumbprint) {
    orv::com::CoInitialize(nullptr);
    double ms[2] = {0, 0};
    INT result[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        const auto start = Clock::now();
        orv::com::ComPtr<ICertificado> c;
        if (FAILED(orv::com::createInstance("OrvSignerCOM.Certificado", c))) return 2;
        orv::com::Bstr hash{std::string_view(thumbprint)};
        c->inicialize(hash.get());
        c->verificarCRL(&result[k]);
        ms[k] = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    std::printf("%.3f %.3f %d %d %ld\n", ms[0], ms[1], result[0], result[1], orv::testing::bench::picoProprioKiB());
    orv::com::CoUninitialize();
    return result[0] == 1 && result[1] == 1 ? 0 : 1;
}

// The programs measured; another build's (an earlier commit's, for a
// before/after comparison) through TARGETS_BENCH_<NAME> variables.
std::string tool(const char* variable, const char* built) {
    const char* other = std::getenv(variable);
    return other && *other ? other : built;
}

// ---- the parent's steps -------------------------------------------------------

// The programs measured, the private folder, and the root and signer that
// every case uses (the signer imported into "MY", the root trusted).
struct Bench {
    std::string self, module, regsvr, script, certutil;
    fs::path dir;
    std::string root, signer, thumbprint;
};

void must(const Medida& r, const char* what) {
    if (r.status != 0) fail(std::string(what) + " failed");
}

Bench prepare() {
    Bench b;
    b.self = fs::canonical("/proc/self/exe").string();
    b.module = tool("TARGETS_BENCH_MODULE", ORV_SIGNER_MODULE);
    b.regsvr = tool("TARGETS_BENCH_REGSVR", ORV_REGSVR);
    b.script = tool("TARGETS_BENCH_SCRIPT", ORV_SCRIPT);
    b.certutil = tool("TARGETS_BENCH_CERTUTIL", ORV_CERTUTIL);

    b.dir = orv::testing::bench::pastaPrivada("/tmp/targets-bench-XXXXXX");
    if (b.dir.empty()) fail("cannot make a temporary folder");
    orv::testing::bench::apontarEstadoPara(b.dir);
    ::setenv("TMPDIR", b.dir.c_str(), 1);
    return b;
}

void makeCertificates(Bench& b) {
    const fs::path& dir = b.dir;
    b.root = (dir / "root").string();
    b.signer = (dir / "signer").string();
    const std::string& root = b.root;
    const std::string& signer = b.signer;
    must(run(orv::testing::bench::comandoRaiz(root)), "openssl req (root)");
    must(run(orv::testing::bench::comandoPedidoAssinante(signer)), "openssl req (signer)");
    {
        std::ofstream ext(dir / "signer.ext");
        ext << "keyUsage=critical,digitalSignature,nonRepudiation\n";
    }
    must(run({"openssl", "x509", "-req", "-in", signer + ".csr", "-CA", root + ".pem", "-CAkey", root + ".key",
              "-CAcreateserial", "-days", "3650", "-sha256", "-extfile", (dir / "signer.ext").string(), "-out",
              signer + ".pem"}),
         "openssl x509 (signer)");
    must(run({"openssl", "pkcs12", "-export", "-in", signer + ".pem", "-inkey", signer + ".key", "-passout", "pass:",
              "-out", signer + ".p12"}),
         "openssl pkcs12");
}

void installServer(Bench& b) {
    {
        std::ofstream empty(b.dir / "password");
    }
    must(run({b.regsvr, "/s", b.module}), "registering OrvSignerCOM");
    must(run({b.certutil, "import", "--user", "MY", b.signer + ".p12", "--password-file",
              (b.dir / "password").string()}),
         "importing the signer");
    {
        orv::crypt::TrustGate::Scoped accept([](const auto&, auto) { return true; });
        orv::crypt::CertificateStore::open(orv::crypt::StoreScope::CurrentUser, "ROOT")
            .add(orv::crypt::CertificateContext::fromFile(b.root + ".pem"), orv::crypt::AddDisposition::UseExisting);
    }
    b.thumbprint = orv::crypt::CertificateContext::fromFile(b.signer + ".pem").thumbprint();
}

// ---- 3. object creation and signing 1 MB from a script -----------------------
void benchScript(const Bench& b) {
    const std::vector<std::string> criar = {b.script, "OrvSignerCOM.Assinador", "setFormatoDadosMemoria", "0"};
    const double hostCpu = orv::testing::bench::cpuMedio({b.script, "--help"}, 50);
    const double createCpu = orv::testing::bench::cpuMedio(criar, 50);
    const Medida create = orv::testing::bench::melhorDe(criar, 5);
    std::printf("object creation through the script host: %.1f ms CPU for the whole run (the host alone: %.1f ms;"
                " mean of 50 runs), %.1f ms wall\n",
                createCpu * 1e3, hostCpu * 1e3, create.segundos * 1e3);
    const fs::path doc = b.dir / "one.bin";
    orv::testing::bench::criarArquivo(doc, 1u << 20, true);
    const Medida ours = orv::testing::bench::melhorDe(
        {b.script, "OrvSignerCOM.Assinador", "assineArquivo", doc.string(), "\"\"", "\"\"", b.thumbprint}, 5);
    if (ours.saida.find("__status=1") == std::string::npos)
        fail("signing through the script host failed: " + ours.saida);
    const Medida theirs = orv::testing::bench::melhorDe(
        {"openssl", "cms", "-sign", "-binary", "-nodetach", "-md", "sha1", "-in", doc.string(), "-signer",
         b.signer + ".pem", "-inkey", b.signer + ".key", "-outform", "DER", "-out",
         (b.dir / "one.openssl.p7s").string()},
        5);
    std::printf("signing 1 MB from a script: ours %.1f ms, openssl cms -sign %.1f ms, ratio %.2f"
                " (peak %ld KiB / %ld KiB)\n\n",
                ours.segundos * 1e3, theirs.segundos * 1e3, ratio(ours.segundos, theirs.segundos), ours.picoKiB,
                theirs.picoKiB);
}

// ---- 2. revocation against a CRL of 200,000 entries --------------------------
void benchRevocation(const Bench& b) {
    const fs::path crl = b.dir / "root.crl.pem";
    makeCrl(b.root + ".pem", b.root + ".key", crl, 200000);
    must(run({b.certutil, "import-crl", "--user", "CA", crl.string()}), "importing the CRL");
    const Medida ours = run({b.self, "--child-crl", b.thumbprint});
    double first = 0, second = 0;
    int r1 = 0, r2 = 0;
    long own = 0;
    std::sscanf(ours.saida.c_str(), "%lf %lf %d %d %ld", &first, &second, &r1, &r2, &own);
    const Medida theirs = run({"openssl", "verify", "-crl_check", "-CAfile", b.root + ".pem", "-CRLfile", crl.string(),
                               b.signer + ".pem"});
    std::printf("first check against 200,000 entries: ours %.1f ms (statuses %d, %d), openssl verify -crl_check"
                " %.1f ms, ratio %.2f\n",
                first, r1, r2, theirs.segundos * 1e3, ratio(first / 1e3, theirs.segundos));
    std::printf("  peak memory: ours %.1f MiB (whole process; %.1f MiB with the bench's size at fork),"
                " openssl %.1f MiB (with it), ratio %.2f\n",
                own / 1024.0, ours.picoKiB / 1024.0, theirs.picoKiB / 1024.0,
                ratio(static_cast<double>(own), static_cast<double>(theirs.picoKiB)));
    std::printf("  check from a second object in the same process: %.2f ms\n\n", second);
}

// ---- 1. attached verification -------------------------------------------------
void benchVerification(const Bench& b, const char* name, std::uint64_t size) {
    const fs::path doc = b.dir / "big.bin";
    orv::testing::bench::criarArquivo(doc, size, true);
    const Medida signing =
        run({b.script, "OrvSignerCOM.Assinador", "assineArquivo", doc.string(), "\"\"", "\"\"", b.thumbprint});
    if (signing.saida.find("__status=1") == std::string::npos) fail("signing the big file failed");
    fs::remove(doc);
    const fs::path p7s = b.dir / "big.bin.p7s";
    const Medida ours = run({b.self, "--child-verify", p7s.string()});
    const Medida theirs = run({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-purpose", "any", "-in",
                               p7s.string(), "-CAfile", b.root + ".pem", "-out", "/dev/null"});
    std::printf("attached verification of %s: ours %.2f s (%s), openssl cms -verify %.2f s (%s), ratio %.2f\n", name,
                ours.segundos, ours.status == 0 ? "valid" : "NOT VALID", theirs.segundos,
                theirs.status == 0 ? "valid" : "NOT VALID", ratio(ours.segundos, theirs.segundos));
    int verdict = 0, signatureVerdict = 0;
    long own = 0;
    std::sscanf(ours.saida.c_str(), "%d %d %ld", &verdict, &signatureVerdict, &own);
    std::printf("  peak memory: ours %.1f MiB (%.1f MiB with the bench's size at fork), openssl %.1f MiB (with"
                " it), ratio %.2f\n\n",
                own / 1024.0, ours.picoKiB / 1024.0, theirs.picoKiB / 1024.0,
                ratio(static_cast<double>(own), static_cast<double>(theirs.picoKiB)));
    fs::remove(p7s);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--child-verify") == 0) return childVerify(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "--child-crl") == 0) return childCrl(argv[2]);
    const bool oneGigabyte = !(argc >= 2 && std::strcmp(argv[1], "--no-1g") == 0);
    Bench bench = prepare();
    makeCertificates(bench);
    installServer(bench);

    std::printf("targets-bench: ratios are ours / OpenSSL's (below 1: ours is faster or smaller)\n\n");
    benchScript(bench);
    benchRevocation(bench);
    benchVerification(bench, "100 MB", 100ull << 20);
    if (oneGigabyte) benchVerification(bench, "1 GB", 1ull << 30);

    // Kept for a profiler's runs of the children (--child-crl, --child-verify)
    // when TARGETS_BENCH_KEEP is set; the big files are gone already.
    if (const char* keep = std::getenv("TARGETS_BENCH_KEEP"); keep && *keep) {
        std::printf("kept: %s\n", bench.dir.c_str());
        return 0;
    }
    std::error_code ec;
    fs::remove_all(bench.dir, ec);
    return 0;
}
