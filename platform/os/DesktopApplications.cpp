#include "platform/os/DesktopApplications.h"

#include "platform/os/RegularFile.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <map>
#include <set>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

namespace orv::os {

namespace fs = std::filesystem;

namespace {

// Desktop entries and mimeapps.list files are small; anything larger is not
// one and is not read.
constexpr std::uintmax_t kMaximoArquivo = 1 << 20;
// A folder tree of entries deeper than this is not followed.
constexpr int kProfundidadeMaxima = 8;

const char* envValue(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}

std::string home() {
    if (const char* h = envValue("HOME")) return h;
    return "/";
}

// A colon-separated list of absolute folders; relative ones are ignored, as
// the XDG base-directory rules ask.
std::vector<fs::path> pathList(const char* value) {
    std::vector<fs::path> out;
    std::string s = value;
    std::size_t start = 0;
    while (start <= s.size()) {
        const std::size_t end = s.find(':', start);
        const std::string item = s.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!item.empty() && item.front() == '/') out.emplace_back(item);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The string escapes of a desktop entry value.
std::string unescapeValue(const std::string& v) {
    std::string out;
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        switch (v[++i]) {
            case 's': out += ' '; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '\\': out += '\\'; break;
            // Kept for the Exec parser (quoted arguments) and for lists.
            default:
                out += '\\';
                out += v[i];
        }
    }
    return out;
}

// A ';'-separated list ("\;" is a semicolon inside an item).
std::vector<std::string> splitList(const std::string& v) {
    std::vector<std::string> out;
    std::string item;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size() && v[i + 1] == ';') {
            item += ';';
            ++i;
        } else if (v[i] == ';') {
            if (!trim(item).empty()) out.push_back(trim(item));
            item.clear();
        } else {
            item += v[i];
        }
    }
    if (!trim(item).empty()) out.push_back(trim(item));
    return out;
}

using Group = std::map<std::string, std::string>;

// The groups of an ini-like file (desktop entry, mimeapps.list): first key
// wins, comments and blank lines skipped.
std::map<std::string, Group> readGroups(const fs::path& file) {
    std::map<std::string, Group> groups;
    const FileContents conteudo = readRegularFile(file.string(), kMaximoArquivo);
    if (!conteudo.ok()) return groups;
    std::istringstream in(std::string(conteudo.bytes.begin(), conteudo.bytes.end()));
    std::string line, current;
    bool inGroup = false;
    while (std::getline(in, line)) {
        const std::string l = trim(line);
        if (l.empty() || l.front() == '#') continue;
        if (l.front() == '[' && l.back() == ']') {
            current = l.substr(1, l.size() - 2);
            inGroup = true;
            continue;
        }
        if (!inGroup) continue;
        const auto eq = l.find('=');
        if (eq == std::string::npos) continue;
        groups[current].emplace(trim(l.substr(0, eq)), trim(l.substr(eq + 1)));
    }
    return groups;
}

bool isTrue(const Group& g, const char* key) {
    const auto it = g.find(key);
    return it != g.end() && it->second == "true";
}

std::string localized(const Group& g, const std::string& key, const std::string& locale) {
    std::vector<std::string> tries;
    if (!locale.empty()) {
        tries.push_back(key + "[" + locale + "]");
        const auto sep = locale.find_first_of("_.@");
        if (sep != std::string::npos) tries.push_back(key + "[" + locale.substr(0, sep) + "]");
    }
    tries.push_back(key);
    for (const auto& k : tries)
        if (const auto it = g.find(k); it != g.end()) return unescapeValue(it->second);
    return {};
}

bool programFound(const std::string& program) {
    if (program.empty()) return false;
    if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
    const char* path = envValue("PATH");
    for (const fs::path& dir : pathList(path ? path : "/usr/local/bin:/usr/bin:/bin"))
        if (::access((dir / program).c_str(), X_OK) == 0) return true;
    return false;
}

// Every entry under `root` by desktop file ID ("sub/app.desktop" is
// "sub-app.desktop").
void collectEntries(const fs::path& root, const fs::path& dir, int depth, std::map<std::string, fs::path>& out) {
    if (depth > kProfundidadeMaxima) return;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        if (it->is_directory(ec)) {
            collectEntries(root, p, depth + 1, out);
            continue;
        }
        if (p.extension() != ".desktop") continue;
        std::string id = fs::relative(p, root, ec).string();
        if (ec) continue;
        std::replace(id.begin(), id.end(), '/', '-');
        out.emplace(id, p);  // the more important folder came first
    }
}

struct MimeApps {
    std::map<std::string, std::vector<std::string>> defaults, added;
    std::map<std::string, std::set<std::string>> removed;
};

MimeApps readMimeApps(const ApplicationSearch& search) {
    std::vector<fs::path> files;
    for (const auto& d : search.configDirs) files.push_back(d / "mimeapps.list");
    for (const auto& d : search.dataDirs) files.push_back(d / "applications" / "mimeapps.list");
    MimeApps m;
    for (const auto& f : files) {
        auto groups = readGroups(f);
        // A more important file's list comes before a later file's.
        for (const auto& [type, value] : groups["Default Applications"])
            for (auto& id : splitList(value)) m.defaults[type].push_back(id);
        for (const auto& [type, value] : groups["Added Associations"])
            for (auto& id : splitList(value)) m.added[type].push_back(id);
        for (const auto& [type, value] : groups["Removed Associations"])
            for (auto& id : splitList(value)) m.removed[type].insert(id);
    }
    return m;
}

}  // namespace

ApplicationSearch ApplicationSearch::fromEnvironment() {
    ApplicationSearch s;
    const char* dataHome = envValue("XDG_DATA_HOME");
    s.dataDirs.push_back(dataHome && *dataHome == '/' ? fs::path(dataHome) : fs::path(home()) / ".local/share");
    const char* dataDirs = envValue("XDG_DATA_DIRS");
    for (auto& d : pathList(dataDirs ? dataDirs : "/usr/local/share:/usr/share")) s.dataDirs.push_back(d);
    const char* configHome = envValue("XDG_CONFIG_HOME");
    s.configDirs.push_back(configHome && *configHome == '/' ? fs::path(configHome) : fs::path(home()) / ".config");
    const char* configDirs = envValue("XDG_CONFIG_DIRS");
    for (auto& d : pathList(configDirs ? configDirs : "/etc/xdg")) s.configDirs.push_back(d);
    return s;
}

std::optional<DesktopApplication> readDesktopEntry(const fs::path& file, const std::string& id,
                                                   const std::string& locale) {
    auto groups = readGroups(file);
    const auto git = groups.find("Desktop Entry");
    if (git == groups.end()) return std::nullopt;
    const Group& g = git->second;
    const auto type = g.find("Type");
    if (type == g.end() || type->second != "Application") return std::nullopt;
    if (isTrue(g, "Hidden") || isTrue(g, "NoDisplay") || isTrue(g, "Terminal")) return std::nullopt;
    DesktopApplication app;
    app.id = id;
    app.file = file;
    app.name = localized(g, "Name", locale);
    if (const auto e = g.find("Exec"); e != g.end()) app.exec = unescapeValue(e->second);
    if (app.name.empty() || trim(app.exec).empty()) return std::nullopt;
    if (const auto t = g.find("TryExec"); t != g.end() && !programFound(unescapeValue(t->second)))
        return std::nullopt;
    app.icon = localized(g, "Icon", locale);
    if (const auto m = g.find("MimeType"); m != g.end()) app.mimeTypes = splitList(m->second);
    return app;
}

std::vector<DesktopApplication> applicationsForTypes(const std::vector<std::string>& mimeTypes,
                                                     const ApplicationSearch& search, const std::string& locale) {
    std::map<std::string, fs::path> entries;
    for (const auto& d : search.dataDirs) collectEntries(d / "applications", d / "applications", 0, entries);
    const MimeApps mimeApps = readMimeApps(search);

    std::vector<DesktopApplication> out;
    std::set<std::string> seen;
    std::map<std::string, std::optional<DesktopApplication>> cache;
    const auto entry = [&](const std::string& id) -> const std::optional<DesktopApplication>& {
        auto it = cache.find(id);
        if (it != cache.end()) return it->second;
        const auto e = entries.find(id);
        return cache[id] = (e == entries.end() ? std::nullopt : readDesktopEntry(e->second, id, locale));
    };
    const auto offer = [&](const std::string& id, const std::string& type) {
        if (seen.count(id)) return;
        if (const auto r = mimeApps.removed.find(type); r != mimeApps.removed.end() && r->second.count(id)) return;
        const auto& app = entry(id);
        if (!app) return;
        seen.insert(id);
        out.push_back(*app);
    };
    for (const auto& type : mimeTypes)
        if (const auto d = mimeApps.defaults.find(type); d != mimeApps.defaults.end())
            for (const auto& id : d->second) offer(id, type);
    for (const auto& type : mimeTypes)
        if (const auto a = mimeApps.added.find(type); a != mimeApps.added.end())
            for (const auto& id : a->second) offer(id, type);
    for (const auto& type : mimeTypes)
        for (const auto& [id, file] : entries) {
            const auto& app = entry(id);
            if (app && std::find(app->mimeTypes.begin(), app->mimeTypes.end(), type) != app->mimeTypes.end())
                offer(id, type);
        }
    return out;
}

std::string fileUri(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::vector<std::string> execArguments(const std::string& exec, const std::string& path) {
    // Split first: whatever the path holds, it can never become two
    // arguments nor reach a quote.
    std::vector<std::string> tokens;
    std::string cur;
    bool inToken = false, quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size()) {
                cur += exec[++i];
            } else {
                cur += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inToken) tokens.push_back(cur);
            cur.clear();
            inToken = false;
        } else if (c == '"') {
            quoted = true;
            inToken = true;
        } else if (c == '\\' && i + 1 < exec.size()) {
            cur += exec[++i];
            inToken = true;
        } else {
            cur += c;
            inToken = true;
        }
    }
    if (quoted) throw std::invalid_argument("unclosed quote in Exec");
    if (inToken) tokens.push_back(cur);
    if (tokens.empty()) throw std::invalid_argument("empty Exec");

    std::vector<std::string> argv;
    bool fileGiven = false;
    for (const std::string& t : tokens) {
        std::string out;
        bool onlyDropped = true;
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (t[i] != '%' || i + 1 == t.size()) {
                out += t[i];
                onlyDropped = false;
                continue;
            }
            const char code = t[++i];
            switch (code) {
                case '%':
                    out += '%';
                    onlyDropped = false;
                    break;
                case 'f':
                case 'F':
                    out += path;
                    fileGiven = true;
                    onlyDropped = false;
                    break;
                case 'u':
                case 'U':
                    out += fileUri(path);
                    fileGiven = true;
                    onlyDropped = false;
                    break;
                default:
                    break;  // %i %c %k and the deprecated codes: dropped
            }
        }
        if (!out.empty() || !onlyDropped) argv.push_back(out);
    }
    if (argv.empty()) throw std::invalid_argument("no program in Exec");
    if (!fileGiven) argv.push_back(path);
    return argv;
}

}  // namespace orv::os
