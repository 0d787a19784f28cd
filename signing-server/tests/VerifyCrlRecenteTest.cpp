// The newest CRL decides: when a signature carries one list of the signer's
// issuer and the user's "CA" store holds another (or the signature carries
// both, in either order), the signer's certificate is judged by the most
// recent one current now (latest thisUpdate, the CRL number breaking a tie),
// through the classes Verificador and Certificado alike. A revoked signer
// that ships inside its signature the last list issued before its
// revocation is still revoked.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "VerifyComSupport.h"
#include "certificate-library/tests/FabricaCrlTeste.h"
#include "platform/cms/SignedDataMessage.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Runtime.h"
#include "platform/com/testing/ChamadasCom.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CrlContext.h"
#include "signing-server/interfaces/ICertificado.h"
#include "signing-server/interfaces/IVerificador.h"

namespace orv::signing::testing {
namespace {

using namespace orv::com;
using orv::testing::criar;
namespace fab = orv::certlib::testing;

// The lists of a case, all signed by the intermediate: an empty one and one
// that revokes ee-person.
enum class Lista { Vazia, Revoga };

struct CasoRecente {
    const char* nome;
    const char* thisUpdateVazia;
    unsigned numeroVazia;
    const char* thisUpdateRevoga;
    unsigned numeroRevoga;
    std::vector<Lista> carregadas;  // carried in the signature, in this order
    std::vector<Lista> naLoja;      // put into "CA" beforehand
    int esperado;                   // certificate status of the signer
};

void PrintTo(const CasoRecente& c, std::ostream* os) { *os << c.nome; }

const CasoRecente kCasos[] = {
    // The reported fault: an older, still current list in the signature, the
    // revoking one in the store.
    {"older_carried_newer_revoking_in_store", "20210101000000Z", 5, "20240101000000Z", 6, {Lista::Vazia},
     {Lista::Revoga}, -901},
    {"both_carried_revoking_last", "20210101000000Z", 5, "20240101000000Z", 6, {Lista::Vazia, Lista::Revoga}, {},
     -901},
    {"both_carried_revoking_first", "20210101000000Z", 5, "20240101000000Z", 6, {Lista::Revoga, Lista::Vazia}, {},
     -901},
    // The other way round: the newer list, current now, no longer lists the
    // certificate (a hold released), and its word stands.
    {"newer_empty_carried_older_revoking_in_store", "20240101000000Z", 6, "20210101000000Z", 5, {Lista::Vazia},
     {Lista::Revoga}, 1},
    // Same thisUpdate: the higher CRL number is the later list, whatever the
    // order the store gives them in.
    {"same_date_higher_number_revokes", "20240101000000Z", 7, "20240101000000Z", 8, {},
     {Lista::Revoga, Lista::Vazia}, -901},
    {"same_date_higher_number_empty", "20240101000000Z", 8, "20240101000000Z", 7, {},
     {Lista::Vazia, Lista::Revoga}, 1},
};

class VerifyCrlRecente : public BaseVerifyCom, public ::testing::WithParamInterface<CasoRecente> {
protected:
    // One list of the intermediate (DER), dated `thisUpdate`, numbered.
    static Bytes lista(Lista tipo, const char* thisUpdate, unsigned numero) {
        auto chave = fab::lerChave(pki("intermediate-ca.key"));
        auto emissor = fab::lerCertificado(pki("intermediate-ca.pem"));
        auto pessoa = fab::lerCertificado(pki("ee-person.pem"));
        fab::OpcoesCrl o;
        o.emissorDe = emissor.get();
        o.chave = chave.get();
        o.thisUpdate = thisUpdate;
        o.numeroConteudo = Bytes{static_cast<std::uint8_t>(numero)};
        if (tipo == Lista::Revoga) {
            const ASN1_INTEGER* serial = X509_get0_serialNumber(pessoa.get());
            fab::Revogado r;
            r.serial.assign(serial->data, serial->data + serial->length);
            r.data = "20200601000000Z";
            r.motivo = 1;
            o.revogados.push_back(r);
        }
        return fab::derDe(fab::fazerCrl(o).get());
    }
};

TEST_P(VerifyCrlRecente, TheNewestListDecidesForVerificadorAndCertificado) {
    const CasoRecente& c = GetParam();
    const Bytes vazia = lista(Lista::Vazia, c.thisUpdateVazia, c.numeroVazia);
    const Bytes revoga = lista(Lista::Revoga, c.thisUpdateRevoga, c.numeroRevoga);
    auto bytesDe = [&](Lista l) -> const Bytes& { return l == Lista::Vazia ? vazia : revoga; };

    auto ca = orv::crypt::CertificateStore::open(orv::crypt::StoreScope::CurrentUser, "CA");
    for (Lista l : c.naLoja)
        ca.addCrl(orv::crypt::CrlContext::fromDer(bytesDe(l)), orv::crypt::AddDisposition::Always);

    const fs::path doc = arvore.pasta() / "peticao.txt";
    gravarTexto(doc, "Peticao inicial.\n");
    const fs::path sig = arvore.pasta() / "peticao.txt.p7s";
    opensslAssina(doc, sig, {"ee-person"}, "sha256", false);
    auto m = orv::cms::SignedDataMessage::decodeFile(sig);
    for (Lista l : c.carregadas) m.addCrl(orv::cms::ByteView(bytesDe(l)));
    m.encodeToFile(sig);

    auto v = criar<IVerificador>("OrvSignerCOM.Verificador");
    ASSERT_TRUE(v);
    Bstr caminho(Bstr::attach(bstrFromUtf8(sig.string())));
    INT st = 0;
    ASSERT_EQ(v->verifiqueAssinatura(caminho.get(), &st), S_OK);
    ASSERT_EQ(st, 1);
    v->getStatusAssinatura(0, &st);
    EXPECT_EQ(st, 1);
    v->getStatusCertificado(0, &st);
    EXPECT_EQ(st, c.esperado) << "Verificador";
    BSTR b = nullptr;
    v->getHash(0, &b);
    const std::string hash = texto(b);
    ASSERT_EQ(hash.size(), 40u);

    // Certificado on the same certificate, with whatever the verification
    // left in the store, agrees.
    auto cert = criar<ICertificado>("OrvSignerCOM.Certificado");
    ASSERT_TRUE(cert);
    Bstr h(Bstr::attach(bstrFromUtf8(hash)));
    ASSERT_EQ(cert->inicialize(h.get()), S_OK);
    cert->status(&st);
    EXPECT_EQ(st, c.esperado) << "Certificado.status";
    cert->verificarCRL(&st);
    EXPECT_EQ(st, c.esperado) << "Certificado.verificarCRL";
}

INSTANTIATE_TEST_SUITE_P(Casos, VerifyCrlRecente, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<CasoRecente>& i) { return std::string(i.param.nome); });

}  // namespace
}  // namespace orv::signing::testing
