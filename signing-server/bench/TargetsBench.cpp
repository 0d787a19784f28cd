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

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "signing-server/interfaces/ICertificado.h"
#include "signing-server/interfaces/IVerificador.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using orv::com::FAILED;
using orv::com::INT;
using orv::signing::ICertificado;
using orv::signing::IVerificador;

namespace {

struct Run {
    double seconds = 0;
    double cpu = 0;  // user + system
    long peakKiB = 0;
    int status = -1;
    std::string out;
};

// Runs argv as a child (no shell), its stdout captured; wall, CPU, peak RSS.
Run run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int pipeFd[2];
    if (::pipe(pipeFd) != 0) return {};
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFd[1], 1);
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, 2);
        ::close(pipeFd[0]);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipeFd[1]);
    Run r;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFd[0], buffer, sizeof buffer)) > 0;) r.out.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFd[0]);
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) < 0) return r;
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    r.peakKiB = usage.ru_maxrss;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return r;
}

// The best of `n` runs (least wall time), for the small cases.
Run best(const std::vector<std::string>& argv, int n) {
    Run b;
    for (int i = 0; i < n; ++i) {
        Run r = run(argv);
        if (i == 0 || r.seconds < b.seconds) b = r;
    }
    return b;
}

void makeFile(const fs::path& p, std::uint64_t size) {
    std::ofstream out(p, std::ios::binary);
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (std::uint64_t done = 0; done < size;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - done));
        block[0] = static_cast<char>(done >> 20);  // no two blocks alike
        out.write(block.data(), static_cast<std::streamsize>(n));
        done += n;
    }
}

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

// The run's own peak resident size (VmHWM of this address space). wait4's
// figure for a child also counts the bench's own size when it forked, an
// upper bound; each child prints this one after its results.
long ownPeakKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

int childVerify(const char* signature) {
    orv::com::CoInitialize(nullptr);
    orv::com::ComPtr<IVerificador> v;
    if (FAILED(orv::com::createInstance("OrvSignerCOM.Verificador", v))) return 2;
    orv::com::Bstr path{std::string_view(signature)};
    INT status = 0, signatureStatus = 0;
    v->verifiqueAssinatura(path.get(), &status);
    v->getStatusAssinatura(0, &signatureStatus);
    std::printf("%d %d %ld\n", status, signatureStatus, ownPeakKiB());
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
    std::printf("%.3f %.3f %d %d %ld\n", ms[0], ms[1], result[0], result[1], ownPeakKiB());
    orv::com::CoUninitialize();
    return result[0] == 1 && result[1] == 1 ? 0 : 1;
}

double ratio(double a, double b) { return b > 0 ? a / b : 0; }

// The programs measured; another build's (an earlier commit's, for a
// before/after comparison) through TARGETS_BENCH_<NAME> variables.
std::string tool(const char* variable, const char* built) {
    const char* other = std::getenv(variable);
    return other && *other ? other : built;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--child-verify") == 0) return childVerify(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "--child-crl") == 0) return childCrl(argv[2]);
    const bool oneGigabyte = !(argc >= 2 && std::strcmp(argv[1], "--no-1g") == 0);
    const std::string self = fs::canonical("/proc/self/exe").string();
    const std::string module = tool("TARGETS_BENCH_MODULE", ORV_SIGNER_MODULE);
    const std::string regsvr = tool("TARGETS_BENCH_REGSVR", ORV_REGSVR);
    const std::string script = tool("TARGETS_BENCH_SCRIPT", ORV_SCRIPT);
    const std::string certutil = tool("TARGETS_BENCH_CERTUTIL", ORV_CERTUTIL);

    char pattern[] = "/tmp/targets-bench-XXXXXX";
    if (!::mkdtemp(pattern)) fail("cannot make a temporary folder");
    const fs::path dir = pattern;
    ::setenv("ORVSIGNER_USER_DIR", (dir / "user").c_str(), 1);
    ::setenv("ORVSIGNER_MACHINE_DIR", (dir / "machine").c_str(), 1);
    ::setenv("ORVSIGNER_CONFIG_DIR", (dir / "config").c_str(), 1);
    ::setenv("TMPDIR", dir.c_str(), 1);

    const std::string root = (dir / "root").string(), signer = (dir / "signer").string();
    auto must = [](const Run& r, const char* what) {
        if (r.status != 0) fail(std::string(what) + " failed");
    };
    must(run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-sha256", "-days", "3650", "-subj",
              "/CN=Bench Root", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
              "keyUsage=critical,keyCertSign,cRLSign", "-keyout", root + ".key", "-out", root + ".pem"}),
         "openssl req (root)");
    must(run({"openssl", "req", "-new", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=Bench Signer", "-keyout",
              signer + ".key", "-out", signer + ".csr"}),
         "openssl req (signer)");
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
    {
        std::ofstream empty(dir / "password");
    }
    must(run({regsvr, "/s", module}), "registering OrvSignerCOM");
    must(run({certutil, "import", "--user", "MY", signer + ".p12", "--password-file", (dir / "password").string()}),
         "importing the signer");
    {
        orv::crypt::TrustGate::Scoped accept([](const auto&, auto) { return true; });
        orv::crypt::CertificateStore::open(orv::crypt::StoreScope::CurrentUser, "ROOT")
            .add(orv::crypt::CertificateContext::fromFile(root + ".pem"), orv::crypt::AddDisposition::UseExisting);
    }
    const std::string thumbprint = orv::crypt::CertificateContext::fromFile(signer + ".pem").thumbprint();

    std::printf("targets-bench: ratios are ours / OpenSSL's (below 1: ours is faster or smaller)\n\n");

    // ---- 3. object creation and signing 1 MB from a script -----------------------
    {
        const Run host = best({script, "--help"}, 5);
        const Run create = best({script, "OrvSignerCOM.Assinador", "setFormatoDadosMemoria", "0"}, 5);
        std::printf("object creation through the script host: %.1f ms CPU for the whole run (the host alone: %.1f ms),"
                    " %.1f ms wall\n",
                    create.cpu * 1e3, host.cpu * 1e3, create.seconds * 1e3);
        const fs::path doc = dir / "one.bin";
        makeFile(doc, 1u << 20);
        const Run ours = best({script, "OrvSignerCOM.Assinador", "assineArquivo", doc.string(), "\"\"", "\"\"",
                               thumbprint},
                              5);
        if (ours.out.find("__status=1") == std::string::npos) fail("signing through the script host failed: " + ours.out);
        const Run theirs = best({"openssl", "cms", "-sign", "-binary", "-nodetach", "-md", "sha1", "-in", doc.string(),
                                 "-signer", signer + ".pem", "-inkey", signer + ".key", "-outform", "DER", "-out",
                                 (dir / "one.openssl.p7s").string()},
                                5);
        std::printf("signing 1 MB from a script: ours %.1f ms, openssl cms -sign %.1f ms, ratio %.2f"
                    " (peak %ld KiB / %ld KiB)\n\n",
                    ours.seconds * 1e3, theirs.seconds * 1e3, ratio(ours.seconds, theirs.seconds), ours.peakKiB,
                    theirs.peakKiB);
    }

    // ---- 2. revocation against a CRL of 200,000 entries --------------------------
    {
        const fs::path crl = dir / "root.crl.pem";
        makeCrl(root + ".pem", root + ".key", crl, 200000);
        must(run({certutil, "import-crl", "--user", "CA", crl.string()}), "importing the CRL");
        const Run ours = run({self, "--child-crl", thumbprint});
        double first = 0, second = 0;
        int r1 = 0, r2 = 0;
        long own = 0;
        std::sscanf(ours.out.c_str(), "%lf %lf %d %d %ld", &first, &second, &r1, &r2, &own);
        const Run theirs = run({"openssl", "verify", "-crl_check", "-CAfile", root + ".pem", "-CRLfile", crl.string(),
                                signer + ".pem"});
        std::printf("first check against 200,000 entries: ours %.1f ms (statuses %d, %d), openssl verify -crl_check"
                    " %.1f ms, ratio %.2f\n",
                    first, r1, r2, theirs.seconds * 1e3, ratio(first / 1e3, theirs.seconds));
        std::printf("  peak memory: ours %.1f MiB (whole process; %.1f MiB with the bench's size at fork),"
                    " openssl %.1f MiB (with it), ratio %.2f\n",
                    own / 1024.0, ours.peakKiB / 1024.0, theirs.peakKiB / 1024.0,
                    ratio(static_cast<double>(own), static_cast<double>(theirs.peakKiB)));
        std::printf("  check from a second object in the same process: %.2f ms\n\n", second);
    }

    // ---- 1. attached verification -------------------------------------------------
    std::vector<std::pair<const char*, std::uint64_t>> sizes{{"100 MB", 100ull << 20}};
    if (oneGigabyte) sizes.push_back({"1 GB", 1ull << 30});
    for (const auto& [name, size] : sizes) {
        const fs::path doc = dir / "big.bin";
        makeFile(doc, size);
        const Run signing = run({script, "OrvSignerCOM.Assinador", "assineArquivo", doc.string(), "\"\"", "\"\"",
                                 thumbprint});
        if (signing.out.find("__status=1") == std::string::npos) fail("signing the big file failed");
        fs::remove(doc);
        const fs::path p7s = dir / "big.bin.p7s";
        const Run ours = run({self, "--child-verify", p7s.string()});
        const Run theirs = run({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-purpose", "any", "-in",
                                p7s.string(), "-CAfile", root + ".pem", "-out", "/dev/null"});
        std::printf("attached verification of %s: ours %.2f s (%s), openssl cms -verify %.2f s (%s), ratio %.2f\n", name,
                    ours.seconds, ours.status == 0 ? "valid" : "NOT VALID", theirs.seconds,
                    theirs.status == 0 ? "valid" : "NOT VALID", ratio(ours.seconds, theirs.seconds));
        int verdict = 0, signatureVerdict = 0;
        long own = 0;
        std::sscanf(ours.out.c_str(), "%d %d %ld", &verdict, &signatureVerdict, &own);
        std::printf("  peak memory: ours %.1f MiB (%.1f MiB with the bench's size at fork), openssl %.1f MiB (with"
                    " it), ratio %.2f\n\n",
                    own / 1024.0, ours.peakKiB / 1024.0, theirs.peakKiB / 1024.0,
                    ratio(static_cast<double>(own), static_cast<double>(theirs.peakKiB)));
        fs::remove(p7s);
    }

    // Kept for a profiler's runs of the children (--child-crl, --child-verify)
    // when TARGETS_BENCH_KEEP is set; the big files are gone already.
    if (const char* keep = std::getenv("TARGETS_BENCH_KEEP"); keep && *keep) {
        std::printf("kept: %s\n", dir.c_str());
        return 0;
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
