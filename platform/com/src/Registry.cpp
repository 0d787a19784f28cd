// The file-backed registry: hive files, the HKEY_CLASSES_ROOT view,
// transactions and RegistryKey.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CaseFold.h"
#include "Hive.h"
#include "platform/com/RegistryKey.h"
#include "platform/com/RegistryTransaction.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/RegularFile.h"
#include "platform/os/StateLocations.h"

namespace fs = std::filesystem;

namespace orv::com {

using detail::Hive;
using detail::HiveKey;

// ---------------------------------------------------------------------------
// Values and root names

RegistryValue RegistryValue::dword(DWORD value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return {REG_DWORD, bytes};
}

RegistryValue RegistryValue::qword(ULONGLONG value) {
    std::string bytes(8, '\0');
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return {REG_QWORD, bytes};
}

RegistryValue RegistryValue::multiString(const std::vector<std::string>& texts) {
    RegistryValue v{REG_MULTI_SZ, {}};
    for (const std::string& t : texts) {
        v.data += t;
        v.data += '\0';
    }
    return v;
}

std::optional<std::string> RegistryValue::asString() const {
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    return data;
}

std::optional<DWORD> RegistryValue::asDword() const {
    if (type != REG_DWORD || data.size() != 4) return std::nullopt;
    DWORD v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data[i]);
    return v;
}

std::optional<ULONGLONG> RegistryValue::asQword() const {
    if (type != REG_QWORD || data.size() != 8) return std::nullopt;
    ULONGLONG v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data[i]);
    return v;
}

std::optional<std::vector<std::string>> RegistryValue::asMultiString() const {
    if (type != REG_MULTI_SZ || (!data.empty() && data.back() != '\0')) return std::nullopt;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < data.size()) {
        const std::size_t end = data.find('\0', start);
        parts.push_back(data.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

namespace {
struct RootName {
    RootKey root;
    std::string_view longName;
    std::string_view shortName;
};
constexpr RootName kRootNames[] = {
    {RootKey::ClassesRoot, "HKEY_CLASSES_ROOT", "HKCR"},
    {RootKey::CurrentUser, "HKEY_CURRENT_USER", "HKCU"},
    {RootKey::LocalMachine, "HKEY_LOCAL_MACHINE", "HKLM"},
};
}  // namespace

std::optional<RootKey> rootKeyFromName(std::string_view name) {
    const std::string folded = detail::foldCase(name);
    for (const RootName& r : kRootNames)
        if (folded == detail::foldCase(r.longName) || folded == detail::foldCase(r.shortName)) return r.root;
    return std::nullopt;
}

std::string_view rootKeyName(RootKey root) {
    for (const RootName& r : kRootNames)
        if (r.root == root) return r.longName;
    return {};
}

std::optional<std::pair<RootKey, std::string>> splitRegistryPath(std::string_view fullPath) {
    const std::size_t slash = fullPath.find('\\');
    const auto root = rootKeyFromName(fullPath.substr(0, slash));
    if (!root) return std::nullopt;
    return std::make_pair(*root, slash == std::string_view::npos ? std::string() : std::string(fullPath.substr(slash + 1)));
}

// ---------------------------------------------------------------------------
// Hive files

namespace {

thread_local std::string tLastError;
thread_local bool tWriting = false;

LONG fail(LONG code, std::string message) {
    tLastError = std::move(message);
    return code;
}

std::string errnoText(int err) { return std::generic_category().message(err); }

// Whether the machine hive can be written: its file, or else the nearest
// folder that exists on the way to it, must be writable by us.
bool machineHiveWritable(const fs::path& file) {
    if (::access(file.c_str(), F_OK) == 0)
        return ::access(file.c_str(), W_OK) == 0 && ::access(file.parent_path().c_str(), W_OK) == 0;
    for (fs::path dir = file.parent_path();; dir = dir.parent_path()) {
        struct stat st;
        if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) && ::access(dir.c_str(), W_OK) == 0;
        if (errno != ENOENT || dir == dir.parent_path() || dir.empty()) return false;
    }
}

// Hives parsed for reading, shared by the read transactions of the process
// while their file holds the same text (compared whole: it is read anyway,
// and it is small). Creating one object reads the registry three times
// (ProgID, its current version, the server's path), and parsing the hive
// each time was a quarter of the work of creating it.
class ParsedHives {
public:
    static ParsedHives& instance() {
        static auto* hives = new ParsedHives;  // never destroyed: a server's thread may read at exit
        return *hives;
    }

    std::shared_ptr<const Hive> find(const std::string& file, const std::string& text) {
        std::lock_guard lock(mutex_);
        auto it = hives_.find(file);
        return it != hives_.end() && it->second.text == text ? it->second.hive : nullptr;
    }
    void keep(const std::string& file, std::string text, std::shared_ptr<const Hive> hive) {
        std::lock_guard lock(mutex_);
        hives_[file] = Entry{std::move(text), std::move(hive)};
    }

private:
    struct Entry {
        std::string text;
        std::shared_ptr<const Hive> hive;
    };
    std::mutex mutex_;
    std::map<std::string, Entry> hives_;  // the machine's and the user's
};

struct HiveSlot {
    Hive::Kind kind;
    fs::path file;
    bool writable = false;
    // A read transaction's slot: its hive may be the one already parsed in
    // the process (never changed through a read transaction).
    bool shared = false;
    int lockFd = -1;
    std::optional<Hive> hive;
    std::shared_ptr<const Hive> sharedHive;
    LONG loadError = ERROR_SUCCESS;
    std::string loadMessage;
    bool dirty = false;

    HiveSlot(Hive::Kind k, fs::path f) : kind(k), file(std::move(f)) {}
    HiveSlot(const HiveSlot&) = delete;
    ~HiveSlot() { unlock(); }

    void unlock() {
        if (lockFd >= 0) ::close(lockFd);  // also drops the flock
        lockFd = -1;
    }

    unsigned fileMode() const { return kind == Hive::Kind::User ? 0600 : 0644; }
    unsigned dirMode() const { return kind == Hive::Kind::User ? 0700 : 0755; }

    LONG lock() {
        try {
            orv::os::ensureDirectory(file.parent_path(), dirMode());
        } catch (const std::system_error& e) {
            return fail(ERROR_ACCESS_DENIED, "cannot create " + file.parent_path().string() + ": " + e.code().message());
        }
        const fs::path lockFile = file.string() + ".lock";
        lockFd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, fileMode());
        if (lockFd < 0) return fail(ERROR_ACCESS_DENIED, "cannot open " + lockFile.string() + ": " + errnoText(errno));
        while (::flock(lockFd, LOCK_EX) != 0) {
            if (errno != EINTR) return fail(ERROR_CANTWRITE, "cannot lock " + lockFile.string() + ": " + errnoText(errno));
        }
        return ERROR_SUCCESS;
    }

    Hive* get(LONG& error) {
        if (!hive && !sharedHive && loadError == ERROR_SUCCESS) load();
        // Every change is refused before it reaches a read transaction's
        // hive (RegistryTransaction checks `writing` first).
        if (sharedHive) return const_cast<Hive*>(sharedHive.get());
        if (hive) return &*hive;
        error = fail(loadError, loadMessage);
        return nullptr;
    }

    void load() {
        // Only a regular file is read (a FIFO put in its place must not hang
        // every COM call), and no more than a hive may hold.
        auto read = orv::os::readRegularFile(file.string(), detail::kMaxHiveFileSize);
        if (!read.ok()) {
            using orv::os::FileReadError;
            // No file yet (ENOTDIR: a folder on the way is missing too).
            if (read.error == FileReadError::CannotOpen &&
                (read.systemError == ENOENT || read.systemError == ENOTDIR)) {
                hive = Hive::initial(kind);
                return;
            }
            if (read.error == FileReadError::TooLarge) {
                loadError = ERROR_BADDB;
                loadMessage = file.string() + ": too large for a registry hive";
                return;
            }
            loadError = ERROR_CANTREAD;
            loadMessage = "cannot read " + file.string() + ": " +
                          (read.systemError ? errnoText(read.systemError) : std::string(orv::os::describe(read.error)));
            return;
        }
        const std::string text(read.bytes.begin(), read.bytes.end());
        if (shared && (sharedHive = ParsedHives::instance().find(file.string(), text))) return;
        try {
            if (shared) {
                sharedHive = std::make_shared<const Hive>(Hive::parse(text, file.string()));
                ParsedHives::instance().keep(file.string(), text, sharedHive);
            } else {
                hive = Hive::parse(text, file.string());
            }
        } catch (const detail::HiveFormatError& e) {
            loadError = ERROR_BADDB;
            loadMessage = std::string("corrupt registry hive ") + e.what();
        }
    }

    // Writes the hive to a temporary file in the same folder and renames it
    // over the old one: a reader sees the old file or the new, never half.
    LONG save() {
        const std::string text = hive->serialize();
        const auto r = orv::os::replaceFile(file.string(), std::string_view(text), {.mode = fileMode()});
        if (!r.ok()) return fail(ERROR_CANTWRITE, "cannot write " + file.string() + ": " + errnoText(r.systemError));
        return ERROR_SUCCESS;
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Transactions

struct RegistryTransaction::State {
    bool writing = false;
    HiveSlot machine{Hive::Kind::Machine, orv::os::machineRegistryFile()};
    HiveSlot user{Hive::Kind::User, orv::os::userRegistryFile()};

    struct Location {
        HiveSlot* slot;
        std::vector<std::string> components;
    };

    // Where (root, path) lives, in order of precedence.
    LONG locate(RootKey root, std::string_view path, std::vector<Location>& out) {
        std::vector<std::string> components = detail::splitKeyPath(path);
        if (components.size() + 2 > detail::kMaxKeyDepth)
            return fail(ERROR_INVALID_PARAMETER, "registry path nested too deeply");
        out.clear();
        switch (root) {
            case RootKey::CurrentUser: out.push_back({&user, std::move(components)}); break;
            case RootKey::LocalMachine: out.push_back({&machine, std::move(components)}); break;
            case RootKey::ClassesRoot: {
                std::vector<std::string> classes = {"Software", "Classes"};
                classes.insert(classes.end(), components.begin(), components.end());
                out.push_back({&user, classes});
                out.push_back({&machine, std::move(classes)});
                break;
            }
        }
        return ERROR_SUCCESS;
    }

    // The key at a location, or null (with `error` set when the hive failed).
    HiveKey* keyAt(const Location& at, LONG& error) {
        Hive* hive = at.slot->get(error);
        return hive ? hive->find(at.components) : nullptr;
    }

    bool canWrite(const HiveSlot& slot) const { return writing && slot.writable; }

    // Where (root, path) lives, for a change: refused in a reading transaction.
    LONG locateForChange(RootKey root, std::string_view path, std::vector<Location>& out) {
        if (LONG r = locate(root, path, out); r != ERROR_SUCCESS) return r;
        return writing ? ERROR_SUCCESS : fail(ERROR_ACCESS_DENIED, "");
    }

    // Calls visit(location, key) for the key at each location that has one,
    // in order (the user's hive first), until visit returns true; the error
    // of the first hive that fails on the way.
    template <class Visit>
    LONG eachKey(const std::vector<Location>& where, Visit&& visit) {
        for (const auto& at : where) {
            LONG error = ERROR_SUCCESS;
            HiveKey* key = keyAt(at, error);
            if (error != ERROR_SUCCESS) return error;
            if (key && visit(at, *key)) break;
        }
        return ERROR_SUCCESS;
    }

    // The key at each location (null where there is none), or the error of
    // the first hive that fails.
    LONG keysAt(const std::vector<Location>& where, std::vector<HiveKey*>& keys) {
        for (const auto& at : where) {
            LONG error = ERROR_SUCCESS;
            keys.push_back(keyAt(at, error));
            if (error != ERROR_SUCCESS) return error;
        }
        return ERROR_SUCCESS;
    }
};

namespace {
// The hive locations come from the environment; without a home folder there
// are none, which is an error of the call, not an exception through it.
LONG makeState(std::unique_ptr<RegistryTransaction::State>& state) {
    try {
        state = std::make_unique<RegistryTransaction::State>();
        return ERROR_SUCCESS;
    } catch (const std::system_error& e) {
        return fail(ERROR_CANTOPEN, std::string("no registry location: ") + e.what());
    }
}
}  // namespace

RegistryTransaction::RegistryTransaction(std::unique_ptr<State> state) : d(std::move(state)) {}
RegistryTransaction::~RegistryTransaction() = default;

LONG RegistryTransaction::run(const std::function<LONG(RegistryTransaction&)>& edit) {
    tLastError.clear();
    // The hives stay locked while `edit` runs: a write from inside it would
    // wait for this very thread forever.
    if (tWriting) return fail(ERROR_POSSIBLE_DEADLOCK, "registry change started inside another registry change");
    std::unique_ptr<State> state;
    if (LONG r = makeState(state); r != ERROR_SUCCESS) return r;
    state->writing = true;
    state->user.writable = true;
    state->machine.writable = machineHiveWritable(state->machine.file);
    // Always machine before user, so that two writers cannot wait on each other.
    if (state->machine.writable && state->machine.lock() != ERROR_SUCCESS) {
        // Its folder is writable but its lock is not ours to take (left by
        // another account): treat the machine hive as read-only.
        state->machine.unlock();
        state->machine.writable = false;
        tLastError.clear();
    }
    if (LONG r = state->user.lock(); r != ERROR_SUCCESS) return r;
    RegistryTransaction t(std::move(state));
    struct WritingFlag {
        WritingFlag() { tWriting = true; }
        ~WritingFlag() { tWriting = false; }
    } flag;
    const LONG result = edit(t);
    if (result != ERROR_SUCCESS) return result;
    for (HiveSlot* slot : {&t.d->machine, &t.d->user}) {
        if (!slot->dirty) continue;
        if (LONG r = slot->save(); r != ERROR_SUCCESS) return r;
    }
    return ERROR_SUCCESS;
}

LONG RegistryTransaction::read(const std::function<LONG(RegistryTransaction&)>& query) {
    tLastError.clear();
    std::unique_ptr<State> state;
    if (LONG r = makeState(state); r != ERROR_SUCCESS) return r;
    state->machine.writable = machineHiveWritable(state->machine.file);
    state->user.writable = true;
    state->machine.shared = state->user.shared = true;
    RegistryTransaction t(std::move(state));
    return query(t);
}

bool RegistryTransaction::machineWritable() const { return d->machine.writable; }

LONG RegistryTransaction::checkKey(RootKey root, std::string_view path) {
    std::vector<State::Location> where;
    if (LONG r = d->locate(root, path, where); r != ERROR_SUCCESS) return r;
    bool found = false;
    if (LONG r = d->eachKey(where, [&](const State::Location&, HiveKey&) { return found = true; }); r != ERROR_SUCCESS)
        return r;
    return found ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LONG RegistryTransaction::queryValue(RootKey root, std::string_view path, std::string_view name,
                                     RegistryValue& value) {
    std::vector<State::Location> where;
    if (LONG r = d->locate(root, path, where); r != ERROR_SUCCESS) return r;
    bool found = false;
    const LONG r = d->eachKey(where, [&](const State::Location&, HiveKey& key) {
        const RegistryValue* v = key.findValue(name);
        if (v) value = *v;
        return found = v != nullptr;
    });
    if (r != ERROR_SUCCESS) return r;
    return found ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LONG RegistryTransaction::subKeyNames(RootKey root, std::string_view path, std::vector<std::string>& names) {
    std::vector<State::Location> where;
    if (LONG r = d->locate(root, path, where); r != ERROR_SUCCESS) return r;
    std::map<std::string, std::string> merged;  // folded -> first spelling
    bool found = false;
    const LONG r = d->eachKey(where, [&](const State::Location&, HiveKey& key) {
        found = true;
        for (const auto& [folded, child] : key.subkeys) merged.emplace(folded, child->name);
        return false;
    });
    if (r != ERROR_SUCCESS) return r;
    if (!found) return ERROR_FILE_NOT_FOUND;
    names.clear();
    for (auto& [folded, name] : merged) names.push_back(std::move(name));
    return ERROR_SUCCESS;
}

LONG RegistryTransaction::values(RootKey root, std::string_view path,
                                 std::vector<std::pair<std::string, RegistryValue>>& values) {
    std::vector<State::Location> where;
    if (LONG r = d->locate(root, path, where); r != ERROR_SUCCESS) return r;
    std::vector<std::pair<std::string, RegistryValue>> merged;
    bool found = false;
    const LONG r = d->eachKey(where, [&](const State::Location&, HiveKey& key) {
        found = true;
        for (const auto& [name, value] : key.values) {
            const std::string folded = detail::foldCase(name);
            const bool shadowed = std::any_of(merged.begin(), merged.end(),
                                              [&](const auto& nv) { return detail::foldCase(nv.first) == folded; });
            if (!shadowed) merged.emplace_back(name, value);
        }
        return false;
    });
    if (r != ERROR_SUCCESS) return r;
    if (!found) return ERROR_FILE_NOT_FOUND;
    values = std::move(merged);
    return ERROR_SUCCESS;
}

LONG RegistryTransaction::createKey(RootKey root, std::string_view path, bool* created) {
    if (created) *created = false;
    std::vector<State::Location> where;
    if (LONG r = d->locateForChange(root, path, where); r != ERROR_SUCCESS) return r;
    std::vector<HiveKey*> keys;
    if (LONG r = d->keysAt(where, keys); r != ERROR_SUCCESS) return r;
    // HKEY_CLASSES_ROOT: the user hive when it has the key, else the machine
    // hive when writable, else the user hive (see the header).
    const State::Location* target = &where[0];
    if (where.size() == 2 && !keys[0] && d->canWrite(*where[1].slot)) target = &where[1];
    if (!d->canWrite(*target->slot)) return fail(ERROR_ACCESS_DENIED, "");
    LONG error = ERROR_SUCCESS;
    Hive* hive = target->slot->get(error);
    if (!hive) return error;
    bool isNew = false;
    hive->create(target->components, &isNew);
    if (isNew) target->slot->dirty = true;
    if (created) *created = std::none_of(keys.begin(), keys.end(), [](HiveKey* k) { return k != nullptr; });
    return ERROR_SUCCESS;
}

LONG RegistryTransaction::setValue(RootKey root, std::string_view path, std::string_view name,
                                   const RegistryValue& value) {
    std::vector<State::Location> where;
    if (LONG r = d->locateForChange(root, path, where); r != ERROR_SUCCESS) return r;
    std::vector<HiveKey*> keys;
    if (LONG r = d->keysAt(where, keys); r != ERROR_SUCCESS) return r;
    HiveKey* key = nullptr;
    HiveSlot* slot = nullptr;
    if (where.size() == 1) {
        if (!keys[0]) return fail(ERROR_KEY_DELETED, "");
        if (!d->canWrite(*where[0].slot)) return fail(ERROR_ACCESS_DENIED, "");
        key = keys[0];
        slot = where[0].slot;
    } else if (keys[0]) {
        key = keys[0];
        slot = where[0].slot;
    } else if (keys[1] && d->canWrite(*where[1].slot)) {
        key = keys[1];
        slot = where[1].slot;
    } else if (keys[1]) {
        // The machine's key cannot be written: the user's copy shadows it.
        LONG error = ERROR_SUCCESS;
        Hive* hive = where[0].slot->get(error);
        if (!hive) return error;
        bool isNew;
        key = hive->create(where[0].components, &isNew);
        slot = where[0].slot;
    } else {
        return fail(ERROR_KEY_DELETED, "");
    }
    key->setValue(name, value);
    slot->dirty = true;
    return ERROR_SUCCESS;
}

LONG RegistryTransaction::deleteValue(RootKey root, std::string_view path, std::string_view name) {
    std::vector<State::Location> where;
    if (LONG r = d->locateForChange(root, path, where); r != ERROR_SUCCESS) return r;
    bool keyFound = false, held = false, removed = false;
    const LONG r = d->eachKey(where, [&](const State::Location& at, HiveKey& key) {
        keyFound = true;
        if (!key.findValue(name)) return false;
        held = true;
        if (!d->canWrite(*at.slot)) return false;
        key.removeValue(name);
        at.slot->dirty = true;
        removed = true;
        return false;
    });
    if (r != ERROR_SUCCESS) return r;
    if (!keyFound) return fail(ERROR_KEY_DELETED, "");
    if (!held) return fail(ERROR_FILE_NOT_FOUND, "");
    return removed ? ERROR_SUCCESS : fail(ERROR_ACCESS_DENIED, "");
}

LONG RegistryTransaction::deleteKey(RootKey root, std::string_view path) {
    std::vector<std::string> children;
    const LONG r = subKeyNames(root, path, children);
    if (r != ERROR_SUCCESS) return r;
    if (!children.empty()) return fail(ERROR_ACCESS_DENIED, "");
    return deleteTree(root, path);
}

LONG RegistryTransaction::deleteTree(RootKey root, std::string_view path) {
    std::vector<State::Location> where;
    if (LONG r = d->locateForChange(root, path, where); r != ERROR_SUCCESS) return r;
    if (detail::splitKeyPath(path).empty()) return fail(ERROR_ACCESS_DENIED, "");  // never a root
    bool held = false, removed = false;
    const LONG r = d->eachKey(where, [&](const State::Location& at, HiveKey&) {
        held = true;
        if (!d->canWrite(*at.slot)) return false;
        LONG error = ERROR_SUCCESS;
        at.slot->get(error)->remove(at.components);
        at.slot->dirty = true;
        removed = true;
        return false;
    });
    if (r != ERROR_SUCCESS) return r;
    if (!held) return fail(ERROR_FILE_NOT_FOUND, "");
    return removed ? ERROR_SUCCESS : fail(ERROR_ACCESS_DENIED, "");
}

std::string lastRegistryError() { return tLastError; }

}  // namespace orv::com
