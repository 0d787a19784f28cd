#pragma once
// A software token for the tests: SoftHSM2 with its token folder and its
// configuration file inside the test's temporary state tree (SOFTHSM2_CONF
// points there for the tree's lifetime), filled with softhsm2-util and
// pkcs11-tool run as processes, as a user would fill a real card.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/crypt/KeyProvider.h"
#include "platform/crypt/Secret.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::crypt::testing {

inline constexpr const char* SoftHsmModule = "/usr/lib/softhsm/libsofthsm2.so";

class SoftToken {
public:
    // Initializes one more token labelled `label` whose user PIN is `pin`
    // (several tokens of one tree share SoftHSM's folder of tokens and may
    // share a label).
    SoftToken(orv::testing::TempStateTree& tree, const std::string& label, const std::string& pin);
    ~SoftToken();  // wipes its copy of the PIN
    SoftToken(const SoftToken&) = delete;
    SoftToken& operator=(const SoftToken&) = delete;

    // Puts a private key (PKCS#8 PEM) and its certificate (DER) on the token
    // under the CKA_ID `idHex` and the label `objectLabel`.
    void add(const std::filesystem::path& keyPem, const std::filesystem::path& certDer, const std::string& idHex,
             const std::string& objectLabel);

    // The folder SoftHSM keeps the token in (inside its folder of tokens);
    // removing it takes the token out.
    std::filesystem::path tokenFolder() const;
    const std::string& label() const { return label_; }
    // The token's serial number, as PKCS#11 shows it.
    const std::string& serial() const { return serial_; }

private:
    std::string runWithPin(std::vector<std::string> argv) const;

    std::filesystem::path folder_;
    std::filesystem::path tokenFolder_;
    std::string label_;
    std::string pin_;
    std::string slot_;
    std::string serial_;
};

// An EC P-256 key (PKCS#8 PEM) and a certificate for it issued by the test
// PKI's intermediate CA (DER), made with openssl in `dir`. Gives {key, cert}.
std::pair<std::filesystem::path, std::filesystem::path> makeEcKeyAndCertificate(const std::filesystem::path& dir);
// The same for an "RSA" (2048 bits) or "EC" key with the given subject and
// certificate serial number.
std::pair<std::filesystem::path, std::filesystem::path> makeKeyAndCertificate(const std::filesystem::path& dir,
                                                                              const std::string& algorithm,
                                                                              const std::string& subject,
                                                                              const std::string& serial);

// A prompt that answers `pin` (nullopt: cancel) and records every request.
struct RecordingPrompt {
    std::optional<std::string> pin;
    std::vector<PassphraseRequest> requests;
    PassphrasePrompt function();
};

}  // namespace orv::crypt::testing
