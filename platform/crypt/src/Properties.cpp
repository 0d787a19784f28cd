// PropertyBag.h and KeyProviderLink.h.
#include "platform/crypt/KeyProviderLink.h"
#include "platform/crypt/PropertyBag.h"

#include "TokenSessions.h"
#include "platform/crypt/CryptError.h"

namespace orv::crypt {

namespace {
// Properties are small; a bag in a store index must stay bounded too.
constexpr std::size_t MaxPropertySize = 64 * 1024;

// Accepts one file name of 1 to 128 bytes: not "." or "..", with no slash, backslash or control
// byte, so the name cannot span more than one path component.
bool safeFileComponent(std::string_view s) {
    if (s.empty() || s.size() > 128 || s == "." || s == "..") return false;
    for (unsigned char c : s)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
    return true;
}
}  // namespace

// ---- KeyProviderLink -------------------------------------------------------

Bytes KeyProviderLink::serialize() const {
    // One key=value per line. A file link to "AB.p8" with encryption serializes as
    // "kind=file\nlocation=AB.p8\nencrypted=1\n".
    std::string text = std::string("kind=") + (kind == Kind::File ? "file" : "pkcs11") +
                       "\nlocation=" + location + "\nencrypted=" + (encrypted ? "1" : "0") + "\n";
    return Bytes(text.begin(), text.end());
}

// Lines without '=' and unknown keys are skipped, and a repeated key overwrites the earlier one.
// An unknown kind rejects the whole link, and only "1" sets encrypted to true.
std::optional<KeyProviderLink> KeyProviderLink::parse(ByteView bytes) {
    std::string text(bytes.begin(), bytes.end());
    KeyProviderLink link;
    bool haveKind = false, haveLocation = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "kind") {
            if (value == "file") link.kind = Kind::File;
            else if (value == "pkcs11") link.kind = Kind::Pkcs11;
            else return std::nullopt;
            haveKind = true;
        } else if (key == "location") {
            link.location = value;
            haveLocation = true;
        } else if (key == "encrypted") {
            link.encrypted = value == "1";
        }
    }
    // Both kind and a non-empty location are required, in any line order.
    if (!haveKind || !haveLocation || link.location.empty()) return std::nullopt;
    if (link.kind == Kind::File && !safeFileComponent(link.location)) return std::nullopt;
    // A token link must name a key, and never carry a PIN.
    if (link.kind == Kind::Pkcs11 && process::uriProblem(link.location)) return std::nullopt;
    return link;
}

// ---- PropertyBag -------------------------------------------------------------

PropertyBag::PropertyBag(const PropertyBag& other) {
    // Only the source is locked; the new object's mutex starts out fresh.
    std::lock_guard lock(other.mutex_);
    values_ = other.values_;
}

PropertyBag& PropertyBag::operator=(const PropertyBag& other) {
    if (this == &other) return *this;
    // The copy is taken under the other bag's lock and assigned under this bag's lock, so the two
    // locks are never held together.
    std::map<std::uint32_t, Bytes> copy;
    {
        std::lock_guard lock(other.mutex_);
        copy = other.values_;
    }
    std::lock_guard lock(mutex_);
    values_ = std::move(copy);
    return *this;
}

void PropertyBag::set(std::uint32_t id, Bytes value) {
    // The size limit is checked before locking; an oversized value leaves the bag unchanged.
    if (value.size() > MaxPropertySize)
        throw CryptError(CryptErrc::TooLarge, "a property value is larger than 64 KiB");
    std::lock_guard lock(mutex_);
    values_[id] = std::move(value);
}

std::optional<Bytes> PropertyBag::get(std::uint32_t id) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(id);
    if (it == values_.end()) return std::nullopt;
    // Returns a copy of the value, so the caller holds no reference into the locked map.
    return it->second;
}

bool PropertyBag::has(std::uint32_t id) const {
    std::lock_guard lock(mutex_);
    return values_.count(id) != 0;
}

void PropertyBag::erase(std::uint32_t id) {
    std::lock_guard lock(mutex_);
    values_.erase(id);
}

std::vector<std::uint32_t> PropertyBag::ids() const {
    std::lock_guard lock(mutex_);
    std::vector<std::uint32_t> out;
    // Ids come out in ascending order, because values_ is a std::map.
    for (const auto& [id, v] : values_) out.push_back(id);
    return out;
}

bool PropertyBag::empty() const {
    std::lock_guard lock(mutex_);
    return values_.empty();
}

void PropertyBag::mergeFrom(const PropertyBag& other) {
    if (this == &other) return;
    // Copying other first means both locks are never held at once. Its values replace any entries
    // with the same ids.
    PropertyBag copy(other);
    std::lock_guard lock(mutex_);
    for (auto& [id, v] : copy.values_) values_[id] = std::move(v);
}

std::optional<std::string> PropertyBag::friendlyName() const {
    auto v = get(FriendlyNameProperty);
    if (!v) return std::nullopt;
    return std::string(v->begin(), v->end());
}

void PropertyBag::setFriendlyName(const std::string& name) {
    set(FriendlyNameProperty, Bytes(name.begin(), name.end()));
}

std::optional<KeyProviderLink> PropertyBag::keyProviderLink() const {
    auto v = get(KeyProviderInfoProperty);
    if (!v) return std::nullopt;
    // A stored link that fails to parse returns nullopt, the same as an absent one.
    return KeyProviderLink::parse(*v);
}

void PropertyBag::setKeyProviderLink(const KeyProviderLink& link) {
    set(KeyProviderInfoProperty, link.serialize());
}

// Each entry is a 4-byte big-endian id, a 4-byte big-endian length, then the value, in ascending
// id order: id 2 with value "ab" becomes 00 00 00 02 00 00 00 02 61 62.
Bytes PropertyBag::serialize() const {
    std::lock_guard lock(mutex_);
    Bytes out;
    for (const auto& [id, v] : values_) {
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(id >> s));
        auto n = static_cast<std::uint32_t>(v.size());
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(n >> s));
        out.insert(out.end(), v.begin(), v.end());
    }
    return out;
}

PropertyBag PropertyBag::deserialize(ByteView bytes) {
    PropertyBag bag;
    std::size_t pos = 0;
    // pos never passes bytes.size(), so the subtraction cannot wrap; fewer than four bytes left
    // means a truncated record.
    auto read32 = [&]() {
        if (bytes.size() - pos < 4)
            throw CryptError(CryptErrc::Malformed, "truncated property record");
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | bytes[pos++];
        return v;
    };
    while (pos < bytes.size()) {
        std::uint32_t id = read32();
        std::uint32_t n = read32();
        // Lengths over 64 KiB are rejected before slicing, matching the limit in set; a repeated
        // id keeps its last value.
        if (n > MaxPropertySize) throw CryptError(CryptErrc::TooLarge, "oversized property record");
        if (bytes.size() - pos < n) throw CryptError(CryptErrc::Malformed, "truncated property record");
        bag.values_[id] = Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                                bytes.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
    }
    return bag;
}

}  // namespace orv::crypt
