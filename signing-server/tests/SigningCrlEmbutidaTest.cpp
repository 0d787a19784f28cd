// The CRL a signature with the certification path carries for its signer is
// one that covers the signer: the intermediate may keep lists for part of its
// certificates only (issuingDistributionPoint), and a list for its CA
// certificates, or for a distribution point the signer does not name, says
// nothing about an end entity. Such a list stays out of the signature; when a
// covering list stands beside it in "CA", that one goes in, byte for byte.
// openssl agrees: with -crl_check it judges the signer by the lists the
// signature carries, and finds one exactly when we embedded one.

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "SigningTestSupport.h"
#include "platform/cms/SignedDataMessage.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CrlContext.h"
#include "platform/crypt/Pkcs12Importer.h"
#include "platform/crypt/Secret.h"
#include "platform/crypt/TrustGate.h"
#include "signing-server/engine/Signer.h"

namespace orv::signing::testing {
namespace {

using namespace orv::crypt;
using orv::cms::SignedDataMessage;

struct CasoCrl {
    const char* nome;
    // The intermediate's lists put into "CA", in this order (file stems).
    std::vector<const char*> listas;
    // The list the signature must carry for ee-person; nullptr for none.
    const char* embutida;
};

// Failure messages name the case rather than dump its bytes.
void PrintTo(const CasoCrl& c, std::ostream* os) { *os << c.nome; }

// A state tree like ArvoreComPki's, but with only the intermediate's lists
// the case names (and the root's, so the rest of the path is as usual).
class PkiComListas {
public:
    explicit PkiComListas(const std::vector<const char*>& listas) {
        TrustGate::Scoped aceitar([](const CertificateContext&, StoreScope) { return true; });
        CertificateStore::open(StoreScope::CurrentUser, "ROOT")
            .add(CertificateContext::fromFile(pki("root-ca.der")), AddDisposition::UseExisting);
        CertificateStore ca = CertificateStore::open(StoreScope::CurrentUser, "CA");
        ca.add(CertificateContext::fromFile(pki("intermediate-ca.der")), AddDisposition::UseExisting);
        ca.addCrl(CrlContext::fromFile(pki("root-ca.crl")), AddDisposition::Always);
        // Always: every list of the same issuer is kept beside the others.
        for (const char* lista : listas)
            ca.addCrl(CrlContext::fromFile(pki(std::string(lista) + ".crl")), AddDisposition::Always);
        std::string senha = "teste123";
        pessoa_ = Pkcs12Importer::import(lerArquivo(pki("ee-person.p12")), Secret(std::move(senha)),
                                         StoreScope::CurrentUser, "MY")
                      .certificate.thumbprint();
        fs::create_directories(pasta());
    }

    fs::path pasta() const { return tree_.root() / "docs"; }
    const std::string& pessoa() const { return pessoa_; }

private:
    orv::testing::TempStateTree tree_;
    std::string pessoa_;
};

// `openssl cms -verify` trusting the root alone, checking the signer against
// the CRLs the signature carries.
Resultado opensslVerificaComCrl(const fs::path& assinatura) {
    return executar({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", assinatura.string(), "-CAfile",
                     pki("root-ca.pem").string(), "-purpose", "any", "-crl_check", "-out", "/dev/null"});
}

class SigningCrlEmbutida : public ::testing::TestWithParam<CasoCrl> {};

TEST_P(SigningCrlEmbutida, CarriesOnlyAListThatCoversTheSigner) {
    const CasoCrl& c = GetParam();
    PkiComListas arvore(c.listas);
    const fs::path doc = arvore.pasta() / "contrato.txt";
    gravarTexto(doc, "contrato assinado com o caminho de certificação\n");
    Signer signer;
    ASSERT_EQ(signer.assineArquivo(doc.string(), "", "", arvore.pessoa(), 0, 1), 1);
    const fs::path saida = doc.string() + ".p7s";
    ASSERT_TRUE(fs::exists(saida));

    // The signature itself is sound whatever list it carries.
    std::string diagnostico;
    EXPECT_TRUE(opensslVerifica(saida, std::nullopt, false, &diagnostico)) << diagnostico;

    const SignedDataMessage m = SignedDataMessage::decodeFile(saida);
    const Bytes raiz = lerArquivo(pki("root-ca.crl"));
    std::vector<Bytes> daIntermediaria;
    int daRaiz = 0;
    for (std::size_t i = 0; i < m.crlCount(); ++i) {
        const Bytes crl(m.crl(i).begin(), m.crl(i).end());
        if (crl == raiz) ++daRaiz;
        else daIntermediaria.push_back(crl);
    }
    // The root's list, once, for the intermediate and for the root itself.
    EXPECT_EQ(daRaiz, 1);
    if (c.embutida) {
        ASSERT_EQ(daIntermediaria.size(), 1u);
        EXPECT_TRUE(daIntermediaria[0] == lerArquivo(pki(std::string(c.embutida) + ".crl")))
            << "the signature carries another list of the intermediate than " << c.embutida;
    } else {
        EXPECT_TRUE(daIntermediaria.empty()) << daIntermediaria.size() << " list(s) of the intermediate embedded";
    }
    // The certificates of the path are there either way.
    EXPECT_EQ(m.certificateCount(), 3u);
    EXPECT_EQ(ocorrencias(opensslImprime(saida), "d.crl:"), c.embutida ? 2 : 1);

    // openssl, judging the signer by the embedded lists alone, finds one for it
    // exactly when we embedded one.
    const Resultado r = opensslVerificaComCrl(saida);
    if (c.embutida) {
        EXPECT_EQ(r.codigo, 0) << r.saida;
    } else {
        EXPECT_NE(r.codigo, 0) << r.saida;
        EXPECT_NE(r.saida.find("unable to get certificate CRL"), std::string::npos) << r.saida;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, SigningCrlEmbutida,
    ::testing::Values(
        // A list for CA certificates only: none for an end entity.
        CasoCrl{"ca_only", {"intermediate-ca-idp-ca"}, nullptr},
        // The complete list beside it wins, in either order in the store.
        CasoCrl{"ca_only_then_complete", {"intermediate-ca-idp-ca", "intermediate-ca"}, "intermediate-ca"},
        CasoCrl{"complete_then_ca_only", {"intermediate-ca", "intermediate-ca-idp-ca"}, "intermediate-ca"},
        // A list for the distribution point the signer names covers it.
        CasoCrl{"matching_point", {"intermediate-ca-idp-dp"}, "intermediate-ca-idp-dp"},
        // One for another point does not, alone or beside the matching one.
        CasoCrl{"other_point", {"intermediate-ca-idp-otherdp"}, nullptr},
        CasoCrl{"other_then_matching_point", {"intermediate-ca-idp-otherdp", "intermediate-ca-idp-dp"},
                "intermediate-ca-idp-dp"},
        // A list for end entities only covers the signer; the CA-only one beside it does not.
        CasoCrl{"ca_only_then_user_only", {"intermediate-ca-idp-ca", "intermediate-ca-idp-user"},
                "intermediate-ca-idp-user"}),
    [](const ::testing::TestParamInfo<CasoCrl>& info) { return std::string(info.param.nome); });

}  // namespace
}  // namespace orv::signing::testing
