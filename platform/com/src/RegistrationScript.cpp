/*
 * Parses a registration script into a tree of roots, keys, modifiers and typed values, then
 * applies that tree to the registry or removes it, through a RegistryTransaction. Parsing first
 * tokenizes the whole text, substituting %NAME% symbols in every token, and then descends
 * recursively over the token list; any error throws RegistrationScriptError naming a line.
 * registerKey and unregisterKey walk the parsed tree depth-first and stop at the first failing
 * result. registerNow and unregisterNow wrap each walk in RegistryTransaction::run, which saves
 * the hives only when the walk succeeds.
 */
#include "platform/com/RegistrationScript.h"

#include <cctype>
#include <cstdint>

#include "CaseFold.h"

namespace orv::com {

namespace {

// One word or quoted text, with symbols already substituted; quoted marks it as literal so it
// never counts as punctuation or a keyword, and line is where it began.
struct Token {
    std::string text;
    bool quoted = false;
    std::size_t line = 0;
};

// Case-insensitive, and only for unquoted tokens, so a quoted 'NoRemove' or 'val' is an ordinary
// name.
bool isKeyword(const Token& t, std::string_view word) {
    return !t.quoted && detail::foldCase(t.text) == detail::foldCase(word);
}

// The tokenizer splits only on whitespace and quotes, so punctuation must stand apart from its
// neighbours: Foo{ is one token, not a name and a brace.
bool isPunct(const Token& t, char c) { return !t.quoted && t.text.size() == 1 && t.text[0] == c; }

// Top-level keys have an empty parent, so a key CLSID with a child X gives the paths CLSID and
// then CLSID\X.
std::string joinPath(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "\\" + name;
}

}  // namespace

// The constructor tokenizes the whole text at once, so an unterminated quote or unknown symbol
// anywhere fails before any structure is parsed; pos_ is the cursor into tokens_.
class RegistrationScript::Parser {
public:
    Parser(std::string_view text, const Symbols& symbols) : symbols_(symbols) { tokenize(text); }

    // Grammar: repeated root-name '{' key* '}'; a quoted root name is refused even if it spells
    // HKCR, and an empty script yields no roots.
    std::vector<Root> parseRoots() {
        std::vector<Root> roots;
        while (pos_ < tokens_.size()) {
            const Token& name = next("a root key");
            const auto root = name.quoted ? std::nullopt : rootKeyFromName(name.text);
            if (!root) fail(name, "unknown root key '" + name.text + "'");
            expectPunct('{');
            Root r{*root, {}};
            while (!atPunct('}')) r.keys.push_back(parseKey());
            expectPunct('}');
            roots.push_back(std::move(r));
        }
        return roots;
    }

private:
    [[noreturn]] void fail(std::size_t line, const std::string& what) const {
        throw RegistrationScriptError("registration script line " + std::to_string(line) + ": " + what);
    }
    [[noreturn]] void fail(const Token& t, const std::string& what) const { fail(t.line, what); }

    const Token& next(const char* what) {
        // At the end of the tokens, errors name lastLine_, the line the text ended on.
        if (pos_ >= tokens_.size()) fail(lastLine_, std::string("script ends where ") + what + " was expected");
        return tokens_[pos_++];
    }
    bool atPunct(char c) const {
        if (pos_ >= tokens_.size()) fail(lastLine_, std::string("missing '") + c + "'");
        return isPunct(tokens_[pos_], c);
    }
    void expectPunct(char c) {
        const Token& t = next("punctuation");
        if (!isPunct(t, c)) fail(t, std::string("expected '") + c + "', found '" + t.text + "'");
    }

    // Grammar: [modifier] name ['=' type value] ['{' (val name '=' type value | key)* '}']. Only
    // the first word can be a modifier, so 'Delete Delete' names a key Delete that has the Delete
    // modifier.
    Key parseKey() {
        Key key;
        const Token* t = &next("a key name");
        if (isKeyword(*t, "NoRemove")) key.modifier = Modifier::NoRemove;
        else if (isKeyword(*t, "ForceRemove")) key.modifier = Modifier::ForceRemove;
        else if (isKeyword(*t, "Delete")) key.modifier = Modifier::Delete;
        if (key.modifier != Modifier::None) t = &next("a key name");
        // A quoted '{' or '=' is a valid name; only the unquoted punctuation is refused here.
        if (!t->quoted && (isPunct(*t, '{') || isPunct(*t, '}') || isPunct(*t, '=')))
            fail(*t, "expected a key name, found '" + t->text + "'");
        // An empty name can come only from a quoted '' or from text whose symbols all substituted
        // to nothing.
        if (t->text.empty()) fail(*t, "empty key name");
        key.name = t->text;
        // The bounds checks let a key be the last token; a missing closing brace is then caught by
        // the caller's atPunct.
        if (pos_ < tokens_.size() && isPunct(tokens_[pos_], '=')) {
            ++pos_;
            key.defaultValue = parseTypedValue();
        }
        if (pos_ < tokens_.size() && isPunct(tokens_[pos_], '{')) {
            ++pos_;
            while (!atPunct('}')) {
                // Only an unquoted 'val' starts a value; anything else begins a child key, parsed
                // recursively.
                if (isKeyword(tokens_[pos_], "val")) {
                    ++pos_;
                    const Token& name = next("a value name");
                    if (!name.quoted && (isPunct(name, '=') || isPunct(name, '{') || isPunct(name, '}')))
                        fail(name, "expected a value name");
                    expectPunct('=');
                    key.values.emplace_back(name.text, parseTypedValue());
                } else {
                    key.children.push_back(parseKey());
                }
            }
            // Skips the '}' that atPunct has just confirmed.
            ++pos_;
        }
        return key;
    }

    // The type is checked for punctuation before the value is taken, so 'x = {' fails on the type;
    // type letters are matched case-insensitively, s and e keep the value text as is, and d and b
    // parse it.
    RegistryValue parseTypedValue() {
        const Token& type = next("a value type");
        if (!type.quoted && (isPunct(type, '{') || isPunct(type, '}') || isPunct(type, '=')))
            fail(type, "expected a value type, found '" + type.text + "'");
        const Token& value = next("a value");
        if (isKeyword(type, "s")) return RegistryValue::string(value.text);
        if (isKeyword(type, "e")) return RegistryValue::expandString(value.text);
        if (isKeyword(type, "d")) return RegistryValue::dword(parseNumber(value));
        if (isKeyword(type, "b")) return RegistryValue::binary(parseBytes(value));
        // fail never returns, so no value needs returning after it.
        fail(type, "unknown value type '" + type.text + "' (s, e, d or b)");
    }

    // Decimal, or hexadecimal after 0x or 0X; the range is checked after every digit, so
    // 4294967295 passes while 0x100000000 fails at its ninth digit, and the 64-bit accumulator can
    // never wrap. A bare 0x stays decimal and fails on the x, and a sign is never accepted.
    DWORD parseNumber(const Token& t) const {
        std::string_view s = t.text;
        int base = 10;
        if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
            base = 16;
            s.remove_prefix(2);
        }
        if (s.empty()) fail(t, "empty number");
        std::uint64_t v = 0;
        for (char c : s) {
            int d = -1;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
            if (d < 0) fail(t, "not a number: '" + t.text + "'");
            v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
            if (v > 0xFFFFFFFFull) fail(t, "number does not fit 32 bits: '" + t.text + "'");
        }
        return static_cast<DWORD>(v);
    }

    // Two hex digits per byte with no separators, so '01ff' gives the bytes 0x01 and 0xFF; an
    // empty token gives empty binary data.
    std::string parseBytes(const Token& t) const {
        if (t.text.size() % 2) fail(t, "binary value with an odd number of digits");
        std::string out;
        for (std::size_t i = 0; i < t.text.size(); i += 2) {
            int v = 0;
            for (int k = 0; k < 2; ++k) {
                const char c = t.text[i + k];
                const int d = std::isxdigit(static_cast<unsigned char>(c))
                                  ? (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10))
                                  : -1;
                if (d < 0) fail(t, "not a hexadecimal byte string: '" + t.text + "'");
                v = v * 16 + d;
            }
            out += static_cast<char>(v);
        }
        return out;
    }

    // Replaces %NAME% from the symbols; the replacement is not scanned again.
    std::string substitute(const std::string& raw, std::size_t line) const {
        std::string out;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '%') {
                out += raw[i];
                continue;
            }
            const std::size_t close = raw.find('%', i + 1);
            // A lone '%' with no partner is an error rather than being kept as literal text.
            if (close == std::string::npos) fail(line, "'%' without its closing '%' in '" + raw + "'");
            const std::string name = raw.substr(i + 1, close - i - 1);
            // '%%' writes one percent sign, so '100%%' becomes '100%'.
            if (name.empty()) {
                out += '%';
            } else {
                auto it = symbols_.find(name);
                if (it == symbols_.end()) fail(line, "unknown symbol %" + name + "%");
                out += it->second;
            }
            // Resumes after the closing '%', which is why the substituted text is never scanned
            // again.
            i = close;
        }
        return out;
    }

    // Whitespace and single quotes alone separate tokens. Inside quotes, '' stands for one quote,
    // and newlines are kept in the text.
    void tokenize(std::string_view text) {
        std::size_t line = 1;
        std::size_t i = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '\n') {
                ++line;
                ++i;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++i;
            } else if (c == '\'') {
                Token t{{}, true, line};
                std::string raw;
                ++i;
                for (;;) {
                    if (i >= text.size()) fail(t.line, "unterminated quoted text");
                    if (text[i] == '\'') {
                        if (i + 1 < text.size() && text[i + 1] == '\'') {
                            raw += '\'';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    // Newlines inside quoted text still advance line, so later tokens report the
                    // right line while this token keeps the line it started on.
                    if (text[i] == '\n') ++line;
                    raw += text[i++];
                }
                t.text = substitute(raw, t.line);
                tokens_.push_back(std::move(t));
            } else {
                const std::size_t start = i;
                while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '\'') ++i;
                const std::string raw(text.substr(start, i - start));
                tokens_.push_back({substitute(raw, line), false, line});
            }
        }
        // Saved for errors that occur after the last token has been consumed.
        lastLine_ = line;
    }

    // Held by reference, so the symbols must outlive the parser; parse keeps the parser only for
    // the length of its call.
    const Symbols& symbols_;
    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    std::size_t lastLine_ = 1;
};

// Only the parsed roots are kept; the text and symbols are not needed after this call.
RegistrationScript RegistrationScript::parse(std::string_view text, const Symbols& symbols) {
    Parser parser(text, symbols);
    RegistrationScript script;
    script.roots_ = parser.parseRoots();
    return script;
}

// Delete removes the tree and stops there, a missing key counting as success; ForceRemove first
// clears any existing tree so the key holds only what the script sets. The key is then created or
// kept, its default value (empty name) and named values are set, and its children recurse. The
// first failing result aborts everything after it.
LONG RegistrationScript::registerKey(RegistryTransaction& t, RootKey root, const std::string& parent, const Key& key) {
    const std::string path = joinPath(parent, key.name);
    if (key.modifier == Modifier::Delete) {
        const LONG r = t.deleteTree(root, path);
        return r == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : r;
    }
    if (key.modifier == Modifier::ForceRemove) {
        const LONG r = t.deleteTree(root, path);
        if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return r;
    }
    if (LONG r = t.createKey(root, path); r != ERROR_SUCCESS) return r;
    if (key.defaultValue) {
        if (LONG r = t.setValue(root, path, "", *key.defaultValue); r != ERROR_SUCCESS) return r;
    }
    for (const auto& [name, value] : key.values) {
        if (LONG r = t.setValue(root, path, name, value); r != ERROR_SUCCESS) return r;
    }
    for (const Key& child : key.children) {
        if (LONG r = registerKey(t, root, path, child); r != ERROR_SUCCESS) return r;
    }
    return ERROR_SUCCESS;
}

// Delete keys are only removed when registering, so nothing is undone; ForceRemove deletes the
// whole tree. Otherwise children are unregistered first, and a NoRemove key stops there with its
// own values kept.
LONG RegistrationScript::unregisterKey(RegistryTransaction& t, RootKey root, const std::string& parent, const Key& key) {
    const std::string path = joinPath(parent, key.name);
    auto missingIsFine = [](LONG r) { return r == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : r; };
    switch (key.modifier) {
        case Modifier::Delete:
            return ERROR_SUCCESS;
        case Modifier::ForceRemove:
            return missingIsFine(t.deleteTree(root, path));
        case Modifier::NoRemove:
        case Modifier::None:
            break;
    }
    // A key that is already missing leaves nothing to undo, which counts as success.
    if (LONG r = t.checkKey(root, path); r != ERROR_SUCCESS) return missingIsFine(r);
    for (const Key& child : key.children) {
        if (LONG r = unregisterKey(t, root, path, child); r != ERROR_SUCCESS) return r;
    }
    if (key.modifier == Modifier::NoRemove) return ERROR_SUCCESS;
    for (const auto& [name, value] : key.values) {
        if (LONG r = missingIsFine(t.deleteValue(root, path, name)); r != ERROR_SUCCESS) return r;
    }
    std::vector<std::string> left;
    if (LONG r = t.subKeyNames(root, path, left); r != ERROR_SUCCESS) return missingIsFine(r);
    // Any remaining subkey, such as a NoRemove child or one added from elsewhere, keeps this key;
    // without subkeys it is deleted along with any values the script did not set.
    if (!left.empty()) return ERROR_SUCCESS;
    return missingIsFine(t.deleteTree(root, path));
}

// Roots and keys are applied in script order, stopping at the first error.
LONG RegistrationScript::registerIn(RegistryTransaction& registry) const {
    for (const Root& r : roots_)
        for (const Key& k : r.keys)
            if (LONG result = registerKey(registry, r.root, "", k); result != ERROR_SUCCESS) return result;
    return ERROR_SUCCESS;
}

LONG RegistrationScript::unregisterIn(RegistryTransaction& registry) const {
    for (const Root& r : roots_)
        for (const Key& k : r.keys)
            if (LONG result = unregisterKey(registry, r.root, "", k); result != ERROR_SUCCESS) return result;
    return ERROR_SUCCESS;
}

// run holds the hive locks during the walk and saves only when the walk returns ERROR_SUCCESS, so
// a failing script leaves the files as they were.
LONG RegistrationScript::registerNow() const {
    return RegistryTransaction::run([&](RegistryTransaction& t) { return registerIn(t); });
}

LONG RegistrationScript::unregisterNow() const {
    return RegistryTransaction::run([&](RegistryTransaction& t) { return unregisterIn(t); });
}

}  // namespace orv::com
