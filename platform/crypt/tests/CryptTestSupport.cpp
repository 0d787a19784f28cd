/*
 * Builds the fixtures the crypt tests share: paths and contexts from the PKI folder that
 * ORV_TEST_PKI_DIR names, its tab-separated manifest, whole-file reads and writes, and a runner
 * that feeds a child program's stdin and collects its stdout and stderr through one pipe. Calendar
 * moments become FileTime as 100 ns ticks, and unixSecondsText subtracts the same offset that utc
 * adds, so the two invert each other to the second. makeCert builds self-signed v3 certificates,
 * each signed with the one EC P-256 key that testKey makes once per process and then reuses.
 */
#include "CryptTestSupport.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace orv::crypt::testing {

namespace fs = std::filesystem;

fs::path pki(const std::string& name) { return fs::path(ORV_TEST_PKI_DIR) / name; }
// Certificates are read from stem.der and CRLs from stem.crl.
CertificateContext pkiCert(const std::string& stem) { return CertificateContext::fromFile(pki(stem + ".der")); }
CrlContext pkiCrl(const std::string& stem) { return CrlContext::fromFile(pki(stem + ".crl")); }

// Only lines with exactly six tab-separated fields become rows; all other lines are skipped, and a
// missing file yields no rows.
std::vector<ManifestRow> manifest() {
    std::vector<ManifestRow> rows;
    std::ifstream in(pki("manifest.tsv"));
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string field;
        while (std::getline(ss, field, '\t')) f.push_back(field);
        if (f.size() == 6) rows.push_back({f[0], f[1], f[2], f[3], f[4], f[5]});
    }
    return rows;
}

Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Throws when the file cannot be opened, so a missing fixture stops the test with its path.
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, ByteView bytes) {
    // Truncates first, so shorter new content leaves no tail of the old file; the tamper tests use
    // this to overwrite stored files.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Keeps a duplicate of the real stdin in saved_, then points descriptor 0 at /dev/null. O_CLOEXEC
// keeps the temporary descriptor out of any program exec'd in the meantime.
StdinNotATerminal::StdinNotATerminal() : saved_(::dup(STDIN_FILENO)) {
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::dup2(null, STDIN_FILENO);
    ::close(null);
}

// Puts the saved stdin back on descriptor 0, then closes the duplicate.
StdinNotATerminal::~StdinNotATerminal() {
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
}

// Both pipes are O_CLOEXEC. Copies made with dup2 onto 0, 1 and 2 do not carry that flag, so only
// those copies reach the exec'd program.
int run(const std::vector<std::string>& argv, std::string* output, const std::string& input) {
    int outPipe[2], inPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(inPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        dup2(inPipe[0], 0);
        // stdout and stderr share one pipe, so their text arrives interleaved in one string.
        dup2(outPipe[1], 1);
        dup2(outPipe[1], 2);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // execvp searches PATH for argv[0]; 127 is the exit code when no program could be started.
        execvp(args[0], args.data());
        _exit(127);
    }
    // The parent closes the ends it does not use. Closing inPipe[1] after writing gives the child
    // EOF on stdin, and closing outPipe[1] lets read return 0 once the child side closes.
    close(outPipe[1]);
    close(inPipe[0]);
    if (!input.empty()) (void)!write(inPipe[1], input.data(), input.size());
    close(inPipe[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    // Retries after EINTR and stops at EOF or at any other error.
    while ((n = read(outPipe[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) text.append(buf, static_cast<std::size_t>(n));
    close(outPipe[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (output) *output = text;
    // A child killed by a signal reports 128 plus the signal number, as a shell does.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Years start in March so that a leap day falls at the end of a year. Example: 1970-01-01 gives y
// = 1969, era 4, yoe 369, doy 306 and doe 135080, and 4*146097 + 135080 - 719468 = 0.
orv::os::FileTime utc(int year, int month, int day, int hour, int minute, int second) {
    // days from civil (1970-01-01 = 0)
    int y = year - (month <= 2);
    int era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = static_cast<unsigned>(y - era * 400);
    unsigned doy = (153u * static_cast<unsigned>(month + (month > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(day) - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    long long days = era * 146097LL + doe - 719468;
    long long secs = days * 86400 + hour * 3600 + minute * 60 + second;
    // Adds the same offset that unixSecondsText subtracts, then scales seconds to 100 ns ticks.
    return orv::os::FileTime(static_cast<std::uint64_t>(secs + 11644473600LL) * 10'000'000ULL);
}

// Reads the fixed positions YYYYMMDDhhmmss and ignores anything after the 14th character, such as
// Z; std::stoi throws on a field that does not start with a digit.
orv::os::FileTime utcStamp(const std::string& s) {
    return utc(std::stoi(s.substr(0, 4)), std::stoi(s.substr(4, 2)), std::stoi(s.substr(6, 2)),
               std::stoi(s.substr(8, 2)), std::stoi(s.substr(10, 2)), std::stoi(s.substr(12, 2)));
}

std::string unixSecondsText(orv::os::FileTime t) {
    return std::to_string(static_cast<long long>(t.ticks() / 10'000'000ULL) - 11644473600LL);
}

// call_once makes a single key, shared by every caller and every thread.
EVP_PKEY* testKey() {
    static std::once_flag once;
    static EVP_PKEY* key = nullptr;
    std::call_once(once, [] { key = EVP_EC_gen("P-256"); });
    return key;
}

// Version value 2 means X.509 v3. The issuer is set equal to the subject, so the certificate names
// itself as issuer.
CertificateContext makeCert(const std::vector<NameEntry>& subject, long serial,
                            const std::vector<std::pair<std::string, std::string>>& extensions) {
    X509* x = X509_new();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), serial);
    X509_NAME* name = X509_NAME_new();
    for (const auto& e : subject) {
        // A non-MBSTRING type takes the bytes as they are, with that tag.
        int type = e.type == 0 ? MBSTRING_UTF8 : e.type;
        // The set argument 0 starts a new RDN, and -1 adds the entry to the previous one.
        if (X509_NAME_add_entry_by_txt(name, e.field.c_str(), type,
                                       reinterpret_cast<const unsigned char*>(e.value.data()),
                                       static_cast<int>(e.value.size()), -1, e.newRdn ? 0 : -1) != 1)
            throw std::runtime_error("bad test name entry " + e.field);
    }
    X509_set_subject_name(x, name);
    X509_set_issuer_name(x, name);
    X509_NAME_free(name);
    ASN1_TIME_set_string(X509_getm_notBefore(x), "20200101000000Z");
    ASN1_TIME_set_string(X509_getm_notAfter(x), "20991231235959Z");
    X509_set_pubkey(x, testKey());
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Both issuer and subject are x, so extensions that refer to the issuer resolve against the
    // certificate itself.
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    for (const auto& [n, v] : extensions) {
        X509_EXTENSION* ext = X509V3_EXT_conf(nullptr, &ctx, n.c_str(), v.c_str());
        if (!ext) throw std::runtime_error("bad test extension " + n);
        X509_add_ext(x, ext, -1);
        X509_EXTENSION_free(ext);
    }
    // Signed with testKey, the key whose public half it carries.
    X509_sign(x, testKey(), EVP_sha256());
    auto c = CertificateContext::fromX509(x);
    X509_free(x);
    return c;
}

}  // namespace orv::crypt::testing
