#pragma once
// The index of a store's folder and the store's own state, shared by the
// files of CertificateStore (certificates, CRLs). Internal to platform/crypt.

#include <sys/stat.h>

#include <openssl/x509.h>

#include <filesystem>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "StoreFiles.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CryptError.h"
#include "platform/os/StateLocations.h"

namespace orv::crypt {

namespace fs = std::filesystem;

namespace storeparts {

// One line of the index. Certificates: "C <sha1> <name hash> <properties hex or ->".
// CRLs: "R <sha1> <issuer hash> <thisUpdate ticks> <delta 0|1> <properties hex or ->".
struct Entry {
    bool isCrl = false;
    Sha1Hash sha1{};
    std::uint32_t nameHash = 0;      // subject (certificate) or issuer (CRL), canonical
    std::uint64_t thisUpdate = 0;    // CRL only
    bool delta = false;              // CRL only
    Bytes properties;                // PropertyBag::serialize()
    std::string line;                // its index line; empty once changed
};

std::uint32_t hashOf(const X509_NAME* name);
std::uint32_t hashOf(const DistinguishedName& dn);
fs::path certPath(const fs::path& folder, const Sha1Hash& sha1);
fs::path crlPath(const fs::path& folder, const Sha1Hash& sha1);
std::vector<Entry> readIndex(const fs::path& folder);
void writeIndex(const fs::path& folder, std::vector<Entry>& entries);
CertificateContext loadCert(const fs::path& folder, const Entry& e);
CrlContext loadCrl(const fs::path& folder, const Entry& e);
// The entry of the certificate (or CRL) `sha1` in `entries`, or end().
std::vector<Entry>::iterator findEntry(std::vector<Entry>& entries, bool isCrl, const Sha1Hash& sha1);

// The parsed index of each folder, kept while the file stays the same one
// (every write renames a new file in, so its identity changes), so that a
// lookup in a store of thousands of certificates does not parse it again.
// Used under the store's mutex.
class IndexCache {
public:
    std::vector<Entry>& get(const fs::path& folder) {
        Slot& slot = slots_[folder];
        struct stat st {};
        bool present = ::stat((folder / "index").c_str(), &st) == 0;
        if (!present || !slot.valid || !sameFile(slot.id, st)) {
            slot.entries = readIndex(folder);
            slot.valid = present;
            slot.id = st;
        }
        return slot.entries;
    }

    void save(const fs::path& folder, std::vector<Entry>& entries) {
        writeIndex(folder, entries);
        Slot& slot = slots_[folder];
        if (&slot.entries != &entries) slot.entries = entries;
        struct stat st {};
        slot.valid = ::stat((folder / "index").c_str(), &st) == 0;
        slot.id = st;
    }

private:
    struct Slot {
        bool valid = false;
        struct stat id {};
        std::vector<Entry> entries;
    };
    static bool sameFile(const struct stat& a, const struct stat& b) {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
               a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
               a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
    }
    std::map<fs::path, Slot> slots_;
};

}  // namespace storeparts

struct CertificateStore::Impl {
    std::string name;
    StoreScope scope = StoreScope::CurrentUser;
    bool readOnly = false;
    fs::path folder;                   // own entries
    std::optional<fs::path> machine;   // merged local-machine part
    std::mutex mutex;                  // threads of this process; flock covers processes
    storeparts::IndexCache cache;                  // under `mutex`

    void requireWritable() const {
        if (readOnly)
            throw CryptError(CryptErrc::AccessDenied, "the store " + name + " is read-only");
    }

    void ensureFolders() const {
        orv::os::ensureDirectory(folder, scope == StoreScope::CurrentUser ? 0700 : 0755);
        orv::os::ensureDirectory(folder / "certs", 0755);
        orv::os::ensureDirectory(folder / "crls", 0755);
    }

    // (folder, entries) for every part of the view, own first, each part's
    // shared lock put in `held`. Under `mutex`. The caller reads the files
    // the entries name while it holds the locks: a writer replacing a file
    // removes the old one once the new index is in, so an index read under
    // a lock released before the file is opened may name a file already gone
    // (a CRL being replaced would then be missing, not old or new).
    std::vector<std::pair<fs::path, const std::vector<storeparts::Entry>*>> readView(
        std::list<storefiles::FolderLock>& held) {
        std::vector<std::pair<fs::path, const std::vector<storeparts::Entry>*>> parts;
        std::error_code ec;
        for (const fs::path* f : {&folder, machine ? &*machine : nullptr}) {
            if (!f || !fs::is_directory(*f, ec)) continue;
            try {
                held.emplace_back(*f, false);
                parts.emplace_back(*f, &cache.get(*f));
            } catch (const CryptError&) {
                if (f == &folder) throw;
                // a local-machine part that does not read is passed over
            }
        }
        return parts;
    }

    template <class Fn>  // fn(folder, entry) -> bool stop; runs under the parts' shared locks
    void forEach(bool crls, Fn fn) {
        std::lock_guard guard(mutex);
        std::list<storefiles::FolderLock> held;
        auto parts = readView(held);
        std::set<Sha1Hash> seen;  // a merged view shows a certificate once, the user's copy
        for (auto& [f, entries] : parts) {
            for (const auto& e : *entries) {
                if (e.isCrl != crls) continue;
                if (parts.size() > 1 && !seen.insert(e.sha1).second) continue;
                if (fn(f, e)) return;
            }
        }
    }
};

namespace storeparts {

// Takes the certificate (or CRL) `sha1` out of the store's own folder, under
// its lock (the caller holds the store's mutex); false when it is not there.
bool eraseOwnEntry(CertificateStore::Impl& impl, bool isCrl, const Sha1Hash& sha1);

// What `load` reads of the certificates (or CRLs) of the store's view, as
// far as `accept` keeps it; only the entries whose name hash is `h` when one
// is given. A file that does not read is passed over.
template <class Load, class Accept>
auto storedWhere(CertificateStore::Impl& impl, bool crls, std::optional<std::uint32_t> h, Load load, Accept accept) {
    std::vector<decltype(load(fs::path(), Entry()))> out;
    impl.forEach(crls, [&](const fs::path& f, const Entry& e) {
        if (h && e.nameHash != *h) return false;
        try {
            auto c = load(f, e);
            if (accept(c)) out.push_back(std::move(c));
        } catch (const CryptError&) {
        }
        return false;
    });
    return out;
}

}  // namespace storeparts

}  // namespace orv::crypt
