/*
 * Stands up SoftHSM2 tokens for the tests by running its command-line tools as child processes.
 * The constructor writes a SoftHSM configuration into the temporary tree, points SOFTHSM2_CONF at
 * it, initializes a token on a free slot, and then reads back the token's slot, folder and serial.
 * Every tool run goes through mustRun, which wipes its arguments afterwards. The key and
 * certificate helpers produce the files that add() puts on the token.
 */
#include "CryptTokenSupport.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include <openssl/crypto.h>

#include "CryptTestSupport.h"

namespace orv::crypt::testing {

namespace fs = std::filesystem;

namespace {
// OPENSSL_cleanse overwrites the bytes in place; the length stays unchanged.
void wipe(std::string& s) {
    if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
}

// Runs argv and wipes every argument afterwards: some of them are PINs, and
// one test looks for the PIN in this process's memory.
std::string mustRun(std::vector<std::string> argv) {
    std::string out;
    const int rc = run(argv, &out);
    // Copied before the wipe, so the error message can still name the program.
    const std::string program = argv[0];
    for (auto& a : argv) wipe(a);
    if (rc != 0) throw std::runtime_error(program + " failed: " + out);
    return out;
}

// The value after `key` on the first line holding it at or after `from`, trimmed.
std::string valueAfter(const std::string& text, std::size_t from, const std::string& key) {
    // Example: for "... reassigned to slot 42\n" with the key "reassigned to slot", the leading
    // space is trimmed and "42" is returned. A missing key gives an empty string.
    const auto at = text.find(key, from);
    if (at == std::string::npos) return {};
    auto start = at + key.size();
    auto end = text.find('\n', start);
    std::string v = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    while (!v.empty() && (v.front() == ' ' || v.front() == ':')) v.erase(0, 1);
    while (!v.empty() && v.back() == ' ') v.pop_back();
    return v;
}
}  // namespace

SoftToken::SoftToken(orv::testing::TempStateTree& tree, const std::string& label, const std::string& pin)
    : folder_(tree.root() / "softhsm" / "tokens"), label_(label), pin_(pin) {
    fs::create_directories(folder_);
    const fs::path conf = tree.root() / "softhsm" / "softhsm2.conf";
    // The temporary stream is flushed and closed at the end of this statement, before any tool
    // reads the file.
    std::ofstream(conf) << "directories.tokendir = " << folder_.string() << "\n"
                        << "objectstore.backend = file\n"
                        << "log.level = ERROR\n";
    tree.set("SOFTHSM2_CONF", conf);
    // Listing the folders beforehand lets the new token's folder be found as the one not listed
    // here.
    std::vector<fs::path> before;
    for (const auto& entry : fs::directory_iterator(folder_)) before.push_back(entry.path());
    const std::string out =
        runWithPin({"softhsm2-util", "--init-token", "--free", "--label", label_, "--so-pin", "87654321"});
    slot_ = valueAfter(out, 0, "reassigned to slot");
    for (const auto& entry : fs::directory_iterator(folder_))
        if (entry.is_directory() && std::find(before.begin(), before.end(), entry.path()) == before.end())
            tokenFolder_ = entry.path();
    const std::string slots = mustRun({"softhsm2-util", "--show-slots"});
    // The trailing newline keeps slot "1" from matching the line "Slot 12".
    const auto at = slots.find("Slot " + slot_ + "\n");
    if (slot_.empty() || tokenFolder_.empty() || at == std::string::npos)
        throw std::runtime_error("SoftHSM made no token: " + out);
    // Searching from this slot's line takes the first serial after it, which is this token's
    // serial.
    serial_ = valueAfter(slots, at, "Serial number:");
}

fs::path SoftToken::tokenFolder() const { return tokenFolder_; }

// The PIN goes straight into the argument vector (an initializer list would
// leave a copy behind in freed memory).
std::string SoftToken::runWithPin(std::vector<std::string> argv) const {
    // With the space reserved, adding the PIN cannot reallocate the buffer and leave a copy of it
    // in freed memory.
    argv.reserve(argv.size() + 2);
    argv.push_back("--pin");
    argv.push_back(pin_);
    // Moved, so the vector that mustRun wipes is the only one holding the PIN.
    return mustRun(std::move(argv));
}

SoftToken::~SoftToken() { wipe(pin_); }

void SoftToken::add(const fs::path& keyPem, const fs::path& certDer, const std::string& idHex,
                    const std::string& objectLabel) {
    // By slot: two tokens may share a label.
    runWithPin({"softhsm2-util", "--import", keyPem.string(), "--slot", slot_, "--label", objectLabel, "--id", idHex});
    runWithPin({"pkcs11-tool", "--module", SoftHsmModule, "--slot", slot_, "--login", "--write-object",
                certDer.string(), "--type", "cert", "--id", idHex, "--label", objectLabel});
}

std::pair<fs::path, fs::path> makeKeyAndCertificate(const fs::path& dir, const std::string& algorithm,
                                                    const std::string& subject, const std::string& serial) {
    fs::create_directories(dir);
    const fs::path key = dir / "key.pem", csr = dir / "req.csr", cert = dir / "cert.der";
    // Any algorithm other than "EC" gives RSA.
    if (algorithm == "EC")
        mustRun({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", key.string()});
    else
        mustRun({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", key.string()});
    mustRun({"openssl", "req", "-new", "-key", key.string(), "-subj", subject, "-out", csr.string()});
    // The certificate is signed by the test PKI's intermediate CA.
    mustRun({"openssl", "x509", "-req", "-in", csr.string(), "-CA", pki("intermediate-ca.pem").string(), "-CAkey",
             pki("intermediate-ca.key").string(), "-set_serial", serial, "-days", "3650", "-outform", "DER", "-out",
             cert.string()});
    return {key, cert};
}

std::pair<fs::path, fs::path> makeEcKeyAndCertificate(const fs::path& dir) {
    return makeKeyAndCertificate(dir, "EC", "/C=BR/O=ICP-Brasil Teste/CN=CARTAO EC TESTE", "7001");
}

PassphrasePrompt RecordingPrompt::function() {
    // The lambda captures this, so the RecordingPrompt must outlive the returned function.
    return [this](const PassphraseRequest& request) -> std::optional<Secret> {
        requests.push_back(request);
        if (!pin) return std::nullopt;
        // A fresh Secret is made on each call, so `pin` is still there for later requests.
        return Secret(std::string(*pin));
    };
}

}  // namespace orv::crypt::testing
