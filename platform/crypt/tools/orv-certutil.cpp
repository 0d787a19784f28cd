// orv-certutil: fills and reads the suite's certificate stores from the
// command line, since Linux has no system store to fill.
//
//   orv-certutil import [--user|--machine] <STORE> <file.cer|.pem|.der|.p12|.pfx>
//                       [--password-file F | --password-stdin] [--yes-trust-root]
//   orv-certutil list [--user|--machine] <STORE>
//   orv-certutil import-crl [--user|--machine] <STORE> <file>
//   orv-certutil delete [--user|--machine] <STORE> <thumbprint>
//   orv-certutil scan-token [--user|--machine] [STORE] [--module M] [--token T]
//                           [--pin-file F | --pin-stdin]
//
// scan-token looks at the tokens of a PKCS#11 module (default: the system's
// p11-kit proxy), or only at the token T (its label, its serial number or a
// pkcs11: URI naming it), and adds to STORE (default "MY") every certificate
// that has its private key on a token, linked to that key, as Windows shows a
// card's certificates once it is inserted. Each token that needs its PIN has
// it asked on its own (pinentry, else the terminal), naming the token by label
// and serial; a token whose PIN is not given is passed over and named. A PIN
// from a file or standard input is tried once, on the one token that needs
// it: with several such tokens, choose one with --token.
//
// Exit status: 0 when at least one certificate was linked, 1 failure or
// nothing linked, 2 usage error.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cms/PemReader.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/DefaultPrompt.h"
#include "platform/crypt/Pkcs11KeyProvider.h"
#include "platform/crypt/Pkcs12Importer.h"
#include "platform/crypt/Secret.h"
#include "platform/crypt/TrustGate.h"
#include "platform/os/RegularFile.h"

using namespace orv::crypt;

namespace {

constexpr const char* Usage =
    "usage:\n"
    "  orv-certutil import [--user|--machine] <STORE> <file> [--password-file F|--password-stdin] "
    "[--yes-trust-root]\n"
    "  orv-certutil list [--user|--machine] <STORE>\n"
    "  orv-certutil import-crl [--user|--machine] <STORE> <file>\n"
    "  orv-certutil delete [--user|--machine] <STORE> <thumbprint>\n"
    "  orv-certutil scan-token [--user|--machine] [STORE] [--module M] [--token LABEL|SERIAL|URI]\n"
    "                          [--pin-file F|--pin-stdin]\n";

struct Options {
    std::string command;
    StoreScope scope = StoreScope::CurrentUser;
    std::vector<std::string> positional;
    std::optional<std::string> passwordFile;
    bool passwordStdin = false;
    std::optional<std::string> module;
    std::optional<std::string> token;
    std::optional<std::string> pinFile;
    bool pinStdin = false;
    bool trustRoot = false;
};

bool endsWithNoCase(const std::string& s, const std::string& suffix) {
    if (s.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) != suffix[i]) return false;
    return true;
}

std::string utcText(orv::os::FileTime t) {
    std::time_t secs = static_cast<std::time_t>(t.ticks() / 10'000'000ULL) - 11644473600LL;
    struct tm tm {};
    gmtime_r(&secs, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%SZ", &tm);
    return buf;
}

// A file named on the command line: a regular file only, opened without
// blocking, so a FIFO or a device gives an error at once instead of waiting
// for ever; an empty one gets a plain sentence.
Bytes readInputFile(const std::string& path, std::uint64_t maxBytes) {
    auto file = orv::os::readRegularFile(path, maxBytes);
    using orv::os::FileReadError;
    switch (file.error) {
    case FileReadError::None: break;
    case FileReadError::CannotOpen:
        throw CryptError(file.systemError == ENOENT ? CryptErrc::NotFound : CryptErrc::Io,
                         "cannot open " + path + ": " + std::strerror(file.systemError));
    case FileReadError::TooLarge: throw CryptError(CryptErrc::TooLarge, path + " is larger than allowed");
    default: throw CryptError(CryptErrc::Io, path + ": " + orv::os::describe(file.error));
    }
    if (file.bytes.empty()) throw CryptError(CryptErrc::InvalidArgument, path + " is empty");
    return std::move(file.bytes);
}

// Every certificate of a PEM bundle, or the one DER certificate.
std::vector<CertificateContext> readCertificates(const std::string& path) {
    const Bytes bytes = readInputFile(path, 8u << 20);
    auto first = CertificateContext::fromEncoded(bytes);  // reads and checks the first one
    std::vector<CertificateContext> out{first};
    if (bytes[0] == 0x30) return out;  // DER: the one certificate
    orv::cms::PemOptions options;
    options.labels = {"CERTIFICATE", "X509 CERTIFICATE"};
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const auto read = orv::cms::readPem(text, options);
    if (!read.ok()) throw CryptError(CryptErrc::Malformed, "no CERTIFICATE PEM block");
    for (std::size_t i = 1; i < read.blocks.size(); ++i) out.push_back(CertificateContext::fromDer(read.blocks[i].der));
    return out;
}

int runImport(const Options& o) {
    if (o.positional.size() != 2) return -1;
    const std::string& storeName = o.positional[0];
    const std::string& file = o.positional[1];
    if (o.trustRoot) TrustGate::setConfirmation([](const CertificateContext&, StoreScope) { return true; });
    if (endsWithNoCase(file, ".p12") || endsWithNoCase(file, ".pfx")) {
        Secret password;
        if (o.passwordFile) password = Secret::fromFile(*o.passwordFile);
        else if (o.passwordStdin) password = Secret::fromStdin();
        const Bytes bytes = readInputFile(file, Pkcs12Importer::MaxFileSize);
        auto result = Pkcs12Importer::import(bytes, password, o.scope, storeName);
        std::cout << result.certificate.thumbprint() << "\t" << storeName << "\n";
        for (const auto& c : result.caCertificates) std::cout << c.thumbprint() << "\tCA\n";
        return 0;
    }
    auto store = CertificateStore::open(o.scope, storeName);
    for (const auto& stored : store.addAll(readCertificates(file), AddDisposition::UseExisting))
        std::cout << stored.thumbprint() << "\t" << storeName << "\n";
    return 0;
}

int runList(const Options& o) {
    if (o.positional.size() != 1) return -1;
    auto store = CertificateStore::open(o.scope, o.positional[0], {.readOnly = true});
    for (const auto& c : store.certificates())
        std::cout << c.thumbprint() << "\t" << c.subject().toString(NameStringType::X500) << "\t"
                  << utcText(c.notAfter()) << "\n";
    return 0;
}

int runImportCrl(const Options& o) {
    if (o.positional.size() != 2) return -1;
    auto store = CertificateStore::open(o.scope, o.positional[0]);
    // The entries are read only when the list goes in: the same list imported
    // again is refused from its header.
    auto crl = store.addCrl(CrlContext::fromEncoded(readInputFile(o.positional[1], CrlContext::MaxEncodedSize * 2),
                                                    CrlEntries::OnFirstUse),
                            AddDisposition::Newer);
    std::cout << crl.thumbprint() << "\t" << o.positional[0] << "\n";
    return 0;
}

int runDelete(const Options& o) {
    if (o.positional.size() != 2) return -1;
    auto sha1 = sha1FromHex(o.positional[1]);
    if (!sha1) throw CryptError(CryptErrc::InvalidArgument, "a thumbprint is 40 hexadecimal digits");
    auto store = CertificateStore::open(o.scope, o.positional[0], {.openExisting = true});
    if (!store.remove(*sha1)) throw CryptError(CryptErrc::NotFound, "the store does not hold that certificate");
    return 0;
}

int runScanToken(const Options& o) {
    if (o.positional.size() > 1 || (o.pinFile && o.pinStdin)) return -1;
    const std::string storeName = o.positional.empty() ? "MY" : o.positional[0];
    const std::string module = o.module ? *o.module : Pkcs11KeyProvider::defaultModulePath();
    std::optional<Secret> pin;
    if (o.pinFile) pin = Secret::fromFile(*o.pinFile);
    else if (o.pinStdin) pin = Secret::fromStdin();
    // Without a PIN given, each token's PIN is asked on its own through the
    // default prompt (no host prompt is installed in this tool).
    const PassphrasePrompt ask = [](const PassphraseRequest& request) { return askWithDefaultPrompt(request); };
    TokenScanOptions options;
    options.token = o.token.value_or(std::string());
    options.pin = pin ? &*pin : nullptr;
    options.prompt = &ask;
    std::vector<SkippedToken> skipped;
    // The scan comes first: a refused PIN leaves the store as it was.
    auto found = Pkcs11KeyProvider::importCertificates(module, options, o.scope, storeName, &skipped);
    pin.reset();
    for (const auto& s : skipped)
        std::cerr << "orv-certutil: passed over the token \"" << s.tokenLabel << "\" (serial " << s.tokenSerial
                  << "): " << s.message << "\n";
    for (const auto& f : found)
        std::cout << f.certificate.thumbprint() << "\t" << storeName << "\t" << f.tokenLabel << "\n";
    if (found.empty()) {
        std::cerr << "orv-certutil: no certificate with its private key was linked from the tokens of " << module
                  << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << Usage;
        return 2;
    }
    o.command = args[0];
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--user") o.scope = StoreScope::CurrentUser;
        else if (a == "--machine") o.scope = StoreScope::LocalMachine;
        else if (a == "--password-stdin") o.passwordStdin = true;
        else if (a == "--yes-trust-root") o.trustRoot = true;
        else if (a == "--password-file" && i + 1 < args.size()) o.passwordFile = args[++i];
        else if (a == "--pin-stdin") o.pinStdin = true;
        else if (a == "--pin-file" && i + 1 < args.size()) o.pinFile = args[++i];
        else if (a == "--module" && i + 1 < args.size()) o.module = args[++i];
        else if (a == "--token" && i + 1 < args.size()) o.token = args[++i];
        else if (a.rfind("--", 0) == 0) {
            std::cerr << "unknown option " << a << "\n" << Usage;
            return 2;
        } else o.positional.push_back(a);
    }
    try {
        int rc = -1;
        if (o.command == "import") rc = runImport(o);
        else if (o.command == "list") rc = runList(o);
        else if (o.command == "import-crl") rc = runImportCrl(o);
        else if (o.command == "delete") rc = runDelete(o);
        else if (o.command == "scan-token") rc = runScanToken(o);
        if (rc < 0) {
            std::cerr << Usage;
            return 2;
        }
        return rc;
    } catch (const CryptError& e) {
        std::cerr << "orv-certutil: " << e.what();
        if (e.code() == CryptErrc::NoRootConfirmation) std::cerr << " (pass --yes-trust-root to confirm)";
        std::cerr << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "orv-certutil: " << e.what() << "\n";
        return 1;
    }
}
