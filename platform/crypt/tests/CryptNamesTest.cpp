// Names: structure and the CertNameToStr renderings the certificate library cuts up.
#include <gtest/gtest.h>

#include <openssl/asn1.h>

#include "CryptTestSupport.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/DistinguishedName.h"
#include "platform/os/testing/TempStateTree.h"

using namespace orv::crypt;
using namespace orv::crypt::testing;

namespace {

struct NameCase {
    const char* label;
    std::vector<NameEntry> entries;
    const char* x500;
    const char* oid;
};

// The length 8 is needed because the literal begins with a zero byte, which would otherwise end
// the string at once.
const std::string bmpAcao("\x00" "A" "\x00\xE7" "\x00\xE3" "\x00o", 8);  // "Ação" as UTF-16BE

// Each entry gives key and value. An optional third field gives the string type and a fourth of
// false joins the entry to the previous RDN, which is what yields "OU=a + OU=b". The two T61 cases
// show that valid UTF-8 is read as UTF-8 and other bytes as Latin-1, both rendering the same.
const NameCase nameCases[] = {
    {"IcpBrasilOrder",
     {{"C", "BR"}, {"O", "ICP-Brasil"}, {"OU", "first unit"}, {"OU", "second unit"}, {"CN", "holder"}},
     "C=BR, O=ICP-Brasil, OU=first unit, OU=second unit, CN=holder",
     "2.5.4.6=BR, 2.5.4.10=ICP-Brasil, 2.5.4.11=first unit, 2.5.4.11=second unit, 2.5.4.3=holder"},
    {"CommaIsQuoted",
     {{"O", "Silva, Souza e Cia"}, {"CN", "x"}},
     "O=\"Silva, Souza e Cia\", CN=x",
     "2.5.4.10=\"Silva, Souza e Cia\", 2.5.4.3=x"},
    {"QuoteIsDoubled",
     {{"CN", "say \"hi\""}},
     "CN=\"say \"\"hi\"\"\"",
     "2.5.4.3=\"say \"\"hi\"\"\""},
    {"PlusEqualsHashSemicolonQuoted",
     {{"CN", "a+b"}, {"OU", "k=v"}, {"L", "#1"}, {"ST", "x;y"}},
     "CN=\"a+b\", OU=\"k=v\", L=\"#1\", S=\"x;y\"",
     "2.5.4.3=\"a+b\", 2.5.4.11=\"k=v\", 2.5.4.7=\"#1\", 2.5.4.8=\"x;y\""},
    {"LeadingBlankQuoted",
     {{"CN", " padded"}},
     "CN=\" padded\"",
     "2.5.4.3=\" padded\""},
    {"MultiValuedRdn",
     {{"O", "Org"}, {"OU", "a"}, {"OU", "b", 0, false}, {"CN", "c"}},
     "O=Org, OU=a + OU=b, CN=c",
     "2.5.4.10=Org, 2.5.4.11=a + 2.5.4.11=b, 2.5.4.3=c"},
    {"Utf8NonAscii",
     {{"L", "S\xC3\xA3o Paulo"}, {"CN", "Jos\xC3\xA9"}},
     "L=S\xC3\xA3o Paulo, CN=Jos\xC3\xA9",
     "2.5.4.7=S\xC3\xA3o Paulo, 2.5.4.3=Jos\xC3\xA9"},
    {"BmpString",
     {{"CN", bmpAcao, V_ASN1_BMPSTRING}},
     "CN=A\xC3\xA7\xC3\xA3o",
     "2.5.4.3=A\xC3\xA7\xC3\xA3o"},
    {"T61HoldingUtf8IsReadAsUtf8",
     {{"CN", "Jo\xC3\xA3o", V_ASN1_T61STRING}},
     "CN=Jo\xC3\xA3o",
     "2.5.4.3=Jo\xC3\xA3o"},
    {"T61HoldingLatin1IsReadAsLatin1",
     {{"CN", "Jo\xE3o", V_ASN1_T61STRING}},
     "CN=Jo\xC3\xA3o",
     "2.5.4.3=Jo\xC3\xA3o"},
    {"KeysWithoutShortNameUseOid",
     {{"C", "BR"}, {"2.5.4.97", "VATBR-1"}, {"serialNumber", "123"}, {"emailAddress", "a@b.example"},
      {"ST", "DF"}, {"DC", "example"}},
     "C=BR, OID.2.5.4.97=VATBR-1, SERIALNUMBER=123, E=a@b.example, S=DF, DC=example",
     "2.5.4.6=BR, 2.5.4.97=VATBR-1, 2.5.4.5=123, 1.2.840.113549.1.9.1=a@b.example, 2.5.4.8=DF, "
     "0.9.2342.19200300.100.1.25=example"},
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class CryptNameRendering : public ::testing::TestWithParam<NameCase> {};

TEST_P(CryptNameRendering, RendersAsCertNameToStr) {
    orv::testing::TempStateTree tree;
    const auto& c = GetParam();
    auto cert = makeCert(c.entries);
    EXPECT_EQ(cert.subject().toString(NameStringType::X500), c.x500);
    EXPECT_EQ(cert.subject().toString(NameStringType::Oid), c.oid);
    // The structure holds the same attributes in the same order.
    std::size_t count = 0;
    // An RDN can hold several attributes, so summing RDN sizes counts every entry, including both
    // halves of a multi-valued RDN.
    for (const auto& rdn : cert.subject().rdns()) count += rdn.size();
    EXPECT_EQ(count, c.entries.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, CryptNameRendering, ::testing::ValuesIn(nameCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(CryptNameRendering, FlagsReverseSeparatorsAndNoQuoting) {
    orv::testing::TempStateTree tree;
    auto cert = makeCert({{"C", "BR"}, {"OU", "a"}, {"OU", "b", 0, false}, {"CN", "x, y"}});
    const auto& dn = cert.subject();
    NameStringFlags reverse;
    reverse.reverse = true;
    // reverse flips the order of the RDNs but keeps the order inside the multi-valued RDN.
    EXPECT_EQ(dn.toString(NameStringType::X500, reverse), "CN=\"x, y\", OU=a + OU=b, C=BR");
    NameStringFlags semi;
    semi.separator = NameStringFlags::Separator::Semicolon;
    // noPlus breaks the multi-valued RDN into separate items joined by the chosen separator.
    semi.noPlus = true;
    EXPECT_EQ(dn.toString(NameStringType::X500, semi), "C=BR; OU=a; OU=b; CN=\"x, y\"");
    NameStringFlags crlf;
    crlf.separator = NameStringFlags::Separator::CrLf;
    // noQuoting leaves the comma value bare, so the rendering can no longer be split back by
    // commas.
    crlf.noQuoting = true;
    EXPECT_EQ(dn.toString(NameStringType::X500, crlf), "C=BR\r\nOU=a + OU=b\r\nCN=x, y");
    // Simple drops the keys but still quotes a value containing a comma.
    EXPECT_EQ(dn.toString(NameStringType::Simple), "BR, a + b, \"x, y\"");
    EXPECT_EQ(dn.values("2.5.4.11"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(dn.firstValue("2.5.4.3"), "x, y");
    EXPECT_FALSE(dn.firstValue("2.5.4.7").has_value());
}

// The rendering of every certificate of the test PKI agrees, value for value,
// with the openssl command line's (whose keys ST and emailAddress CryptoAPI
// writes S and E).
TEST(CryptNameRendering, AgreesWithOpensslOnTheTestPki) {
    orv::testing::TempStateTree tree;
    for (const auto& row : manifest()) {
        SCOPED_TRACE(row.stem);
        for (const char* which : {"-subject", "-issuer"}) {
            std::string out;
            ASSERT_EQ(run({"openssl", "x509", "-in", pki(row.stem + ".pem").string(), "-noout", which,
                           "-nameopt", "sep_comma_plus_space,utf8,sname"},
                          &out),
                      0);
            // openssl prefixes the line with "subject=" or "issuer=". Everything after the first
            // '=' is kept and trailing line ends are stripped.
            std::string expected = out.substr(out.find('=') + 1);
            while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r')) expected.pop_back();
            // A key is renamed only at the start or after a blank, so text inside a value is left
            // alone. For example "C=BR, ST=DF" becomes "C=BR, S=DF".
            for (auto [from, to] : {std::pair<std::string, std::string>{"ST=", "S="}, {"emailAddress=", "E="}}) {
                for (std::size_t p = expected.find(from); p != std::string::npos; p = expected.find(from, p + to.size()))
                    if (p == 0 || expected[p - 1] == ' ') expected.replace(p, from.size(), to);
            }
            // openssl writes values with a colon or comma bare; CryptoAPI quotes the comma only.
            auto cert = pkiCert(row.stem);
            const auto& dn = std::string(which) == "-subject" ? cert.subject() : cert.issuer();
            NameStringFlags plain;
            plain.noQuoting = true;
            EXPECT_EQ(dn.toString(NameStringType::X500, plain), expected);
        }
    }
}

TEST(CryptNameRendering, SimpleDisplayAndEmailNames) {
    orv::testing::TempStateTree tree;
    auto person = pkiCert("ee-person");
    EXPECT_EQ(person.nameString(CertNameType::SimpleDisplay), "FULANO DE TAL DA SILVA:12345678909");
    // Passing true renders the issuer's display name instead of the subject's.
    EXPECT_EQ(person.nameString(CertNameType::SimpleDisplay, true), "AC Intermediaria Teste Orv");
    // The subject alternative name's rfc822Name comes first.
    auto sanMail = [&] {
        std::string out;
        run({"openssl", "x509", "-in", pki("ee-person.pem").string(), "-noout", "-ext", "subjectAltName"}, &out);
        auto p = out.find("email:");
        return out.substr(p + 6, out.find_first_of(",\n", p) - p - 6);
    }();
    EXPECT_EQ(person.nameString(CertNameType::Email), sanMail);
    // Without a SAN: the name's E attribute; without both: empty.
    auto withE = makeCert({{"O", "Org"}, {"emailAddress", "e@x.example"}});
    EXPECT_EQ(withE.nameString(CertNameType::Email), "e@x.example");
    EXPECT_EQ(withE.nameString(CertNameType::SimpleDisplay), "Org");
    auto onlyC = makeCert({{"C", "BR"}});
    EXPECT_EQ(onlyC.nameString(CertNameType::Email), "");
    EXPECT_EQ(onlyC.nameString(CertNameType::SimpleDisplay), "BR");
    // FriendlyDisplay returns the friendly name property once one is set.
    onlyC.properties().setFriendlyName("Meu certificado");
    EXPECT_EQ(onlyC.nameString(CertNameType::FriendlyDisplay), "Meu certificado");
}

TEST(CryptNameRendering, CanonicalEqualityIgnoresCaseAndBlanks) {
    orv::testing::TempStateTree tree;
    auto a = makeCert({{"C", "BR"}, {"CN", "Fulano  de Tal"}});
    auto b = makeCert({{"C", "BR", V_ASN1_PRINTABLESTRING}, {"CN", "fulano de tal"}});
    // The names differ in letter case, a doubled blank and the country's string type. Exact
    // equality sees them as different; the canonical comparison does not.
    EXPECT_FALSE(a.subject() == b.subject());
    EXPECT_TRUE(a.subject().equalsCanonical(b.subject()));
}

TEST(CryptNameRendering, MalformedNamesThrow) {
    orv::testing::TempStateTree tree;
    const std::vector<Bytes> bad = {
        {},                                   // nothing
        {0x30},                               // truncated header
        {0x30, 0x05, 0x31, 0x03},             // length past the end
        {0x30, 0x00, 0x00},                   // trailing byte
        {0x31, 0x00},                         // not a SEQUENCE
        {0x30, 0x02, 0x31, 0x00},             // empty RDN
        {0x30, 0x80, 0x00, 0x00},             // indefinite length
        {0x30, 0x06, 0x31, 0x04, 0x30, 0x02, 0x06, 0x00},  // empty OID, no value
    };
    // Each malformed encoding must raise CryptError and never return a partial name.
    for (const auto& der : bad) EXPECT_THROW(DistinguishedName::fromDer(der), CryptError);
    // An empty sequence is well formed and gives a name with no RDNs.
    EXPECT_TRUE(DistinguishedName::fromDer(Bytes{0x30, 0x00}).empty());
}

}  // namespace
