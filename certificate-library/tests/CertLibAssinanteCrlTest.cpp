// A CRL signed by another certificate of the issuer's name (a separate CRL
// signing certificate) counts only when that signer's own path holds, its
// revocation included: a revoked signer, or one whose revocation could only
// be told by the very list it signed, proves nothing, and the certificate is
// then as without a CRL (-705), never "not revoked".

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "FabricaCrlTeste.h"
#include "certificate-library/Certificate.h"
#include "certificate-library/StatusCertificado.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CrlContext.h"
#include "platform/crypt/TrustGate.h"
#include "platform/os/Process.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::certlib {
namespace {

namespace fs = std::filesystem;
using namespace orv::certlib::testing;
using S = StatusCertificado;

fs::path pkiDe(const std::string& nome) { return fs::path(ORV_TEST_PKI_DIR) / nome; }

// Who issues the separate CRL signing certificate, and what the lists say.
enum class EmissorAssinante {
    Raiz,           // the root: a path of its own to the same anchor
    Intermediaria,  // the intermediate itself: its revocation is told only by the lists it signs
};

struct CasoAssinante {
    const char* nome;
    EmissorAssinante emissor;
    bool raizRevogaAssinante;  // a newer root list revokes the signer
    bool listaRevogaPessoa;    // the signer's list revokes ee-person
    int esperado;              // verificarCRL of ee-person
};

void PrintTo(const CasoAssinante& c, std::ostream* os) { *os << c.nome; }

const CasoAssinante kCasos[] = {
    {"signer_good_lists_person", EmissorAssinante::Raiz, false, true, S::REVOGADO},
    {"signer_good_person_not_listed", EmissorAssinante::Raiz, false, false, S::OK},
    {"signer_revoked_by_root", EmissorAssinante::Raiz, true, false, S::SEM_CRL},
    {"signer_revoked_by_root_list_revokes_person", EmissorAssinante::Raiz, true, true, S::SEM_CRL},
    {"signer_vouched_only_by_its_own_list", EmissorAssinante::Intermediaria, false, false, S::SEM_CRL},
};

class CertLibAssinanteCrl : public ::testing::TestWithParam<CasoAssinante> {
protected:
    struct Assinante {
        orv::crypt::CertificateContext certificado;
        ChavePtr chave;
    };

    fs::path pasta() const { return arvore_.root() / "assinante"; }

    // A CRL signing certificate named as the intermediate, with a key of its
    // own, issued by `emissor` (stem of the test PKI).
    Assinante fazerAssinante(const std::string& emissor) {
        fs::create_directories(pasta());
        const fs::path chave = pasta() / "assinante.key", pedido = pasta() / "assinante.csr",
                       ext = pasta() / "ext.cnf", cert = pasta() / "assinante.der";
        {
            std::ofstream e(ext);
            e << "basicConstraints=critical,CA:FALSE\nkeyUsage=critical,cRLSign\n"
                 "subjectKeyIdentifier=hash\nauthorityKeyIdentifier=keyid\n";
        }
        std::string saida;
        const std::string sujeito = textoSujeito(pkiDe("intermediate-ca.pem"));
        EXPECT_EQ(orv::os::runCapture({"openssl", "req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout",
                                       chave.string(), "-subj", sujeito, "-out", pedido.string()},
                                      &saida),
                  0);
        EXPECT_EQ(orv::os::runCapture({"openssl", "x509", "-req", "-in", pedido.string(), "-CA",
                                       pkiDe(emissor + ".pem").string(), "-CAkey", pkiDe(emissor + ".key").string(),
                                       "-set_serial", "0x5A5A01", "-days", "3650", "-extfile", ext.string(),
                                       "-outform", "DER", "-out", cert.string()},
                                      &saida),
                  0);
        return {orv::crypt::CertificateContext::fromFile(cert), lerChave(chave)};
    }

    static std::string textoSujeito(const fs::path& pem) {
        std::string saida;
        orv::os::runCapture({"openssl", "x509", "-in", pem.string(), "-noout", "-subject", "-nameopt", "compat"},
                            &saida);
        // "subject=/C=BR/O=..." up to the line's end.
        auto inicio = saida.find('/');
        auto fim = saida.find('\n');
        return saida.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
    }

    static Bytes serialDe(const X509* c) {
        const ASN1_INTEGER* s = X509_get0_serialNumber(c);
        return Bytes(s->data, s->data + s->length);
    }

    orv::testing::TempStateTree arvore_;
};

TEST_P(CertLibAssinanteCrl, TheSignersOwnPathDecidesWhetherItsListCounts) {
    const CasoAssinante& c = GetParam();
    {
        orv::crypt::TrustGate::Scoped sim([](const auto&, auto) { return true; });
        orv::crypt::CertificateStore::open(orv::crypt::StoreScope::CurrentUser, "Root")
            .add(orv::crypt::CertificateContext::fromFile(pkiDe("root-ca.der")), orv::crypt::AddDisposition::Always);
    }
    auto ca = orv::crypt::CertificateStore::open(orv::crypt::StoreScope::CurrentUser, "CA");
    ca.add(orv::crypt::CertificateContext::fromFile(pkiDe("intermediate-ca.der")), orv::crypt::AddDisposition::Always);
    ca.addCrl(orv::crypt::CrlContext::fromFile(pkiDe("root-ca.crl")), orv::crypt::AddDisposition::Always);

    const auto assinante =
        fazerAssinante(c.emissor == EmissorAssinante::Raiz ? "root-ca" : "intermediate-ca");
    ca.add(assinante.certificado, orv::crypt::AddDisposition::Always);

    if (c.raizRevogaAssinante) {
        auto chaveRaiz = lerChave(pkiDe("root-ca.key"));
        auto raiz = lerCertificado(pkiDe("root-ca.pem"));
        OpcoesCrl o;
        o.emissorDe = raiz.get();
        o.chave = chaveRaiz.get();
        o.thisUpdate = "20240101000000Z";
        o.numeroConteudo = Bytes{0x07};
        o.revogados.push_back({serialDe(assinante.certificado.x509()), "20230101000000Z", 1});
        ca.addCrl(orv::crypt::CrlContext::fromDer(derDe(fazerCrl(o).get())), orv::crypt::AddDisposition::Always);
    }

    auto intermediaria = lerCertificado(pkiDe("intermediate-ca.pem"));
    auto pessoa = lerCertificado(pkiDe("ee-person.pem"));
    OpcoesCrl o;
    o.emissorDe = intermediaria.get();
    o.chave = assinante.chave.get();
    o.thisUpdate = "20240101000000Z";
    o.numeroConteudo = Bytes{0x09};
    if (c.listaRevogaPessoa) o.revogados.push_back({serialDe(pessoa.get()), "20230601000000Z", 1});
    ca.addCrl(orv::crypt::CrlContext::fromDer(derDe(fazerCrl(o).get())), orv::crypt::AddDisposition::Always,
              &assinante.certificado);

    Certificate certificado(orv::crypt::CertificateContext::fromFile(pkiDe("ee-person.der")));
    EXPECT_EQ(certificado.verificarCRL(), c.esperado);
    // The same at a check date: the signer's own path is judged at that
    // date, so before the signer was issued (it is made now) its list
    // proves nothing.
    Certificate naData(orv::crypt::CertificateContext::fromFile(pkiDe("ee-person.der")));
    naData.setDataVerifica("01/06/2030 12:00:00");
    EXPECT_EQ(naData.verificarCRL(), c.esperado);
    Certificate antesDoAssinante(orv::crypt::CertificateContext::fromFile(pkiDe("ee-person.der")));
    antesDoAssinante.setDataVerifica("01/06/2025 12:00:00");
    EXPECT_EQ(antesDoAssinante.verificarCRL(), S::SEM_CRL);
}

INSTANTIATE_TEST_SUITE_P(Casos, CertLibAssinanteCrl, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<CasoAssinante>& i) { return std::string(i.param.nome); });

}  // namespace
}  // namespace orv::certlib
