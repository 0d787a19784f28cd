#include "platform/crypt/Pkcs11KeyProvider.h"

#include <exception>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "TokenSessions.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CryptError.h"

namespace orv::crypt {

namespace {

void throwIfFailed(const process::Outcome& o) {
    if (o.error) throw CryptError(*o.error, o.message);
}

}  // namespace

std::string Pkcs11KeyProvider::defaultModulePath() { return process::defaultModulePath(); }

bool Pkcs11KeyProvider::isValidKeyUri(std::string_view uri, std::string* problem) {
    auto p = process::uriProblem(uri);
    if (p && problem) *problem = *p;
    return !p;
}

bool Pkcs11KeyProvider::isTokenPresent(const KeyProviderLink& link) noexcept {
    if (link.kind != KeyProviderLink::Kind::Pkcs11) return false;
    return static_cast<bool>(process::findToken(link.location));
}

PrivateKey Pkcs11KeyProvider::load(const KeyProviderLink& link, const std::string& description,
                                   const PassphrasePrompt* prompt) {
    if (link.kind != KeyProviderLink::Kind::Pkcs11)
        throw CryptError(CryptErrc::InvalidArgument, "the key is not on a token");
    // The token layer does not throw; an exception of the prompt waits here
    // and is thrown again once the layer has let go of the token.
    std::exception_ptr promptFailure;
    process::PinRequest ask = [&](const std::string& tokenLabel, int attempt, std::string& pin) {
        try {
            PassphraseRequest request;
            request.keyDescription = description;
            request.attempt = attempt;
            request.tokenLabel = tokenLabel;
            std::optional<Secret> answer = (*prompt)(request);
            if (!answer) return false;
            pin.assign(answer->view());
            return true;
        } catch (...) {
            promptFailure = std::current_exception();
            return false;
        }
    };
    const bool canAsk = prompt && *prompt;
    EVP_PKEY* key = nullptr;
    const process::Outcome o =
        process::loadKey(link.location, canAsk ? &ask : nullptr, KeyProvider::MaxPassphraseAttempts, &key);
    if (promptFailure) {
        EVP_PKEY_free(key);
        std::rethrow_exception(promptFailure);
    }
    throwIfFailed(o);
    return PrivateKey(key);
}

std::vector<TokenCertificate> Pkcs11KeyProvider::scan(const std::string& modulePath, const Secret* pin) {
    std::vector<process::FoundCertificate> found;
    process::Outcome o;
    if (pin) {
        std::string text(pin->view());
        o = process::scan(modulePath, &text, found);
        OPENSSL_cleanse(text.data(), text.size());
    } else {
        o = process::scan(modulePath, nullptr, found);
    }
    throwIfFailed(o);
    std::vector<TokenCertificate> out;
    for (const auto& f : found) {
        TokenCertificate t;
        t.certificate = CertificateContext::fromDer(f.der);
        t.keyLink.kind = KeyProviderLink::Kind::Pkcs11;
        t.keyLink.location = f.keyUri;
        t.certificate.properties().setKeyProviderLink(t.keyLink);
        t.tokenLabel = f.tokenLabel;
        out.push_back(std::move(t));
    }
    return out;
}

std::vector<TokenCertificate> Pkcs11KeyProvider::importCertificates(const std::string& modulePath, const Secret* pin,
                                                                    StoreScope scope, std::string_view storeName) {
    std::vector<TokenCertificate> found = scan(modulePath, pin);
    if (found.empty()) return found;
    std::vector<CertificateContext> certs;
    for (const auto& f : found) certs.push_back(f.certificate);
    std::vector<CertificateContext> stored = CertificateStore::open(scope, storeName).addAll(certs, AddDisposition::UseExisting);
    for (std::size_t i = 0; i < found.size() && i < stored.size(); ++i) found[i].certificate = stored[i];
    return found;
}

}  // namespace orv::crypt
