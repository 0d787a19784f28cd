#include "platform/crypt/ChainEngine.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <set>

#include <openssl/err.h>
#include <openssl/x509_vfy.h>

#include "Ossl.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/ExtensionDecoder.h"
#include "platform/crypt/VerifyErrorTable.h"

namespace orv::crypt {

namespace {

struct Collected {
    std::map<int, std::vector<int>> errorsByDepth;
    std::map<int, X509_CRL*> revokingCrl;  // the CRL that listed the element
};

// Records every error and lets the build go on, as CryptoAPI does: a chain
// is always returned with the status of each element. OpenSSL calls this from
// C: nothing may unwind through it. When the error cannot be recorded (no
// memory), the build stops with the error instead, which the caller then
// records as a failure at depth 0.
int collectErrors(int ok, X509_STORE_CTX* ctx) noexcept {
    if (ok) return 1;
    try {
        auto* c = static_cast<Collected*>(X509_STORE_CTX_get_app_data(ctx));
        if (!c) return 0;
        int err = X509_STORE_CTX_get_error(ctx);
        int depth = X509_STORE_CTX_get_error_depth(ctx);
        auto& list = c->errorsByDepth[depth];
        if (std::find(list.begin(), list.end(), err) == list.end()) list.push_back(err);
        if (err == X509_V_ERR_CERT_REVOKED)
            if (X509_CRL* crl = X509_STORE_CTX_get0_current_crl(ctx)) c->revokingCrl[depth] = crl;
        return 1;
    } catch (...) {
        return 0;
    }
}

void addStore(std::vector<CertificateContext>& out, StoreScope scope, const std::string& name) {
    try {
        auto store = CertificateStore::open(scope, name, {.readOnly = true});
        for (auto& c : store.certificates()) out.push_back(std::move(c));
    } catch (const CryptError&) {
        // a store that does not open is passed over
    }
}

std::uint32_t issuerMatchBits(const CertificateContext& cert, const CertificateContext& issuer) {
    auto ext = cert.findExtension("2.5.29.35");
    if (ext) {
        try {
            auto aki = ExtensionDecoder::authorityKeyIdentifier(ext->value);
            if (aki.keyId) {
                auto ski = issuer.subjectKeyId();
                if (ski && *ski == *aki.keyId) return trust::HasKeyMatchIssuer;
            }
            if (aki.serialNumber && !aki.issuer.empty()) {
                for (const auto& g : aki.issuer)
                    if (g.directoryName && g.directoryName->equalsCanonical(issuer.issuer()) &&
                        *aki.serialNumber == issuer.serialNumber())
                        return trust::HasExactMatchIssuer;
            }
        } catch (const CryptError&) {
        }
    }
    return trust::HasNameMatchIssuer;
}

bool allowsUsage(const CertificateContext& cert, const std::string& usage) {
    auto ext = cert.findExtension("2.5.29.37");
    if (!ext) return true;
    try {
        auto usages = ExtensionDecoder::enhancedKeyUsage(ext->value);
        return std::find(usages.begin(), usages.end(), usage) != usages.end() ||
               std::find(usages.begin(), usages.end(), "2.5.29.37.0") != usages.end();
    } catch (const CryptError&) {
        return false;
    }
}

bool isRevocationError(int err) {
    return err == X509_V_ERR_CERT_REVOKED ||
           mapVerifyError(err).elementBits == RevocationUndecided;
}

// The CRLs offered (the CA store's, the caller's) whose signature verifies
// with a candidate issuer's key.
std::vector<CrlContext> verifiedCrls(const ChainParameters& parameters,
                                     const std::map<X509*, CertificateContext>& byPointer) {
    std::vector<CrlContext> crls;
    if (parameters.revocation != RevocationCheck::None) {
        std::vector<CrlContext> offered;
        if (parameters.useStoreCrls) {
            try {
                auto ca = CertificateStore::open(StoreScope::CurrentUser, "CA", {.readOnly = true});
                offered = ca.crls();
            } catch (const CryptError&) {
            }
        }
        for (const auto& c : parameters.extraCrls)
            if (c) offered.push_back(c);
        std::set<Sha1Hash> seen;
        for (auto& crl : offered) {
            if (!seen.insert(crl.sha1()).second) continue;
            bool verified = false;
            for (const auto& [ptr, candidate] : byPointer) {
                if (candidate.subject().equalsCanonical(crl.issuer()) && crl.isSignedBy(candidate)) {
                    verified = true;
                    break;
                }
            }
            if (verified) crls.push_back(crl);
        }
    }
    return crls;
}

// The trusted certificates as OpenSSL's anchors.
ossl::X509StorePtr anchorStore(const std::vector<CertificateContext>& trusted) {
    ossl::X509StorePtr store(X509_STORE_new());
    if (!store) ossl::fail("X509_STORE_new");
    // X509_STORE_add_cert refuses only a duplicate (harmless: the same
    // certificate is there) or when memory runs out; the latter must not
    // leave a store with fewer anchors than the caller's stores hold.
    for (const auto& c : trusted) {
        if (X509_STORE_add_cert(store.get(), c.x509()) != 1) {
            const unsigned long e = ERR_peek_last_error();
            if (ERR_GET_REASON(e) != X509_R_CERT_ALREADY_IN_HASH_TABLE) ossl::fail("X509_STORE_add_cert");
        }
        ERR_clear_error();
    }
    return store;
}

// OpenSSL's verification context over the anchors, the candidates and the
// CRLs, at `at`, recording its errors in `collected`.
ossl::X509StoreCtxPtr verifyContext(X509_STORE* store, const CertificateContext& cert, STACK_OF(X509)* chainPool,
                                    STACK_OF(X509_CRL)* crlStack, Collected& collected, orv::os::FileTime at,
                                    const ChainParameters& parameters) {
    ossl::X509StoreCtxPtr ctx(X509_STORE_CTX_new());
    if (!ctx || X509_STORE_CTX_init(ctx.get(), store, cert.x509(), chainPool) != 1)
        ossl::fail("X509_STORE_CTX_init");
    X509_STORE_CTX_set_app_data(ctx.get(), &collected);
    X509_STORE_CTX_set_verify_cb(ctx.get(), collectErrors);
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
    X509_VERIFY_PARAM_set_time(param, static_cast<time_t>(ossl::toUnixSeconds(at)));
    if (parameters.revocation != RevocationCheck::None) {
        X509_STORE_CTX_set0_crls(ctx.get(), crlStack);
        unsigned long flags = X509_V_FLAG_CRL_CHECK;
        if (parameters.revocation != RevocationCheck::EndCertificate) flags |= X509_V_FLAG_CRL_CHECK_ALL;
        X509_VERIFY_PARAM_set_flags(param, flags);
    }
    return ctx;
}

// Runs OpenSSL's build; an error it stopped on without recording it is
// recorded at depth 0.
void runVerification(X509_STORE_CTX* ctx, Collected& collected) {
    // The callback passes every error over, so a failure here with nothing
    // recorded is an internal one (no memory, a callback that could not
    // record, a build that stopped): it must never read as a trusted chain.
    const int verified = X509_verify_cert(ctx);
    if (verified != 1) {
        bool recorded = false;
        for (const auto& [depth, errors] : collected.errorsByDepth) recorded = recorded || !errors.empty();
        if (!recorded) {
            int err = X509_STORE_CTX_get_error(ctx);
            if (err == X509_V_OK) err = X509_V_ERR_UNSPECIFIED;
            collected.errorsByDepth[0].push_back(err);
        }
    }
    ERR_clear_error();
}

// The chain OpenSSL built, as our certificate objects (the certificate alone
// when it built none).
ChainResult chainOf(X509_STORE_CTX* ctx, const std::map<X509*, CertificateContext>& byPointer,
                    const CertificateContext& cert) {
    ChainResult result;
    STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(ctx);
    int n = chain ? sk_X509_num(chain) : 0;
    for (int i = 0; i < n; ++i) {
        X509* x = sk_X509_value(chain, i);
        ChainElement e;
        auto it = byPointer.find(x);
        e.certificate = it != byPointer.end() ? it->second : CertificateContext::fromX509(x);
        result.elements.push_back(std::move(e));
    }
    if (result.elements.empty()) {
        ChainElement e;
        e.certificate = cert;
        result.elements.push_back(std::move(e));
    }
    return result;
}

void dropNonCoveringRevocations(Collected& collected, const std::map<X509_CRL*, CrlContext>& crlByPointer,
                                const ChainResult& result, int top) {
    // OpenSSL reports a CRL out of the certificate's scope (or with a critical
    // extension it does not handle) and, the error being passed over, still
    // looks the certificate up in it. Such a list says nothing about the
    // certificate: a listing there is not taken as its revocation either, and
    // the element stays undecided, as with no CRL at all.
    auto revokedByNonCovering = [&](int depth) {
        auto r = collected.revokingCrl.find(depth);
        if (r == collected.revokingCrl.end() || depth < 0 || depth > top) return false;
        auto crl = crlByPointer.find(r->second);
        return crl == crlByPointer.end() ||
               !crlCovers(crl->second, result.elements[static_cast<std::size_t>(depth)].certificate);
    };
    for (auto& [depth, listed] : collected.errorsByDepth) {
        if (!revokedByNonCovering(depth)) continue;
        std::vector<int> kept;
        for (int err : listed)
            if (err != X509_V_ERR_CERT_REVOKED) kept.push_back(err);
        if (kept.empty()) kept.push_back(X509_V_ERR_UNABLE_TO_GET_CRL);
        listed = std::move(kept);
        collected.revokingCrl.erase(depth);
    }
}

// Each recorded error on its element and on the chain.
void recordErrors(const Collected& collected, const ChainParameters& parameters, ChainResult& result, int top,
                  bool topSelfSigned) {
    for (auto& [depth, errors] : collected.errorsByDepth) {
        int d = std::clamp(depth, 0, top);
        auto& e = result.elements[static_cast<std::size_t>(d)];
        for (int err : errors) {
            if (parameters.revocation == RevocationCheck::ChainExceptRoot && d == top && topSelfSigned &&
                isRevocationError(err))
                continue;
            auto m = mapVerifyError(err);
            e.errorStatus |= m.elementBits;
            result.errorStatus |= m.chainBits;
            e.verifyErrors.push_back(err);
        }
    }
}

// Each element's information bits, usages and revocation details.
void describeElements(ChainResult& result, const Collected& collected,
                      const std::map<X509_CRL*, CrlContext>& crlByPointer, const std::vector<CrlContext>& crls,
                      const ChainParameters& parameters, orv::os::FileTime at, int top, bool topSelfSigned) {
    for (int i = 0; i <= top; ++i) {
        auto& e = result.elements[static_cast<std::size_t>(i)];
        const CertificateContext& c = e.certificate;
        const CertificateContext* issuer = nullptr;
        if (i < top) issuer = &result.elements[static_cast<std::size_t>(i) + 1].certificate;
        if (c.isSelfSigned()) {
            e.infoStatus |= trust::IsSelfSigned;
            issuer = &c;
        }
        if (issuer) e.infoStatus |= issuerMatchBits(c, *issuer);

        for (const auto& usage : parameters.requiredUsages)
            if (!allowsUsage(c, usage)) e.errorStatus |= trust::NotValidForUsage;

        // Revocation details: the CRL that listed it, or the CRL it was judged with.
        if (auto r = collected.revokingCrl.find(i); r != collected.revokingCrl.end() && (e.errorStatus & trust::Revoked)) {
            auto crl = crlByPointer.find(r->second);
            if (crl != crlByPointer.end()) {
                e.crl = crl->second;
                if (auto entry = crl->second.findEntry(c)) e.revocation = RevocationInfo{entry->revocationDate, entry->reason};
            }
        } else if (parameters.revocation != RevocationCheck::None && issuer) {
            bool checked = parameters.revocation != RevocationCheck::EndCertificate || i == 0;
            if (parameters.revocation == RevocationCheck::ChainExceptRoot && i == top && topSelfSigned) checked = false;
            const CrlContext* best = nullptr;
            for (const auto& crl : crls) {
                // Only a list that is complete proof for this certificate is
                // reported as the one it was judged with (OpenSSL applies the
                // same scope rules when it picks its CRL).
                if (!checked || !crl.issuer().equalsCanonical(issuer->subject()) || !crl.isSignedBy(*issuer) ||
                    !crlCovers(crl, c))
                    continue;
                bool valid = crl.compareTimeValidity(at) == 0;
                bool bestValid = best && best->compareTimeValidity(at) == 0;
                if (!best || (valid && !bestValid) ||
                    (valid == bestValid && best->thisUpdate() < crl.thisUpdate()))
                    best = &crl;
            }
            if (best) e.crl = *best;
        }
        result.errorStatus |= e.errorStatus;
    }
}

}  // namespace

ChainResult ChainEngine::build(const CertificateContext& cert, const ChainParameters& parameters) {
    if (!cert) throw CryptError(CryptErrc::InvalidArgument, "empty certificate");
    orv::os::FileTime at = parameters.time ? *parameters.time : ossl::fromUnixSeconds(std::time(nullptr));

    // Trusted: ROOT (the current user's view shows the machine's too).
    std::vector<CertificateContext> trusted;
    addStore(trusted, StoreScope::CurrentUser, "ROOT");
    // Untrusted candidates: CA of both scopes, the user's MY, what the caller adds.
    std::vector<CertificateContext> untrusted;
    addStore(untrusted, StoreScope::CurrentUser, "CA");
    addStore(untrusted, StoreScope::CurrentUser, "MY");
    for (const auto& name : parameters.extraStores) addStore(untrusted, StoreScope::CurrentUser, name);
    for (const auto& c : parameters.extraCertificates)
        if (c) untrusted.push_back(c);

    std::map<X509*, CertificateContext> byPointer;
    byPointer[cert.x509()] = cert;
    for (auto* list : {&trusted, &untrusted})
        for (const auto& c : *list) byPointer.emplace(c.x509(), c);

    std::vector<CrlContext> crls = verifiedCrls(parameters, byPointer);

    ossl::X509StorePtr store = anchorStore(trusted);

    std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509)*)> chainPool(sk_X509_new_null(),
                                                                         [](STACK_OF(X509)* s) { sk_X509_free(s); });
    if (!chainPool) ossl::fail("sk_X509_new_null");
    for (const auto& c : untrusted)
        if (sk_X509_push(chainPool.get(), c.x509()) <= 0) ossl::fail("sk_X509_push");
    std::unique_ptr<STACK_OF(X509_CRL), void (*)(STACK_OF(X509_CRL)*)> crlStack(
        sk_X509_CRL_new_null(), [](STACK_OF(X509_CRL)* s) { sk_X509_CRL_free(s); });
    if (!crlStack) ossl::fail("sk_X509_CRL_new_null");
    std::map<X509_CRL*, CrlContext> crlByPointer;
    for (const auto& c : crls) {
        if (sk_X509_CRL_push(crlStack.get(), c.x509Crl()) <= 0) ossl::fail("sk_X509_CRL_push");
        crlByPointer[c.x509Crl()] = c;
    }

    Collected collected;
    ossl::X509StoreCtxPtr ctx =
        verifyContext(store.get(), cert, chainPool.get(), crlStack.get(), collected, at, parameters);
    runVerification(ctx.get(), collected);

    ChainResult result = chainOf(ctx.get(), byPointer, cert);
    int top = static_cast<int>(result.elements.size()) - 1;
    bool topSelfSigned = result.elements.back().certificate.isSelfSigned();

    dropNonCoveringRevocations(collected, crlByPointer, result, top);
    recordErrors(collected, parameters, result, top, topSelfSigned);
    describeElements(result, collected, crlByPointer, crls, parameters, at, top, topSelfSigned);

    std::uint32_t shared = ~0u;
    for (const auto& e : result.elements) shared &= e.infoStatus;
    result.infoStatus = shared;
    return result;
}

}  // namespace orv::crypt