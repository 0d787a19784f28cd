#pragma once
// Shared helpers of the platform/cms tests: the suite's test PKI, keys and
// certificates loaded with OpenSSL, files, and `openssl` runs as the
// independent implementation every message is checked against.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/cms/Bytes.h"
#include "platform/os/Process.h"

#ifndef ORV_TEST_PKI_DIR
#error "the platform/cms tests link orv_test_pki_paths"
#endif

namespace orv::cms::testing {

namespace fs = std::filesystem;

inline fs::path pki(const std::string& name) { return fs::path(ORV_TEST_PKI_DIR) / name; }

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CrlFree {
    void operator()(X509_CRL* c) const { X509_CRL_free(c); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using CrlPtr = std::unique_ptr<X509_CRL, CrlFree>;

inline Bytes readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const fs::path& p, ByteView data) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

inline void writeText(const fs::path& p, const std::string& text) {
    writeFile(p, ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

inline Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline X509Ptr loadCertificate(const fs::path& pem) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(pem.c_str(), "r"), &std::fclose);
    if (!f) throw std::runtime_error("cannot open " + pem.string());
    X509Ptr cert(PEM_read_X509(f.get(), nullptr, nullptr, nullptr));
    if (!cert) throw std::runtime_error("cannot parse " + pem.string());
    return cert;
}

inline PkeyPtr loadKey(const fs::path& pem) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(pem.c_str(), "r"), &std::fclose);
    if (!f) throw std::runtime_error("cannot open " + pem.string());
    PkeyPtr key(PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr));
    if (!key) throw std::runtime_error("cannot parse " + pem.string());
    return key;
}

inline CrlPtr loadCrl(const fs::path& der) {
    const Bytes b = readFile(der);
    const unsigned char* p = b.data();
    CrlPtr crl(d2i_X509_CRL(nullptr, &p, static_cast<long>(b.size())));
    if (!crl) throw std::runtime_error("cannot parse " + der.string());
    return crl;
}

// Runs a program (never through a shell); gives its exit status and stdout.
struct RunResult {
    int status = -1;
    std::string out;
};
inline RunResult run(const std::vector<std::string>& argv) {
    RunResult r;
    r.status = orv::os::runCapture(argv, &r.out, std::chrono::seconds(120));
    return r;
}

// `openssl cms -verify` of a DER message against the test PKI; attached
// unless `content` is given. True when openssl accepts every signer.
inline bool opensslVerifies(const fs::path& message, const fs::path& content = {}, bool chainCheck = true,
                            const fs::path& caFile = pki("chain.pem")) {
    std::vector<std::string> argv{"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", message.string(),
                                  "-out", "/dev/null"};
    if (!content.empty()) {
        argv.push_back("-content");
        argv.push_back(content.string());
    }
    if (chainCheck) {
        // The chain file trusts the intermediate too, for messages that do not carry it.
        argv.insert(argv.end(), {"-CAfile", caFile.string(), "-purpose", "any"});
    } else {
        argv.push_back("-noverify");
    }
    return run(argv).status == 0;
}

// `openssl cms -cmsout -print` of a DER message; empty when openssl refuses it.
inline std::string opensslPrint(const fs::path& message) {
    RunResult r = run({"openssl", "cms", "-cmsout", "-print", "-inform", "DER", "-in", message.string()});
    return r.status == 0 ? r.out : std::string();
}

// Position of `needle` inside `hay`, or npos.
inline std::size_t find(ByteView hay, ByteView needle) {
    if (needle.empty() || needle.size() > hay.size()) return std::string::npos;
    auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end());
    return it == hay.end() ? std::string::npos : static_cast<std::size_t>(it - hay.begin());
}

inline std::string hex(ByteView b) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (std::uint8_t x : b) {
        s += digits[x >> 4];
        s += digits[x & 15];
    }
    return s;
}

// The bytes of the hexadecimal digits in `text`; anything else (spaces, line
// ends, colons) is passed over, so a dump can be pasted as it stands.
inline Bytes unhex(const std::string& text) {
    Bytes out;
    std::string digits;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

}  // namespace orv::cms::testing
