/*
 * Keeps a certificate store as a folder holding certs/ and crls/ files, named by upper-case SHA-1,
 * plus a text index. The index has one line per entry giving its kind, hash, name hash and
 * serialized properties. readIndex and writeIndex move between that text and Entry records, and
 * readIndex rebuilds from the files when the index is missing. loadCert and loadCrl read a file
 * and check its hash against the entry. Store operations take the in-process mutex, then a folder
 * lock (true when writing), get the entries from impl's cache, change them and save. A
 * current-user ROOT or CA store also reads the machine store of that name, but writes only its own
 * folder.
 */
#include "platform/crypt/CertificateStore.h"

#include <algorithm>
#include <cstdio>
#include <list>
#include <mutex>
#include <map>
#include <set>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/x509.h>

#include "CertificateStoreParts.h"
#include "FileRead.h"
#include "Ossl.h"
#include "StoreFiles.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/ExtensionDecoder.h"
#include "platform/crypt/TrustGate.h"
#include "platform/os/StateLocations.h"

namespace orv::crypt {

using namespace storeparts;

namespace {

// First line of every index written; when read, it is skipped only if it matches exactly.
constexpr const char* IndexHeader = "ORV-CERTSTORE 1";
// 256 MiB; a larger index fails to read with TooLarge.
constexpr std::size_t MaxIndexSize = 256u << 20;

// ASCII letters only, so store names fold case only in ASCII and other bytes are kept as they are.
std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

namespace storeparts {

// OpenSSL's canonical name hash, cut to 32 bits. It serves only to narrow a search: equal hashes
// still need a name comparison.
std::uint32_t hashOf(const X509_NAME* name) {
    int ok = 0;
    unsigned long h = X509_NAME_hash_ex(name, nullptr, nullptr, &ok);
    if (!ok) ossl::fail("hashing a name");
    return static_cast<std::uint32_t>(h);
}

std::uint32_t hashOf(const DistinguishedName& dn) {
    const unsigned char* p = dn.der().data();
    // Re-decodes the name's DER, so the hash matches the one taken from a certificate's X509_NAME.
    ossl::X509NamePtr name(d2i_X509_NAME(nullptr, &p, static_cast<long>(dn.der().size())));
    if (!name) ossl::fail("decoding a name");
    return hashOf(name.get());
}

}  // namespace storeparts

namespace {

std::string hex32(std::uint32_t v) {
    char buf[9];
    // Always eight upper-case digits: 0x1A2B becomes "00001A2B".
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

// A certificate line is "C sha1 hash props"; a CRL line is "R sha1 hash thisUpdate delta props".
// "-" stands for no properties, so the field counts stay fixed.
std::string formatEntry(const Entry& e) {
    std::string props = e.properties.empty() ? "-" : toHexUpper(e.properties);
    if (!e.isCrl) return "C " + toHexUpper(e.sha1) + " " + hex32(e.nameHash) + " " + props;
    return "R " + toHexUpper(e.sha1) + " " + hex32(e.nameHash) + " " + std::to_string(e.thisUpdate) + " " +
           (e.delta ? "1" : "0") + " " + props;
}

// Splits on spaces and drops empty fields, so "C  AB" gives two fields and doubled spaces never
// shift the columns.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (pos < line.size()) {
        std::size_t end = line.find(' ', pos);
        if (end == std::string_view::npos) end = line.size();
        if (end > pos) out.push_back(line.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Exactly out.size() bytes of hexadecimal; false on anything else.
bool hexInto(std::string_view text, std::span<std::uint8_t> out) {
    // The length must be exact: 40 digits for a SHA-1, 8 for a name hash.
    if (text.size() != out.size() * 2) return false;
    for (std::size_t i = 0; i < out.size(); ++i) {
        int hi = hexDigit(text[2 * i]), lo = hexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return true;
}

// nullopt for a line that does not read (a damaged line is passed over).
std::optional<Entry> parseEntry(std::string_view line) {
    auto f = fields(line);
    // A certificate line must have exactly 4 fields and a CRL line exactly 6; any other kind
    // letter or count is skipped.
    if (f.size() < 4) return std::nullopt;
    Entry e;
    if (f[0] == "C" && f.size() == 4) {
        e.isCrl = false;
    } else if (f[0] == "R" && f.size() == 6) {
        e.isCrl = true;
    } else {
        return std::nullopt;
    }
    std::uint8_t hash[4];
    if (!hexInto(f[1], e.sha1) || !hexInto(f[2], hash)) return std::nullopt;
    // Big-endian, the inverse of hex32: "00001A2B" gives bytes 00 00 1A 2B and then 0x1A2B.
    e.nameHash = (std::uint32_t(hash[0]) << 24) | (hash[1] << 16) | (hash[2] << 8) | hash[3];
    std::string_view props = f.back();
    if (e.isCrl) {
        try {
            // A non-numeric thisUpdate throws inside stoull and drops the line.
            e.thisUpdate = std::stoull(std::string(f[3]));
        } catch (...) {
            return std::nullopt;
        }
        // Only "1" marks a delta list; any other text means a complete one.
        e.delta = f[4] == "1";
    }
    if (props != "-") {
        auto bytes = fromHex(props);
        if (!bytes) return std::nullopt;
        e.properties = std::move(*bytes);
    }
    // The text is kept so that writeIndex writes unchanged entries back verbatim.
    e.line = std::string(line);
    return e;
}


}  // namespace

namespace storeparts {

fs::path certPath(const fs::path& folder, const Sha1Hash& sha1) {
    return folder / "certs" / (toHexUpper(sha1) + ".der");
}
fs::path crlPath(const fs::path& folder, const Sha1Hash& sha1) {
    return folder / "crls" / (toHexUpper(sha1) + ".der");
}

// The index, or, when it is missing, the files present in name order (the
// store then keeps working after an index was lost).
std::vector<Entry> readIndex(const fs::path& folder) {
    // When the index cannot be read, this throws; only a missing index makes it rebuild from the
    // files.
    std::vector<Entry> out;
    std::error_code ec;
    fs::path index = folder / "index";
    // fs::exists gives false on an error, so an index that cannot be checked is treated as
    // missing.
    if (fs::exists(index, ec)) {
        Bytes bytes = readWholeFile(index, MaxIndexSize);
        std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        std::size_t pos = 0;
        bool first = true;
        while (pos < text.size()) {
            std::size_t end = text.find('\n', pos);
            if (end == std::string_view::npos) end = text.size();
            std::string_view line = text.substr(pos, end - pos);
            pos = end + 1;
            if (first) {
                first = false;
                // The header is skipped only as the first line; a first line that is not the
                // header is parsed as an entry.
                if (line == IndexHeader) continue;
            }
            // A line that does not parse is dropped without notice, and the next save no longer
            // writes it.
            if (auto e = parseEntry(line)) out.push_back(std::move(*e));
        }
        return out;
    }
    // Rebuilds certificates first, then CRLs, each in sorted path order. Properties live only in
    // the index, so rebuilt entries have none.
    for (bool crl : {false, true}) {
        fs::path dir = folder / (crl ? "crls" : "certs");
        if (!fs::is_directory(dir, ec)) continue;
        std::vector<fs::path> files;
        for (const auto& de : fs::directory_iterator(dir, ec))
            if (de.path().extension() == ".der") files.push_back(de.path());
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            try {
                // The CRL cap bounds both kinds of file here; fromDer then applies the
                // certificate's own cap.
                Bytes der = readWholeFile(file, CrlContext::MaxEncodedSize);
                Entry e;
                e.isCrl = crl;
                if (crl) {
                    auto c = CrlContext::fromDer(der, CrlEntries::OnFirstUse);
                    // A file whose content hash differs from its name is left out rather than
                    // listed under a wrong hash.
                    if (file.stem().string() != c.thumbprint()) continue;  // not what its name says
                    e.sha1 = c.sha1();
                    e.nameHash = hashOf(c.issuerName());
                    e.thisUpdate = c.thisUpdate().ticks();
                    e.delta = c.isDelta();
                } else {
                    auto c = CertificateContext::fromDer(der);
                    if (file.stem().string() != c.thumbprint()) continue;
                    e.sha1 = c.sha1();
                    e.nameHash = hashOf(X509_get_subject_name(c.x509()));
                }
                out.push_back(std::move(e));
            } catch (const CryptError&) {
                // an unreadable file is left out
            }
        }
    }
    return out;
}

// Formats a line for each entry without one and stores it, so the next save reuses it. It then
// writes the whole text atomically with mode 0644.
void writeIndex(const fs::path& folder, std::vector<Entry>& entries) {
    std::string text = std::string(IndexHeader) + "\n";
    std::size_t size = text.size();
    for (auto& e : entries) {
        if (e.line.empty()) e.line = formatEntry(e);
        size += e.line.size() + 1;
    }
    text.reserve(size);
    for (const auto& e : entries) {
        text += e.line;
        text += '\n';
    }
    storefiles::writeAtomically(folder / "index", ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), 0644);
}

CertificateContext loadCert(const fs::path& folder, const Entry& e) {
    auto cert = CertificateContext::fromDer(readWholeFile(certPath(folder, e.sha1), CertificateContext::MaxEncodedSize));
    // A file whose bytes are not the certificate its name says is not served.
    if (cert.sha1() != e.sha1) throw CryptError(CryptErrc::Malformed, "store file does not match its thumbprint");
    // The index's properties replace the bag of the freshly parsed certificate.
    if (!e.properties.empty()) cert.properties() = PropertyBag::deserialize(e.properties);
    return cert;
}

// The first entry of the given kind with that hash.
std::vector<Entry>::iterator findEntry(std::vector<Entry>& entries, bool isCrl, const Sha1Hash& sha1) {
    return std::find_if(entries.begin(), entries.end(),
                        [&](const Entry& e) { return e.isCrl == isCrl && e.sha1 == sha1; });
}

CrlContext loadCrl(const fs::path& folder, const Entry& e) {
    auto crl = CrlContext::fromStoreFile(crlPath(folder, e.sha1));
    // A CRL file whose bytes do not hash to its entry is refused, as with certificates.
    if (crl.sha1() != e.sha1) throw CryptError(CryptErrc::Malformed, "store file does not match its SHA-1");
    if (!e.properties.empty()) crl.properties() = PropertyBag::deserialize(e.properties);
    return crl;
}

}  // namespace storeparts

namespace {

// "root", "Root" and "ROOT" all name the trusted-root store.
bool isRootName(std::string_view name) { return upperAscii(name) == "ROOT"; }

bool keyIdsAgree(const CertificateContext& subject, const CertificateContext& candidate) {
    auto akiExt = subject.findExtension("2.5.29.35");
    auto ski = candidate.subjectKeyId();
    if (!akiExt || !ski) return true;
    try {
        auto aki = ExtensionDecoder::authorityKeyIdentifier(akiExt->value);
        return !aki.keyId || *aki.keyId == *ski;
    } catch (const CryptError&) {
        return true;  // an unreadable identifier decides nothing; the signature does
    }
}

}  // namespace

namespace storeparts {

// The caller holds the mutex. The index is saved before the file is removed, so a crash between
// the two leaves a stray file rather than a line naming a missing one. Only the store's own folder
// is touched.
bool eraseOwnEntry(CertificateStore::Impl& impl, bool isCrl, const Sha1Hash& sha1) {
    storefiles::FolderLock lock(impl.folder, true);
    auto& entries = impl.cache.get(impl.folder);
    auto it = findEntry(entries, isCrl, sha1);
    if (it == entries.end()) return false;
    entries.erase(it);
    impl.cache.save(impl.folder, entries);
    std::error_code ec;
    fs::remove(isCrl ? crlPath(impl.folder, sha1) : certPath(impl.folder, sha1), ec);
    return true;
}

}  // namespace storeparts

// Accepts 1 to 64 bytes with no slash, backslash, "..", control character or DEL, and not ".", so
// the name is one folder below the store root; "a..b" is refused as well.
bool CertificateStore::isValidName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    if (name == "." || name.find("..") != std::string_view::npos) return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
    return true;
}

CertificateStore CertificateStore::open(StoreScope scope, std::string_view name, StoreOpenOptions options) {
    if (!isValidName(name)) throw CryptError(CryptErrc::InvalidArgument, "invalid store name");
    auto impl = std::make_shared<Impl>();
    impl->name = std::string(name);
    impl->scope = scope;
    // The folder is the upper-cased name, so "My" and "MY" open the same store.
    std::string folderName = upperAscii(name);
    fs::path userRoot = orv::os::userStoreRoot();
    fs::path machineRoot = orv::os::machineStoreRoot();
    impl->folder = (scope == StoreScope::CurrentUser ? userRoot : machineRoot) / folderName;
    // Only current-user ROOT and CA get the machine folder as a second, read-only part.
    if (scope == StoreScope::CurrentUser && (folderName == "ROOT" || folderName == "CA"))
        impl->machine = machineRoot / folderName;
    // Read-only when asked or when the folder cannot be written; only a writable store creates its
    // folders.
    impl->readOnly = options.readOnly || !storefiles::canWrite(impl->folder);
    std::error_code ec;
    bool exists = fs::is_directory(impl->folder, ec);
    // Without openExisting, a missing folder is not an error: a writable store creates it below.
    if (options.openExisting && !exists) throw CryptError(CryptErrc::NotFound, "no store named " + impl->name);
    if (!impl->readOnly) {
        try {
            impl->ensureFolders();
        } catch (const std::system_error& e) {
            throw CryptError(CryptErrc::Io, std::string("cannot make the store folder: ") + e.what());
        }
    }
    return CertificateStore(std::move(impl));
}

const std::string& CertificateStore::name() const { return impl_->name; }
StoreScope CertificateStore::scope() const { return impl_->scope; }
bool CertificateStore::isReadOnly() const { return impl_->readOnly; }
bool CertificateStore::isMergedView() const { return impl_->machine.has_value(); }
fs::path CertificateStore::folder() const { return impl_->folder; }

namespace {

// One certificate into the entries of `folder`, which the caller holds under
// the store's locks and saves afterwards.
CertificateContext applyAdd(const fs::path& folder, std::vector<Entry>& entries, const CertificateContext& cert,
                            AddDisposition disposition, bool sync) {
    if (!cert) throw CryptError(CryptErrc::InvalidArgument, "empty certificate");
    auto it = findEntry(entries, false, cert.sha1());
    PropertyBag newProps(cert.properties());

    // A new certificate: its file is written before its entry joins the list, which the caller
    // saves.
    if (it == entries.end()) {
        Entry e;
        e.sha1 = cert.sha1();
        e.nameHash = hashOf(X509_get_subject_name(cert.x509()));
        e.properties = newProps.serialize();
        storefiles::writeAtomically(certPath(folder, e.sha1), cert.der(), 0644, sync);
        entries.push_back(e);
        // The returned context is detached, so later changes to it do not reach the caller's bag.
        auto stored = cert.detached();
        stored.properties() = newProps;
        return stored;
    }

    PropertyBag oldProps = PropertyBag::deserialize(it->properties);
    PropertyBag result;
    switch (disposition) {
    case AddDisposition::New:
        throw CryptError(CryptErrc::Exists, "the store already holds this certificate");
    case AddDisposition::Newer:
    case AddDisposition::NewerInheritProperties: {
        auto existing = loadCert(folder, *it);
        // Refused unless the stored copy's notBefore is strictly earlier.
        if (!(existing.notBefore() < cert.notBefore()))
            throw CryptError(CryptErrc::Exists, "the store holds this certificate, as new or newer");
        // Newer keeps only the new context's properties; NewerInheritProperties lays them over the
        // stored ones.
        if (disposition == AddDisposition::NewerInheritProperties) result = oldProps;
        result.mergeFrom(newProps);
        break;
    }
    case AddDisposition::UseExisting:
    case AddDisposition::Always:
    case AddDisposition::ReplaceExistingInheritProperties:
        // Always rewrites the one entry in place. It keeps the properties the
        // new context does not set, so that adding a bare copy of a certificate
        // never drops its private-key link.
        result = oldProps;
        result.mergeFrom(newProps);
        break;
    case AddDisposition::ReplaceExisting:
        // The stored properties are dropped entirely.
        result = newProps;
        break;
    default:
        throw CryptError(CryptErrc::InvalidArgument, "unknown add disposition");
    }
    // UseExisting leaves the file and changes only the properties.
    if (disposition != AddDisposition::UseExisting)
        storefiles::writeAtomically(certPath(folder, it->sha1), cert.der(), 0644, sync);
    it->properties = result.serialize();
    // Clearing the cached line makes writeIndex format the entry again.
    it->line.clear();
    auto stored = cert.detached();
    stored.properties() = result;
    return stored;
}

}  // namespace

CertificateContext CertificateStore::add(const CertificateContext& cert, AddDisposition disposition) {
    // A single certificate goes through addAll, so it gets the same checks and the per-file flush.
    return addAll({cert}, disposition).front();
}

std::vector<CertificateContext> CertificateStore::addAll(const std::vector<CertificateContext>& certs,
                                                         AddDisposition disposition) {
    impl_->requireWritable();
    const fs::path& folder = impl_->folder;
    for (const auto& c : certs)
        if (!c) throw CryptError(CryptErrc::InvalidArgument, "empty certificate");
    // Ask before taking the locks: the confirmation may wait on a person.
    if (isRootName(impl_->name)) {
        // Only certificates not yet in this folder need confirmation; the read lock is released
        // before anyone is asked.
        std::vector<const CertificateContext*> fresh;
        {
            std::lock_guard guard(impl_->mutex);
            storefiles::FolderLock lock(folder, false);
            const auto& entries = impl_->cache.get(folder);
            for (const auto& c : certs)
                if (std::none_of(entries.begin(), entries.end(),
                                 [&](const Entry& e) { return !e.isCrl && e.sha1 == c.sha1(); }))
                    fresh.push_back(&c);
        }
        // TrustGate::require runs for each fresh certificate before the write lock is taken.
        for (const auto* c : fresh) TrustGate::require(*c, impl_->scope);
    }

    std::lock_guard guard(impl_->mutex);
    storefiles::FolderLock lock(folder, true);
    auto& entries = impl_->cache.get(folder);
    std::vector<CertificateContext> stored;
    // A bundle of files is not flushed one by one (thousands of journal
    // commits); the index is. After a crash a file the index names may be
    // empty: it is then passed over, never served (its thumbprint is checked).
    bool syncEach = certs.size() == 1;
    // On success and on failure alike, the changed entries go back through the cache to the index.
    auto saveIndex = [&] { impl_->cache.save(folder, entries); };
    try {
        for (const auto& c : certs) stored.push_back(applyAdd(folder, entries, c, disposition, syncEach));
    } catch (...) {
        saveIndex();  // keep what was added before the refusal
        throw;
    }
    saveIndex();
    return stored;
}

std::vector<CertificateContext> CertificateStore::certificates() const {
    // Every certificate entry with no name-hash filter, kept by a predicate that accepts all.
    return storedWhere(*impl_, false, std::nullopt, loadCert, [](const CertificateContext&) { return true; });
}

std::size_t CertificateStore::certificateCount() const {
    std::size_t n = 0;
    // Counts index entries, not loadable files, so a damaged file still counts.
    impl_->forEach(false, [&](const fs::path&, const Entry&) {
        ++n;
        return false;
    });
    return n;
}

// `held` keeps the folder locks from readView alive during the scan. The first readable copy wins;
// a damaged one moves the search to the next part.
std::optional<CertificateContext> CertificateStore::findBySha1(const Sha1Hash& sha1) const {
    std::lock_guard guard(impl_->mutex);
    std::list<storefiles::FolderLock> held;
    for (auto& [f, entries] : impl_->readView(held)) {
        for (const auto& e : *entries) {
            if (e.isCrl || e.sha1 != sha1) continue;
            try {
                return loadCert(f, e);
            } catch (const CryptError&) {
                break;  // a damaged copy: look in the next part
            }
        }
    }
    return std::nullopt;
}

std::vector<CertificateContext> CertificateStore::findBySubject(const DistinguishedName& subject) const {
    // The hash narrows the entries and the canonical comparison confirms each one.
    std::uint32_t h = hashOf(subject);
    return storedWhere(*impl_, false, h, loadCert,
                       [&](const CertificateContext& c) { return c.subject().equalsCanonical(subject); });
}

std::optional<CertificateContext> CertificateStore::findIssuerOf(const CertificateContext& cert) const {
    // The first candidate, in findBySubject order, whose key identifiers agree and whose key
    // verifies the signature.
    for (auto& candidate : findBySubject(cert.issuer()))
        if (keyIdsAgree(cert, candidate) && cert.isSignedBy(candidate)) return candidate;
    return std::nullopt;
}

bool CertificateStore::remove(const Sha1Hash& sha1) {
    impl_->requireWritable();
    std::lock_guard guard(impl_->mutex);
    // Only the store's own folder is changed; a certificate found only in the machine part gives
    // AccessDenied instead of false.
    if (eraseOwnEntry(*impl_, false, sha1)) return true;
    std::error_code ec;
    if (impl_->machine && fs::is_directory(*impl_->machine, ec)) {
        storefiles::FolderLock lock(*impl_->machine, false);
        for (const auto& e : impl_->cache.get(*impl_->machine))
            if (!e.isCrl && e.sha1 == sha1)
                throw CryptError(CryptErrc::AccessDenied,
                                 "the certificate belongs to the local-machine store; delete it there");
    }
    return false;
}

// A value sets property `id`, nullopt erases it; only the store's own folder is written, and an
// absent certificate is NotFound.
void CertificateStore::setProperty(const Sha1Hash& sha1, std::uint32_t id, const std::optional<Bytes>& value) {
    impl_->requireWritable();
    std::lock_guard guard(impl_->mutex);
    storefiles::FolderLock lock(impl_->folder, true);
    auto& entries = impl_->cache.get(impl_->folder);
    auto it = findEntry(entries, false, sha1);
    if (it == entries.end()) throw CryptError(CryptErrc::NotFound, "the certificate is not in this store");
    PropertyBag bag = PropertyBag::deserialize(it->properties);
    if (value) bag.set(id, *value);
    else bag.erase(id);
    it->properties = bag.serialize();
    it->line.clear();
    impl_->cache.save(impl_->folder, entries);
}

}  // namespace orv::crypt
