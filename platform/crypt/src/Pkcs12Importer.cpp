/*
 * Imports a PKCS#12 blob into the certificate stores. It checks the blob's size, parses the DER,
 * verifies the MAC against the password, and extracts the key, leaf certificate and extra
 * certificates, retrying once with OpenSSL's legacy provider. The key goes to
 * KeyProvider::storeKey, and the leaf goes into the named store carrying its key link and friendly
 * name. The other certificates go into the "CA" store of the same scope. If adding the leaf fails,
 * a key file that this call created is removed again.
 */
#include "platform/crypt/Pkcs12Importer.h"

#include <mutex>

#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include "Ossl.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/KeyProvider.h"

namespace orv::crypt {

namespace {

// Older PKCS#12 files (RC2-40, the Windows export default for years) need
// OpenSSL's legacy provider; the default one must then be loaded explicitly too.
void loadLegacyProvider() {
    // call_once loads the providers once per process, even with concurrent importers. Load results
    // are not checked, so a missing legacy provider shows up as the second parse failing.
    static std::once_flag once;
    std::call_once(once, [] {
        OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER_load(nullptr, "default");
        ERR_clear_error();
    });
}

using Pkcs12Ptr = std::unique_ptr<PKCS12, ossl::Deleter<PKCS12_free>>;
using CertStack = STACK_OF(X509);

}  // namespace

Pkcs12Import Pkcs12Importer::import(ByteView pfx, const Secret& password, StoreScope scope,
                                    std::string_view storeName, const Secret* keyProtection) {
    // The size is checked before parsing, so an oversized blob is never handed to d2i.
    if (pfx.size() > MaxFileSize) throw CryptError(CryptErrc::TooLarge, "PKCS#12 file larger than 4 MiB");
    if (pfx.empty()) throw CryptError(CryptErrc::Malformed, "empty PKCS#12 file");
    const unsigned char* p = pfx.data();
    Pkcs12Ptr p12(d2i_PKCS12(nullptr, &p, static_cast<long>(pfx.size())));
    // d2i advances p past what it read; anything short of the end means trailing bytes, and the
    // blob is rejected.
    if (!p12 || p != pfx.data() + pfx.size()) {
        ERR_clear_error();
        throw CryptError(CryptErrc::Malformed, "not a PKCS#12 file");
    }
    const char* pass = password.c_str();
    int passLen = static_cast<int>(password.size());
    // Without a MAC the password is not checked here; a wrong one only shows when PKCS12_parse
    // fails, reported as Malformed.
    if (PKCS12_mac_present(p12.get())) {
        bool macOk = PKCS12_verify_mac(p12.get(), pass, passLen) == 1;
        // An empty password may have been written as an absent one.
        if (!macOk && password.empty() && PKCS12_verify_mac(p12.get(), nullptr, 0) == 1) {
            // Parsing must use the same absent-password form that the MAC accepted.
            macOk = true;
            pass = nullptr;
        }
        ERR_clear_error();
        if (!macOk) throw CryptError(CryptErrc::BadPassphrase, "the password does not open the PKCS#12 file");
    }

    EVP_PKEY* rawKey = nullptr;
    X509* rawCert = nullptr;
    CertStack* rawCa = nullptr;
    // The first parse uses the providers already loaded. The outputs are reset to null before the
    // retry so the second call starts clean.
    if (PKCS12_parse(p12.get(), pass, &rawKey, &rawCert, &rawCa) != 1) {
        ERR_clear_error();
        loadLegacyProvider();
        rawKey = nullptr;
        rawCert = nullptr;
        rawCa = nullptr;
        if (PKCS12_parse(p12.get(), pass, &rawKey, &rawCert, &rawCa) != 1) {
            ERR_clear_error();
            throw CryptError(CryptErrc::Malformed, "the PKCS#12 contents do not read");
        }
    }
    ossl::EvpPkeyPtr key(rawKey);
    ossl::X509Ptr cert(rawCert);
    // The deleter frees each certificate in the stack and then the stack itself; a null stack is
    // what a bag without extra certificates yields.
    std::unique_ptr<CertStack, void (*)(CertStack*)> ca(rawCa, [](CertStack* s) { sk_X509_pop_free(s, X509_free); });
    if (!key || !cert) throw CryptError(CryptErrc::Malformed, "the PKCS#12 file has no key with its certificate");
    // A bag whose certificate does not belong to its key is refused before anything is written.
    if (X509_check_private_key(cert.get(), key.get()) != 1) {
        ERR_clear_error();
        throw CryptError(CryptErrc::Malformed, "the PKCS#12 certificate does not match its key");
    }

    Pkcs12Import result;
    CertificateContext leaf = CertificateContext::fromX509(cert.get());
    // Open the stores before writing anything, so a bad name leaves no key behind.
    CertificateStore target = CertificateStore::open(scope, storeName);
    CertificateStore caStore = CertificateStore::open(scope, "CA");

    // Rebuilds the key file path from the uppercase hex SHA-1 of the leaf's public key plus ".p8".
    // Checking it before storeKey lets the rollback delete only a file this call created.
    auto keyPath = [&] {
        KeyProviderLink probe;
        probe.location = toHexUpper(leaf.publicKeySha1()) + ".p8";
        return KeyProvider::keyFilePath(probe);
    }();
    std::error_code ec;
    bool keyExisted = std::filesystem::exists(keyPath, ec);
    result.keyLink = KeyProvider::storeKey(key.get(), keyProtection);
    leaf.properties().setKeyProviderLink(result.keyLink);
    if (const unsigned char* alias = X509_alias_get0(cert.get(), nullptr))
        leaf.properties().setFriendlyName(reinterpret_cast<const char*>(alias));
    try {
        result.certificate = target.add(leaf, AddDisposition::UseExisting);
    } catch (...) {
        // A key file that existed before this import is left in place; the remove error goes into
        // ec and is ignored, so the original exception is what gets rethrown.
        if (!keyExisted) std::filesystem::remove(KeyProvider::keyFilePath(result.keyLink), ec);
        throw;
    }
    std::vector<CertificateContext> others;
    for (int i = 0; i < sk_X509_num(ca.get()); ++i) {
        auto other = CertificateContext::fromX509(sk_X509_value(ca.get(), i));
        // The leaf is left out of the CA list when the bag repeats it among its extra
        // certificates.
        if (!(other == leaf)) others.push_back(std::move(other));
    }
    // caCertificates stays empty when only the leaf was present.
    if (!others.empty()) result.caCertificates = caStore.addAll(others, AddDisposition::UseExisting);
    return result;
}

}  // namespace orv::crypt
