// The NIST Public Key Interoperability Test Suite (PKITS) through the
// certificate object, judged as the verification engine judges a signer: the
// chain without error, the certificate's own status 1 and the status of
// every element below the trust anchor 1.
//
// Each case runs in its own state tree: the trust anchor goes to "Root", the
// certificates named as issuers up the path (every certificate of such a name:
// rolled-over keys, separate CRL-signing keys) to "CA", and every CRL naming
// one of those issuers to "CA" (a list the store refuses, such as one whose
// signature does not verify, is left out as the store leaves it out).
//
// The suite's files come from Debian's python3-cryptography-vectors
// (ORV_PKITS_DIR); without them the cases are skipped.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CertLibTestSupport.h"
#include "certificate-library/Certificate.h"
#include "certificate-library/StatusCertificado.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CrlContext.h"
#include "platform/crypt/TrustGate.h"
#include "platform/os/FileTime.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::certlib {
namespace {

namespace fs = std::filesystem;
using orv::crypt::CertificateContext;
using orv::crypt::CrlContext;

// Every suite path is built from this root, with the certificates under certs/ and the revocation
// lists under crls/.
fs::path pkits() { return fs::path(ORV_PKITS_DIR); }
// The trust anchor file alone stands for the whole suite: the fixture, the figure test and
// arquivos() all check it before reading anything, so a machine without the files reports skips,
// not failures.
bool temPkits() { return fs::exists(pkits() / "certs" / "TrustAnchorRootCertificate.crt"); }

// Parsed suite files shared by every case; the vectors are read once and then only searched by
// name.
struct Arquivos {
    std::vector<CertificateContext> certificados;
    std::vector<CrlContext> crls;
};

// Every certificate and CRL of the suite, read once.
const Arquivos& arquivos() {
    // A function-local static set by an immediately invoked lambda: it is built on first use, once
    // per process, and C++ makes that first initialisation thread-safe.
    static const Arquivos a = [] {
        Arquivos r;
        // Without the suite both vectors stay empty; callers skip before they rely on them.
        if (!temPkits()) return r;
        for (const auto& e : fs::directory_iterator(pkits() / "certs")) {
            // A file that does not parse as a certificate is dropped, so a case needing it simply
            // finds no issuer of that name.
            try {
                r.certificados.push_back(CertificateContext::fromFile(e.path()));
            } catch (const std::exception&) {
            }
        }
        // The same for lists: a CRL that fails to parse never reaches any store.
        for (const auto& e : fs::directory_iterator(pkits() / "crls")) {
            try {
                r.crls.push_back(CrlContext::fromFile(e.path()));
            } catch (const std::exception&) {
            }
        }
        return r;
    }();
    return a;
}

// The case's stores: the trust anchor in "Root", every certificate named as
// an issuer up from the end certificate in "CA", their CRLs in "CA".
void montarRepositorios(const CertificateContext& folha) {
    // A worklist climb from the end certificate: each popped certificate's issuer name is matched
    // canonically against every suite certificate, so all certificates of that name join the path,
    // not only the one whose key signed.
    const auto& a = arquivos();
    std::vector<CertificateContext> caminho;
    std::set<orv::crypt::Sha1Hash> vistos;
    std::vector<CertificateContext> pendentes{folha};
    while (!pendentes.empty()) {
        const CertificateContext c = pendentes.back();
        pendentes.pop_back();
        // A self-issued certificate names itself, so every certificate of that name was already
        // gathered when it was found; the climb stops here, which is also where it ends at the
        // trust anchor.
        if (c.subject().equalsCanonical(c.issuer())) continue;
        for (const auto& candidato : a.certificados) {
            if (!candidato.subject().equalsCanonical(c.issuer())) continue;
            // Each certificate is taken once by its SHA-1; without this, names that issue each
            // other would refill the worklist forever and repeat entries in "CA".
            if (!vistos.insert(candidato.sha1()).second) continue;
            caminho.push_back(candidato);
            pendentes.push_back(candidato);
        }
    }
    // The anchor is read again from its file; it is also among the gathered certificates when the
    // path reaches its name.
    const auto ancora = CertificateContext::fromFile(pkits() / "certs" / "TrustAnchorRootCertificate.crt");
    {
        // An add to "Root" goes through the trust gate; this scoped callback confirms it, and the
        // block ends that override before the "CA" adds.
        orv::crypt::TrustGate::Scoped sim([](const auto&, auto) { return true; });
        testing::repositorio("Root").add(ancora, orv::crypt::AddDisposition::Always);
    }
    auto ca = testing::repositorio("CA");
    for (const auto& c : caminho)
        if (!(c.sha1() == ancora.sha1())) ca.add(c, orv::crypt::AddDisposition::Always);
    for (const auto& crl : a.crls) {
        bool doCaminho = false;
        // A list is wanted when its issuer name equals the subject of any gathered certificate,
        // whichever key of that name signed it.
        for (const auto& c : caminho) doCaminho = doCaminho || crl.issuer().equalsCanonical(c.subject());
        if (!doCaminho) continue;
        // An exception here is the store refusing the list; the case goes on without it.
        try {
            ca.addCrl(crl, orv::crypt::AddDisposition::Always);
        } catch (const std::exception&) {
        }
    }
}

// The combined verdict, with detalhe as a readable trace for failure messages.
struct Veredito {
    bool valido = false;
    std::string detalhe;
};

// The verification engine's judgement of a signer's certificate.
Veredito julgar(const std::string& stem) {
    // The end certificate is certs/<stem>.crt; a missing file throws and fails the case.
    const auto folha = CertificateContext::fromFile(pkits() / "certs" / (stem + ".crt"));
    // The stores must be filled before the certificate is judged, since its status and chain are
    // worked out from them.
    montarRepositorios(folha);
    Certificate certificado(folha);
    Veredito v;
    const int status = certificado.status();
    const int cadeia = certificado.verificarCadeiaCertificacao();
    // For example "status 1, chain 0", to which each element adds ", element 1 1" and so on.
    v.detalhe = "status " + std::to_string(status) + ", chain " + std::to_string(cadeia);
    // Both parts must hold: a status other than OK, or any nonzero chain result, makes the verdict
    // invalid.
    v.valido = status == StatusCertificado::OK && cadeia == 0;
    const int n = certificado.getCountCadeiaCertificacao();
    // Indices 1 through n-2 are checked: with n = 4 that is j = 1 and 2, leaving out index 0 and
    // the last index; with n of 2 or less the loop does not run.
    for (int j = 1; j + 1 < n; ++j) {
        // Each element is rebuilt from its hash text and judged on its own.
        Certificate elemento(certificado.getHashCadeiaCertificacao(static_cast<std::size_t>(j)),
                             Certificate::TEXTO_HASH);
        // An element whose hash finds no certificate records SEM_CONTEXTO, which is not OK and so
        // fails the verdict.
        const int s = elemento.getContexto() ? elemento.status() : StatusCertificado::SEM_CONTEXTO;
        v.detalhe += ", element " + std::to_string(j) + " " + std::to_string(s);
        if (s != StatusCertificado::OK) v.valido = false;
    }
    return v;
}

// One PKITS case: its section number, its end certificate's stem, and whether the engine is
// expected to agree on it.
struct CasoPkits {
    const char* secao;  // "4.4.21"
    const char* stem;   // the end certificate's file name without ".crt"
    // Supported cases must agree; the others (indirect and reason-partitioned
    // CRLs, DSA parameter inheritance) need only fail safe.
    bool suportado = true;
};

// The expected answer comes from the stem alone: rfind at position 0 is a prefix test, so
// "ValidTwoCRLsTest7EE" gives true and "InvalidWrongCRLTest6EE" gives false.
bool esperadoValido(const CasoPkits& c) { return std::string(c.stem).rfind("Valid", 0) == 0; }

// The core sections: 4.1 to 4.7 and 4.14 (111 cases).
const CasoPkits kNucleo[] = {
    {"4.1.1", "ValidCertificatePathTest1EE"},
    {"4.1.2", "InvalidCASignatureTest2EE"},
    {"4.1.3", "InvalidEESignatureTest3EE"},
    {"4.1.4", "ValidDSASignaturesTest4EE"},
    {"4.1.5", "ValidDSAParameterInheritanceTest5EE", false},
    {"4.1.6", "InvalidDSASignatureTest6EE"},
    {"4.2.1", "InvalidCAnotBeforeDateTest1EE"},
    {"4.2.2", "InvalidEEnotBeforeDateTest2EE"},
    {"4.2.3", "Validpre2000UTCnotBeforeDateTest3EE"},
    {"4.2.4", "ValidGeneralizedTimenotBeforeDateTest4EE"},
    {"4.2.5", "InvalidCAnotAfterDateTest5EE"},
    {"4.2.6", "InvalidEEnotAfterDateTest6EE"},
    {"4.2.7", "Invalidpre2000UTCEEnotAfterDateTest7EE"},
    {"4.2.8", "ValidGeneralizedTimenotAfterDateTest8EE"},
    {"4.3.1", "InvalidNameChainingTest1EE"},
    {"4.3.2", "InvalidNameChainingOrderTest2EE"},
    {"4.3.3", "ValidNameChainingWhitespaceTest3EE"},
    {"4.3.4", "ValidNameChainingWhitespaceTest4EE"},
    {"4.3.5", "ValidNameChainingCapitalizationTest5EE"},
    {"4.3.6", "ValidNameUIDsTest6EE"},
    {"4.3.7", "ValidRFC3280MandatoryAttributeTypesTest7EE"},
    {"4.3.8", "ValidRFC3280OptionalAttributeTypesTest8EE"},
    {"4.3.9", "ValidUTF8StringEncodedNamesTest9EE"},
    {"4.3.10", "ValidRolloverfromPrintableStringtoUTF8StringTest10EE"},
    {"4.3.11", "ValidUTF8StringCaseInsensitiveMatchTest11EE"},
    {"4.4.1", "InvalidMissingCRLTest1EE"},
    {"4.4.2", "InvalidRevokedCATest2EE"},
    {"4.4.3", "InvalidRevokedEETest3EE"},
    {"4.4.4", "InvalidBadCRLSignatureTest4EE"},
    {"4.4.5", "InvalidBadCRLIssuerNameTest5EE"},
    {"4.4.6", "InvalidWrongCRLTest6EE"},
    {"4.4.7", "ValidTwoCRLsTest7EE"},
    {"4.4.8", "InvalidUnknownCRLEntryExtensionTest8EE"},
    {"4.4.9", "InvalidUnknownCRLExtensionTest9EE"},
    {"4.4.10", "InvalidUnknownCRLExtensionTest10EE"},
    {"4.4.11", "InvalidOldCRLnextUpdateTest11EE"},
    {"4.4.12", "Invalidpre2000CRLnextUpdateTest12EE"},
    {"4.4.13", "ValidGeneralizedTimeCRLnextUpdateTest13EE"},
    {"4.4.14", "ValidNegativeSerialNumberTest14EE"},
    {"4.4.15", "InvalidNegativeSerialNumberTest15EE"},
    {"4.4.16", "ValidLongSerialNumberTest16EE"},
    {"4.4.17", "ValidLongSerialNumberTest17EE"},
    {"4.4.18", "InvalidLongSerialNumberTest18EE"},
    {"4.4.19", "ValidSeparateCertificateandCRLKeysTest19EE"},
    {"4.4.20", "InvalidSeparateCertificateandCRLKeysTest20EE"},
    {"4.4.21", "InvalidSeparateCertificateandCRLKeysTest21EE"},
    {"4.5.1", "ValidBasicSelfIssuedOldWithNewTest1EE"},
    {"4.5.2", "InvalidBasicSelfIssuedOldWithNewTest2EE"},
    {"4.5.3", "ValidBasicSelfIssuedNewWithOldTest3EE"},
    {"4.5.4", "ValidBasicSelfIssuedNewWithOldTest4EE"},
    {"4.5.5", "InvalidBasicSelfIssuedNewWithOldTest5EE"},
    {"4.5.6", "ValidBasicSelfIssuedCRLSigningKeyTest6EE"},
    {"4.5.7", "InvalidBasicSelfIssuedCRLSigningKeyTest7EE"},
    {"4.5.8", "InvalidBasicSelfIssuedCRLSigningKeyTest8EE"},
    {"4.6.1", "InvalidMissingbasicConstraintsTest1EE"},
    {"4.6.2", "InvalidcAFalseTest2EE"},
    {"4.6.3", "InvalidcAFalseTest3EE"},
    {"4.6.4", "ValidbasicConstraintsNotCriticalTest4EE"},
    {"4.6.5", "InvalidpathLenConstraintTest5EE"},
    {"4.6.6", "InvalidpathLenConstraintTest6EE"},
    {"4.6.7", "ValidpathLenConstraintTest7EE"},
    {"4.6.8", "ValidpathLenConstraintTest8EE"},
    {"4.6.9", "InvalidpathLenConstraintTest9EE"},
    {"4.6.10", "InvalidpathLenConstraintTest10EE"},
    {"4.6.11", "InvalidpathLenConstraintTest11EE"},
    {"4.6.12", "InvalidpathLenConstraintTest12EE"},
    {"4.6.13", "ValidpathLenConstraintTest13EE"},
    {"4.6.14", "ValidpathLenConstraintTest14EE"},
    {"4.6.15", "ValidSelfIssuedpathLenConstraintTest15EE"},
    {"4.6.16", "InvalidSelfIssuedpathLenConstraintTest16EE"},
    {"4.6.17", "ValidSelfIssuedpathLenConstraintTest17EE"},
    {"4.7.1", "InvalidkeyUsageCriticalkeyCertSignFalseTest1EE"},
    {"4.7.2", "InvalidkeyUsageNotCriticalkeyCertSignFalseTest2EE"},
    {"4.7.3", "ValidkeyUsageNotCriticalTest3EE"},
    {"4.7.4", "InvalidkeyUsageCriticalcRLSignFalseTest4EE"},
    {"4.7.5", "InvalidkeyUsageNotCriticalcRLSignFalseTest5EE"},
    {"4.14.1", "ValiddistributionPointTest1EE"},
    {"4.14.2", "InvaliddistributionPointTest2EE"},
    {"4.14.3", "InvaliddistributionPointTest3EE"},
    {"4.14.4", "ValiddistributionPointTest4EE"},
    {"4.14.5", "ValiddistributionPointTest5EE"},
    {"4.14.6", "InvaliddistributionPointTest6EE"},
    {"4.14.7", "ValiddistributionPointTest7EE"},
    {"4.14.8", "InvaliddistributionPointTest8EE"},
    {"4.14.9", "InvaliddistributionPointTest9EE"},
    {"4.14.10", "ValidNoissuingDistributionPointTest10EE"},
    {"4.14.11", "InvalidonlyContainsUserCertsTest11EE"},
    {"4.14.12", "InvalidonlyContainsCACertsTest12EE"},
    {"4.14.13", "ValidonlyContainsCACertsTest13EE"},
    {"4.14.14", "InvalidonlyContainsAttributeCertsTest14EE"},
    {"4.14.15", "InvalidonlySomeReasonsTest15EE"},
    {"4.14.16", "InvalidonlySomeReasonsTest16EE"},
    {"4.14.17", "InvalidonlySomeReasonsTest17EE"},
    {"4.14.18", "ValidonlySomeReasonsTest18EE", false},
    {"4.14.19", "ValidonlySomeReasonsTest19EE", false},
    {"4.14.20", "InvalidonlySomeReasonsTest20EE"},
    {"4.14.21", "InvalidonlySomeReasonsTest21EE"},
    {"4.14.22", "ValidIDPwithindirectCRLTest22EE", false},
    {"4.14.23", "InvalidIDPwithindirectCRLTest23EE"},
    {"4.14.24", "ValidIDPwithindirectCRLTest24EE", false},
    {"4.14.25", "ValidIDPwithindirectCRLTest25EE", false},
    {"4.14.26", "InvalidIDPwithindirectCRLTest26EE"},
    {"4.14.27", "InvalidcRLIssuerTest27EE"},
    {"4.14.28", "ValidcRLIssuerTest28EE", false},
    {"4.14.29", "ValidcRLIssuerTest29EE", false},
    {"4.14.30", "ValidcRLIssuerTest30EE", false},
    {"4.14.31", "InvalidcRLIssuerTest31EE"},
    {"4.14.32", "InvalidcRLIssuerTest32EE"},
    {"4.14.33", "ValidcRLIssuerTest33EE", false},
    {"4.14.34", "InvalidcRLIssuerTest34EE"},
    {"4.14.35", "InvalidcRLIssuerTest35EE"},
};

// Further sections where an invalid path must never pass: name constraints
// (4.13) and delta CRLs (4.15). Their valid cases are judged too.
const CasoPkits kRestricoesEDeltas[] = {
    {"4.13.1", "ValidDNnameConstraintsTest1EE"},
    {"4.13.2", "InvalidDNnameConstraintsTest2EE"},
    {"4.13.3", "InvalidDNnameConstraintsTest3EE"},
    {"4.13.4", "ValidDNnameConstraintsTest4EE"},
    {"4.13.5", "ValidDNnameConstraintsTest5EE"},
    {"4.13.6", "ValidDNnameConstraintsTest6EE"},
    {"4.13.7", "InvalidDNnameConstraintsTest7EE"},
    {"4.13.8", "InvalidDNnameConstraintsTest8EE"},
    {"4.13.9", "InvalidDNnameConstraintsTest9EE"},
    {"4.13.10", "InvalidDNnameConstraintsTest10EE"},
    {"4.13.11", "ValidDNnameConstraintsTest11EE"},
    {"4.13.12", "InvalidDNnameConstraintsTest12EE"},
    {"4.13.13", "InvalidDNnameConstraintsTest13EE"},
    {"4.13.14", "ValidDNnameConstraintsTest14EE"},
    {"4.13.15", "InvalidDNnameConstraintsTest15EE"},
    {"4.13.16", "InvalidDNnameConstraintsTest16EE"},
    {"4.13.17", "InvalidDNnameConstraintsTest17EE"},
    {"4.13.18", "ValidDNnameConstraintsTest18EE"},
    {"4.13.19", "ValidDNnameConstraintsTest19EE"},
    {"4.13.20", "InvalidDNnameConstraintsTest20EE"},
    {"4.13.21", "ValidRFC822nameConstraintsTest21EE"},
    {"4.13.22", "InvalidRFC822nameConstraintsTest22EE"},
    {"4.13.23", "ValidRFC822nameConstraintsTest23EE"},
    {"4.13.24", "InvalidRFC822nameConstraintsTest24EE"},
    {"4.13.25", "ValidRFC822nameConstraintsTest25EE"},
    {"4.13.26", "InvalidRFC822nameConstraintsTest26EE"},
    {"4.13.27", "ValidDNandRFC822nameConstraintsTest27EE"},
    {"4.13.28", "InvalidDNandRFC822nameConstraintsTest28EE"},
    {"4.13.29", "InvalidDNandRFC822nameConstraintsTest29EE"},
    {"4.13.30", "ValidDNSnameConstraintsTest30EE"},
    {"4.13.31", "InvalidDNSnameConstraintsTest31EE"},
    {"4.13.32", "ValidDNSnameConstraintsTest32EE"},
    {"4.13.33", "InvalidDNSnameConstraintsTest33EE"},
    {"4.13.34", "ValidURInameConstraintsTest34EE"},
    {"4.13.35", "InvalidURInameConstraintsTest35EE"},
    {"4.13.36", "ValidURInameConstraintsTest36EE"},
    {"4.13.37", "InvalidURInameConstraintsTest37EE"},
    {"4.13.38", "InvalidDNSnameConstraintsTest38EE"},
    {"4.15.1", "InvaliddeltaCRLIndicatorNoBaseTest1EE"},
    {"4.15.2", "ValiddeltaCRLTest2EE"},
    {"4.15.3", "InvaliddeltaCRLTest3EE"},
    {"4.15.4", "InvaliddeltaCRLTest4EE"},
    {"4.15.5", "ValiddeltaCRLTest5EE"},
    {"4.15.6", "InvaliddeltaCRLTest6EE"},
    {"4.15.7", "ValiddeltaCRLTest7EE"},
    {"4.15.8", "ValiddeltaCRLTest8EE"},
    {"4.15.9", "InvaliddeltaCRLTest9EE"},
    {"4.15.10", "InvaliddeltaCRLTest10EE"},
};

// Turns the section into an identifier: {"4.4.21", "InvalidSeparateCertificateandCRLKeysTest21EE"}
// becomes "s4_4_21_InvalidSeparateCertificateandCRLKeysTest21EE".
std::string nomeDoCaso(const ::testing::TestParamInfo<CasoPkits>& info) {
    std::string n = info.param.secao;
    for (auto& ch : n)
        if (ch == '.') ch = '_';
    return "s" + n + "_" + info.param.stem;
}

// Each parameterised case gets its own fixture and so its own state tree.
class CertLibPkits : public ::testing::TestWithParam<CasoPkits> {
protected:
    void SetUp() override {
        // Skipping in SetUp stops the test body from reading files that are not there.
        if (!temPkits()) GTEST_SKIP() << "PKITS files not found in " << pkits();
    }
    // The member's tree lives as long as the test, so the stores filled by julgar do not carry
    // over to the next case.
    orv::testing::TempStateTree arvore_;
};

// An invalid path is never answered valid; a supported case agrees with the
// suite; an unsupported valid case may only fail safe.
TEST_P(CertLibPkits, Veredito) {
    const CasoPkits& caso = GetParam();
    const auto v = julgar(caso.stem);
    // An invalid case must be answered invalid whether or not it is marked supported.
    if (!esperadoValido(caso)) {
        EXPECT_FALSE(v.valido) << caso.secao << " " << caso.stem << " answered valid (" << v.detalhe << ")";
    } else if (caso.suportado) {
        EXPECT_TRUE(v.valido) << caso.secao << " " << caso.stem << " answered invalid (" << v.detalhe << ")";
    } else if (!v.valido) {
        std::printf("%s %s: not supported, answered invalid (%s)\n", caso.secao, caso.stem, v.detalhe.c_str());
    }
    // The verdict goes into the test report as a property, whatever the outcome.
    RecordProperty("veredito", v.valido ? "valid" : "invalid");
}

// Both tables share the fixture and the naming function; their section prefixes keep the names
// apart.
INSTANTIATE_TEST_SUITE_P(Nucleo, CertLibPkits, ::testing::ValuesIn(kNucleo), nomeDoCaso);
INSTANTIATE_TEST_SUITE_P(RestricoesEDeltas, CertLibPkits, ::testing::ValuesIn(kRestricoesEDeltas), nomeDoCaso);

// The figure: how many of the 111 core cases agree with the suite. The ten
// that do not are the unsupported ones above (DSA parameter inheritance,
// lists partitioned by reason, indirect lists and cRLIssuer points), each
// answered invalid.
TEST(CertLibPkitsFigura, NucleoConcorda) {
    if (!temPkits()) GTEST_SKIP() << "PKITS files not found in " << pkits();
    // The 111 here and the threshold of 101 below both depend on the table's length.
    ASSERT_EQ(std::size(kNucleo), 111u);
    int concordam = 0;
    std::string discordantes;
    for (const auto& caso : kNucleo) {
        // A fresh tree per case, declared before julgar so it is in place while the stores are
        // filled; without it each case would add onto the stores of the cases before it.
        orv::testing::TempStateTree arvore;
        const auto v = julgar(caso.stem);
        // Agreement counts both ways, so an unsupported valid case answered invalid counts as
        // disagreeing.
        if (v.valido == esperadoValido(caso)) {
            ++concordam;
        } else {
            discordantes += std::string(" ") + caso.secao;
        }
    }
    std::printf("PKITS core: %d of %zu agree; disagreeing:%s\n", concordam, std::size(kNucleo), discordantes.c_str());
    RecordProperty("concordam", concordam);
    // 101 is 111 less the ten cases marked unsupported in kNucleo.
    EXPECT_GE(concordam, 101) << "disagreeing:" << discordantes;
}

}  // namespace
}  // namespace orv::certlib
