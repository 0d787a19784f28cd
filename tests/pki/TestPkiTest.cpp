// Checks the shared test PKI with the openssl command line: chain verdicts,
// CRLs, the ICP-Brasil subject alternative name values, PKCS#12 bundles and
// the manifest that other modules' tests read. Everything here is judged by
// openssl, never by code of ours.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ToolRunner.h"
#include "platform/os/testing/Regex.h"

namespace {

namespace fs = std::filesystem;
using orv::testing::ToolRunner;

const std::string kPkiDir = ORV_TEST_PKI_DIR;

ToolRunner::Result openssl(std::vector<std::string> args, const std::string& input = {}) {
    static const ToolRunner runner(kPkiDir);
    args.insert(args.begin(), "openssl");
    return runner.run(args, input);
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Each expected line must equal a whole (trimmed) line of `text`, in order:
// the order keeps "critical" and values attached to the right extension.
testing::AssertionResult hasLinesInOrder(const std::string& text,
                                         const std::vector<std::string>& expected) {
    const auto all = lines(text);
    size_t at = 0;
    for (const auto& want : expected) {
        while (at < all.size() && trim(all[at]) != want) ++at;
        if (at == all.size())
            return testing::AssertionFailure()
                   << "missing, or out of order: \"" << want << "\" in\n" << text;
        ++at;
    }
    return testing::AssertionSuccess();
}

std::string caseName(std::string s) {
    for (auto& c : s)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return s;
}

// The PEM a certificate, CRL or key file holds, from its "-----BEGIN" line on.
std::string pemBlock(const std::string& text, const std::string& label) {
    const std::string begin = "-----BEGIN " + label + "-----";
    const std::string end = "-----END " + label + "-----\n";
    const auto b = text.find(begin);
    if (b == std::string::npos) return {};
    const auto e = text.find(end, b);
    return e == std::string::npos ? std::string{} : text.substr(b, e + end.size() - b);
}

// ---------------------------------------------------------------------------
// Chain verdicts of `openssl verify`.

struct VerifyCase {
    std::string name;
    std::string leaf;                // stem of the certificate to verify
    std::string anchor;              // trusted root file
    std::vector<std::string> extra;  // further verify options
    std::string error;               // empty: must verify
};
// Test names show the case, not a byte dump.
void PrintTo(const VerifyCase& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kAllCrls = {"-crl_check_all", "-CRLfile", "intermediate-ca.crl.pem",
                                           "-CRLfile", "root-ca.crl.pem"};

std::vector<std::string> leafCrl(const std::string& crl) {
    return {"-crl_check", "-CRLfile", crl};
}

const std::vector<VerifyCase> kVerifyCases = {
    {"intermediate", "intermediate-ca", "root-ca.pem", {}, ""},
    {"person", "ee-person", "root-ca.pem", kAllCrls, ""},
    {"company", "ee-company", "root-ca.pem", kAllCrls, ""},
    {"noext", "ee-noext", "root-ca.pem", kAllCrls, ""},
    {"sha1", "ee-sha1", "root-ca.pem", kAllCrls, ""},
    {"tsa", "tsa", "root-ca.pem", kAllCrls, ""},
    {"tls", "tls-server", "root-ca.pem", kAllCrls, ""},
    {"revoked_without_crl", "ee-revoked", "root-ca.pem", {}, ""},
    {"revoked", "ee-revoked", "root-ca.pem", kAllCrls, "certificate revoked"},
    {"expired", "ee-expired", "root-ca.pem", {}, "certificate has expired"},
    // 2000-06-01: the fixed dates make the expired one good in its own time.
    {"expired_at_its_time", "ee-expired", "root-ca.pem", {"-attime", "959817600"}, ""},
    {"notyetvalid", "ee-notyetvalid", "root-ca.pem", {}, "certificate is not yet valid"},
    // 2098-06-01
    {"notyetvalid_at_its_time", "ee-notyetvalid", "root-ca.pem", {"-attime", "4052419200"}, ""},
    {"unrelated", "ee-unrelated", "root-ca.pem", {}, "unable to get local issuer certificate"},
    {"unrelated_own_root", "ee-unrelated", "unrelated-root.pem", {}, ""},
    {"crl_expired", "ee-person", "root-ca.pem", leafCrl("intermediate-ca-expired.crl.pem"),
     "CRL has expired"},
    {"crl_notyetvalid", "ee-person", "root-ca.pem", leafCrl("intermediate-ca-notyetvalid.crl.pem"),
     "CRL is not yet valid"},
    {"crl_forged", "ee-person", "root-ca.pem", leafCrl("intermediate-ca-forged.crl.pem"),
     "CRL signature failure"},
    {"tsa_purpose", "tsa", "root-ca.pem", {"-purpose", "timestampsign"}, ""},
    {"person_is_no_tsa", "ee-person", "root-ca.pem", {"-purpose", "timestampsign"},
     "unsuitable certificate purpose"},
    {"tls_host_and_ip", "tls-server", "root-ca.pem",
     {"-purpose", "sslserver", "-verify_hostname", "localhost", "-verify_ip", "127.0.0.1"}, ""},
    {"tls_other_host", "tls-server", "root-ca.pem", {"-verify_hostname", "www.example.org"},
     "hostname mismatch"},
    {"person_is_no_server", "ee-person", "root-ca.pem", {"-purpose", "sslserver"},
     "unsuitable certificate purpose"},
};

class PkiVerify : public testing::TestWithParam<VerifyCase> {};

TEST_P(PkiVerify, OpensslVerdict) {
    const auto& c = GetParam();
    std::vector<std::string> args = {"verify", "-CAfile", c.anchor, "-untrusted", "intermediate-ca.pem"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    args.push_back(c.leaf + ".pem");
    const auto r = openssl(args);
    if (c.error.empty()) {
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find(c.leaf + ".pem: OK"), std::string::npos) << r.output;
    } else {
        EXPECT_NE(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find(c.error), std::string::npos) << r.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Chains, PkiVerify, testing::ValuesIn(kVerifyCases),
                         [](const auto& info) { return caseName(info.param.name); });

// ---------------------------------------------------------------------------
// Fields as `openssl x509 -text` shows them.

struct FieldCase {
    std::string stem;
    std::vector<std::string> linesInOrder;
    std::vector<std::string> absent;  // substrings that must not occur
};
// Test names show the case, not a byte dump.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.stem; }

const std::string kIntermediateIssuer =
    "Issuer: C = BR, O = ICP-Brasil Teste, OU = Testes, CN = AC Intermediaria Teste Orv";
const std::string kCps = "CPS: http://repositorio.teste.orv.example/docs/dpc-ac-intermediaria.pdf";
const std::string kEeCrl = "URI:http://lcr.teste.orv.example/intermediaria.crl";

const std::vector<FieldCase> kFieldCases = {
    {"root-ca",
     {"Version: 3 (0x2)", "Issuer: C = BR, O = ICP-Brasil Teste, OU = Testes, CN = AC Raiz Teste Orv",
      "Not Before: Jan  1 00:00:00 2000 GMT", "Not After : Dec 31 23:59:59 2099 GMT",
      "Subject: C = BR, O = ICP-Brasil Teste, OU = Testes, CN = AC Raiz Teste Orv",
      "Public-Key: (2048 bit)", "X509v3 Basic Constraints: critical", "CA:TRUE",
      "X509v3 Key Usage: critical", "Certificate Sign, CRL Sign", "X509v3 Subject Key Identifier:"},
     {"pathlen"}},
    {"intermediate-ca",
     {"Version: 3 (0x2)", "Issuer: C = BR, O = ICP-Brasil Teste, OU = Testes, CN = AC Raiz Teste Orv",
      "Not Before: Jan  1 00:00:00 2000 GMT", "Not After : Dec 31 23:59:59 2099 GMT",
      "Subject: C = BR, O = ICP-Brasil Teste, OU = Testes, CN = AC Intermediaria Teste Orv",
      "X509v3 Basic Constraints: critical", "CA:TRUE, pathlen:0", "X509v3 Key Usage: critical",
      "Certificate Sign, CRL Sign", "X509v3 Subject Key Identifier:",
      "X509v3 Authority Key Identifier:", "X509v3 CRL Distribution Points:", "Full Name:",
      "URI:http://lcr.teste.orv.example/raiz.crl"},
     {}},
    {"ee-person",
     {"Version: 3 (0x2)", kIntermediateIssuer,
      "Subject: C = BR, ST = DF, L = Brasilia, O = ICP-Brasil Teste, OU = Testes, "
      "OU = Pessoa Fisica A1, CN = FULANO DE TAL DA SILVA:12345678909, "
      "emailAddress = fulano.silva@teste.orv.example",
      "Public-Key: (2048 bit)", "X509v3 Basic Constraints:", "CA:FALSE",
      "X509v3 Key Usage: critical", "Digital Signature, Non Repudiation, Key Encipherment",
      "X509v3 Extended Key Usage:", "TLS Web Client Authentication, E-mail Protection",
      "X509v3 Subject Key Identifier:", "X509v3 Authority Key Identifier:",
      "X509v3 CRL Distribution Points:", "Full Name:", kEeCrl, "X509v3 Certificate Policies:",
      "Policy: 2.16.76.1.2.1.99", kCps, "X509v3 Subject Alternative Name:",
      "email:fulano.silva@teste.orv.example, othername: 2.16.76.1.3.1::<unsupported>, "
      "othername: 2.16.76.1.3.6::<unsupported>, othername: 2.16.76.1.3.5::<unsupported>",
      "Signature Algorithm: sha256WithRSAEncryption"},
     {}},
    {"ee-company",
     {"Version: 3 (0x2)", kIntermediateIssuer,
      "Subject: C = BR, ST = SP, L = Sao Paulo, O = ICP-Brasil Teste, OU = Testes, "
      "OU = Pessoa Juridica A3, CN = EMPRESA TESTE LTDA:11222333000181",
      "X509v3 Key Usage: critical", "Digital Signature, Non Repudiation, Key Encipherment",
      "X509v3 Extended Key Usage:", "TLS Web Client Authentication, E-mail Protection",
      "X509v3 CRL Distribution Points:", "Full Name:", kEeCrl, "X509v3 Certificate Policies:",
      "Policy: 2.16.76.1.2.3.99", kCps, "X509v3 Subject Alternative Name:",
      "email:contato@empresa.teste.orv.example, othername: 2.16.76.1.3.4::<unsupported>, "
      "othername: 2.16.76.1.3.2::<unsupported>, othername: 2.16.76.1.3.3::<unsupported>, "
      "othername: 2.16.76.1.3.7::<unsupported>"},
     {}},
    {"tsa",
     {kIntermediateIssuer, "X509v3 Key Usage: critical", "Digital Signature, Non Repudiation",
      "X509v3 Extended Key Usage: critical", "Time Stamping", "X509v3 CRL Distribution Points:",
      "Full Name:", kEeCrl},
     {"TLS Web", "E-mail Protection", "Key Encipherment"}},
    {"tls-server",
     {kIntermediateIssuer, "Subject: C = BR, O = ICP-Brasil Teste, OU = Testes, CN = localhost",
      "X509v3 Extended Key Usage:", "TLS Web Server Authentication",
      "X509v3 Subject Alternative Name:", "DNS:localhost, IP Address:127.0.0.1"},
     {}},
    {"ee-noext", {"Version: 1 (0x0)", kIntermediateIssuer}, {"X509v3"}},
    {"ee-sha1",
     {"Signature Algorithm: sha1WithRSAEncryption", kIntermediateIssuer,
      "Signature Algorithm: sha1WithRSAEncryption"},
     {}},
    {"ee-expired",
     {kIntermediateIssuer, "Not Before: Jan  1 00:00:00 2000 GMT",
      "Not After : Jan  1 00:00:00 2001 GMT", kEeCrl},
     {}},
    {"ee-notyetvalid",
     {kIntermediateIssuer, "Not Before: Jan  1 00:00:00 2098 GMT",
      "Not After : Jan  1 00:00:00 2099 GMT", kEeCrl},
     {}},
    {"ee-revoked", {kIntermediateIssuer, kEeCrl, "Policy: 2.16.76.1.2.1.99"}, {}},
    {"unrelated-root",
     {"Issuer: C = BR, O = Outra Infraestrutura Teste, OU = Testes, CN = AC Raiz Alheia Teste Orv",
      "Subject: C = BR, O = Outra Infraestrutura Teste, OU = Testes, CN = AC Raiz Alheia Teste Orv",
      "CA:TRUE"},
     {}},
    {"ee-unrelated",
     {"Issuer: C = BR, O = Outra Infraestrutura Teste, OU = Testes, CN = AC Raiz Alheia Teste Orv"},
     {"CRL Distribution Points"}},
};

class PkiCertificateText : public testing::TestWithParam<FieldCase> {};

TEST_P(PkiCertificateText, ShowsTheExpectedFields) {
    const auto& c = GetParam();
    const auto r = openssl({"x509", "-in", c.stem + ".pem", "-noout", "-text"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(hasLinesInOrder(r.output, c.linesInOrder));
    for (const auto& a : c.absent) EXPECT_EQ(r.output.find(a), std::string::npos) << a;
}

INSTANTIATE_TEST_SUITE_P(Certificates, PkiCertificateText, testing::ValuesIn(kFieldCases),
                         [](const auto& info) { return caseName(info.param.stem); });

// ---------------------------------------------------------------------------
// The subject alternative name, DER element by element (`openssl asn1parse`):
// readers of ICP-Brasil values expect each other-name value as an OCTET
// STRING with a one-byte length inside [0] EXPLICIT.

struct Asn1Line {
    int offset = 0, depth = 0, length = 0;
    bool constructed = false;
    std::string type, value;
};

std::vector<Asn1Line> parseAsn1(const std::string& text) {
    static const std::regex re(R"(^\s*(\d+):d=(\d+)\s+hl=\d+\s+l=\s*(\d+)\s+(prim|cons):\s(.*)$)");
    std::vector<Asn1Line> out;
    for (const auto& line : lines(text)) {
        std::smatch m;
        if (!std::regex_match(line, m, re)) continue;
        Asn1Line a;
        a.offset = std::stoi(m[1]);
        a.depth = std::stoi(m[2]);
        a.length = std::stoi(m[3]);
        a.constructed = m[4] == "cons";
        const std::string rest = m[5];
        const auto colon = rest.find(':');
        a.type = trim(rest.substr(0, colon));
        if (colon != std::string::npos) a.value = rest.substr(colon + 1);
        out.push_back(a);
    }
    return out;
}

// The elements of the certificate's subject alternative name extension value.
std::vector<Asn1Line> subjectAltName(const std::string& stem) {
    const auto whole = openssl({"asn1parse", "-in", stem + ".pem"});
    const auto all = parseAsn1(whole.output);
    for (size_t i = 0; i + 1 < all.size(); ++i) {
        if (all[i].type == "OBJECT" && all[i].value == "X509v3 Subject Alternative Name") {
            size_t v = i + 1;
            if (all[v].type == "BOOLEAN") ++v;  // critical flag
            const auto r = openssl({"asn1parse", "-in", stem + ".pem", "-strparse",
                                    std::to_string(all[v].offset)});
            return parseAsn1(r.output);
        }
    }
    return {};
}

struct OtherName {
    std::string oid, value;
    bool operator==(const OtherName&) const = default;
};

std::ostream& operator<<(std::ostream& os, const OtherName& n) {
    return os << n.oid << " = \"" << n.value << "\"";
}

struct SanCase {
    std::string stem;
    std::string email;
    std::vector<OtherName> otherNames;  // in the order of the extension
};
// Test names show the case, not a byte dump.
void PrintTo(const SanCase& c, std::ostream* os) { *os << c.stem; }

const std::vector<SanCase> kSanCases = {
    {"ee-person",
     "fulano.silva@teste.orv.example",
     {{"2.16.76.1.3.1",
       "15031980"          // birth date ddmmyyyy
       "12345678909"       // CPF
       "12345678900"       // NIS
       "000000001234567"   // RG, 15 characters
       "SSPDF "},          // issuing body and state, 6 characters
      {"2.16.76.1.3.6", "123456789012"},
      {"2.16.76.1.3.5",
       "004356781234"      // voter title
       "012"               // zone
       "0123"              // section
       "BRASILIA DF           "}}},  // municipality and state, 22 characters
    {"ee-company",
     "contato@empresa.teste.orv.example",
     {{"2.16.76.1.3.4",
       "01011970"          // the responsible person's birth date
       "98765432100"       // CPF
       "10987654321"       // NIS
       "00012345678"       // RG in the short layout, 11 characters
       "SSPSP "},
      {"2.16.76.1.3.2", "CICLANO RESPONSAVEL DE SOUZA"},
      {"2.16.76.1.3.3", "11222333000181"},
      {"2.16.76.1.3.7", "987654321098"}}},
};

class PkiSubjectAltName : public testing::TestWithParam<SanCase> {};

TEST_P(PkiSubjectAltName, CarriesOctetStringOtherNamesInOrder) {
    const auto& c = GetParam();
    const auto san = subjectAltName(c.stem);
    ASSERT_FALSE(san.empty()) << "no subject alternative name in " << c.stem;

    std::vector<OtherName> found;
    std::vector<int> emailLengths;
    for (size_t i = 0; i < san.size(); ++i) {
        const auto& e = san[i];
        if (e.depth != 1) continue;
        if (e.type == "cont [ 1 ]") emailLengths.push_back(e.length);  // rfc822Name
        if (e.type != "cont [ 0 ]") continue;                           // otherName
        ASSERT_LT(i + 3, san.size());
        const auto& oid = san[i + 1];
        const auto& wrapper = san[i + 2];
        const auto& value = san[i + 3];
        EXPECT_EQ(oid.type, "OBJECT");
        EXPECT_EQ(wrapper.type, "cont [ 0 ]");
        EXPECT_TRUE(wrapper.constructed) << "the [0] around the value must be explicit";
        EXPECT_EQ(value.type, "OCTET STRING") << oid.value;
        EXPECT_EQ(value.depth, 3);
        EXPECT_LT(value.length, 128) << "readers take a one-byte length";
        EXPECT_EQ(static_cast<size_t>(value.length), value.value.size()) << oid.value;
        found.push_back({oid.value, value.value});
    }
    EXPECT_EQ(found, c.otherNames);
    ASSERT_EQ(emailLengths.size(), 1u);
    EXPECT_EQ(static_cast<size_t>(emailLengths[0]), c.email.size());
    EXPECT_EQ(san[1].type, "cont [ 1 ]") << "the e-mail address comes first";
}

INSTANTIATE_TEST_SUITE_P(IcpBrasil, PkiSubjectAltName, testing::ValuesIn(kSanCases),
                         [](const auto& info) { return caseName(info.param.stem); });

bool cpfValid(const std::string& cpf) {
    if (cpf.size() != 11 || !std::all_of(cpf.begin(), cpf.end(), ::isdigit)) return false;
    for (int n : {9, 10}) {
        int sum = 0;
        for (int i = 0; i < n; ++i) sum += (cpf[i] - '0') * (n + 1 - i);
        if ((sum * 10) % 11 % 10 != cpf[n] - '0') return false;
    }
    return true;
}

bool cnpjValid(const std::string& cnpj) {
    if (cnpj.size() != 14 || !std::all_of(cnpj.begin(), cnpj.end(), ::isdigit)) return false;
    static const int weights[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    for (int n : {12, 13}) {
        int sum = 0;
        for (int i = 0; i < n; ++i) sum += (cnpj[i] - '0') * weights[i + 13 - n];
        const int d = sum % 11 < 2 ? 0 : 11 - sum % 11;
        if (d != cnpj[n] - '0') return false;
    }
    return true;
}

// The CPF and CNPJ in the names must pass their check digits, as real ones do,
// so that code validating them accepts the fixtures.
TEST(PkiIcpBrasilIds, CheckDigitsHoldAndMatchTheCommonNames) {
    EXPECT_FALSE(cpfValid("12345678900"));  // the check itself rejects a bad CPF
    EXPECT_FALSE(cnpjValid("11222333000180"));
    std::map<std::string, std::string> values;
    for (const auto& stem : {"ee-person", "ee-company"}) {
        const auto san = subjectAltName(stem);
        for (size_t i = 0; i + 3 < san.size(); ++i)
            if (san[i].depth == 1 && san[i].type == "cont [ 0 ]")
                values[san[i + 1].value] = san[i + 3].value;
    }
    ASSERT_EQ(values.count("2.16.76.1.3.1"), 1u);
    ASSERT_EQ(values.count("2.16.76.1.3.4"), 1u);
    ASSERT_EQ(values.count("2.16.76.1.3.3"), 1u);
    const std::string personCpf = values["2.16.76.1.3.1"].substr(8, 11);
    EXPECT_TRUE(cpfValid(personCpf)) << personCpf;
    EXPECT_TRUE(cpfValid(values["2.16.76.1.3.4"].substr(8, 11)));
    EXPECT_TRUE(cnpjValid(values["2.16.76.1.3.3"]));
    EXPECT_EQ(values["2.16.76.1.3.1"].size(), 51u);
    EXPECT_EQ(values["2.16.76.1.3.4"].size(), 47u);

    const auto subject = openssl({"x509", "-in", "ee-person.pem", "-noout", "-subject",
                                  "-nameopt", "RFC2253"});
    EXPECT_NE(subject.output.find("CN=FULANO DE TAL DA SILVA:" + personCpf), std::string::npos);
    const auto company = openssl({"x509", "-in", "ee-company.pem", "-noout", "-subject",
                                  "-nameopt", "RFC2253"});
    EXPECT_NE(company.output.find("CN=EMPRESA TESTE LTDA:" + values["2.16.76.1.3.3"]),
              std::string::npos);
}

// ---------------------------------------------------------------------------
// CRLs: dates, entries and whose key signed them.

struct CrlCase {
    std::string name;    // file stem: <name>.crl and <name>.crl.pem
    std::string issuer;  // certificate whose key must have signed it
    std::vector<std::string> linesInOrder;
    bool hasEntries;
    bool signatureVerifies;
};
// Test names show the case, not a byte dump.
void PrintTo(const CrlCase& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kRevokedEntry = {
    "Serial Number: 0A0205", "Revocation Date: Jun 15 12:00:00 2010 GMT",
    "CRL entry extensions:", "X509v3 CRL Reason Code:", "Key Compromise"};

std::vector<std::string> crlLines(const std::string& issuer, const std::string& last,
                                  const std::string& next, const std::string& number,
                                  bool revoked) {
    std::vector<std::string> v = {"Version 2 (0x1)", issuer, "Last Update: " + last,
                                  "Next Update: " + next, "X509v3 Authority Key Identifier:",
                                  "X509v3 CRL Number:", number};
    if (revoked)
        v.insert(v.end(), kRevokedEntry.begin(), kRevokedEntry.end());
    else
        v.push_back("No Revoked Certificates.");
    return v;
}

const std::string kJan2020 = "Jan  1 00:00:00 2020 GMT";
const std::string kJan2099 = "Jan  1 00:00:00 2099 GMT";

const std::vector<CrlCase> kCrlCases = {
    {"intermediate-ca", "intermediate-ca.pem",
     crlLines(kIntermediateIssuer, kJan2020, kJan2099, "2", true), true, true},
    {"intermediate-ca-expired", "intermediate-ca.pem",
     crlLines(kIntermediateIssuer, "Jan  1 00:00:00 2001 GMT", "Jan  1 00:00:00 2002 GMT", "1",
              false),
     false, true},
    {"intermediate-ca-notyetvalid", "intermediate-ca.pem",
     crlLines(kIntermediateIssuer, "Jan  1 00:00:00 2098 GMT", kJan2099, "3", true), true, true},
    {"intermediate-ca-forged", "intermediate-ca.pem",
     crlLines(kIntermediateIssuer, kJan2020, kJan2099, "2", true), true, false},
    {"root-ca", "root-ca.pem",
     crlLines("Issuer: C = BR, O = ICP-Brasil Teste, OU = Testes, CN = AC Raiz Teste Orv", kJan2020,
              kJan2099, "1", false),
     false, true},
};

class PkiCrl : public testing::TestWithParam<CrlCase> {};

TEST_P(PkiCrl, DatesEntriesAndSignature) {
    const auto& c = GetParam();
    const auto text = openssl({"crl", "-inform", "DER", "-in", c.name + ".crl", "-noout", "-text"});
    ASSERT_EQ(text.exitCode, 0) << text.output;
    EXPECT_TRUE(hasLinesInOrder(text.output, c.linesInOrder));
    size_t serials = 0;
    for (const auto& l : lines(text.output))
        if (trim(l).rfind("Serial Number:", 0) == 0) ++serials;
    EXPECT_EQ(serials, c.hasEntries ? 1u : 0u);

    // The key identifier must not give the forgery away: only the signature may.
    const auto ski = openssl({"x509", "-in", c.issuer, "-noout", "-ext", "subjectKeyIdentifier"});
    const auto skiLines = lines(ski.output);
    ASSERT_EQ(skiLines.size(), 2u) << ski.output;
    EXPECT_TRUE(hasLinesInOrder(text.output, {"X509v3 Authority Key Identifier:", trim(skiLines[1])}));

    // `openssl crl -CAfile` reports on stderr and, in OpenSSL 3.0, exits 0 either way.
    const auto verdict = openssl({"crl", "-inform", "DER", "-in", c.name + ".crl", "-noout",
                                  "-CAfile", c.issuer});
    if (c.signatureVerifies) {
        EXPECT_EQ(verdict.exitCode, 0) << verdict.output;
        EXPECT_NE(verdict.output.find("verify OK"), std::string::npos) << verdict.output;
    } else {
        EXPECT_NE(verdict.output.find("verify failure"), std::string::npos) << verdict.output;
        EXPECT_EQ(verdict.output.find("verify OK"), std::string::npos) << verdict.output;
    }

    const auto pem = openssl({"crl", "-inform", "DER", "-in", c.name + ".crl"});
    EXPECT_EQ(pem.output, readFile(kPkiDir + "/" + c.name + ".crl.pem")) << "DER and PEM differ";
}

INSTANTIATE_TEST_SUITE_P(Crls, PkiCrl, testing::ValuesIn(kCrlCases),
                         [](const auto& info) { return caseName(info.param.name); });

// ---------------------------------------------------------------------------
// PKCS#12 bundles.

struct P12Case {
    std::string file;
    std::string password;
    std::string keyOf;                 // stem whose key the bundle must hold
    std::vector<std::string> certs;    // stems of every certificate inside
    bool opens;
};
// Test names show the case, not a byte dump.
void PrintTo(const P12Case& c, std::ostream* os) { *os << c.file << (c.opens ? "" : " (refused)"); }

std::vector<P12Case> p12Cases() {
    std::vector<P12Case> v;
    for (const char* stem : {"ee-person", "ee-company", "ee-expired", "ee-notyetvalid", "ee-revoked",
                             "ee-noext", "ee-sha1", "tsa", "tls-server"})
        v.push_back({std::string(stem) + ".p12", "teste123", stem,
                     {stem, "intermediate-ca", "root-ca"}, true});
    v.push_back({"ee-unrelated.p12", "teste123", "ee-unrelated", {"ee-unrelated", "unrelated-root"},
                 true});
    v.push_back({"ee-person-nopass.p12", "", "ee-person", {"ee-person", "intermediate-ca", "root-ca"},
                 true});
    v.push_back({"ee-person.p12", "errada", "ee-person", {}, false});
    v.push_back({"ee-person-nopass.p12", "teste123", "ee-person", {}, false});
    return v;
}

class PkiPkcs12 : public testing::TestWithParam<P12Case> {};

TEST_P(PkiPkcs12, OpensWithItsPasswordOnly) {
    const auto& c = GetParam();
    const auto certs = openssl({"pkcs12", "-in", c.file, "-passin", "pass:" + c.password, "-nokeys"});
    if (!c.opens) {
        EXPECT_NE(certs.exitCode, 0) << certs.output;
        EXPECT_NE(certs.output.find("Mac verify error"), std::string::npos) << certs.output;
        return;
    }
    ASSERT_EQ(certs.exitCode, 0) << certs.output;
    size_t count = 0;
    for (size_t at = 0; (at = certs.output.find("-----BEGIN CERTIFICATE-----", at)) != std::string::npos;
         ++at)
        ++count;
    EXPECT_EQ(count, c.certs.size());
    for (const auto& stem : c.certs)
        EXPECT_NE(certs.output.find(readFile(kPkiDir + "/" + stem + ".pem")), std::string::npos)
            << stem << " is not in " << c.file;

    const auto keys = openssl({"pkcs12", "-in", c.file, "-passin", "pass:" + c.password,
                               "-nocerts", "-nodes"});
    ASSERT_EQ(keys.exitCode, 0) << keys.output;
    const auto key = pemBlock(keys.output, "PRIVATE KEY");
    ASSERT_FALSE(key.empty()) << keys.output;
    const auto fromBundle = openssl({"pkey", "-pubout"}, key);
    const auto fromCert = openssl({"x509", "-in", c.keyOf + ".pem", "-noout", "-pubkey"});
    EXPECT_EQ(fromBundle.output, fromCert.output);
}

INSTANTIATE_TEST_SUITE_P(Bundles, PkiPkcs12, testing::ValuesIn(p12Cases()), [](const auto& info) {
    return caseName(info.param.file + "_" + (info.param.opens ? "opens" : "refused"));
});

// ---------------------------------------------------------------------------
// Certificate files and the manifest other tests read.

struct CertFileCase {
    std::string stem;
    std::string serial;   // as `openssl x509 -serial` prints it
    int serialDerLength;  // content octets of the DER INTEGER
    std::string notBefore, notAfter;
};
// Test names show the case, not a byte dump.
void PrintTo(const CertFileCase& c, std::ostream* os) { *os << c.stem; }

const std::string kFrom = "20000101000000Z", kUntil = "20991231235959Z";
const std::string kEeFrom = "20200101000000Z", kEeUntil = "20981231235959Z";

const std::vector<CertFileCase> kCertFileCases = {
    {"root-ca", "01", 1, kFrom, kUntil},
    {"intermediate-ca", "02", 1, kFrom, kUntil},
    {"ee-person", "0A0201", 3, kEeFrom, kEeUntil},
    // High bit set in the first byte: DER needs a leading zero octet.
    {"ee-company", "C0FFEE01", 5, kEeFrom, kEeUntil},
    {"ee-expired", "0A0203", 3, "20000101000000Z", "20010101000000Z"},
    {"ee-notyetvalid", "0A0204", 3, "20980101000000Z", "20990101000000Z"},
    {"ee-revoked", "0A0205", 3, "20050101000000Z", kEeUntil},
    {"ee-noext", "0A0206", 3, kEeFrom, kEeUntil},
    {"ee-sha1", "0A0207", 3, kEeFrom, kEeUntil},
    {"tsa", "0A0208", 3, kEeFrom, kEeUntil},
    {"tls-server", "5A17F0E1D2C3B4A5968778695A4B3C2D", 16, kEeFrom, kEeUntil},
    {"unrelated-root", "7F01", 2, kFrom, kUntil},
    {"ee-unrelated", "7F02", 2, kEeFrom, kEeUntil},
};

std::map<std::string, std::vector<std::string>> readManifest() {
    std::map<std::string, std::vector<std::string>> rows;
    for (const auto& line : lines(readFile(kPkiDir + "/manifest.tsv"))) {
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string f; std::getline(in, f, '\t');) fields.push_back(f);
        if (!fields.empty()) rows[fields[0]] = fields;
    }
    return rows;
}

std::string afterEquals(const std::string& line) {
    const auto eq = line.find('=');
    return eq == std::string::npos ? std::string{} : trim(line.substr(eq + 1));
}

class PkiCertificateFiles : public testing::TestWithParam<CertFileCase> {};

TEST_P(PkiCertificateFiles, ManifestPemDerAndKeyAgree) {
    const auto& c = GetParam();
    const auto manifest = readManifest();
    ASSERT_EQ(manifest.count(c.stem), 1u) << c.stem << " missing from manifest.tsv";
    const auto& row = manifest.at(c.stem);
    ASSERT_EQ(row.size(), 6u);

    auto fp = afterEquals(openssl({"x509", "-in", c.stem + ".pem", "-noout", "-fingerprint", "-sha1"}).output);
    fp.erase(std::remove(fp.begin(), fp.end(), ':'), fp.end());
    EXPECT_EQ(row[1], fp);
    EXPECT_TRUE(std::regex_match(row[1], std::regex("[0-9A-F]{40}"))) << row[1];

    const auto serial = afterEquals(openssl({"x509", "-in", c.stem + ".pem", "-noout", "-serial"}).output);
    EXPECT_EQ(serial, c.serial);
    EXPECT_EQ(row[2], c.serial);

    const auto subject = afterEquals(openssl({"x509", "-in", c.stem + ".pem", "-noout", "-subject",
                                              "-nameopt", "RFC2253"}).output);
    EXPECT_EQ(row[3], subject);
    EXPECT_EQ(row[4], c.notBefore);
    EXPECT_EQ(row[5], c.notAfter);

    // The serial is the first INTEGER directly inside TBSCertificate.
    const auto der = parseAsn1(openssl({"asn1parse", "-in", c.stem + ".pem"}).output);
    const auto it = std::find_if(der.begin(), der.end(), [](const Asn1Line& l) {
        return l.depth == 2 && l.type == "INTEGER";
    });
    ASSERT_NE(it, der.end());
    EXPECT_EQ(it->length, c.serialDerLength);
    EXPECT_EQ(it->value, c.serial);

    const auto fromDer = openssl({"x509", "-inform", "DER", "-in", c.stem + ".der"});
    EXPECT_EQ(fromDer.output, readFile(kPkiDir + "/" + c.stem + ".pem")) << "DER and PEM differ";

    const auto keyText = readFile(kPkiDir + "/" + c.stem + ".key");
    EXPECT_EQ(keyText.rfind("-----BEGIN PRIVATE KEY-----\n", 0), 0u) << "not unencrypted PKCS#8";
    const auto fromKey = openssl({"pkey", "-in", c.stem + ".key", "-pubout"});
    const auto fromCert = openssl({"x509", "-in", c.stem + ".pem", "-noout", "-pubkey"});
    EXPECT_EQ(fromKey.output, fromCert.output);
}

INSTANTIATE_TEST_SUITE_P(Files, PkiCertificateFiles, testing::ValuesIn(kCertFileCases),
                         [](const auto& info) { return caseName(info.param.stem); });

TEST(PkiManifest, OneDistinctLinePerCertificate) {
    const auto text = readFile(kPkiDir + "/manifest.tsv");
    const auto all = lines(text);
    EXPECT_EQ(all.size(), kCertFileCases.size());
    std::set<std::string> stems, thumbprints, serials;
    for (const auto& row : readManifest()) {
        stems.insert(row.first);
        thumbprints.insert(row.second.at(1));
        serials.insert(row.second.at(2));
    }
    EXPECT_EQ(stems.size(), kCertFileCases.size());
    EXPECT_EQ(thumbprints.size(), kCertFileCases.size());
    EXPECT_EQ(serials.size(), kCertFileCases.size());
}

TEST(PkiChainFile, IsTheIntermediateThenTheRoot) {
    EXPECT_EQ(readFile(kPkiDir + "/chain.pem"),
              readFile(kPkiDir + "/intermediate-ca.pem") + readFile(kPkiDir + "/root-ca.pem"));
}

// A private folder under TMPDIR, removed with everything in it.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "orv-pki-test.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The tsa certificate must be one `openssl ts -reply` accepts as a signer
// (it insists on a sole, critical timeStamping purpose), and its tokens must
// verify up to the test root; an ordinary end entity must be refused.
TEST(PkiTimeStamping, TsaSignsTokensOthersCannot) {
    const ScratchDir dir;
    const ToolRunner runner(dir.path().string());
    const std::string pki = kPkiDir + "/";
    std::ofstream(dir.path() / "document.txt") << "documento de teste\n";
    std::ofstream(dir.path() / "serial") << "01\n";
    std::ofstream(dir.path() / "ts.cnf") << "[ tsa ]\n"
                                           "default_tsa = tsa_config\n"
                                           "[ tsa_config ]\n"
                                           "serial = " << (dir.path() / "serial").string() << "\n"
                                           "signer_digest = sha256\n"
                                           "default_policy = 2.16.76.1.6.2\n"
                                           "digests = sha256\n"
                                           "ess_cert_id_alg = sha256\n";

    auto r = runner.run({"openssl", "ts", "-query", "-data", "document.txt", "-sha256", "-cert",
                         "-out", "query.tsq"});
    ASSERT_EQ(r.exitCode, 0) << r.output;

    r = runner.run({"openssl", "ts", "-reply", "-config", "ts.cnf", "-queryfile", "query.tsq",
                    "-signer", pki + "tsa.pem", "-inkey", pki + "tsa.key", "-chain",
                    pki + "chain.pem", "-out", "reply.tsr"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    r = runner.run({"openssl", "ts", "-verify", "-data", "document.txt", "-in", "reply.tsr",
                    "-CAfile", pki + "root-ca.pem", "-untrusted", pki + "intermediate-ca.pem"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Verification: OK"), std::string::npos) << r.output;

    // Against the unrelated root the same token must not verify.
    r = runner.run({"openssl", "ts", "-verify", "-data", "document.txt", "-in", "reply.tsr",
                    "-CAfile", pki + "unrelated-root.pem", "-untrusted", pki + "intermediate-ca.pem"});
    EXPECT_NE(r.output.find("Verification: FAILED"), std::string::npos) << r.output;

    r = runner.run({"openssl", "ts", "-reply", "-config", "ts.cnf", "-queryfile", "query.tsq",
                    "-signer", pki + "ee-person.pem", "-inkey", pki + "ee-person.key",
                    "-out", "refused.tsr"});
    EXPECT_NE(r.output.find("invalid signer certificate purpose"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(dir.path() / "refused.tsr"));
}

// The build reruns the script over an existing folder: nothing stale may survive.
TEST(PkiScript, RebuildsItsFolderFromScratch) {
    const ScratchDir dir;
    const fs::path out = dir.path() / "pki";
    fs::create_directories(out);
    std::ofstream(out / "stale.txt") << "left over";

    const ToolRunner runner(dir.path().string());
    const auto r = runner.run({"bash", ORV_TEST_PKI_SCRIPT, out.string()});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(fs::exists(out / "stale.txt"));
    EXPECT_TRUE(fs::exists(out / "manifest.tsv"));
    EXPECT_TRUE(fs::exists(out / "intermediate-ca-forged.crl"));
    // Only the finished folder is left: no staging or work files.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1u);
    EXPECT_FALSE(fs::exists(out / ".work"));
}

}  // namespace
