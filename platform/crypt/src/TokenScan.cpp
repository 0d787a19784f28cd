// The scan of the tokens of a module for the certificates that have their key.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include "TokenSessionParts.h"
#include "platform/crypt/KeyProvider.h"

namespace orv::crypt::process {

using namespace detail;

namespace {

// Builds the pkcs11: link to the private key `key` on token `t`. It copies the token's four
// blank-padded identity fields as they are and adds the key's id and label only when they are
// non-empty. The class is always private key. Nothing is returned if the URI object cannot be
// made, formatting fails, or uriProblem rejects the text. A key with neither id nor label gets no
// link, because the parser requires one of them.
std::optional<std::string> keyUriFor(const std::string& modulePath, const PresentToken& t, const PKCS11_KEY& key) {
    UriHolder holder;
    if (!holder.uri) return std::nullopt;
    CK_TOKEN_INFO* info = p11_kit_uri_get_token_info(holder.uri);
    std::memcpy(info->label, t.info.label, sizeof info->label);
    std::memcpy(info->manufacturerID, t.info.manufacturerID, sizeof info->manufacturerID);
    std::memcpy(info->model, t.info.model, sizeof info->model);
    std::memcpy(info->serialNumber, t.info.serialNumber, sizeof info->serialNumber);
    CK_ATTRIBUTE id{CKA_ID, key.id, static_cast<CK_ULONG>(key.id_len)};
    if (key.id_len > 0) p11_kit_uri_set_attribute(holder.uri, &id);
    if (key.label && key.label[0]) {
        CK_ATTRIBUTE label{CKA_LABEL, key.label, static_cast<CK_ULONG>(std::strlen(key.label))};
        p11_kit_uri_set_attribute(holder.uri, &label);
    }
    CK_OBJECT_CLASS cls = CKO_PRIVATE_KEY;
    CK_ATTRIBUTE type{CKA_CLASS, &cls, sizeof cls};
    p11_kit_uri_set_attribute(holder.uri, &type);
    // Without module-path a link follows the system's module configuration.
    if (modulePath != defaultModulePath()) p11_kit_uri_set_module_path(holder.uri, modulePath.c_str());
    char* text = nullptr;
    // The formatted text is copied into a std::string and then released with std::free, so the
    // returned value owns its own copy.
    if (p11_kit_uri_format(holder.uri, P11_KIT_URI_FOR_ANY, &text) != P11_KIT_URI_OK || !text) return std::nullopt;
    std::string out(text);
    std::free(text);
    if (uriProblem(out)) return std::nullopt;
    return out;
}

// Whether the token `t` is the one the scan was asked for: every token when
// `wanted` is empty, else the token a pkcs11: URI names, or the one whose
// label or serial number is `wanted`.
struct TokenChoice {
    std::string wanted;
    UriHolder uri;
    bool isUri = false;

    // Returns a message when `wanted` cannot be used and nothing when it can. A value that does
    // not start with pkcs11: (in any letter case) is left as a label or serial to compare and is
    // not parsed. isUri is set before the length and parse checks, but scanIn stops on any
    // message, so chooses never runs on a URI that failed to parse.
    std::optional<std::string> prepare() {
        if (!startsWithNoCase(wanted, "pkcs11:")) return std::nullopt;
        isUri = true;
        if (wanted.size() > MaxUriSize) return std::string("the token's URI is too long");
        if (!uri.uri) return std::string("out of memory");
        const int rc = p11_kit_uri_parse(wanted.c_str(), P11_KIT_URI_FOR_TOKEN, uri.uri);
        if (rc != P11_KIT_URI_OK) return std::string("the token's URI does not read: ") + p11_kit_uri_message(rc);
        // A token URI carrying pin-value or pin-source is refused even if it otherwise parses.
        if (p11_kit_uri_get_pin_value(uri.uri) || p11_kit_uri_get_pin_source(uri.uri))
            return std::string("a PIN is never given in a token's URI");
        return std::nullopt;
    }

    // The token info is copied because the p11-kit matcher takes a non-const pointer. Outside URIs
    // the comparison uses trimmed text: a `wanted` of "1234" matches a serial field holding "1234"
    // followed by blanks or NULs.
    bool chooses(const PresentToken& t) {
        if (wanted.empty()) return true;
        if (isUri) {
            CK_TOKEN_INFO info = t.info;
            return p11_kit_uri_match_token_info(uri.uri, &info) == 1;
        }
        return t.label() == wanted || trimmed(t.info.serialNumber, sizeof t.info.serialNumber) == wanted;
    }
};

// The certificates of the unlocked (or open) token `t` that have their key.
Outcome collectCertificates(const std::string& modulePath, const PresentToken& t, PKCS11_SLOT* slot,
                            std::vector<FoundCertificate>& found) {
    PKCS11_CERT* certs = nullptr;
    unsigned certCount = 0;
    PKCS11_KEY* keys = nullptr;
    unsigned keyCount = 0;
    if (PKCS11_enumerate_certs(slot->token, &certs, &certCount) != 0)
        return tokenFailure(libp11Error(), t.label(), "listing its certificates");
    if (PKCS11_enumerate_keys(slot->token, &keys, &keyCount) != 0)
        return tokenFailure(libp11Error(), t.label(), "listing its keys");
    // Pairs each certificate that has an X.509 object and a non-empty id with the first private
    // key that has the same id bytes and that X509_check_private_key confirms. The break after a
    // push lists each certificate at most once. A failed link or DER encoding moves on to the next
    // key with that id.
    for (unsigned c = 0; c < certCount; ++c) {
        const PKCS11_CERT& cert = certs[c];
        if (!cert.x509 || cert.id_len == 0) continue;
        for (unsigned k = 0; k < keyCount; ++k) {
            const PKCS11_KEY& key = keys[k];
            if (!key.isPrivate || key.id_len != cert.id_len || std::memcmp(key.id, cert.id, cert.id_len) != 0)
                continue;
            // The key is fetched only for the pairing check and freed at once. OpenSSL errors left
            // by a failed check are cleared so that a later libp11Error does not report them.
            EVP_PKEY* evp = PKCS11_get_private_key(const_cast<PKCS11_KEY*>(&key));
            const bool belongs = evp && X509_check_private_key(cert.x509, evp) == 1;
            EVP_PKEY_free(evp);
            ERR_clear_error();
            if (!belongs) continue;
            auto uri = keyUriFor(modulePath, t, key);
            if (!uri) continue;
            unsigned char* der = nullptr;
            const int len = i2d_X509(cert.x509, &der);
            if (len <= 0) continue;
            found.push_back(FoundCertificate{std::vector<std::uint8_t>(der, der + len), *uri, t.label()});
            OPENSSL_free(der);
            break;
        }
    }
    return {};
}

Outcome scanIn(const std::string& modulePath, const ScanRequest& request, std::vector<FoundCertificate>& found,
               std::vector<SkippedToken>& skipped) {
    // The token choice is checked before any module is loaded, so a malformed URI fails without
    // touching the driver. All token work below runs under the module's mutex.
    TokenChoice choice;
    choice.wanted = request.token;
    if (auto problem = choice.prepare()) return failure(CryptErrc::InvalidArgument, *problem);
    ModuleRef module;
    if (Outcome o = ModuleRef::open(modulePath, module); !o) return o;
    std::lock_guard lock(module->mutex);

    std::vector<PresentToken> chosen;
    for (const PresentToken& t : presentTokens(*module))
        if ((t.info.flags & CKF_TOKEN_INITIALIZED) && choice.chooses(t)) chosen.push_back(t);
    if (chosen.empty())
        return failure(CryptErrc::KeyUnavailable,
                       request.token.empty()
                           ? "no token is present in the readers of the PKCS#11 module " + modulePath
                           : "no token present matches \"" + printable(request.token) + "\"");
    // One PIN for several locked tokens would spend a try on each card it
    // does not belong to: the token must be chosen first.
    if (request.pin) {
        // Example: if two chosen tokens both carry CKF_LOGIN_REQUIRED and a PIN is given, the scan
        // fails with "2 tokens need a PIN". One locked token plus any number of open ones is
        // accepted.
        const auto locked = std::count_if(chosen.begin(), chosen.end(), [](const PresentToken& t) {
            return (t.info.flags & CKF_LOGIN_REQUIRED) != 0;
        });
        if (locked > 1)
            return failure(CryptErrc::InvalidArgument,
                           std::to_string(locked) + " tokens need a PIN: choose the one this PIN belongs to with "
                                                    "--token (its label, serial number or pkcs11: URI), or let "
                                                    "each token's PIN be asked");
    }

    // newList starts the list with an in-use count of 1, and the lease gives that back on every
    // return. The single new list serves every chosen token.
    ListLease lease;
    if (Outcome o = newList(*module, lease.list); !o) return o;
    // A given PIN is tried once: a PIN read from a file is the same at every try.
    const std::string* pin = request.pin;
    // The lambda keeps only the pointer, which stays valid because request outlives this call. It
    // answers every ask with the same PIN.
    PinRequest givenPin = [pin](const PinAsk&, std::string& out) {
        out.assign(*pin);
        return true;
    };
    for (const PresentToken& t : chosen) {
        PKCS11_SLOT* slot = librarySlotOf(*lease.list, t);
        if (!slot) continue;
        // With a given PIN there is exactly one try through givenPin. Otherwise the request's own
        // asker gets KeyProvider::MaxPassphraseAttempts tries.
        const PinRequest* ask = request.pin ? &givenPin : request.ask;
        const int attempts = request.pin ? 1 : KeyProvider::MaxPassphraseAttempts;
        if (Outcome o = ensureLogin(*module, t, ask, attempts); !o) {
            // A given PIN that fails ends the scan; without a PIN or request a
            // locked token simply shows fewer keys; a token whose asked PIN
            // is not given is passed over, and the others are still scanned.
            if (request.pin) return o;
            // Only when no asker exists and the failure is PromptUnavailable is the token scanned
            // anyway, showing what it exposes without a login. Every other failure records the
            // label, trimmed serial, code and message in `skipped`.
            const bool nothingAsks = !request.ask && *o.error == CryptErrc::PromptUnavailable;
            if (!nothingAsks) {
                skipped.push_back(SkippedToken{t.label(), trimmed(t.info.serialNumber, sizeof t.info.serialNumber),
                                               *o.error, o.message});
                continue;
            }
        }
        // Marks this list as having served the token at its current presence generation, so
        // takeList can later reuse it for a key of this same presence.
        lease.list->seen[t.slot] = module->tokenSlots[t.slot].generation;
        // A failure listing one token's certificates ends the whole scan, and scan then empties
        // `found`.
        if (Outcome o = collectCertificates(modulePath, t, slot, found); !o) return o;
    }
    return {};
}

}  // namespace

// Both outputs are cleared first, so they hold only this call's results. The module must be given
// by an absolute path. On failure `found` is emptied while `skipped` is kept. A std::exception
// becomes an Internal outcome instead of escaping the noexcept.
Outcome scan(const std::string& modulePath, const ScanRequest& request, std::vector<FoundCertificate>& found,
             std::vector<SkippedToken>& skipped) noexcept {
    try {
        found.clear();
        skipped.clear();
        if (modulePath.empty() || modulePath[0] != '/')
            return failure(CryptErrc::InvalidArgument, "the PKCS#11 module is given by its absolute path");
        Outcome o = scanIn(modulePath, request, found, skipped);
        if (!o) found.clear();
        ERR_clear_error();
        return o;
    } catch (const std::exception& e) {
        found.clear();
        ERR_clear_error();
        return failure(CryptErrc::Internal, e.what());
    }
}

}  // namespace orv::crypt::process
