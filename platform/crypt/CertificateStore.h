#pragma once
// A file-backed certificate store, standing in for a CryptoAPI system store.
//
// Layout (one folder per store under the scope's store root; the folder name
// is the store name with ASCII letters upper-cased, so names compare without
// case):
//   <root>/<NAME>/index            enumeration order and lookup data (text)
//   <root>/<NAME>/.lock            flock target
//   <root>/<NAME>/certs/<SHA1>.der each certificate, named by its thumbprint
//   <root>/<NAME>/crls/<SHA1>.der  each CRL, named by its SHA-1
// Every change takes an exclusive flock, re-reads the index, writes files to
// a temporary name and renames them, so two processes may write one store.
// Reads take a shared lock.
//
// The current user's "ROOT" and "CA" are merged views, as on Windows: they
// enumerate and find the user's entries first, then the local machine's.
// Changes go to the user's store. A local-machine store whose folder cannot
// be written is opened read-only.
//
// A store object is cheap; it holds no open files between calls. Its
// methods are safe to call from several threads.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crypt/Bytes.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CrlContext.h"
#include "platform/crypt/DistinguishedName.h"
#include "platform/crypt/StoreScope.h"

namespace orv::crypt {

// CertAddCertificateContextToStore / CertAddCRLContextToStore dispositions,
// numbered as CryptoAPI numbers them. A matching certificate has the same
// thumbprint; a matching CRL has the same issuer (and is of the same kind,
// base or delta, for the same issuingDistributionPoint or none).
enum class AddDisposition : int {
    New = 1,                 // fail with Exists when a match is stored
    UseExisting = 2,         // keep the stored one; add the new one's properties to it
    ReplaceExisting = 3,     // replace the match (properties from the new one)
    Always = 4,              // certificates: store it; a stored copy of the same
                             //   thumbprint is rewritten in place (one file, one
                             //   index entry) keeping properties the new one lacks.
                             // CRLs: store it beside any CRL of the same issuer.
    ReplaceExistingInheritProperties = 5,  // replace, keeping the old properties the new one lacks
    Newer = 6,               // replace the match only when the new notBefore (CRL:
                             //   thisUpdate) is later; else fail with Exists
    NewerInheritProperties = 7,
};

struct StoreOpenOptions {
    bool readOnly = false;      // refuse every change with AccessDenied
    bool openExisting = false;  // NotFound when the store folder does not exist
};

class CertificateStore {
public:
    // Opens (and, when writable and not openExisting, creates) a store.
    // Throws InvalidArgument for a name isValidName refuses, NotFound with
    // openExisting, Io when the folder cannot be made.
    static CertificateStore open(StoreScope scope, std::string_view name,
                                 StoreOpenOptions options = {});

    // Store names: 1 to 64 bytes; no "/", "\\", NUL or control character;
    // not "." or ".." (and no ".." anywhere), so a name can never leave the root.
    static bool isValidName(std::string_view name);

    const std::string& name() const;
    StoreScope scope() const;
    bool isReadOnly() const;
    // True for the current user's ROOT and CA (machine entries shown too).
    bool isMergedView() const;
    // The folder holding this store's own (writable) entries.
    std::filesystem::path folder() const;

    // ---- certificates -------------------------------------------------
    // Adds per `disposition`; gives the stored context with its properties.
    // Adding a new certificate to a ROOT store first asks the TrustGate.
    // Throws Exists (New / Newer), AccessDenied (read-only),
    // RootNotConfirmed / NoRootConfirmation (ROOT), Io.
    CertificateContext add(const CertificateContext& cert, AddDisposition disposition);
    // Adds several certificates under one lock and one index write (a bundle
    // file, the CA certificates of a PKCS#12), each by the rules of add().
    // Stops at the first refusal, keeping the ones added before it, and
    // throws that refusal. Gives the stored contexts in order.
    std::vector<CertificateContext> addAll(const std::vector<CertificateContext>& certs,
                                           AddDisposition disposition);
    // All certificates in enumeration order (order of first addition; a
    // merged view lists the user's, then the machine's not already listed).
    // A certificate file that is missing or no longer parses is skipped.
    std::vector<CertificateContext> certificates() const;
    std::size_t certificateCount() const;
    // By thumbprint, from the index alone (only the hit is parsed).
    std::optional<CertificateContext> findBySha1(const Sha1Hash& sha1) const;
    // Certificates whose subject equals `subject` (canonical comparison).
    std::vector<CertificateContext> findBySubject(const DistinguishedName& subject) const;
    // CertGetIssuerCertificateFromStore: the first certificate whose subject
    // matches `cert`'s issuer, whose subject key id matches `cert`'s
    // authority key id (when both are present) and whose key verifies
    // `cert`'s signature. A self-signed certificate that is stored is its own
    // issuer. nullopt when none.
    std::optional<CertificateContext> findIssuerOf(const CertificateContext& cert) const;
    // Deletes the certificate with that thumbprint. false when the store's
    // own entries do not hold it; AccessDenied when only the merged
    // local-machine part holds it or the store is read-only.
    bool remove(const Sha1Hash& sha1);
    // Sets (value) or clears (nullopt) one persisted property of a stored
    // certificate. Throws NotFound when it is not in this store's own entries.
    void setProperty(const Sha1Hash& sha1, std::uint32_t id, const std::optional<Bytes>& value);

    // ---- CRLs -----------------------------------------------------------
    // Adds a CRL per `disposition` (Newer: kept only when its thisUpdate is
    // later than the stored CRL of the same issuer, which it then replaces).
    // A CRL is installed only when its signature verifies: with `issuer`
    // when given, else with an issuer found in this store or in ROOT or CA
    // of either scope. The stored lists it is compared with, and a list that
    // is refused or already held, are read from their headers (issuer,
    // kind, scope, dates, digest), never their entries; the entries of a
    // list that goes in are read first (see CrlEntries). Throws
    // SignatureInvalid (no issuer verifies it), Exists, Malformed (an entry
    // that does not read), AccessDenied, Io.
    CrlContext addCrl(const CrlContext& crl, AddDisposition disposition,
                      const CertificateContext* issuer = nullptr);
    std::vector<CrlContext> crls() const;
    // CertFindCRLInStore with CRL_FIND_ISSUED_BY and the signature flag: the
    // first CRL (enumeration order) whose issuer equals `issuer`'s subject and
    // whose signature verifies with `issuer`'s key. A CRL that does not
    // verify is never returned.
    std::optional<CrlContext> findCrlIssuedBy(const CertificateContext& issuer) const;
    // Every such CRL, in enumeration order.
    std::vector<CrlContext> findCrlsIssuedBy(const CertificateContext& issuer) const;
    // Every CRL whose issuer name equals `cert`'s issuer name (canonical
    // comparison), in enumeration order, whatever key signed it: the caller
    // verifies each (a CA may sign with a rolled-over key or a separate CRL
    // signing certificate of its name).
    std::vector<CrlContext> findCrlsNamingIssuerOf(const CertificateContext& cert) const;
    // The CRL to judge `cert` by: among findCrlsIssuedBy(issuer), those that
    // also name `cert`'s issuer and are complete proof for it (crlCovers: no
    // delta, no list for another part of the issuer's certificates, no
    // critical extension we do not understand); one valid at `at` is
    // preferred, then the latest thisUpdate. nullopt when none covers it:
    // the certificate then has no CRL, whatever the store holds.
    std::optional<CrlContext> findCrlFor(const CertificateContext& cert, const CertificateContext& issuer,
                                         orv::os::FileTime at) const;
    bool removeCrl(const Sha1Hash& sha1);

    struct Impl;

private:
    explicit CertificateStore(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<Impl> impl_;
};

}  // namespace orv::crypt
