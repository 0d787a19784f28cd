/*
 * Holds a registry hive in memory as a tree of keys and reads and writes it as line-based text.
 * serialize writes the signature line and a comment line. Each key follows as a bracketed
 * backslash path header with its values listed as name=type:data lines, and children come in
 * subkey map order. parse demands the signature first, creates each header's key, and adds the
 * value lines that follow beneath it; malformed input throws HiveFormatError naming the file and
 * line. Key and value lookups compare case-folded names while keeping the original spelling for
 * output.
 */
#include "Hive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "CaseFold.h"

namespace orv::com::detail {

namespace {

// This must be the first line; parse rejects any file whose first line differs.
constexpr std::string_view kSignature = "OrvSigner Registry 1";

// ---- writing ----

void appendHex2(std::string& out, unsigned char c) {
    // Writes two lowercase digits; the readers accept either case.
    static constexpr char kDigits[] = "0123456789abcdef";
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
}

// Escapes backslash, quote and control characters so each text stays on one line and quoted() can
// find its closing quote. A tab becomes \t and byte 0x01 becomes \x01; bytes from 0x80 up pass
// unchanged, which keeps UTF-8 intact.
void appendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += "\\x";
                    appendHex2(out, c);
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

// In key paths, '%' and control characters become %hh, which headerComponents decodes; "50%" is
// written "50%25".
void appendHeaderName(std::string& out, std::string_view name) {
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '%' || c < 0x20 || c == 0x7F) {
            out += '%';
            appendHex2(out, c);
        } else {
            out += ch;
        }
    }
}

void appendNumber(std::string& out, std::uint64_t value, int digits) {
    char text[20];
    // Zero-padded to a fixed width, 8 digits for dword and 16 for qword, because fixedNumber reads
    // exactly that many.
    std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(value));
    out += text;
}

void appendValue(std::string& out, const std::string& name, const RegistryValue& v) {
    // The empty name is the key's default value and is written as @.
    if (name.empty()) out += '@';
    else appendQuoted(out, name);
    out += '=';
    const auto multi = v.type == REG_MULTI_SZ ? v.asMultiString() : std::nullopt;
    if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) {
        out += v.type == REG_SZ ? "sz:" : "expand:";
        appendQuoted(out, v.data);
    } else if (multi) {
        out += "multi:";
        for (std::size_t i = 0; i < multi->size(); ++i) {
            if (i) out += ',';
            appendQuoted(out, (*multi)[i]);
        }
    } else if (v.type == REG_DWORD && v.data.size() == 4) {
        out += "dword:";
        appendNumber(out, *v.asDword(), 8);
    } else if (v.type == REG_QWORD && v.data.size() == 8) {
        out += "qword:";
        appendNumber(out, *v.asQword(), 16);
    } else {
        // Any other type, or a number or list whose bytes do not fit its type.
        if (v.type == REG_BINARY) {
            out += "hex:";
        } else {
            // Types other than REG_BINARY keep their type number, which the reader's decimal()
            // restores.
            out += "hex(";
            out += std::to_string(v.type);
            out += "):";
        }
        for (std::size_t i = 0; i < v.data.size(); ++i) {
            if (i) out += ',';
            appendHex2(out, static_cast<unsigned char>(v.data[i]));
        }
    }
    out += '\n';
}

void serializeKey(std::string& out, const HiveKey& key, std::string& path, bool isRoot) {
    // The root has an empty path, so its "[]" header is written only when it holds values; other
    // keys always get a header, even empty ones, so they survive a round trip.
    if (!isRoot || !key.values.empty()) {
        out += '[';
        out += path;
        out += "]\n";
        for (const auto& [name, value] : key.values) appendValue(out, name, value);
    }
    for (const auto& [folded, child] : key.subkeys) {
        // One path buffer serves the whole recursion; it is extended for each child and cut back
        // afterwards.
        const std::size_t keep = path.size();
        if (!path.empty()) path += '\\';
        appendHeaderName(path, child->name);
        serializeKey(out, *child, path, false);
        path.resize(keep);
    }
}

// ---- reading ----

class LineParser {
public:
    // Parses one line and builds error messages from the file name and line number. `file_` is a
    // reference, so the name must outlive the parser.
    LineParser(std::string_view line, const std::string& file, std::size_t number)
        : line_(line), file_(file), number_(number) {}

    [[noreturn]] void fail(const std::string& what) const {
        throw HiveFormatError(file_ + ":" + std::to_string(number_) + ": " + what);
    }
    bool atEnd() const { return pos_ >= line_.size(); }
    char peek() const { return atEnd() ? '\0' : line_[pos_]; }
    bool consume(char c) {
        // peek() returns '\0' at the end of the line, so the atEnd() test keeps consume('\0') from
        // matching there.
        if (peek() != c || atEnd()) return false;
        ++pos_;
        return true;
    }
    void expect(char c, const char* what) {
        if (!consume(c)) fail(std::string("expected ") + what);
    }
    bool consumeWord(std::string_view word) {
        if (line_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }
    void expectEnd() {
        if (!atEnd()) fail("unexpected text after the value");
    }

    // Reads exactly `count` hex digits in either case; "1F" gives 31.
    unsigned hexDigits(std::size_t count, const char* what) {
        if (pos_ + count > line_.size()) fail(std::string("truncated ") + what);
        unsigned v = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = line_[pos_ + i];
            int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (d < 0) fail(std::string("bad hexadecimal digit in ") + what);
            v = v * 16 + static_cast<unsigned>(d);
        }
        pos_ += count;
        return v;
    }

    std::uint64_t fixedNumber(std::size_t digits, const char* what) {
        if (pos_ + digits > line_.size()) fail(std::string("truncated ") + what);
        std::uint64_t v = 0;
        // Reads exactly `digits` digits, so a dword written with seven digits fails as truncated.
        for (std::size_t i = 0; i < digits; ++i) v = (v << 4) | hexDigits(1, what);
        return v;
    }

    std::string quoted() {
        expect('"', "a quoted text");
        std::string out;
        for (;;) {
            // Plain runs are copied whole: the registry is read by every
            // process that creates an object, and most texts hold no escape.
            const std::size_t special = line_.find_first_of("\"\\", pos_);
            // A quoted text must end on its own line.
            if (special == std::string_view::npos) fail("unterminated quoted text");
            out.append(line_.substr(pos_, special - pos_));
            pos_ = special;
            const char c = line_[pos_++];
            if (c == '"') return out;
            if (atEnd()) fail("unterminated escape");
            const char e = line_[pos_++];
            switch (e) {
                case '\\': out += '\\'; break;
                case '"': out += '"'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                // \x takes exactly two hex digits and can produce a zero byte or any byte from
                // 0x80 up.
                case 'x': out += static_cast<char>(hexDigits(2, "an escape")); break;
                default: fail(std::string("unknown escape \\") + e);
            }
        }
    }

    // Nothing after the colon gives empty data. Bytes are separated by commas with no trailing
    // comma, so "01,ff" gives two bytes and "01," fails.
    std::string bytes() {
        std::string out;
        if (atEnd()) return out;
        for (;;) {
            out += static_cast<char>(hexDigits(2, "binary data"));
            if (atEnd()) return out;
            expect(',', "',' between bytes");
        }
    }

    std::uint32_t decimal() {
        std::uint64_t v = 0;
        std::size_t digits = 0;
        while (!atEnd() && peek() >= '0' && peek() <= '9') {
            v = v * 10 + static_cast<unsigned>(line_[pos_++] - '0');
            // Limits the type number to 32 bits; 4294967296 fails, as does an eleven-digit number
            // with leading zeros.
            if (++digits > 10 || v > 0xFFFFFFFFull) fail("value type out of range");
        }
        if (!digits) fail("expected a value type number");
        return static_cast<std::uint32_t>(v);
    }

    RegistryValue value() {
        RegistryValue v;
        if (consumeWord("sz:")) {
            v = RegistryValue::string(quoted());
        } else if (consumeWord("expand:")) {
            v = RegistryValue::expandString(quoted());
        } else if (consumeWord("multi:")) {
            std::vector<std::string> parts;
            // "multi:" with nothing after it is an empty list.
            if (!atEnd()) {
                for (;;) {
                    parts.push_back(quoted());
                    if (atEnd()) break;
                    expect(',', "',' between texts");
                }
            }
            // REG_MULTI_SZ data separates its texts with zero characters, so a zero inside one
            // text could not be told apart from a separator.
            for (const std::string& p : parts)
                if (p.find('\0') != std::string::npos) fail("a zero character inside a multi-string text");
            v = RegistryValue::multiString(parts);
        } else if (consumeWord("dword:")) {
            v = RegistryValue::dword(static_cast<DWORD>(fixedNumber(8, "dword")));
        } else if (consumeWord("qword:")) {
            v = RegistryValue::qword(fixedNumber(16, "qword"));
        } else if (consumeWord("hex:")) {
            v = RegistryValue::binary(bytes());
        } else if (consumeWord("hex(")) {
            const std::uint32_t type = decimal();
            expect(')', "')'");
            expect(':', "':'");
            // Unknown type numbers keep their raw bytes unchanged.
            v.type = type;
            v.data = bytes();
        } else {
            fail("unknown value type");
        }
        // Any text left after the value is an error, not ignored.
        expectEnd();
        return v;
    }

private:
    std::string_view line_;
    const std::string& file_;
    std::size_t number_;
    std::size_t pos_ = 0;
};

// Splits the inside of a header at backslashes and decodes %hh escapes. "A\\B%25" gives {"A",
// "B%"}. An empty inside gives no components, the root, while a leading, trailing or doubled
// backslash is refused as an empty name.
std::vector<std::string> headerComponents(std::string_view inner, const LineParser& p) {
    std::vector<std::string> parts;
    std::string current;
    auto flush = [&]() {
        if (current.empty()) p.fail("empty key name in a key header");
        parts.push_back(std::move(current));
        current.clear();
    };
    if (inner.empty()) return parts;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const char c = inner[i];
        if (c == '\\') {
            flush();
        } else if (c == '%') {
            // The two digits must lie before the end of the header, so "%4" at the end fails.
            if (i + 2 >= inner.size()) p.fail("truncated %-escape in a key header");
            int v = 0;
            for (int k = 1; k <= 2; ++k) {
                const char h = inner[i + k];
                int d = (h >= '0' && h <= '9') ? h - '0' : (h >= 'a' && h <= 'f') ? h - 'a' + 10 : (h >= 'A' && h <= 'F') ? h - 'A' + 10 : -1;
                if (d < 0) p.fail("bad %-escape in a key header");
                v = v * 16 + d;
            }
            current += static_cast<char>(v);
            i += 2;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            p.fail("control character in a key header");
        } else {
            // A plain run is copied whole (every process that creates an
            // object reads these headers).
            std::size_t j = i + 1;
            while (j < inner.size() && inner[j] != '\\' && inner[j] != '%' &&
                   static_cast<unsigned char>(inner[j]) >= 0x20 && inner[j] != 0x7F)
                ++j;
            current.append(inner.substr(i, j - i));
            // Set to one before the next special character, because the loop's ++i moves onto it.
            i = j - 1;
        }
    }
    flush();
    // Headers deeper than kMaxKeyDepth are refused.
    if (parts.size() > kMaxKeyDepth) p.fail("key nested too deeply");
    return parts;
}

}  // namespace

// ---- HiveKey ----

HiveKey* HiveKey::child(std::string_view name) const {
    // Subkeys are keyed by folded name, so the lookup ignores case.
    auto it = subkeys.find(foldCase(name));
    return it == subkeys.end() ? nullptr : it->second.get();
}

HiveKey* HiveKey::addChild(std::string_view name) {
    // operator[] inserts an empty slot for a new name. An existing child is returned as it is and
    // keeps its first spelling.
    auto& slot = subkeys[foldCase(name)];
    if (!slot) {
        slot = std::make_unique<HiveKey>();
        slot->name = std::string(name);
    }
    return slot.get();
}

bool HiveKey::removeChild(std::string_view name) { return subkeys.erase(foldCase(name)) > 0; }

// Values are a list searched linearly, comparing folded names; the first match is returned.
const RegistryValue* HiveKey::findValue(std::string_view name) const {
    const std::string folded = foldCase(name);
    for (const auto& [n, v] : values)
        if (foldCase(n) == folded) return &v;
    return nullptr;
}

// Replacing a value keeps the spelling of its existing name; a new name is added at the end,
// keeping the order used for output.
void HiveKey::setValue(std::string_view name, const RegistryValue& value) {
    const std::string folded = foldCase(name);
    for (auto& [n, v] : values) {
        if (foldCase(n) == folded) {
            v = value;
            return;
        }
    }
    values.emplace_back(std::string(name), value);
}

bool HiveKey::removeValue(std::string_view name) {
    const std::string folded = foldCase(name);
    auto it = std::find_if(values.begin(), values.end(), [&](const auto& nv) { return foldCase(nv.first) == folded; });
    if (it == values.end()) return false;
    values.erase(it);
    return true;
}

// ---- Hive ----

std::vector<std::string> splitKeyPath(std::string_view path) {
    // Splits at backslashes and drops empty pieces, so "\\A\\\\B\\" gives {"A", "B"};
    // headerComponents, by contrast, refuses empty names.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('\\', start), path.size());
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Creates the base keys of a fresh hive; the machine kind also gets the class, interface, type
// library and approved-extension keys. Whether each key was created is not needed here.
Hive Hive::initial(Kind kind) {
    Hive h;
    bool created;
    h.create({"Software", "Classes"}, &created);
    if (kind == Kind::Machine) {
        h.create({"Software", "Classes", "CLSID"}, &created);
        h.create({"Software", "Classes", "Interface"}, &created);
        h.create({"Software", "Classes", "TypeLib"}, &created);
        h.create({"Software", "Microsoft", "Windows", "CurrentVersion", "Shell Extensions", "Approved"}, &created);
    }
    return h;
}

HiveKey* Hive::find(const std::vector<std::string>& components) const {
    const HiveKey* key = &root_;
    for (const std::string& c : components) {
        key = key->child(c);
        if (!key) return nullptr;
    }
    // find is const but hands back a mutable key, which create and remove use to edit the tree.
    return const_cast<HiveKey*>(key);
}

HiveKey* Hive::create(const std::vector<std::string>& components, bool* created) {
    HiveKey* key = &root_;
    *created = false;
    for (const std::string& c : components) {
        HiveKey* next = key->child(c);
        if (!next) {
            next = key->addChild(c);
            *created = true;
        }
        key = next;
    }
    return key;
}

bool Hive::remove(const std::vector<std::string>& components) {
    // The root cannot be removed. Removing a key drops its whole subtree with it.
    if (components.empty()) return false;
    HiveKey* parent = find(std::vector<std::string>(components.begin(), components.end() - 1));
    return parent && parent->removeChild(components.back());
}

std::string Hive::serialize() const {
    std::string out;
    out += kSignature;
    out += "\n; Registry hive of the OrvSigner COM runtime. Read strictly: keep the format when editing.\n";
    std::string path;
    serializeKey(out, root_, path, true);
    return out;
}

Hive Hive::parse(std::string_view text, const std::string& fileName) {
    Hive h;
    HiveKey* current = nullptr;
    bool signed_ = false;
    std::size_t number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        // Lines ending in CRLF are accepted by dropping the '\r'.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        LineParser p(line, fileName, number);
        if (!signed_) {
            // The signature is checked before anything else, so even a blank line or a comment
            // line before it fails.
            if (line != kSignature) p.fail("not a registry hive (the first line must be \"" + std::string(kSignature) + "\")");
            signed_ = true;
            continue;
        }
        // Blank lines and lines starting with ';' are skipped, which includes the comment that
        // serialize writes.
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            // A lone "[" fails here, because its last character is not ']'; "[]" names the root.
            if (line.back() != ']') p.fail("key header without ']'");
            const auto components = headerComponents(line.substr(1, line.size() - 2), p);
            bool created;
            // A header that repeats an earlier key reopens it, and missing parents are created
            // along the way.
            current = h.create(components, &created);
            continue;
        }
        if (line.front() != '@' && line.front() != '"') p.fail("unexpected line");
        if (!current) p.fail("value outside a key");
        std::string name;
        if (!p.consume('@')) {
            name = p.quoted();
            // An empty quoted name would clash with the default value, which has its own @ form.
            if (name.empty()) p.fail("the default value is written @");
        }
        p.expect('=', "'=' after the value name");
        RegistryValue v = p.value();
        // Duplicate names are compared without case, so "Path" and "PATH" in one key fail.
        if (current->findValue(name)) p.fail("value \"" + name + "\" appears twice in its key");
        current->values.emplace_back(std::move(name), std::move(v));
    }
    // Text with no lines at all never reaches the signature check and is refused here.
    if (!signed_) throw HiveFormatError(fileName + ": empty file, not a registry hive");
    return h;
}

}  // namespace orv::com::detail
