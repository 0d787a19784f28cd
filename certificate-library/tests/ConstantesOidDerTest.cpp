/*
 * Checks TABELA_CONSTANTES_OID_DER and the named DER constants against fixed expectations, against
 * the library's own hex and OID routines, and against openssl run as a process. The table holds
 * NUMERO_CONSTANTES_DER leading entries, which are hex DER fragments followed by other named
 * strings, and then dotted OIDs whose names begin with OID_. The loops below split the table at
 * those indices. Fragments become bytes through bytesFromHex and are written to temporary files
 * for openssl to parse. The OID content bytes are then read back through oidParaTexto and compared
 * as text.
 */
#include "certificate-library/ConstantesOidDer.h"

#include <algorithm>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "ToolSupport.h"
#include "certificate-library/Codificacao.h"
#include "platform/os/testing/TempStateTree.h"

namespace {

using namespace orv::certlib;
using orv::certlib::testing::runTool;
using orv::certlib::testing::writeFile;

// Each pair of hex digits gives one byte, so hexParaBinario must report hex.size()/2 bytes. A
// mismatch is recorded as a failure, but the vector is still returned.
std::vector<std::uint8_t> bytesFromHex(std::string_view hex) {
    std::vector<std::uint8_t> out;
    EXPECT_EQ(hexParaBinario(hex, out), static_cast<int>(hex.size() / 2)) << hex;
    return out;
}

// True only for a non-empty, even-length string of digits and capitals A to F, so "0a" and "ABC"
// both fail.
bool isUpperHexPairs(std::string_view v) {
    return !v.empty() && v.size() % 2 == 0 &&
           std::all_of(v.begin(), v.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

// Dotted decimal: arcs of digits without leading zeros, the first 0, 1 or 2,
// at least two arcs.
bool isDottedOid(std::string_view v) {
    // The shortest accepted text is "d.d": a first arc of one digit from 0 to 2, then a dot.
    if (v.size() < 3 || v[0] < '0' || v[0] > '2' || v[1] != '.') return false;
    std::size_t arcs = 0;
    // The bound start <= size lets a trailing dot produce an empty last arc, which is then
    // rejected. For "1.2.840" the arcs are "1", "2" and "840", and start ends at 8, past the size
    // 7.
    for (std::size_t start = 0; start <= v.size();) {
        std::size_t end = v.find('.', start);
        if (end == std::string_view::npos) end = v.size();
        const std::string_view arc = v.substr(start, end - start);
        // Rejects an empty arc (from ".." or a trailing dot), a leading zero such as "05", and any
        // non-digit.
        if (arc.empty() || (arc.size() > 1 && arc[0] == '0') ||
            !std::all_of(arc.begin(), arc.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        ++arcs;
        start = end + 1;
    }
    return arcs >= 2;
}

TEST(CertLibConstants, TableOrderAndCount) {
    const auto& t = TABELA_CONSTANTES_OID_DER;
    // There are 133 entries, and the first 18 are DER constants, so index 18 is the first OID.
    ASSERT_EQ(t.size(), 133u);
    ASSERT_EQ(NUMERO_CONSTANTES_DER, 18u);
    std::set<std::string_view> names;
    // insert reports false on a name already seen, so each duplicate name fails with that name.
    for (const auto& c : t) EXPECT_TRUE(names.insert(c.nome).second) << c.nome;

    // The landmarks of the fixed order.
    EXPECT_EQ(t[0].nome, "DER_ALGORITMO_SHA1");
    // Index 12 is the last hex fragment and indices 13 to 17 hold non-hex constants, which is why
    // the hex test below stops at 13.
    EXPECT_EQ(t[12].nome, "DER_EXTENSAO_250");
    EXPECT_EQ(t[13].nome, "EXTENSAO_TSPK");
    EXPECT_EQ(t[17].nome, "PASTA_TEMPORARIA_TSPK");
    EXPECT_EQ(t[18].nome, "OID_RSA");
    EXPECT_EQ(t[132].nome, "OID_PKIX_NO_SIGNATURE");

    // Four values, and only those, stand under two names.
    std::map<std::string_view, std::vector<std::string_view>> byValue;
    // Names are grouped by value in table order. The map is ordered by value, so the comparison
    // with expected does not depend on table order between groups.
    for (const auto& c : t) byValue[c.valor].push_back(c.nome);
    std::map<std::string_view, std::vector<std::string_view>> twice;
    for (const auto& [v, n] : byValue)
        if (n.size() > 1) twice[v] = n;
    const std::map<std::string_view, std::vector<std::string_view>> expected = {
        {"1.2.840.113549.1.1.2", {"OID_RSA_MD2", "OID_RSA_MD2RSA"}},
        {"1.2.840.113549.1.1.3", {"OID_RSA_MD4", "OID_RSA_MD4RSA"}},
        {"1.2.840.113549.1.1.5", {"OID_RSA_SHA1RSA", "OID_RSA_SHA1RSA_2"}},
        {"1.2.840.113549.1.7.5", {"OID_RSA_DIGESTED_DATA", "OID_RSA_HASHED_DATA"}},
    };
    // Any further shared value, or one of these four no longer shared, fails the test.
    EXPECT_EQ(twice, expected);
}

TEST(CertLibConstants, DerFragmentsAreUpperHexAsBinarioParaHexWritesThem) {
    // Only indices 0 to 12 are hex fragments. Indices 13 to 17 hold other text, such as the folder
    // path.
    for (std::size_t i = 0; i < 13; ++i) {
        const auto& c = TABELA_CONSTANTES_OID_DER[i];
        SCOPED_TRACE(c.nome);
        EXPECT_TRUE(isUpperHexPairs(c.valor));
        // Decoding and re-encoding must give back the same string. This holds only if
        // binarioParaHex writes capitals with no separators.
        EXPECT_EQ(binarioParaHex(bytesFromHex(c.valor)), c.valor);
    }
}

TEST(CertLibConstants, OidsAreWellFormedDottedText) {
    // A first arc of 0 or 1 allows seconds below 40 only.
    for (std::size_t i = NUMERO_CONSTANTES_DER; i < TABELA_CONSTANTES_OID_DER.size(); ++i) {
        const auto& c = TABELA_CONSTANTES_OID_DER[i];
        SCOPED_TRACE(c.nome);
        // Every entry after the DER constants must carry the OID_ prefix.
        EXPECT_EQ(c.nome.substr(0, 4), "OID_");
        ASSERT_TRUE(isDottedOid(c.valor));
        if (c.valor[0] != '2') {
            // substr(2) starts at the second arc, and stoul stops at the next dot, so "1.2.840"
            // yields 2. The first character is the whole first arc, because isDottedOid accepted
            // only one digit there.
            EXPECT_LT(std::stoul(std::string(c.valor.substr(2))), 40u);
        }
        // Arcs that code spells where it uses them are not part of the table.
        for (std::string_view excluded : {"2.16.76.1", "2.5.29", "2.5.4."})
            EXPECT_NE(c.valor.substr(0, excluded.size()), excluded);
    }
}

TEST(CertLibConstants, EveryOidSurvivesOpenSslEncoding) {
    orv::testing::TempStateTree tree;
    const auto file = tree.root() / "oid.der";
    for (std::size_t i = NUMERO_CONSTANTES_DER; i < TABELA_CONSTANTES_OID_DER.size(); ++i) {
        const auto& c = TABELA_CONSTANTES_OID_DER[i];
        SCOPED_TRACE(c.nome);
        // -genstr OID: makes openssl write a complete OBJECT IDENTIFIER, tag and length included,
        // into the file.
        runTool({"openssl", "asn1parse", "-genstr", "OID:" + std::string(c.valor), "-noout", "-out", file.string()});
        std::ifstream in(file, std::ios::binary);
        std::vector<std::uint8_t> der((std::istreambuf_iterator<char>(in)), {});
        ASSERT_GE(der.size(), 2u);
        // Skipping two bytes drops the tag and a one-byte length. The content bytes left must turn
        // back into the same text through oidParaTexto.
        EXPECT_EQ(oidParaTexto(std::span(der).subspan(2)), c.valor);
    }
}

struct DerCase {
    std::string_view name;
    std::string_view hex;          // the bytes handed to openssl asn1parse
    std::string expectedOidText;   // in openssl's listing
    std::string oidParaTextoValue; // of the OID content bytes
};

TEST(CertLibConstants, DerFragmentsDecodeWithOpenSsl) {
    orv::testing::TempStateTree tree;
    // The extension fragments end with the bare tag of the value that follows
    // them; only their complete objects go to the parser.
    const auto whole = [](std::string_view v) { return v; };
    // Two hex digits make one byte, so this drops only the trailing tag byte.
    const auto withoutLastTag = [](std::string_view v) { return v.substr(0, v.size() - 2); };
    const DerCase cases[] = {
        {"DER_EXTENSAO_230", withoutLastTag(DER_EXTENSAO_230), ":1.3.6.1.4.1.13579.2.3.0", "1.3.6.1.4.1.13579.2.3.0"},
        {"DER_EXTENSAO_231", withoutLastTag(DER_EXTENSAO_231), ":1.3.6.1.4.1.13579.2.3.1", "1.3.6.1.4.1.13579.2.3.1"},
        {"DER_EXTENSAO_250", whole(DER_EXTENSAO_250), ":1.3.6.1.4.1.13579.2.5.0", "1.3.6.1.4.1.13579.2.5.0"},
        {"DER_ALGORITMO_SHA1", whole(DER_ALGORITMO_SHA1), ":sha1", "1.3.14.3.2.26"},
        {"DER_ALGORITMO_SHA224", whole(DER_ALGORITMO_SHA224), ":sha224", "2.16.840.1.101.3.4.2.4"},
        {"DER_ALGORITMO_SHA256", whole(DER_ALGORITMO_SHA256), ":sha256", "2.16.840.1.101.3.4.2.1"},
        {"DER_ALGORITMO_SHA512", whole(DER_ALGORITMO_SHA512), ":sha512", "2.16.840.1.101.3.4.2.3"},
    };
    const auto file = tree.root() / "fragment.der";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = bytesFromHex(c.hex);
        writeFile(file, bytes);
        const std::string listing = runTool({"openssl", "asn1parse", "-inform", "DER", "-in", file.string()});
        EXPECT_NE(listing.find("prim: OBJECT"), std::string::npos) << listing;
        // The newline forces the OID text to end the line, so a longer OID that begins the same
        // way does not match.
        EXPECT_NE(listing.find(c.expectedOidText + "\n"), std::string::npos) << listing;
        EXPECT_EQ(listing.find("error"), std::string::npos) << listing;

        // Find the OID inside and read it with our own routine.
        const std::size_t at = c.name == "DER_EXTENSAO_250" ? 3 : 0;
        ASSERT_EQ(bytes[at], 0x06);
        // The byte after the tag is read as a one-byte length, and exactly that many content bytes
        // go to oidParaTexto.
        EXPECT_EQ(oidParaTexto(std::span(bytes).subspan(at + 2, bytes[at + 1])), c.oidParaTextoValue);
    }
}

TEST(CertLibConstants, RequestPrefixMakesATimeStampQuery) {
    orv::testing::TempStateTree tree;
    // SEQUENCE { prefix, 20 hash bytes [, certReq TRUE] } as the request builder lays it out.
    const std::string hash = "00112233445566778899AABBCCDDEEFF01234567";
    // The outer length 0x26 (38) covers the prefix and the 20 hash bytes. 0x29 (41) is three more,
    // for the appended DER_VERDADEIRO.
    const struct {
        std::string hex;
        const char* certificateRequired;
    } cases[] = {
        {std::string(DER_SEQUENCIA) + "26" + std::string(DER_PREFIXO_REQUISICAO_SHA1) + hash, "no"},
        {std::string(DER_SEQUENCIA) + "29" + std::string(DER_PREFIXO_REQUISICAO_SHA1) + hash +
             std::string(DER_VERDADEIRO), "yes"},
    };
    const auto file = tree.root() / "request.tsq";
    for (const auto& c : cases) {
        writeFile(file, bytesFromHex(c.hex));
        const std::string text = runTool({"openssl", "ts", "-query", "-in", file.string(), "-text"});
        EXPECT_NE(text.find("Version: 1"), std::string::npos) << text;
        EXPECT_NE(text.find("Hash Algorithm: sha1"), std::string::npos) << text;
        // openssl dumps the imprint sixteen bytes per line with a dash after the eighth, so this
        // matches the first 16 hash bytes.
        EXPECT_NE(text.find("00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff"), std::string::npos) << text;
        // Without DER_VERDADEIRO the request has no certReq field, which openssl reports as "no".
        EXPECT_NE(text.find(std::string("Certificate required: ") + c.certificateRequired), std::string::npos) << text;
    }
}

TEST(CertLibConstants, TemporaryFolderEndsWithOneBackslash) {
    // At least two characters, so the index size - 2 used below exists.
    ASSERT_GE(PASTA_TEMPORARIA_TSPK.size(), 2u);
    EXPECT_EQ(PASTA_TEMPORARIA_TSPK.back(), '\\');
    EXPECT_NE(PASTA_TEMPORARIA_TSPK[PASTA_TEMPORARIA_TSPK.size() - 2], '\\');
    // The first backslash is also the last character, so the path contains exactly one.
    EXPECT_EQ(PASTA_TEMPORARIA_TSPK.find('\\'), PASTA_TEMPORARIA_TSPK.size() - 1);
}

}  // namespace
