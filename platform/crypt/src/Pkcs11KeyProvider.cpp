/*
 * Connects the crypt layer's key provider to a token layer in process:: that reports failures as
 * Outcome values instead of throwing. It loads a private key from a token URI, scans a module's
 * tokens for certificates, and imports those certificates into a store. Each entry point wraps the
 * caller's passphrase prompt in a PinRequest lambda that catches the prompt's exceptions into an
 * exception_ptr and rethrows them only after the token call has returned. After that,
 * throwIfFailed turns the Outcome into a CryptError. scan builds TokenCertificate values with a
 * Pkcs11 key link, and importCertificates passes that result to a CertificateStore.
 */
#include "platform/crypt/Pkcs11KeyProvider.h"

#include <exception>
#include <map>
#include <optional>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "TokenSessions.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CryptError.h"

namespace orv::crypt {

namespace {

// An Outcome with an error code throws CryptError carrying that code and message; one without an
// error returns without doing anything.
void throwIfFailed(const process::Outcome& o) {
    if (o.error) throw CryptError(*o.error, o.message);
}

}  // namespace

std::string Pkcs11KeyProvider::defaultModulePath() { return process::defaultModulePath(); }

// A problem found by the token layer makes this false; the reason is copied only when the caller
// passed somewhere to put it.
bool Pkcs11KeyProvider::isValidKeyUri(std::string_view uri, std::string* problem) {
    auto p = process::uriProblem(uri);
    if (p && problem) *problem = *p;
    return !p;
}

// A link of any kind other than Pkcs11 reports false without asking the token layer.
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
    // The lambda is given to loadKey only when canAsk holds, so prompt is never null when it runs;
    // a caught exception makes it report "not given" to the token layer.
    process::PinRequest ask = [&](const process::PinAsk& asked, std::string& pin) {
        try {
            PassphraseRequest request;
            request.keyDescription = description;
            request.attempt = asked.attempt;
            request.tokenLabel = asked.tokenLabel;
            request.tokenSerial = asked.tokenSerial;
            request.triesState = asked.triesState;
            std::optional<Secret> answer = (*prompt)(request);
            // A declined prompt returns false; the token login then fails with a Cancelled
            // outcome.
            if (!answer) return false;
            pin.assign(answer->view());
            return true;
        } catch (...) {
            promptFailure = std::current_exception();
            return false;
        }
    };
    // Both the pointer and the function it holds must be set; otherwise loadKey gets no request,
    // and a token needing a PIN fails with PromptUnavailable.
    const bool canAsk = prompt && *prompt;
    EVP_PKEY* key = nullptr;
    const process::Outcome o =
        process::loadKey(link.location, canAsk ? &ask : nullptr, KeyProvider::MaxPassphraseAttempts, &key);
    // A prompt exception takes precedence over the Outcome: any key already produced is freed, and
    // the original exception surfaces instead of the token layer's cancellation.
    if (promptFailure) {
        EVP_PKEY_free(key);
        std::rethrow_exception(promptFailure);
    }
    throwIfFailed(o);
    // PrivateKey takes ownership of key and throws if it is null.
    return PrivateKey(key);
}

std::vector<TokenCertificate> Pkcs11KeyProvider::scan(const std::string& modulePath, const TokenScanOptions& options,
                                                      std::vector<SkippedToken>* skipped) {
    std::vector<process::FoundCertificate> found;
    std::vector<process::SkippedToken> passedOver;
    // The token layer never lets an exception out of a request. A prompt
    // that cannot ask passes the token over with that reason; any other
    // exception of the prompt is thrown again once the layer let go.
    std::exception_ptr promptFailure;
    // Why each token's PIN could not be asked, by token: the reason names
    // the token it was asked for.
    std::map<std::pair<std::string, std::string>, CryptError> unavailable;
    // Unlike load, no key description is set. A PromptUnavailable error is recorded per
    // label/serial pair rather than rethrown, so the remaining tokens are still scanned;
    // insert_or_assign keeps the last reason when the same token is asked twice.
    process::PinRequest guarded = [&](const process::PinAsk& asked, std::string& pin) {
        try {
            PassphraseRequest request;
            request.attempt = asked.attempt;
            request.tokenLabel = asked.tokenLabel;
            request.tokenSerial = asked.tokenSerial;
            request.triesState = asked.triesState;
            std::optional<Secret> answer = (*options.prompt)(request);
            if (!answer) return false;
            pin.assign(answer->view());
            return true;
        } catch (const CryptError& e) {
            if (e.code() == CryptErrc::PromptUnavailable)
                unavailable.insert_or_assign({asked.tokenLabel, asked.tokenSerial}, e);
            else promptFailure = std::current_exception();
            return false;
        } catch (...) {
            promptFailure = std::current_exception();
            return false;
        }
    };
    process::ScanRequest request;
    request.token = options.token;
    std::string text;
    // A fixed PIN takes precedence over the prompt. It is copied into a local string so that this
    // copy can be cleansed once the scan returns; with neither PIN nor prompt, the request has no
    // means to log in.
    if (options.pin) {
        text.reserve(options.pin->size() + 1);
        text.assign(options.pin->view());
        request.pin = &text;
    } else if (options.prompt && *options.prompt) {
        request.ask = &guarded;
    }
    const process::Outcome o = process::scan(modulePath, request, found, passedOver);
    if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
    // The PIN copy is wiped before any rethrow or throwIfFailed, so an exception never leaves it
    // in memory.
    if (promptFailure) std::rethrow_exception(promptFailure);
    throwIfFailed(o);
    // skipped is cleared and rebuilt only when the caller asks for it; otherwise the reasons for
    // passed-over tokens are dropped.
    if (skipped) {
        skipped->clear();
        for (auto& p : passedOver) {
            // A prompt that could not ask shows as a cancellation in the token
            // layer; its own reason is the one to tell.
            if (auto why = unavailable.find({p.tokenLabel, p.tokenSerial});
                p.code == CryptErrc::Cancelled && why != unavailable.end()) {
                p.code = CryptErrc::PromptUnavailable;
                p.message = why->second.what();
            }
            // Tokens are copied across in the token layer's order, after any Cancelled code has
            // been replaced by the recorded unavailable reason.
            skipped->push_back(SkippedToken{p.tokenLabel, p.tokenSerial, p.code, p.message});
        }
    }
    std::vector<TokenCertificate> out;
    // Each certificate is parsed from DER and given a Pkcs11 link to its key URI. The link is also
    // written into the certificate's properties, so a stored copy can find its key later.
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

// The single-PIN form, with no prompt and no skip list.
std::vector<TokenCertificate> Pkcs11KeyProvider::scan(const std::string& modulePath, const Secret* pin) {
    TokenScanOptions options;
    options.pin = pin;
    return scan(modulePath, options);
}

std::vector<TokenCertificate> Pkcs11KeyProvider::importCertificates(const std::string& modulePath,
                                                                    const TokenScanOptions& options, StoreScope scope,
                                                                    std::string_view storeName,
                                                                    std::vector<SkippedToken>* skipped) {
    // Skip reasons are filled by the scan. An empty result returns before any store is opened.
    std::vector<TokenCertificate> found = scan(modulePath, options, skipped);
    if (found.empty()) return found;
    std::vector<CertificateContext> certs;
    for (const auto& f : found) certs.push_back(f.certificate);
    // UseExisting hands back the stored context in place of a duplicate; the result is matched to
    // found by position.
    std::vector<CertificateContext> stored = CertificateStore::open(scope, storeName).addAll(certs, AddDisposition::UseExisting);
    // Bounded by both sizes, so if the store returns fewer entries, the remaining scanned contexts
    // stay as they were.
    for (std::size_t i = 0; i < found.size() && i < stored.size(); ++i) found[i].certificate = stored[i];
    return found;
}

std::vector<TokenCertificate> Pkcs11KeyProvider::importCertificates(const std::string& modulePath, const Secret* pin,
                                                                    StoreScope scope, std::string_view storeName) {
    TokenScanOptions options;
    options.pin = pin;
    return importCertificates(modulePath, options, scope, storeName);
}

}  // namespace orv::crypt
