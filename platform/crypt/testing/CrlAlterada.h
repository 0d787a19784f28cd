#pragma once
// For tests: a CRL changed inside its signed part and signed again with its
// issuer's key, so that its signature verifies and only reading its content
// shows what is wrong (an entry extension's OID made malformed, say).

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

namespace orv::crypt::testing {

namespace crlalterada {

using Octets = std::vector<std::uint8_t>;

struct Tlv {
    std::size_t start, content, end;
};

inline Tlv tlvAt(const Octets& der, std::size_t pos) {
    if (pos + 2 > der.size()) throw std::runtime_error("CRL too short");
    Tlv t{pos, pos + 2, 0};
    std::size_t length = der[pos + 1];
    if (length & 0x80) {
        const std::size_t n = length & 0x7F;
        length = 0;
        for (std::size_t k = 0; k < n; ++k) length = (length << 8) | der[pos + 2 + k];
        t.content += n;
    }
    t.end = t.content + length;
    if (t.end > der.size()) throw std::runtime_error("CRL truncated");
    return t;
}

inline Octets wrapped(std::uint8_t tag, const Octets& content) {
    Octets out{tag};
    std::size_t n = content.size();
    if (n < 0x80) {
        out.push_back(static_cast<std::uint8_t>(n));
    } else {
        Octets digits;
        for (; n; n >>= 8) digits.insert(digits.begin(), static_cast<std::uint8_t>(n & 0xFF));
        out.push_back(static_cast<std::uint8_t>(0x80 | digits.size()));
        out.insert(out.end(), digits.begin(), digits.end());
    }
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

}  // namespace crlalterada

// `der` with the one occurrence of `from` inside its tbsCertList replaced by
// `to` (of the same length), signed again with SHA-256 by `issuerKey`.
// Throws std::runtime_error when `from` is not there once.
inline std::vector<std::uint8_t> crlAlteradaEAssinada(const std::vector<std::uint8_t>& der,
                                                      const std::vector<std::uint8_t>& from,
                                                      const std::vector<std::uint8_t>& to, EVP_PKEY* issuerKey) {
    using namespace crlalterada;
    if (from.size() != to.size() || from.empty()) throw std::runtime_error("the change must keep the length");
    const Tlv list = tlvAt(der, 0);
    const Tlv tbs = tlvAt(der, list.content);
    const Tlv alg = tlvAt(der, tbs.end);
    Octets tbsBytes(der.begin() + static_cast<std::ptrdiff_t>(tbs.start),
                    der.begin() + static_cast<std::ptrdiff_t>(tbs.end));
    auto at = std::search(tbsBytes.begin(), tbsBytes.end(), from.begin(), from.end());
    if (at == tbsBytes.end() || std::search(at + 1, tbsBytes.end(), from.begin(), from.end()) != tbsBytes.end())
        throw std::runtime_error("the bytes to change are not in the list once");
    std::copy(to.begin(), to.end(), at);

    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::size_t length = 0;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, issuerKey) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &length, tbsBytes.data(), tbsBytes.size()) != 1)
        throw std::runtime_error("cannot sign");
    Octets signature(length + 1, 0x00);  // no unused bits
    if (EVP_DigestSign(ctx.get(), signature.data() + 1, &length, tbsBytes.data(), tbsBytes.size()) != 1)
        throw std::runtime_error("cannot sign");
    signature.resize(length + 1);

    Octets content = tbsBytes;
    content.insert(content.end(), der.begin() + static_cast<std::ptrdiff_t>(alg.start),
                   der.begin() + static_cast<std::ptrdiff_t>(alg.end));
    const Octets bits = wrapped(0x03, signature);
    content.insert(content.end(), bits.begin(), bits.end());
    return wrapped(0x30, content);
}

// The same, signed by the PEM key in the file `issuerKey`.
inline std::vector<std::uint8_t> crlAlteradaEAssinada(const std::vector<std::uint8_t>& der,
                                                      const std::vector<std::uint8_t>& from,
                                                      const std::vector<std::uint8_t>& to,
                                                      const std::filesystem::path& issuerKey) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(issuerKey.c_str(), "r"), std::fclose);
    if (!f) throw std::runtime_error("cannot open " + issuerKey.string());
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr),
                                                       EVP_PKEY_free);
    if (!key) throw std::runtime_error("cannot read " + issuerKey.string());
    return crlAlteradaEAssinada(der, from, to, key.get());
}

// The reasonCode OID of an entry extension (2.5.29.21) made malformed: its
// last octet given the continuation bit, so the OID never ends.
inline std::vector<std::uint8_t> crlComMotivoIlegivel(const std::vector<std::uint8_t>& der,
                                                      const std::filesystem::path& issuerKey) {
    return crlAlteradaEAssinada(der, {0x06, 0x03, 0x55, 0x1D, 0x15}, {0x06, 0x03, 0x55, 0x1D, 0x95}, issuerKey);
}

}  // namespace orv::crypt::testing
