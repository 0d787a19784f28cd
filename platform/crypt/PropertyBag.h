#pragma once
// The properties attached to a certificate or CRL context (CryptoAPI's
// context properties): arbitrary id -> bytes, with typed access for the ones
// the suite uses. Thread-safe. Ids follow CryptoAPI's numbering so that a
// property read by id means the same thing.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/crypt/Bytes.h"
#include "platform/crypt/KeyProviderLink.h"

namespace orv::crypt {

enum PropertyId : std::uint32_t {
    KeyProviderInfoProperty = 2,   // the private-key link (KeyProviderLink)
    EnhancedKeyUsageProperty = 9,  // DER of an ExtKeyUsageSyntax restricting usages
    FriendlyNameProperty = 11,     // UTF-8 text
    DescriptionProperty = 13,      // UTF-8 text
};

class PropertyBag {
public:
    PropertyBag() = default;
    PropertyBag(const PropertyBag& other);
    PropertyBag& operator=(const PropertyBag& other);

    void set(std::uint32_t id, Bytes value);
    std::optional<Bytes> get(std::uint32_t id) const;
    bool has(std::uint32_t id) const;
    void erase(std::uint32_t id);
    std::vector<std::uint32_t> ids() const;
    bool empty() const;
    // Sets every property of `other` here (other's value wins).
    void mergeFrom(const PropertyBag& other);

    std::optional<std::string> friendlyName() const;
    void setFriendlyName(const std::string& name);
    // nullopt when absent or unreadable.
    std::optional<KeyProviderLink> keyProviderLink() const;
    void setKeyProviderLink(const KeyProviderLink& link);

    // Stored form (for the store index): a sequence of id(4, big-endian),
    // length(4, big-endian), bytes. deserialize throws CryptError Malformed on
    // a truncated or oversized record.
    Bytes serialize() const;
    static PropertyBag deserialize(ByteView bytes);

private:
    mutable std::mutex mutex_;
    std::map<std::uint32_t, Bytes> values_;
};

}  // namespace orv::crypt
