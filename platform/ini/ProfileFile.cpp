/*
 * Reads and edits a settings file as a vector of physical lines. split breaks the bytes into lines
 * that keep their own line ends, findSection and findKey work on indices into that vector, and
 * join puts the bytes back. Read methods load the file afresh each call and take no lock. Each
 * change goes through modify, which takes the lock file, loads the file, lets a lambda edit the
 * lines and saves only when the lambda reports a change; replaceWith builds its text directly but
 * takes the same lock. writeString and replaceWith check names before any lock is taken.
 */
#include "platform/ini/ProfileFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/ini/Conversions.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/RegularFile.h"

namespace orv::ini {

namespace {

// Only ASCII letters are folded; every other byte, UTF-8 included, must match exactly.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// One physical line: its text without the line end, and the line end as found
// ("\r\n", "\n" or "" for a last line without one).
struct Line {
    std::string text;
    std::string end;
};

struct Parsed {
    std::vector<Line> lines;
    std::string newline = "\n";  // the file's style, for lines we add
};

// join(split(x)) gives x back byte for byte: "a\r\nb" becomes {"a","\r\n"} and {"b",""}. Empty
// content gives no lines at all.
Parsed split(const std::string& content) {
    Parsed p;
    std::size_t pos = 0;
    bool crlfSeen = false, lfSeen = false;
    while (pos < content.size()) {
        const std::size_t nl = content.find('\n', pos);
        Line l;
        if (nl == std::string::npos) {
            l.text = content.substr(pos);
            pos = content.size();
        } else {
            l.text = content.substr(pos, nl - pos);
            l.end = '\n';
            if (!l.text.empty() && l.text.back() == '\r') {
                l.text.pop_back();
                l.end = "\r\n";
                crlfSeen = true;
            } else {
                lfSeen = true;
            }
            pos = nl + 1;
        }
        p.lines.push_back(std::move(l));
    }
    // Added lines use CRLF only when every line end found was CRLF; a mixed file, or one without
    // any line end, gets "\n".
    if (crlfSeen && !lfSeen) p.newline = "\r\n";
    return p;
}

std::optional<std::string> sectionName(const std::string& text) {
    const std::string t = trim(text);
    if (t.empty() || t.front() != '[') return std::nullopt;
    const std::size_t close = t.find(']');
    if (close == std::string::npos) return std::nullopt;
    // Anything after the first ']' is ignored, so "[A] x" names A. A '[' line without ']' is no
    // header and stays inside the section above it.
    return trim(std::string_view(t).substr(1, close - 1));
}

// Key and value of a "Key=Value" line; none for comments and other lines.
std::optional<std::pair<std::string, std::string>> keyValue(const std::string& text) {
    const std::string t = trim(text);
    // A line whose trimmed text starts with ';' is never a key, even when it holds '='. The split
    // is at the first '=', so later ones stay in the value, and "=x" gives an empty key.
    if (t.empty() || t.front() == ';') return std::nullopt;
    const std::size_t eq = t.find('=');
    if (eq == std::string::npos) return std::nullopt;
    return std::make_pair(trim(std::string_view(t).substr(0, eq)), trim(std::string_view(t).substr(eq + 1)));
}

// The range [header, end) of the first section named `section`: `header` is
// the index of its "[...]" line, `end` the index of the next section's line or
// the line count.
struct Range {
    std::size_t header, end;
};

std::optional<Range> findSection(const Parsed& p, std::string_view section) {
    for (std::size_t i = 0; i < p.lines.size(); ++i) {
        auto name = sectionName(p.lines[i].text);
        if (!name || !sameName(*name, section)) continue;
        std::size_t e = i + 1;
        while (e < p.lines.size() && !sectionName(p.lines[e].text)) ++e;
        return Range{i, e};
    }
    return std::nullopt;
}

std::optional<std::size_t> findKey(const Parsed& p, const Range& r, std::string_view key) {
    for (std::size_t i = r.header + 1; i < r.end; ++i) {
        auto kv = keyValue(p.lines[i].text);
        if (kv && sameName(kv->first, key)) return i;
    }
    return std::nullopt;
}

// Reading gives the fallbacks for a file that cannot be read; a change must
// not replace such a file with only the new key.
enum class Use { Read, Change };

// With Use::Read every failure, a too large file included, reads as an empty file. With
// Use::Change only a file that does not exist, or whose folder is not a folder, counts as empty;
// any other failure raises, so the file is not replaced by one holding only the new key.
Parsed load(const std::filesystem::path& path, Use use = Use::Read) {
    auto content = orv::os::readRegularFile(path.string(), ProfileFile::kMaxFileSize);
    if (content.ok()) return split(std::string(content.bytes.begin(), content.bytes.end()));
    const bool missing = content.error == orv::os::FileReadError::CannotOpen &&
                         (content.systemError == ENOENT || content.systemError == ENOTDIR);
    if (use == Use::Change && !missing)
        throw ProfileWriteError("cannot read " + path.string() + ": " + orv::os::describe(content.error));
    return Parsed{};
}

std::string join(const Parsed& p) {
    std::string out;
    for (const Line& l : p.lines) out += l.text + l.end;
    return out;
}

// The emptiness check trims, so a blank-only name is refused; the character checks run on the
// untrimmed name.
void checkName(std::string_view name, std::string_view what, char forbidden) {
    if (trim(name).empty()) throw std::invalid_argument(std::string(what) + " name is empty");
    if (name.find_first_of("\r\n") != std::string_view::npos || name.find(forbidden) != std::string_view::npos)
        throw std::invalid_argument(std::string(what) + " name holds a line break or '" + forbidden + "'");
}

// Holds an exclusive lock on "<file>.lock" beside the file for one
// read-modify-write: the file itself is replaced by rename, so it cannot
// carry the lock.
class WriteLock {
public:
    explicit WriteLock(const std::filesystem::path& file) {
        const std::string lock = file.string() + ".lock";
        // The lock file is named after the path as given, so for a link it sits beside the link.
        // It stays in place after the write.
        fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) throw ProfileWriteError("cannot write " + file.string() + ": " + std::strerror(errno));
        // flock can be interrupted by a signal, and EINTR retries. On any other error the
        // descriptor is closed before raising, because the destructor does not run when the
        // constructor throws.
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                const int e = errno;
                ::close(fd_);
                throw ProfileWriteError("cannot lock " + file.string() + ": " + std::strerror(e));
            }
        }
    }
    // Closing the descriptor releases the lock.
    ~WriteLock() { ::close(fd_); }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

private:
    int fd_ = -1;
};

void saveAtomically(const std::filesystem::path& path, const std::string& content) {
    // Always 0600: settings may hold personal data. A settings file that is
    // a link (kept with the user's other settings, say) stays one: the file
    // it leads to is rewritten, as it is the one read.
    const auto r = orv::os::replaceFile(path.string(), std::string_view(content), {.mode = 0600, .followLink = true});
    if (!r.ok()) throw ProfileWriteError("cannot write " + path.string() + ": " + std::strerror(r.systemError));
}

template <class Change>
void modify(const std::filesystem::path& path, Change change) {
    // The load must come after the lock; loading first would let two writers start from the same
    // contents, and the later save would drop the other's key.
    WriteLock lock(path);
    Parsed p = load(path, Use::Change);
    // A change that finds nothing to do leaves the file untouched, its mode included.
    if (!change(p)) return;
    saveAtomically(path, join(p));
}

void checkValue(std::string_view value) {
    if (value.find_first_of("\r\n") != std::string_view::npos)
        throw std::invalid_argument("a profile value cannot hold a line break");
}

}  // namespace

ProfileFile::ProfileFile(std::filesystem::path path) : path_(std::move(path)) {}

std::string ProfileFile::readString(std::string_view section, std::string_view key, std::string_view fallback) const {
    const Parsed p = load(path_);
    auto r = findSection(p, section);
    if (!r) return std::string(fallback);
    auto k = findKey(p, *r, key);
    if (!k) return std::string(fallback);
    return keyValue(p.lines[*k].text)->second;
}

bool ProfileFile::sectionExists(std::string_view section) const { return findSection(load(path_), section).has_value(); }

bool ProfileFile::valueExists(std::string_view section, std::string_view key) const {
    const Parsed p = load(path_);
    auto r = findSection(p, section);
    return r && findKey(p, *r, key);
}

std::vector<std::string> ProfileFile::readSection(std::string_view section) const {
    const Parsed p = load(path_);
    std::vector<std::string> keys;
    if (auto r = findSection(p, section))
        for (std::size_t i = r->header + 1; i < r->end; ++i)
            if (auto kv = keyValue(p.lines[i].text)) keys.push_back(kv->first);
    return keys;
}

std::vector<std::string> ProfileFile::readSections() const {
    std::vector<std::string> names;
    for (const Line& l : load(path_).lines)
        if (auto n = sectionName(l.text)) names.push_back(*n);
    return names;
}

void ProfileFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    checkName(section, "section", ']');
    checkName(key, "key", '=');
    checkValue(value);
    // The names are written trimmed, and matching trims the names in the file too, so " Geral "
    // finds [Geral].
    const std::string sectionText = trim(section), keyText = trim(key);
    modify(path_, [&](Parsed& p) {
        const std::string nl = p.newline;
        if (auto r = findSection(p, sectionText)) {
            if (auto k = findKey(p, *r, keyText)) {
                // Keep the key's own spelling and indentation.
                std::string& text = p.lines[*k].text;
                // eq is never npos, because findKey picked this line only after keyValue found '='
                // in it. For example, "idioma = 1 " becomes "idioma =3".
                const std::size_t eq = text.find('=');
                text = text.substr(0, eq + 1) + std::string(value);
                return true;
            }
            // After the section's last non-blank line.
            std::size_t at = r->end;
            while (at > r->header + 1 && trim(p.lines[at - 1].text).empty()) --at;
            // Only the file's last line can lack a line end; it gets one so that the new key
            // starts a line of its own.
            if (p.lines[at - 1].end.empty()) p.lines[at - 1].end = nl;
            p.lines.insert(p.lines.begin() + static_cast<std::ptrdiff_t>(at),
                           Line{keyText + "=" + std::string(value), nl});
            return true;
        }
        // As above, a last line without a line end gets one before the new section header.
        if (!p.lines.empty() && p.lines.back().end.empty()) p.lines.back().end = nl;
        p.lines.push_back(Line{"[" + sectionText + "]", nl});
        p.lines.push_back(Line{keyText + "=" + std::string(value), nl});
        return true;
    });
}

void ProfileFile::deleteKey(std::string_view section, std::string_view key) {
    // Names are not checked here; a name that cannot occur in the file simply finds nothing.
    modify(path_, [&](Parsed& p) {
        auto r = findSection(p, section);
        if (!r) return false;
        auto k = findKey(p, *r, key);
        if (!k) return false;
        // Only the first matching line is removed; a duplicate below it then becomes the one read.
        p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(*k));
        return true;
    });
}

void ProfileFile::eraseSection(std::string_view section) {
    modify(path_, [&](Parsed& p) {
        auto r = findSection(p, section);
        if (!r) return false;
        // Everything from the header up to the next header goes, comments and blank lines
        // included.
        p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(r->header),
                      p.lines.begin() + static_cast<std::ptrdiff_t>(r->end));
        return true;
    });
}

void ProfileFile::replaceWith(const std::vector<ProfileSection>& sections) {
    // Every name and value is checked before the lock and the save, so one bad entry leaves the
    // file as it was. Lines always end in "\n", values are written untrimmed, and duplicates are
    // written as given.
    std::string content;
    for (const ProfileSection& s : sections) {
        checkName(s.name, "section", ']');
        content += '[' + trim(s.name) + "]\n";
        for (const auto& [key, value] : s.values) {
            checkName(key, "key", '=');
            checkValue(value);
            content += trim(key) + "=" + value + "\n";
        }
    }
    // The old file is not read; the lock only keeps this save from landing inside another writer's
    // read-modify-write.
    WriteLock lock(path_);
    saveAtomically(path_, content);
}

}  // namespace orv::ini
