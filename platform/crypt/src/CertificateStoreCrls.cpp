// The CRLs of a store.
#include <algorithm>

#include <openssl/x509.h>

#include "CertificateStoreParts.h"
#include "platform/crypt/CryptError.h"

namespace orv::crypt {

using namespace storeparts;

// ---- CRLs -------------------------------------------------------------------

namespace {

// Whether the list's signature verifies with the key of `issuer` or, when
// none is given, of a certificate of its issuer in this store or in the ROOT
// and CA stores.
bool signedByAnIssuer(const CertificateStore& self, const CrlContext& crl, const CertificateContext* issuer) {
    bool verified = false;
    // A given issuer must also match the list's issuer name, not just verify it.
    if (issuer) {
        verified = crl.issuer().equalsCanonical(issuer->subject()) && crl.isSignedBy(*issuer);
    } else {
        // Searches this store, then ROOT and CA at user scope and then machine scope; a store that
        // fails to open is skipped.
        std::vector<CertificateStore> places{self};
        for (const char* n : {"ROOT", "CA"}) {
            for (auto scope : {StoreScope::CurrentUser, StoreScope::LocalMachine}) {
                try {
                    places.push_back(CertificateStore::open(scope, n, {.readOnly = true}));
                } catch (const CryptError&) {
                }
            }
        }
        for (auto& s : places) {
            // The candidates come from the name lookup, so only the signature is checked here.
            for (auto& candidate : s.findBySubject(crl.issuer()))
                if (crl.isSignedBy(candidate)) {
                    verified = true;
                    break;
                }
            if (verified) break;
        }
    }
    return verified;
}

// The entries holding a list of the same issuer, kind (complete or delta)
// and scope as `crl`.
std::vector<std::size_t> sameListsOf(const fs::path& folder, const std::vector<Entry>& entries, const CrlContext& crl,
                                     std::uint32_t h, bool delta) {
    // Lists of one issuer for different parts of its certificates (another
    // issuingDistributionPoint) are different lists: a partition never
    // replaces, nor is refused for, the complete list or another partition.
    auto scopeOf = [](const CrlContext& c) {
        auto idp = c.findExtension("2.5.29.28");
        return idp ? std::optional<Bytes>(idp->value) : std::nullopt;
    };
    const std::optional<Bytes> scope = scopeOf(crl);
    std::vector<std::size_t> matches;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        // Kind, name hash and delta flag come from the index, so files are loaded only for likely
        // matches.
        if (!e.isCrl || e.nameHash != h || e.delta != delta) continue;
        try {
            auto stored = loadCrl(folder, e);
            // A stored list that fails to load is never counted as the same list.
            if (stored.issuer().equalsCanonical(crl.issuer()) && scopeOf(stored) == scope) matches.push_back(i);
        } catch (const CryptError&) {
        }
    }
    return matches;
}

// `crl` written into the folder and its index, in place of the entries `drop`.
CrlContext installCrl(IndexCache& cache, const fs::path& folder, std::vector<Entry>& entries, const CrlContext& crl,
                      std::uint32_t h, bool delta, std::vector<std::size_t> drop, PropertyBag props) {
    // Every entry of a list that goes in reads (the store's readers take
    // that for granted); a list recognised or refused above was decided
    // from its header alone.
    crl.readEntries();
    // Erases from the highest index down so the lower ones stay valid: drop {2,5} erases 5, then
    // 2, and position ends at 2.
    std::sort(drop.rbegin(), drop.rend());
    std::vector<Sha1Hash> dropped;
    std::optional<std::size_t> position;
    for (auto i : drop) {
        dropped.push_back(entries[i].sha1);
        position = i;
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
    }
    Entry e;
    e.isCrl = true;
    e.sha1 = crl.sha1();
    e.nameHash = h;
    e.thisUpdate = crl.thisUpdate().ticks();
    e.delta = delta;
    e.properties = props.serialize();
    // The new file is written before the index names it.
    storefiles::writeAtomically(crlPath(folder, e.sha1), crl.der(), 0644);
    // A replacement takes the place of what it replaces.
    if (position) entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(*position), e);
    else entries.push_back(e);
    cache.save(folder, entries);
    std::error_code ec;
    for (const auto& s : dropped)
        if (s != e.sha1) fs::remove(crlPath(folder, s), ec);
    auto stored = crl.detached();
    stored.properties() = props;
    return stored;
}

}  // namespace

CrlContext CertificateStore::addCrl(const CrlContext& crl, AddDisposition disposition,
                                    const CertificateContext* issuer) {
    if (!crl) throw CryptError(CryptErrc::InvalidArgument, "empty CRL");
    impl_->requireWritable();

    // Only a CRL whose signature verifies with its issuer's key is installed.
    if (!signedByAnIssuer(*this, crl, issuer))
        throw CryptError(CryptErrc::SignatureInvalid,
                         "the CRL's signature does not verify with the key of an issuer certificate");

    // The signature check above ran before the mutex, because it opens other stores and reads this
    // one.
    std::lock_guard guard(impl_->mutex);
    const fs::path& folder = impl_->folder;
    storefiles::FolderLock lock(folder, true);
    auto& entries = impl_->cache.get(folder);
    std::uint32_t h = hashOf(crl.issuerName());
    bool delta = crl.isDelta();

    // `matches` are lists of the same issuer, kind and scope; `same` is only an exact copy by
    // hash.
    const std::vector<std::size_t> matches = sameListsOf(folder, entries, crl, h, delta);
    auto same = findEntry(entries, true, crl.sha1());
    PropertyBag newProps(crl.properties());

    auto install = [&](std::vector<std::size_t> drop, PropertyBag props) {
        return installCrl(impl_->cache, folder, entries, crl, h, delta, std::move(drop), std::move(props));
    };

    switch (disposition) {
    case AddDisposition::New:
        // New is refused when any list of the same scope is present, even an older one.
        if (!matches.empty()) throw CryptError(CryptErrc::Exists, "the store already holds a CRL of this issuer");
        return install({}, newProps);
    case AddDisposition::UseExisting:
        if (!matches.empty()) {
            // Merges the new properties into the first match and returns the stored list, not the
            // one passed in.
            Entry& e = entries[matches.front()];
            PropertyBag props = PropertyBag::deserialize(e.properties);
            props.mergeFrom(newProps);
            e.properties = props.serialize();
            e.line.clear();
            impl_->cache.save(folder, entries);
            return loadCrl(folder, e);
        }
        return install({}, newProps);
    case AddDisposition::ReplaceExisting:
    // Every matching list is dropped, and the new one takes the place of the first.
    case AddDisposition::ReplaceExistingInheritProperties: {
        PropertyBag props;
        if (disposition == AddDisposition::ReplaceExistingInheritProperties)
            for (auto i : matches) props.mergeFrom(PropertyBag::deserialize(entries[i].properties));
        props.mergeFrom(newProps);
        return install(matches, props);
    }
    case AddDisposition::Always: {
        // Always replaces only an exact copy and keeps its properties under the new ones; other
        // lists of the issuer stay.
        if (same != entries.end()) {
            std::size_t i = static_cast<std::size_t>(same - entries.begin());
            PropertyBag props = PropertyBag::deserialize(entries[i].properties);
            props.mergeFrom(newProps);
            return install({i}, props);
        }
        return install({}, newProps);
    }
    case AddDisposition::Newer:
    case AddDisposition::NewerInheritProperties: {
        PropertyBag props;
        for (auto i : matches) {
            // Every match must be strictly older: a stored thisUpdate equal to the new one refuses
            // the add.
            if (entries[i].thisUpdate >= crl.thisUpdate().ticks())
                throw CryptError(CryptErrc::Exists, "the store holds a CRL of this issuer that is as new or newer");
            if (disposition == AddDisposition::NewerInheritProperties)
                props.mergeFrom(PropertyBag::deserialize(entries[i].properties));
        }
        props.mergeFrom(newProps);
        return install(matches, props);
    }
    }
    // Reached only for a disposition the switch does not list.
    throw CryptError(CryptErrc::InvalidArgument, "unknown add disposition");
}

std::vector<CrlContext> CertificateStore::crls() const {
    return storedWhere(*impl_, true, std::nullopt, loadCrl, [](const CrlContext&) { return true; });
}

std::vector<CrlContext> CertificateStore::findCrlsIssuedBy(const CertificateContext& issuer) const {
    std::uint32_t h = hashOf(X509_get_subject_name(issuer.x509()));
    // A list must both name the issuer and verify with its key.
    return storedWhere(*impl_, true, h, loadCrl, [&](const CrlContext& crl) {
        return crl.issuer().equalsCanonical(issuer.subject()) && crl.isSignedBy(issuer);
    });
}

std::vector<CrlContext> CertificateStore::findCrlsNamingIssuerOf(const CertificateContext& cert) const {
    // Matches on the issuer name alone; no signature is checked.
    std::uint32_t h = hashOf(X509_get_issuer_name(cert.x509()));
    return storedWhere(*impl_, true, h, loadCrl,
                       [&](const CrlContext& crl) { return crl.issuer().equalsCanonical(cert.issuer()); });
}

// The first list in the order that storedWhere returns them.
std::optional<CrlContext> CertificateStore::findCrlIssuedBy(const CertificateContext& issuer) const {
    auto all = findCrlsIssuedBy(issuer);
    if (all.empty()) return std::nullopt;
    return all.front();
}

// Among lists that verify, name the certificate's issuer and pass crlCovers, one valid at `at`
// beats one that is not. Between two equal in validity, the later thisUpdate wins. A list failing
// with CryptError is passed over.
std::optional<CrlContext> CertificateStore::findCrlFor(const CertificateContext& cert, const CertificateContext& issuer,
                                                       orv::os::FileTime at) const {
    std::optional<CrlContext> best;
    for (auto& crl : findCrlsIssuedBy(issuer)) {
        try {
            if (!crl.issuer().equalsCanonical(cert.issuer()) || !crlCovers(crl, cert)) continue;
            if (!best) {
                best = std::move(crl);
                continue;
            }
            // A compareTimeValidity result of 0 is taken as valid at `at`.
            const bool valid = crl.compareTimeValidity(at) == 0;
            const bool bestValid = best->compareTimeValidity(at) == 0;
            if ((valid && !bestValid) || (valid == bestValid && best->thisUpdate() < crl.thisUpdate()))
                best = std::move(crl);
        } catch (const CryptError&) {
        }
    }
    return best;
}

bool CertificateStore::removeCrl(const Sha1Hash& sha1) {
    impl_->requireWritable();
    std::lock_guard guard(impl_->mutex);
    // Only the store's own folder is searched; a CRL not found there gives false.
    return eraseOwnEntry(*impl_, true, sha1);
}

}  // namespace orv::crypt
