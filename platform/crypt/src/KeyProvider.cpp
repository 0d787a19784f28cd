/*
 * Loads, stores and uses the private keys that certificates link to. File keys are PKCS#8 files in
 * the user's key folder, and token keys are handed to Pkcs11KeyProvider. A file key is read by
 * readKeyFile, which checks the folder's and the file's owner and mode. It is taken out of PEM
 * when it does not start with a DER SEQUENCE, then decoded by decodeKey, which asks for a
 * passphrase only when the key is encrypted. acquire loads the key named by a certificate's
 * property and requires it to match that certificate. storeKey writes a key and returns the link
 * that load later follows.
 */
#include "platform/crypt/KeyProvider.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>
#include <cstdint>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include "FileRead.h"
#include "platform/crypt/DefaultPrompt.h"
#include "Ossl.h"
#include "StoreFiles.h"
#include "TokenSessions.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/Pkcs11KeyProvider.h"
#include "platform/os/RegularFile.h"
#include "platform/os/StateLocations.h"

namespace orv::crypt {

namespace fs = std::filesystem;

namespace {

// The given prompt, else the process-wide one, else the default one
// (pinentry, the terminal, or a clear failure).
PassphrasePrompt chosenPrompt(const PassphrasePrompt* prompt) {
    // An empty function object counts as no prompt, so it falls through to the installed one.
    if (prompt && *prompt) return *prompt;
    // This is the prompt installed through setPassphrasePrompt.
    if (PassphrasePrompt installed = process::passphrasePrompt()) return installed;
    return [](const PassphraseRequest& request) { return askWithDefaultPrompt(request); };
}

// The digest of a refused answer: the same answer is not tried again.
std::array<unsigned char, SHA256_DIGEST_LENGTH> answerDigest(const Secret& answer) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> d{};
    SHA256(reinterpret_cast<const unsigned char*>(answer.view().data()), answer.size(), d.data());
    return d;
}

// 077 covers the group and other bits: 0700 and 0600 pass, while 0750 fails because 0750 & 077 is
// 050.
bool privateMode(mode_t mode) { return (mode & 077) == 0; }

// The key folder must be the user's own and closed to group and others.
void checkFolder(const fs::path& dir) {
    struct stat st {};
    // lstat is used, not stat, so a symbolic link standing in for the folder is not a directory
    // and is refused as insecure.
    if (::lstat(dir.c_str(), &st) != 0)
        throw CryptError(errno == ENOENT ? CryptErrc::NotFound : CryptErrc::Io,
                         "the key folder " + dir.string() + " cannot be read");
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || !privateMode(st.st_mode))
        throw CryptError(CryptErrc::KeyFileInsecure,
                         "the key folder " + dir.string() + " must be a folder of this user with mode 0700");
}

// Reads a key file refusing links, other owners and open modes.
Bytes readKeyFile(const fs::path& path) {
    // The folder is checked before the file is opened, so a key in a folder open to others is
    // refused whatever the file's own mode.
    checkFolder(path.parent_path());
    // Opened without blocking: a FIFO put in the key's place fails at once.
    orv::os::OpenedFile f =
        orv::os::openRegularFile(path.string(), std::numeric_limits<std::uint64_t>::max(), {.noFollow = true});
    const auto insecure = [&] {
        return CryptError(CryptErrc::KeyFileInsecure,
                          "the key file " + path.filename().string() + " must be a file of this user with mode 0600");
    };
    if (f.error == orv::os::FileReadError::CannotOpen) {
        const int e = f.systemError;
        if (e == ELOOP) throw CryptError(CryptErrc::KeyFileInsecure, "the key file is a symbolic link");
        throw CryptError(e == ENOENT ? CryptErrc::NotFound : CryptErrc::Io,
                         "cannot open the key file " + path.filename().string() + ": " + std::strerror(e));
    }
    // Any error other than a failed open is reported as an insecure file, not as an I/O failure.
    if (f.error != orv::os::FileReadError::None) throw insecure();
    struct stat st {};
    // Owner and mode are checked on the opened descriptor, so they describe the very file that is
    // read, not whatever the path names later.
    if (::fstat(f.fd.get(), &st) != 0 || st.st_uid != ::geteuid() || !privateMode(st.st_mode)) throw insecure();
    if (f.size > KeyProvider::MaxKeyFileSize) throw CryptError(CryptErrc::TooLarge, "the key file is too large");
    Bytes out;
    if (orv::os::readExactly(f.fd.get(), f.size, out) != orv::os::FileReadError::None)
        throw CryptError(CryptErrc::Io, "cannot read the key file " + path.filename().string());
    return out;
}

// Holds key bytes and cleanses them in its destructor, including when an exception leaves the
// scope.
struct WipedBytes {
    Bytes bytes;
    ~WipedBytes() {
        if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
    }
};

// Tries the DER first as a plain PrivateKeyInfo, then as an EncryptedPrivateKeyInfo. Only the
// second asks for a passphrase, up to MaxPassphraseAttempts times. Returns an EVP_PKEY the caller
// owns, or throws Malformed, Cancelled or BadPassphrase.
EVP_PKEY* decodeKey(ByteView der, const std::string& description, const PassphrasePrompt* prompt) {
    const unsigned char* p = der.data();
    // A plain PrivateKeyInfo.
    if (PKCS8_PRIV_KEY_INFO* info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der.size()))) {
        // Bytes left over after the structure make the file invalid, even when the key itself
        // would decode.
        bool whole = p == der.data() + der.size();
        EVP_PKEY* key = whole ? EVP_PKCS82PKEY(info) : nullptr;
        PKCS8_PRIV_KEY_INFO_free(info);
        if (!key) {
            ERR_clear_error();
            throw CryptError(CryptErrc::Malformed, "the key file does not hold one PKCS#8 key");
        }
        return key;
    }
    // The failed parse leaves errors queued. They are cleared so a later errorText does not report
    // them, and p is reset because d2i advanced it.
    ERR_clear_error();
    // An EncryptedPrivateKeyInfo.
    p = der.data();
    X509_SIG* sig = d2i_X509_SIG(nullptr, &p, static_cast<long>(der.size()));
    if (!sig || p != der.data() + der.size()) {
        X509_SIG_free(sig);
        ERR_clear_error();
        throw CryptError(CryptErrc::Malformed, "the key file is not PKCS#8");
    }
    std::unique_ptr<X509_SIG, ossl::Deleter<X509_SIG_free>> holder(sig);
    const PassphrasePrompt chosen = chosenPrompt(prompt);
    // Holds the digests of every answer tried so far. WipeRefused cleanses them on every exit,
    // whether the function returns or throws.
    std::vector<std::array<unsigned char, SHA256_DIGEST_LENGTH>> refused;
    struct WipeRefused {
        std::vector<std::array<unsigned char, SHA256_DIGEST_LENGTH>>& digests;
        ~WipeRefused() {
            for (auto& d : digests) OPENSSL_cleanse(d.data(), d.size());
        }
    } wipeRefused{refused};
    for (int attempt = 1; attempt <= KeyProvider::MaxPassphraseAttempts; ++attempt) {
        PassphraseRequest request;
        request.keyDescription = description;
        request.attempt = attempt;
        std::optional<Secret> pass = chosen(request);
        // A cancelled prompt ends the whole load at once, without using the remaining attempts.
        if (!pass) throw CryptError(CryptErrc::Cancelled, "the passphrase prompt was cancelled");
        const auto digest = answerDigest(*pass);
        // The check runs before this digest is recorded, so repeating any earlier answer ends the
        // loop without another decrypt. With answers "a", "b", "a", the third throws
        // BadPassphrase.
        const bool again = std::any_of(refused.begin(), refused.end(), [&](const auto& d) {
            return CRYPTO_memcmp(d.data(), digest.data(), d.size()) == 0;
        });
        refused.push_back(digest);
        if (again) throw CryptError(CryptErrc::BadPassphrase, "the passphrase given is the one just refused");
        PKCS8_PRIV_KEY_INFO* info = PKCS8_decrypt(holder.get(), pass->c_str(), static_cast<int>(pass->size()));
        // The answer is cleared right after the decrypt attempt, whether or not it succeeded.
        pass->clear();
        if (info) {
            EVP_PKEY* key = EVP_PKCS82PKEY(info);
            PKCS8_PRIV_KEY_INFO_free(info);
            if (!key) {
                ERR_clear_error();
                throw CryptError(CryptErrc::Malformed, "the decrypted key does not read");
            }
            return key;
        }
        ERR_clear_error();
    }
    throw CryptError(CryptErrc::BadPassphrase, "the passphrase does not open the key");
}

}  // namespace

// Installs the process-wide prompt that chosenPrompt falls back to when a call passes none.
void KeyProvider::setPassphrasePrompt(PassphrasePrompt prompt) { process::setPassphrasePrompt(std::move(prompt)); }

// Only File links are accepted. Running the link through serialize and parse again refuses a
// location built by hand that parse would reject, before it is joined to the key folder.
fs::path KeyProvider::keyFilePath(const KeyProviderLink& link) {
    if (link.kind != KeyProviderLink::Kind::File)
        throw CryptError(CryptErrc::InvalidArgument, "the key is not in a file");
    // parse() accepts only single safe components; check again for links made by hand.
    if (!KeyProviderLink::parse(link.serialize()))
        throw CryptError(CryptErrc::InvalidArgument, "the key file name is not a plain file name");
    return orv::os::userKeyDir() / link.location;
}

// Any exception answers false, such as a missing file, a bad mode, or a folder that cannot be
// read. For a file key it only reads the bytes and never decodes them or prompts.
bool KeyProvider::hasPrivateKey(const CertificateContext& cert) {
    try {
        if (!cert) return false;
        auto link = cert.properties().keyProviderLink();
        if (!link) return false;
        if (link->kind == KeyProviderLink::Kind::Pkcs11) return Pkcs11KeyProvider::isTokenPresent(*link);
        WipedBytes bytes{readKeyFile(keyFilePath(*link))};
        return !bytes.bytes.empty();
    } catch (const std::exception&) {
        return false;
    }
}

PrivateKey KeyProvider::load(const KeyProviderLink& link, const std::string& description,
                             const PassphrasePrompt* prompt) {
    if (link.kind == KeyProviderLink::Kind::Pkcs11) {
        // The prompt is resolved here, so token keys fall back in the same order as file keys.
        const PassphrasePrompt chosen = chosenPrompt(prompt);
        return Pkcs11KeyProvider::load(link, description, &chosen);
    }
    WipedBytes bytes{readKeyFile(keyFilePath(link))};
    // 0x30 is the DER SEQUENCE tag that begins both PKCS#8 forms, so any other first byte is taken
    // as PEM text. An empty file goes straight to decodeKey and is refused there as Malformed.
    if (!bytes.bytes.empty() && bytes.bytes[0] != 0x30) {
        std::string_view text(reinterpret_cast<const char*>(bytes.bytes.data()), bytes.bytes.size());
        // Either PEM label is accepted, since decodeKey tells a plain key from an encrypted one by
        // its DER.
        bytes.bytes = pemBlock(text, {"PRIVATE KEY", "ENCRYPTED PRIVATE KEY"}, MaxKeyFileSize, "PRIVATE KEY");
    }
    return PrivateKey(decodeKey(bytes.bytes, description, prompt));
}

PrivateKey KeyProvider::acquire(const CertificateContext& cert, const PassphrasePrompt* prompt) {
    if (!cert) throw CryptError(CryptErrc::InvalidArgument, "empty certificate");
    auto link = cert.properties().keyProviderLink();
    if (!link) throw CryptError(CryptErrc::NoKeyProperty, "the certificate has no private-key link");
    PrivateKey key = load(*link, cert.nameString(CertNameType::SimpleDisplay), prompt);
    // A link that points to some other key is refused, so a wrong property cannot produce
    // signatures for this certificate.
    if (!key.matches(cert))
        throw CryptError(CryptErrc::InvalidArgument, "the linked key does not belong to the certificate");
    return key;
}

Bytes KeyProvider::signDigest(const CertificateContext& cert, DigestAlgorithm algorithm, ByteView digest,
                              const PassphrasePrompt* prompt) {
    // Each call loads the key again, so an encrypted file key is asked for on every signature.
    return acquire(cert, prompt).signDigest(algorithm, digest);
}

KeyProviderLink KeyProvider::storeKey(EVP_PKEY* key, const Secret* protection) {
    if (!key) throw CryptError(CryptErrc::InvalidArgument, "null key");
    fs::path dir = orv::os::userKeyDir();
    try {
        orv::os::ensureDirectory(dir, 0700);
    } catch (const std::system_error& e) {
        throw CryptError(CryptErrc::Io, std::string("cannot make the key folder: ") + e.what());
    }
    // Checked even right after creation, so a folder that already existed with another owner or an
    // open mode is refused.
    checkFolder(dir);

    // Named by the SHA-1 of the public key, so one key has one file.
    X509_PUBKEY* pub = nullptr;
    if (X509_PUBKEY_set(&pub, key) != 1) ossl::fail("reading the public key");
    const unsigned char* pk = nullptr;
    int pkLen = 0;
    X509_PUBKEY_get0_param(nullptr, &pk, &pkLen, nullptr, pub);
    // The name is the upper-case hex SHA-1 of the public key bits plus ".p8": 40 hex characters.
    // Storing the same key twice writes the same file.
    std::string name = toHexUpper(sha1Of(ByteView(pk, static_cast<std::size_t>(pkLen)))) + ".p8";
    X509_PUBKEY_free(pub);

    ossl::BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio) ossl::fail("BIO_new");
    // With protection the key is encrypted with AES-256-CBC under that secret; without it the
    // PKCS#8 is plain. Either way the output is DER, so load skips the PEM step.
    int ok = protection
                 ? i2d_PKCS8PrivateKey_bio(bio.get(), key, EVP_aes_256_cbc(), protection->c_str(),
                                           static_cast<int>(protection->size()), nullptr, nullptr)
                 : i2d_PKCS8PrivateKey_bio(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    if (ok != 1) ossl::fail("encoding the key as PKCS#8");
    char* data = nullptr;
    long len = BIO_get_mem_data(bio.get(), &data);
    // The bytes are copied into WipedBytes, then the BIO's own buffer is cleansed before the BIO
    // is freed.
    WipedBytes der{Bytes(data, data + len)};
    OPENSSL_cleanse(data, static_cast<std::size_t>(len));
    // Mode 0600 matches what readKeyFile requires when the key is read back.
    storefiles::writeAtomically(dir / name, der.bytes, 0600);

    KeyProviderLink link;
    link.kind = KeyProviderLink::Kind::File;
    link.location = name;
    link.encrypted = protection != nullptr;
    return link;
}

}  // namespace orv::crypt
