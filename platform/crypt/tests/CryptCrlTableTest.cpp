// The compact table of a CRL's entries gives the verdicts OpenSSL's own
// parse gives: the same entries in the same order, the same lookups by
// serial (present, absent, with a redundant sign octet), the same signature
// verdict with each candidate issuer, the same header fields. Every CRL of
// the test PKI is compared, and lists made here with many entries, entry
// extensions, a GeneralizedTime date and a negative serial (which OpenSSL
// reads whole, as before). A list is parsed once per process: a second
// context of the same bytes shares it, but not its properties. A list that a
// store already holds, or holds something as new as, is refused from its
// header: a list whose entries do not read is refused as not newer, not as
// malformed, and one that would go in is read whole first. A signed list
// with one entry OpenSSL cannot read is refused by every reading, and no
// lookup answers "not listed" from it.

#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CryptTestSupport.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CrlContext.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/testing/CrlAlterada.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::crypt {
namespace {

using namespace orv::crypt::testing;

struct CrlFree {
    void operator()(X509_CRL* c) const { X509_CRL_free(c); }
};
using OsslCrl = std::unique_ptr<X509_CRL, CrlFree>;

OsslCrl osslParse(ByteView der) {
    const unsigned char* p = der.data();
    return OsslCrl(d2i_X509_CRL(nullptr, &p, static_cast<long>(der.size())));
}

Bytes contentOf(const ASN1_INTEGER* i) {
    unsigned char* buf = nullptr;
    const int n = i2d_ASN1_INTEGER(i, &buf);
    Bytes der(buf, buf + n);
    OPENSSL_free(buf);
    std::size_t pos = 2;
    if (der[1] & 0x80) pos += der[1] & 0x7F;
    return Bytes(der.begin() + static_cast<std::ptrdiff_t>(pos), der.end());
}

// The id of a private entry extension (1.2.3.4.5) as encoded, and its content.
const Bytes kPrivateOid{0x06, 0x04, 0x2A, 0x03, 0x04, 0x05};

// A list signed by the test key (EC P-256) with `entries` entries; every
// seventh carries a reason, every eleventh an invalidity date, the first a
// serial with its high bit set (a sign octet in DER), one a GeneralizedTime.
// With `privateEntry`, one more entry of that serial carries a non-critical
// private extension (kPrivateOid).
Bytes makeList(int entries, bool negativeSerial, std::optional<std::uint64_t> privateEntry = std::nullopt) {
    OsslCrl crl(X509_CRL_new());
    X509_CRL_set_version(crl.get(), X509_CRL_VERSION_2);
    X509_NAME* name = X509_NAME_new();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Tabela AC"), -1, -1, 0);
    X509_CRL_set_issuer_name(crl.get(), name);
    X509_NAME_free(name);
    ASN1_TIME* t = ASN1_TIME_set(nullptr, 1262304000);  // 2010-01-01
    X509_CRL_set1_lastUpdate(crl.get(), t);
    ASN1_TIME_set(t, 4102444800);  // 2100-01-01: GeneralizedTime
    X509_CRL_set1_nextUpdate(crl.get(), t);
    ASN1_TIME_free(t);
    for (int i = 0; i < entries; ++i) {
        X509_REVOKED* r = X509_REVOKED_new();
        BIGNUM* bn = BN_new();
        BN_set_word(bn, 0x10000u + static_cast<unsigned>(i) * 7919u);
        if (i == 0) BN_set_word(bn, 0xFF00FF00u);
        ASN1_INTEGER* serial = BN_to_ASN1_INTEGER(bn, nullptr);
        if (negativeSerial && i == 1) ASN1_INTEGER_set(serial, -5);
        X509_REVOKED_set_serialNumber(r, serial);
        ASN1_INTEGER_free(serial);
        BN_free(bn);
        ASN1_TIME* when = ASN1_TIME_set(nullptr, i == 2 ? 2556144000 : 1262304000 + i * 60);  // 2051: GeneralizedTime
        X509_REVOKED_set_revocationDate(r, when);
        ASN1_TIME_free(when);
        if (i % 7 == 3) {
            ASN1_ENUMERATED* reason = ASN1_ENUMERATED_new();
            ASN1_ENUMERATED_set(reason, 1 + i % 5);
            X509_REVOKED_add1_ext_i2d(r, NID_crl_reason, reason, 0, 0);
            ASN1_ENUMERATED_free(reason);
        }
        if (i % 11 == 5) {
            ASN1_GENERALIZEDTIME* inv = ASN1_GENERALIZEDTIME_set(nullptr, 1262304000);
            X509_REVOKED_add1_ext_i2d(r, NID_invalidity_date, inv, 0, 0);
            ASN1_GENERALIZEDTIME_free(inv);
        }
        X509_CRL_add0_revoked(crl.get(), r);
    }
    if (privateEntry) {
        X509_REVOKED* r = X509_REVOKED_new();
        ASN1_INTEGER* serial = ASN1_INTEGER_new();
        ASN1_INTEGER_set_uint64(serial, *privateEntry);
        X509_REVOKED_set_serialNumber(r, serial);
        ASN1_INTEGER_free(serial);
        ASN1_TIME* when = ASN1_TIME_set(nullptr, 1262304000);
        X509_REVOKED_set_revocationDate(r, when);
        ASN1_TIME_free(when);
        ASN1_OBJECT* oid = OBJ_txt2obj("1.2.3.4.5", 1);
        ASN1_OCTET_STRING* value = ASN1_OCTET_STRING_new();
        const unsigned char null[] = {0x05, 0x00};
        ASN1_OCTET_STRING_set(value, null, sizeof null);
        X509_EXTENSION* ext = X509_EXTENSION_create_by_OBJ(nullptr, oid, 0, value);
        X509_REVOKED_add_ext(r, ext, -1);
        X509_EXTENSION_free(ext);
        ASN1_OCTET_STRING_free(value);
        ASN1_OBJECT_free(oid);
        X509_CRL_add0_revoked(crl.get(), r);
    }
    X509_CRL_sort(crl.get());
    X509_CRL_sign(crl.get(), testKey(), EVP_sha256());
    unsigned char* buf = nullptr;
    const int n = i2d_X509_CRL(crl.get(), &buf);
    Bytes der(buf, buf + n);
    OPENSSL_free(buf);
    return der;
}

struct TableCase {
    std::string name;
    Bytes der;
    std::vector<CertificateContext> issuers;  // candidates for the signature
};

std::vector<TableCase> cases() {
    std::vector<TableCase> out;
    const std::vector<CertificateContext> pkiIssuers{pkiCert("intermediate-ca"), pkiCert("root-ca")};
    for (const auto& entry : std::filesystem::directory_iterator(pki(""))) {
        if (entry.path().extension() != ".crl") continue;
        std::string name = entry.path().stem().string();
        for (char& c : name)
            if (c == '-') c = '_';
        out.push_back({name, readFile(entry.path()), pkiIssuers});
    }
    const CertificateContext own = makeCert({{"CN", "Tabela AC"}});
    out.push_back({"made_2000_entries", makeList(2000, false), {own, pkiIssuers[0]}});
    out.push_back({"made_negative_serial", makeList(40, true), {own}});
    out.push_back({"made_no_entries", makeList(0, false), {own}});
    return out;
}

class CrlTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(CrlTable, VerdictsEqualOpensslsWholeParse) {
    const TableCase& c = GetParam();
    const OsslCrl reference = osslParse(ByteView(c.der));
    ASSERT_TRUE(reference);
    const CrlContext crl = CrlContext::fromDer(ByteView(c.der));

    // Header fields.
    EXPECT_EQ(crl.version(), static_cast<int>(X509_CRL_get_version(reference.get())));
    EXPECT_EQ(X509_NAME_cmp(crl.issuerName(), X509_CRL_get_issuer(reference.get())), 0);
    EXPECT_EQ(crl.extensions().size(), static_cast<std::size_t>(X509_CRL_get_ext_count(reference.get())));

    // Entries, in the list's order.
    const STACK_OF(X509_REVOKED)* revoked = X509_CRL_get_REVOKED(reference.get());
    const int n = sk_X509_REVOKED_num(revoked);
    ASSERT_EQ(crl.revokedCount(), static_cast<std::size_t>(n > 0 ? n : 0));
    const std::vector<RevokedEntry> entries = crl.revokedEntries();
    ASSERT_EQ(entries.size(), crl.revokedCount());
    for (int i = 0; i < n; ++i) {
        const X509_REVOKED* r = sk_X509_REVOKED_value(revoked, i);
        const Bytes serial = contentOf(X509_REVOKED_get0_serialNumber(r));
        EXPECT_EQ(entries[static_cast<std::size_t>(i)].serialNumber, serial) << i;
        EXPECT_EQ(entries[static_cast<std::size_t>(i)].extensions.size(),
                  static_cast<std::size_t>(X509_REVOKED_get_ext_count(r)))
            << i;

        // Looked up by serial: the same entry.
        const auto found = crl.findEntryBySerial(ByteView(serial));
        ASSERT_TRUE(found.has_value()) << i;
        EXPECT_EQ(found->serialNumber, serial);
        EXPECT_EQ(found->revocationDate, entries[static_cast<std::size_t>(i)].revocationDate);
        EXPECT_EQ(found->reason, entries[static_cast<std::size_t>(i)].reason);
        // A redundant leading zero octet names the same number.
        if (!serial.empty() && serial[0] != 0 && !(serial[0] & 0x80)) {
            Bytes padded{0x00};
            padded.insert(padded.end(), serial.begin(), serial.end());
            EXPECT_TRUE(crl.findEntryBySerial(ByteView(padded)).has_value()) << i;
        }
        // A neighbouring number is not listed unless OpenSSL lists it.
        Bytes other = serial;
        other.back() = static_cast<std::uint8_t>(other.back() ^ 0x01);
        std::unique_ptr<ASN1_INTEGER, void (*)(ASN1_INTEGER*)> asn(nullptr, ASN1_INTEGER_free);
        {
            Bytes encoded{0x02, static_cast<std::uint8_t>(other.size())};
            encoded.insert(encoded.end(), other.begin(), other.end());
            const unsigned char* q = encoded.data();
            asn.reset(d2i_ASN1_INTEGER(nullptr, &q, static_cast<long>(encoded.size())));
        }
        ASSERT_TRUE(asn);
        X509_REVOKED* hit = nullptr;
        const bool listed = X509_CRL_get0_by_serial(reference.get(), &hit, asn.get()) == 1;
        EXPECT_EQ(crl.findEntryBySerial(ByteView(other)).has_value(), listed) << i;
    }

    // Signature, with each candidate issuer.
    for (const CertificateContext& issuer : c.issuers) {
        const bool expected = X509_CRL_verify(reference.get(), X509_get0_pubkey(issuer.x509())) == 1;
        ERR_clear_error();
        EXPECT_EQ(crl.isSignedBy(issuer), expected) << issuer.thumbprint();
        EXPECT_EQ(crl.isSignedBy(issuer), expected) << "again, from what the list remembers";
    }

    // OpenSSL's full parse, when asked for, is the same list.
    EXPECT_EQ(sk_X509_REVOKED_num(X509_CRL_get_REVOKED(crl.x509Crl())), n);
}

INSTANTIATE_TEST_SUITE_P(Lists, CrlTable, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

TEST(CrlTableSharing, OneParsePerProcessAndPropertiesPerContext) {
    const Bytes der = makeList(500, false);
    const CrlContext a = CrlContext::fromDer(ByteView(der));
    const CrlContext b = CrlContext::fromDer(ByteView(der));
    // One parse: the same bytes held once.
    EXPECT_EQ(a.der().data(), b.der().data());
    EXPECT_TRUE(a == b);
    // Each context keeps its own properties, as two contexts always did.
    a.properties().set(1, Bytes{1, 2, 3});
    EXPECT_FALSE(b.properties().get(1).has_value());
    // A copy is the same context.
    const CrlContext c = a;
    EXPECT_TRUE(c.properties().get(1).has_value());
}

TEST(CrlTableSharing, AStoreFileIsReadAgainOnlyWhenItChanges) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("crl-table-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "list.der";
    writeFile(file, ByteView(readFile(pki("intermediate-ca.crl"))));
    const CrlContext first = CrlContext::fromStoreFile(file);
    const CrlContext again = CrlContext::fromStoreFile(file);
    EXPECT_EQ(first.der().data(), again.der().data());
    // Replaced by another list (a new file renamed over it): the new one is read.
    const std::filesystem::path next = dir / "next.der";
    writeFile(next, ByteView(readFile(pki("root-ca.crl"))));
    std::filesystem::rename(next, file);
    const CrlContext replaced = CrlContext::fromStoreFile(file);
    EXPECT_EQ(replaced.der(), readFile(pki("root-ca.crl")));
    std::filesystem::remove_all(dir);
}

// ---- lists recognised from their header -------------------------------------------

// The TLV at `pos`: its tag, where its content starts and its length.
struct At {
    std::uint8_t tag;
    std::size_t content, length;
};
At tlvAt(const Bytes& der, std::size_t pos) {
    At a{der[pos], pos + 2, der[pos + 1]};
    if (a.length & 0x80) {
        const std::size_t n = a.length & 0x7F;
        a.length = 0;
        for (std::size_t k = 0; k < n; ++k) a.length = (a.length << 8) | der[pos + 2 + k];
        a.content += n;
    }
    return a;
}

Bytes withLength(std::uint8_t tag, const Bytes& content) {
    Bytes out{tag};
    if (content.size() < 0x80) {
        out.push_back(static_cast<std::uint8_t>(content.size()));
    } else {
        out.push_back(0x82);
        out.push_back(static_cast<std::uint8_t>(content.size() >> 8));
        out.push_back(static_cast<std::uint8_t>(content.size()));
    }
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

// A list of "Tabela AC" with `thisUpdate` and three entries, signed by the
// test key; with `brokenEntry` its first entry's revocation date is an
// OCTET STRING (no reading accepts it) and the list is signed again over
// those bytes, so that only reading the entries shows what is wrong.
Bytes headerList(std::time_t thisUpdate, bool brokenEntry) {
    OsslCrl crl(X509_CRL_new());
    X509_CRL_set_version(crl.get(), X509_CRL_VERSION_2);
    X509_NAME* name = X509_NAME_new();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Tabela AC"), -1, -1, 0);
    X509_CRL_set_issuer_name(crl.get(), name);
    X509_NAME_free(name);
    ASN1_TIME* t = ASN1_TIME_set(nullptr, thisUpdate);
    X509_CRL_set1_lastUpdate(crl.get(), t);
    ASN1_TIME_set(t, 4102444800);  // 2100-01-01
    X509_CRL_set1_nextUpdate(crl.get(), t);
    for (int i = 0; i < 3; ++i) {
        X509_REVOKED* r = X509_REVOKED_new();
        ASN1_INTEGER* serial = ASN1_INTEGER_new();
        ASN1_INTEGER_set(serial, 100 + i);
        X509_REVOKED_set_serialNumber(r, serial);
        ASN1_INTEGER_free(serial);
        ASN1_TIME_set(t, 1262304000);  // 2010-01-01: UTCTime
        X509_REVOKED_set_revocationDate(r, t);
        X509_CRL_add0_revoked(crl.get(), r);
    }
    ASN1_TIME_free(t);
    X509_CRL_sign(crl.get(), testKey(), EVP_sha256());
    unsigned char* buf = nullptr;
    const int n = i2d_X509_CRL(crl.get(), &buf);
    Bytes der(buf, buf + n);
    OPENSSL_free(buf);
    if (!brokenEntry) return der;

    const At list = tlvAt(der, 0);
    const At tbs = tlvAt(der, list.content);
    const At alg = tlvAt(der, tbs.content + tbs.length);
    Bytes tbsBytes(der.begin() + static_cast<std::ptrdiff_t>(list.content),
                   der.begin() + static_cast<std::ptrdiff_t>(tbs.content + tbs.length));
    // version, signature, issuer, thisUpdate, nextUpdate, then the entries.
    std::size_t pos = tbs.content - list.content;
    for (int field = 0; field < 5; ++field) {
        const At f = tlvAt(tbsBytes, pos);
        pos = f.content + f.length;
    }
    const At entries = tlvAt(tbsBytes, pos);
    const At first = tlvAt(tbsBytes, entries.content);
    const At serial = tlvAt(tbsBytes, first.content);
    const std::size_t date = serial.content + serial.length;
    EXPECT_EQ(tbsBytes[date], 0x17);
    tbsBytes[date] = 0x04;

    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::size_t sigLength = 0;
    EXPECT_EQ(EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, testKey()), 1);
    EXPECT_EQ(EVP_DigestSign(ctx.get(), nullptr, &sigLength, tbsBytes.data(), tbsBytes.size()), 1);
    Bytes signature(sigLength + 1, 0x00);  // no unused bits
    EXPECT_EQ(EVP_DigestSign(ctx.get(), signature.data() + 1, &sigLength, tbsBytes.data(), tbsBytes.size()), 1);
    signature.resize(sigLength + 1);
    Bytes content = tbsBytes;
    content.insert(content.end(), der.begin() + static_cast<std::ptrdiff_t>(tbs.content + tbs.length),
                   der.begin() + static_cast<std::ptrdiff_t>(alg.content + alg.length));
    const Bytes bitString = withLength(0x03, signature);
    content.insert(content.end(), bitString.begin(), bitString.end());
    return withLength(0x30, content);
}

struct HeaderCase {
    std::string name;
    int daysLater;        // the offered list's thisUpdate after the stored one's
    bool brokenEntry;
    bool sameBytes;       // the very list the store holds
    std::optional<CryptErrc> refusal;
    bool replaces;
};

class CrlFromHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(CrlFromHeader, AStoreDecidesFromTheHeaderAndTakesInOnlyListsReadWhole) {
    const HeaderCase& c = GetParam();
    orv::testing::TempStateTree tree;
    const CertificateContext issuer = makeCert({{"CN", "Tabela AC"}});
    const std::time_t storedAt = 1700000000;  // 2023-11-14
    const Bytes stored = headerList(storedAt, false);
    auto ca = CertificateStore::open(StoreScope::CurrentUser, "CA");
    ca.addCrl(CrlContext::fromDer(ByteView(stored)), AddDisposition::Newer, &issuer);

    const Bytes offered = c.sameBytes ? stored : headerList(storedAt + c.daysLater * 86400, c.brokenEntry);
    if (c.brokenEntry) {
        // Read whole, the list is refused as malformed.
        try {
            CrlContext::fromDer(ByteView(offered));
            ADD_FAILURE() << "a list whose entry does not read was accepted";
        } catch (const CryptError& e) {
            EXPECT_EQ(e.code(), CryptErrc::Malformed);
        }
    }
    const CrlContext lazy = CrlContext::fromDer(ByteView(offered), CrlEntries::OnFirstUse);
    EXPECT_TRUE(lazy.isSignedBy(issuer));
    std::optional<CryptErrc> refusal;
    try {
        ca.addCrl(lazy, AddDisposition::Newer, &issuer);
    } catch (const CryptError& e) {
        refusal = e.code();
    }
    EXPECT_EQ(refusal, c.refusal);

    const auto held = CertificateStore::open(StoreScope::CurrentUser, "CA").crls();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].der(), c.replaces ? offered : stored);
    // What the store serves answers every question.
    EXPECT_EQ(held[0].revokedCount(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, CrlFromHeader,
    ::testing::Values(HeaderCase{"theSameListAgain", 0, false, true, CryptErrc::Exists, false},
                      HeaderCase{"asNewWithAnEntryThatDoesNotRead", 0, true, false, CryptErrc::Exists, false},
                      HeaderCase{"olderWithAnEntryThatDoesNotRead", -1, true, false, CryptErrc::Exists, false},
                      HeaderCase{"newerWithAnEntryThatDoesNotRead", 1, true, false, CryptErrc::Malformed, false},
                      HeaderCase{"newer", 1, false, false, std::nullopt, true}),
    [](const auto& info) { return info.param.name; });

// In another process, as the updater and orv-certutil install lists: a list
// as new as the one held is refused as not newer without its entries read.
TEST(CrlFromHeader, ImportingAListAsNewAsTheHeldOneReadsNoEntry) {
    orv::testing::TempStateTree tree;
    const CertificateContext issuer = makeCert({{"CN", "Tabela AC"}});
    CertificateStore::open(StoreScope::CurrentUser, "CA").add(issuer, AddDisposition::New);
    const std::time_t storedAt = 1700000000;
    writeFile(tree.root() / "held.crl", ByteView(headerList(storedAt, false)));
    writeFile(tree.root() / "broken.crl", ByteView(headerList(storedAt, true)));
    std::string out;
    ASSERT_EQ(run({ORV_CERTUTIL, "import-crl", "CA", (tree.root() / "held.crl").string()}, &out), 0) << out;
    EXPECT_NE(run({ORV_CERTUTIL, "import-crl", "CA", (tree.root() / "held.crl").string()}, &out), 0);
    EXPECT_NE(out.find("as new or newer"), std::string::npos) << out;
    EXPECT_NE(run({ORV_CERTUTIL, "import-crl", "CA", (tree.root() / "broken.crl").string()}, &out), 0);
    EXPECT_NE(out.find("as new or newer"), std::string::npos) << out;
    EXPECT_EQ(CertificateStore::open(StoreScope::CurrentUser, "CA").crls().size(), 1u);
}

// ---- a list with an entry that does not read -----------------------------------------
// The intermediate CA's list with ee-revoked's reasonCode OID made malformed
// (55 1D 15 -> 55 1D 95) and signed again by the CA: its signature verifies
// and its header reads, but OpenSSL cannot read it. No reading of ours takes
// it in, and none answers "not listed" from it: not for the certificate the
// damaged entry names, not for any other.

Bytes listWithUnreadableReason() {
    return crlComMotivoIlegivel(readFile(pki("intermediate-ca.crl")), pki("intermediate-ca.key"));
}

TEST(CrlEntryThatDoesNotRead, IsRefusedWholeAndNeverReadAsNotListed) {
    const Bytes bad = listWithUnreadableReason();
    EXPECT_FALSE(osslParse(ByteView(bad))) << "openssl reads the damaged list";
    ERR_clear_error();
    EXPECT_EQ(codeOf([&] { CrlContext::fromDer(ByteView(bad)); }), CryptErrc::Malformed);
    EXPECT_EQ(codeOf([&] { CrlContext::fromEncoded(ByteView(bad)); }), CryptErrc::Malformed);

    // Read on first use (as a store serves its files): the header answers,
    // every question about the entries refuses.
    const CrlContext lazy = CrlContext::fromDer(ByteView(bad), CrlEntries::OnFirstUse);
    EXPECT_TRUE(lazy.isSignedBy(pkiCert("intermediate-ca")));
    for (const char* stem : {"ee-revoked", "ee-person", "ee-company"}) {
        const CertificateContext cert = pkiCert(stem);
        EXPECT_EQ(codeOf([&] { (void)lazy.findEntry(cert); }), CryptErrc::Malformed) << stem;
        EXPECT_EQ(codeOf([&] { (void)lazy.findEntryBySerial(ByteView(cert.serialNumber())); }), CryptErrc::Malformed)
            << stem;
        EXPECT_EQ(codeOf([&] { (void)lazy.coverageOf(cert); }), CryptErrc::Malformed) << stem;
        EXPECT_EQ(codeOf([&] { (void)crlCovers(lazy, cert); }), CryptErrc::Malformed) << stem;
    }
    EXPECT_EQ(codeOf([&] { (void)lazy.revokedCount(); }), CryptErrc::Malformed);
    EXPECT_EQ(codeOf([&] { (void)lazy.revokedEntries(); }), CryptErrc::Malformed);
    EXPECT_EQ(codeOf([&] { lazy.readEntries(); }), CryptErrc::Malformed);
    // Asked again, the same answer (the failed reading is not remembered as read).
    EXPECT_EQ(codeOf([&] { (void)lazy.findEntry(pkiCert("ee-revoked")); }), CryptErrc::Malformed);

    // The same list undamaged lists ee-revoked.
    const CrlContext whole = CrlContext::fromDer(ByteView(readFile(pki("intermediate-ca.crl"))));
    ASSERT_TRUE(whole.findEntry(pkiCert("ee-revoked")).has_value());
    EXPECT_EQ(whole.findEntry(pkiCert("ee-revoked"))->reason, 1);
}

// One entry of a list of 2,001 whose private extension's id does not read
// (it never ends, or an arc opens with a padding octet), first, in the
// middle or last in the list, which is signed again by its issuer: every
// reading refuses the whole list, whichever serial is asked for.
struct OddEntryCase {
    std::string name;
    std::uint32_t serial;  // where the odd entry sorts: before, among or after the others
    Bytes damagedOid;
};

Bytes serialContent(std::uint64_t n) {
    std::unique_ptr<ASN1_INTEGER, void (*)(ASN1_INTEGER*)> i(ASN1_INTEGER_new(), ASN1_INTEGER_free);
    ASN1_INTEGER_set_uint64(i.get(), n);
    return contentOf(i.get());
}

class CrlEntryThatDoesNotReadInALongList : public ::testing::TestWithParam<OddEntryCase> {};

TEST_P(CrlEntryThatDoesNotReadInALongList, RefusesTheWholeList) {
    const OddEntryCase& c = GetParam();
    const CertificateContext issuer = makeCert({{"CN", "Tabela AC"}});
    const Bytes good = makeList(2000, false, c.serial);
    const Bytes bad = crlAlteradaEAssinada(good, kPrivateOid, c.damagedOid, testKey());
    EXPECT_FALSE(osslParse(ByteView(bad))) << "openssl reads the damaged list";
    ERR_clear_error();
    EXPECT_EQ(codeOf([&] { CrlContext::fromDer(ByteView(bad)); }), CryptErrc::Malformed);

    const Bytes listed = serialContent(0x10000 + 7919);  // an entry of makeList's own
    const Bytes odd = serialContent(c.serial);
    const Bytes absent = serialContent(0x10001);
    const CrlContext lazy = CrlContext::fromDer(ByteView(bad), CrlEntries::OnFirstUse);
    EXPECT_TRUE(lazy.isSignedBy(issuer));
    for (const Bytes& serial : {listed, odd, absent})
        EXPECT_EQ(codeOf([&] { (void)lazy.findEntryBySerial(ByteView(serial)); }), CryptErrc::Malformed);
    EXPECT_EQ(codeOf([&] { (void)lazy.revokedCount(); }), CryptErrc::Malformed);

    // Undamaged, the same list reads whole, its private entry with the rest.
    const CrlContext whole = CrlContext::fromDer(ByteView(good));
    EXPECT_EQ(whole.revokedCount(), 2001u);
    const auto found = whole.findEntryBySerial(ByteView(odd));
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->extensions.size(), 1u);
    EXPECT_EQ(found->extensions[0].oid, "1.2.3.4.5");
    EXPECT_TRUE(whole.findEntryBySerial(ByteView(listed)).has_value());
    EXPECT_FALSE(whole.findEntryBySerial(ByteView(absent)).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Lists, CrlEntryThatDoesNotReadInALongList,
    ::testing::Values(OddEntryCase{"firstNeverEnds", 0x100, {0x06, 0x04, 0x2A, 0x03, 0x04, 0x85}},
                      OddEntryCase{"middleNeverEnds", 0x10000 + 1000 * 7919 + 1, {0x06, 0x04, 0x2A, 0x03, 0x04, 0x85}},
                      OddEntryCase{"lastNeverEnds", 0xFFFFFF00, {0x06, 0x04, 0x2A, 0x03, 0x04, 0x85}},
                      OddEntryCase{"firstPaddedArc", 0x100, {0x06, 0x04, 0x2A, 0x80, 0x04, 0x05}},
                      OddEntryCase{"middlePaddedArc", 0x10000 + 1000 * 7919 + 1, {0x06, 0x04, 0x2A, 0x80, 0x04, 0x05}},
                      OddEntryCase{"lastPaddedArc", 0xFFFFFF00, {0x06, 0x04, 0x2A, 0x80, 0x04, 0x05}}),
    [](const auto& info) { return info.param.name; });

TEST(CrlEntryThatDoesNotRead, NoStoreTakesItIn) {
    orv::testing::TempStateTree tree;
    const CertificateContext issuer = pkiCert("intermediate-ca");
    const Bytes bad = listWithUnreadableReason();
    auto ca = CertificateStore::open(StoreScope::CurrentUser, "CA");
    const CrlContext lazy = CrlContext::fromDer(ByteView(bad), CrlEntries::OnFirstUse);
    EXPECT_EQ(codeOf([&] { ca.addCrl(lazy, AddDisposition::Newer, &issuer); }), CryptErrc::Malformed);
    EXPECT_TRUE(ca.crls().empty());

    // orv-certutil import-crl refuses the file, and the store stays empty.
    const auto file = tree.root() / "damaged.crl";
    writeFile(file, ByteView(bad));
    ca.add(issuer, AddDisposition::UseExisting);
    std::string out;
    EXPECT_NE(run({ORV_CERTUTIL, "import-crl", "CA", file.string()}, &out), 0) << out;
    EXPECT_TRUE(CertificateStore::open(StoreScope::CurrentUser, "CA").crls().empty());
}

}  // namespace
}  // namespace orv::crypt
