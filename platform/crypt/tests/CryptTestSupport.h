#pragma once
// Helpers of the platform/crypt tests: the shared test PKI, running the
// openssl command line, and small certificates made in the test.

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <openssl/types.h>

#include "platform/crypt/Bytes.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CrlContext.h"
#include "platform/crypt/CryptError.h"
#include "platform/os/FileTime.h"

namespace orv::crypt::testing {

// A file of the shared test PKI.
std::filesystem::path pki(const std::string& name);
CertificateContext pkiCert(const std::string& stem);
CrlContext pkiCrl(const std::string& stem);

struct ManifestRow {
    std::string stem, sha1, serial, subject, notBefore, notAfter;
};
std::vector<ManifestRow> manifest();

Bytes readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, ByteView bytes);

// Runs argv (no shell), capturing stdout and stderr together; the exit code.
int run(const std::vector<std::string>& argv, std::string* output = nullptr, const std::string& input = {});

// Standard input from /dev/null while it lives: the default PIN prompt never
// takes the terminal of whoever runs the tests.
class StdinNotATerminal {
public:
    StdinNotATerminal();
    ~StdinNotATerminal();
    StdinNotATerminal(const StdinNotATerminal&) = delete;
    StdinNotATerminal& operator=(const StdinNotATerminal&) = delete;

private:
    int saved_;
};

// The code of the CryptError that fn throws (and its text into `message`),
// or CryptErrc(-1) when it throws none.
inline CryptErrc codeOf(const std::function<void()>& fn, std::string* message = nullptr) {
    try {
        fn();
    } catch (const CryptError& e) {
        if (message) *message = e.what();
        return e.code();
    }
    return static_cast<CryptErrc>(-1);
}

// A UTC moment.
orv::os::FileTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
// "20200101000000Z" -> FileTime.
orv::os::FileTime utcStamp(const std::string& stamp);
std::string unixSecondsText(orv::os::FileTime t);

// A small EC P-256 certificate made here. Each entry of `subject` is
// (short name or OID, UTF-8 value, ASN.1 string type V_ASN1_*; 0 = UTF8String);
// `newRdn` false joins the entry to the previous RDN.
struct NameEntry {
    std::string field;
    std::string value;
    int type = 0;
    bool newRdn = true;
};
CertificateContext makeCert(const std::vector<NameEntry>& subject, long serial = 1,
                            const std::vector<std::pair<std::string, std::string>>& extensions = {});
// The key that signs every makeCert certificate.
EVP_PKEY* testKey();

}  // namespace orv::crypt::testing
