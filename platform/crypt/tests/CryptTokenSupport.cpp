#include "CryptTokenSupport.h"

#include <fstream>
#include <stdexcept>

#include <openssl/crypto.h>

#include "CryptTestSupport.h"

namespace orv::crypt::testing {

namespace fs = std::filesystem;

namespace {
void wipe(std::string& s) {
    if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
}

// Runs argv and wipes every argument afterwards: some of them are PINs, and
// one test looks for the PIN in this process's memory.
void mustRun(std::vector<std::string> argv) {
    std::string out;
    const int rc = run(argv, &out);
    const std::string program = argv[0];
    for (auto& a : argv) wipe(a);
    if (rc != 0) throw std::runtime_error(program + " failed: " + out);
}
}  // namespace

SoftToken::SoftToken(orv::testing::TempStateTree& tree, const std::string& label, const std::string& pin)
    : folder_(tree.root() / "softhsm" / "tokens"), label_(label), pin_(pin) {
    fs::create_directories(folder_);
    const fs::path conf = tree.root() / "softhsm" / "softhsm2.conf";
    std::ofstream(conf) << "directories.tokendir = " << folder_.string() << "\n"
                        << "objectstore.backend = file\n"
                        << "log.level = ERROR\n";
    tree.set("SOFTHSM2_CONF", conf);
    runWithPin({"softhsm2-util", "--init-token", "--free", "--label", label_, "--so-pin", "87654321"});
}

fs::path SoftToken::tokenFolder() const {
    for (const auto& entry : fs::directory_iterator(folder_))
        if (entry.is_directory()) return entry.path();
    throw std::runtime_error("SoftHSM made no token folder");
}

// The PIN goes straight into the argument vector (an initializer list would
// leave a copy behind in freed memory).
void SoftToken::runWithPin(std::vector<std::string> argv) const {
    argv.reserve(argv.size() + 2);
    argv.push_back("--pin");
    argv.push_back(pin_);
    mustRun(std::move(argv));
}

SoftToken::~SoftToken() { wipe(pin_); }

void SoftToken::add(const fs::path& keyPem, const fs::path& certDer, const std::string& idHex,
                    const std::string& objectLabel) {
    runWithPin({"softhsm2-util", "--import", keyPem.string(), "--token", label_, "--label", objectLabel, "--id", idHex});
    runWithPin({"pkcs11-tool", "--module", SoftHsmModule, "--token-label", label_, "--login", "--write-object",
                certDer.string(), "--type", "cert", "--id", idHex, "--label", objectLabel});
}

std::pair<fs::path, fs::path> makeEcKeyAndCertificate(const fs::path& dir) {
    fs::create_directories(dir);
    const fs::path key = dir / "ec-key.pem", csr = dir / "ec.csr", cert = dir / "ec-cert.der";
    mustRun({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", key.string()});
    mustRun({"openssl", "req", "-new", "-key", key.string(), "-subj", "/C=BR/O=ICP-Brasil Teste/CN=CARTAO EC TESTE",
             "-out", csr.string()});
    mustRun({"openssl", "x509", "-req", "-in", csr.string(), "-CA", pki("intermediate-ca.pem").string(), "-CAkey",
             pki("intermediate-ca.key").string(), "-set_serial", "7001", "-days", "3650", "-outform", "DER", "-out",
             cert.string()});
    return {key, cert};
}

PassphrasePrompt RecordingPrompt::function() {
    return [this](const PassphraseRequest& request) -> std::optional<Secret> {
        requests.push_back(request);
        if (!pin) return std::nullopt;
        return Secret(std::string(*pin));
    };
}

}  // namespace orv::crypt::testing
