// The classes Certificado, CRL and Repositorio of OrvSignerCOM from C++:
// registered into each test's temporary registry with orv-regsvr, created
// with CoCreateInstance and called through their interfaces and through
// IDispatch. The CRL's values, the chain and the revocation are compared
// with what the openssl command line reads; the Certificado's getters are
// checked against the certificate library (CertComEncaminhamentoTest.cpp).

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <set>
#include <thread>

#include "CertComSupport.h"
#include "certificate-library/Codificacao.h"
#include "platform/cms/Bytes.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/DispatchImpl.h"
#include "platform/com/Object.h"
#include "platform/com/Runtime.h"
#include "platform/com/Variant.h"
#include "platform/com/testing/ChamadasCom.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CrlContext.h"
#include "platform/crypt/testing/CrlAlterada.h"
#include "platform/os/testing/NamedPipe.h"
#include "platform/os/testing/TempStateTree.h"
#include "signing-server/interfaces/ICRL.h"
#include "signing-server/interfaces/ICertificado.h"
#include "signing-server/interfaces/IRepositorio.h"

namespace orv::signing::testing {
namespace {

using namespace orv::com;
using orv::testing::criar;
using orv::testing::numero;
using orv::testing::Texto;
using orv::testing::texto;
using orv::testing::tomar;

constexpr int kNaoInicializado = -30031;

// A temporary state tree (with the test PKI in its stores, or bare) and the
// server registered into its registry.
template <class Arvore>
class Servidor {
public:
    // The members fuso and arvore are built before this body runs, so the UTC zone and the state
    // tree already exist when the server is registered and COM is started; the destructor body
    // likewise calls CoUninitialize before the tree is torn down.
    Servidor() {
        // Throws std::runtime_error with orv-regsvr's output when it exits non-zero, so a test
        // never runs against an unregistered server.
        registrarServidor();
        CoInitialize(nullptr);
    }
    ~Servidor() { CoUninitialize(); }
    // Declared before arvore, so it is constructed first and destroyed last, and the tree lives
    // entirely inside the UTC zone.
    FusoUtc fuso;
    Arvore arvore;
};

// One record of a certificate bundle: "<", the store word, a free text and
// the DER in hexadecimal, each between "<" and ">", then ">".
std::string registroPacote(const std::string& palavra, const std::string& texto, const fs::path& der) {
    // For example, palavra "ca" and texto "AC Intermediaria" give "<<ca><AC Intermediaria><HEX>>",
    // where HEX is binarioParaHex of the file's DER bytes.
    return "<<" + palavra + "><" + texto + "><" + orv::certlib::binarioParaHex(lerArquivo(der)) + ">>";
}

std::string base64De(const fs::path& der) { return orv::certlib::codificarBase64(lerArquivo(der)); }

// Builds the object from the Base64 of the test PKI's "<stem>.der". EXPECT_EQ, not ASSERT, so the
// object is returned even if loading fails and later checks report the failure.
ComPtr<ICertificado> certificadoDe(const std::string& stem) {
    auto c = criar<ICertificado>("OrvSignerCOM.Certificado");
    Texto b64(base64De(pki(stem + ".der")));
    EXPECT_EQ(c->InicializeCertBase64(b64), S_OK);
    return c;
}

// ---------------------------------------------------------------------------
// Every method of the three classes, through IDispatch, on an object that
// holds nothing: integers -30031 (with two exceptions), texts empty, objects
// null, and S_OK from Invoke. One walk of the type library's tables.

struct ClasseVazia {
    // ProgID passed to criar to create the object through the server's registration.
    const char* progId;
    // Gives the interface's type-library tables; the walk reads method names, DISPIDs, parameter
    // types and whether there is a retval from them.
    const InterfaceInfo& (*info)();
};

// One test instance per class; the instance name is the ProgID after "OrvSignerCOM.".
const ClasseVazia kClassesVazias[] = {
    {"OrvSignerCOM.Certificado", &ICertificado::typeInfo},
    {"OrvSignerCOM.CRL", &ICRL::typeInfo},
    {"OrvSignerCOM.Repositorio", &IRepositorio::typeInfo},
};

// Methods that fill the object, and the integers that are not -30031.
const std::set<std::string> kCarregam{"inicialize", "InicializeCertBase64", "inicializar"};
// The two getters that answer 0 on an empty object; every other integer getter must answer
// kNaoInicializado.
const std::map<std::string, int> kNumerosVazios{{"isAutoAssinada", 0}, {"getCountCertificados", 0}};

class CertComVazio : public ::testing::TestWithParam<ClasseVazia> {};

// Calls every non-loading method with neutral arguments and checks that each returns S_OK from
// Invoke and an "empty" result of its own type.
TEST_P(CertComVazio, EveryMethodAnswersAsNotInitialised) {
    // A bare tree is enough: nothing is loaded, so the PKI stores are never read.
    Servidor<orv::testing::TempStateTree> servidor;
    const ClasseVazia& classe = GetParam();
    auto objeto = criar<IDispatch>(classe.progId);
    ASSERT_TRUE(objeto);
    int chamados = 0;
    for (const MethodInfo& m : classe.info().methods()) {
        // Loading methods would fill the object and change every later answer, so they are
        // skipped.
        if (kCarregam.count(m.name)) continue;
        SCOPED_TRACE(m.name);
        std::vector<VARIANT> args(m.argumentCount());
        for (std::size_t i = 0; i < args.size(); ++i) {
            // Parameter i goes to the mirrored slot. For example, with two parameters, parameter 0
            // is stored in args[1] and parameter 1 in args[0].
            VARIANT& v = args[args.size() - 1 - i];  // rgvarg is in reverse order
            VariantInit(&v);
            // Texts get an empty BSTR, objects a null VT_DISPATCH (also for VT_UNKNOWN
            // parameters), and anything else the integer 0, which for indexed getters means index
            // 0.
            if (m.params[i].type == VT_BSTR) {
                v.vt = VT_BSTR;
                v.bstrVal = bstrFromUtf8("");
            } else if (m.params[i].type == VT_DISPATCH || m.params[i].type == VT_UNKNOWN) {
                v.vt = VT_DISPATCH;
                v.pdispVal = nullptr;
            } else {
                v.vt = VT_I4;
                v.lVal = 0;
            }
        }
        // No named arguments: DISPATCH_METHOD calls take only positional ones.
        DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
        VARIANT resultado;
        VariantInit(&resultado);
        // Receives the position of an argument Invoke rejects; the test needs it only so Invoke
        // has somewhere to write.
        UINT erroArg = 0;
        // ASSERT, so one failing Invoke ends the walk instead of checking a result that was never
        // set.
        ASSERT_EQ(objeto->Invoke(m.dispid, IID_NULL, 0, DISPATCH_METHOD, &params, &resultado, nullptr, &erroArg),
                  S_OK);
        ++chamados;
        // Methods with no retval are checked only for S_OK from Invoke.
        if (m.hasRetval()) {
            switch (resultado.vt) {
            case VT_BSTR:
                EXPECT_EQ(SysStringLen(resultado.bstrVal), 0u);
                break;
            case VT_I4:
            // VT_I4 and VT_INT are both read through lVal.
            case VT_INT: {
                const auto it = kNumerosVazios.find(m.name);
                // The default is kNaoInicializado; only names found in kNumerosVazios expect their
                // listed value.
                EXPECT_EQ(resultado.lVal, it == kNumerosVazios.end() ? kNaoInicializado : it->second);
                break;
            }
            case VT_DISPATCH:
            case VT_UNKNOWN:
                // VT_DISPATCH and VT_UNKNOWN results are both read as punkVal and must be null.
                EXPECT_EQ(resultado.punkVal, nullptr);
                break;
            default:
                // Any other result type is reported as a failure rather than skipped.
                ADD_FAILURE() << "result type " << resultado.vt;
            }
        }
        // Frees the result and the BSTRs allocated for the arguments before the next method.
        VariantClear(&resultado);
        for (auto& v : args) VariantClear(&v);
    }
    // Guards against a type library whose only methods are the skipped loading ones, which would
    // make the test pass without calling anything.
    EXPECT_GT(chamados, 0);
}

// substr(13) drops the 13 characters of "OrvSignerCOM.", leaving Certificado, CRL or Repositorio
// as the instance name.
INSTANTIATE_TEST_SUITE_P(CertComClasses, CertComVazio, ::testing::ValuesIn(kClassesVazias),
                         [](const auto& info) { return std::string(info.param.progId).substr(13); });

// DISPIDs run from 1 in slot order; 32 is not used: slot n has n - 6 up to
// slot 37 and n - 5 from slot 38 on.
TEST(CertComDispids, CertificadoLeavesThirtyTwoUnused) {
    Servidor<orv::testing::TempStateTree> servidor;
    auto objeto = criar<IDispatch>("OrvSignerCOM.Certificado");
    const auto& metodos = ICertificado::typeInfo().methods();
    // The slot arithmetic below is checked for exactly this many methods.
    ASSERT_EQ(metodos.size(), 88u);
    for (std::size_t i = 0; i < metodos.size(); ++i) {
        // The first method sits in vtable slot 7, after IUnknown's three and IDispatch's four.
        // Index 0 gives slot 7 and DISPID 1; index 30 gives slot 37 and DISPID 31; index 31 gives
        // slot 38 and DISPID 33, so 32 is skipped; index 87 gives DISPID 89.
        const int slot = static_cast<int>(i) + 7;
        EXPECT_EQ(metodos[i].dispid, slot <= 37 ? slot - 6 : slot - 5) << metodos[i].name;
        // Widens each char on its own, which keeps ASCII names as they are.
        std::u16string nome(metodos[i].name.begin(), metodos[i].name.end());
        LPOLESTR nomes[] = {nome.data()};
        DISPID id = 0;
        // The name lookup must agree with the table's DISPID for every method.
        ASSERT_EQ(objeto->GetIDsOfNames(IID_NULL, nomes, 1, 0, &id), S_OK);
        EXPECT_EQ(id, metodos[i].dispid);
    }
    DISPPARAMS nada{nullptr, nullptr, 0, 0};
    VARIANT r;
    VariantInit(&r);
    // Invoking the unused DISPID must fail as an unknown member rather than reach a neighbouring
    // method.
    EXPECT_EQ(objeto->Invoke(32, IID_NULL, 0, DISPATCH_METHOD, &nada, &r, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
}

// ---------------------------------------------------------------------------
// Certificado: every getter forwards to the certificate library's object
// (CertComEncaminhamentoTest.cpp), whose answers are compared with
// `openssl x509` in the library's tests.

// ---------------------------------------------------------------------------
// Certificado: lifecycle, checks, chain and revocation with the PKI in the
// stores.

TEST(CertComCertificadoEstado, ThumbprintLookupAndLifecycle) {
    // ArvoreComPki puts the test PKI in the stores; pessoa() is the thumbprint of the personal
    // certificate that the test expects getIdCertificado to report.
    Servidor<ArvoreComPki> servidor;
    auto c = criar<ICertificado>("OrvSignerCOM.Certificado");
    Texto hash(servidor.arvore.pessoa());
    // With a thumbprint, inicialize searches the stores for the certificate.
    ASSERT_EQ(c->inicialize(hash), S_OK);
    EXPECT_EQ(texto(c.get(), &ICertificado::getIdCertificado), servidor.arvore.pessoa());
    EXPECT_EQ(numero(c.get(), &ICertificado::existeChavePrivada), 1);
    EXPECT_EQ(numero(c.get(), &ICertificado::mostrarCertificado), -502) << "no viewer in the server's process";
    Texto lixo("nao e uma data");
    // An unreadable date is still answered with 1, but validity checked afterwards comes out
    // negative.
    EXPECT_EQ(numero(c.get(), &ICertificado::setDataVerifica, static_cast<BSTR>(lixo)), 1);
    EXPECT_LT(numero(c.get(), &ICertificado::verificarValidade), 0);

    // A thumbprint in no store: an initialised object without a certificate.
    Texto ausente("00112233445566778899AABBCCDDEEFF00112233");
    // A thumbprint that matches no store still returns S_OK: the object is initialised but holds
    // no certificate.
    ASSERT_EQ(c->inicialize(ausente), S_OK);
    EXPECT_EQ(texto(c.get(), &ICertificado::getIdCertificado), "");
    EXPECT_EQ(texto(c.get(), &ICertificado::getAssuntoCN), "");
    // This state is told apart from "not initialised" by -202 instead of kNaoInicializado.
    EXPECT_EQ(numero(c.get(), &ICertificado::status), -202);

    // After finalize the object is back to empty: status is kNaoInicializado and isAutoAssinada is
    // 0, per the exceptions in kNumerosVazios.
    ASSERT_EQ(c->finalize(), S_OK);
    EXPECT_EQ(numero(c.get(), &ICertificado::status), kNaoInicializado);
    EXPECT_EQ(numero(c.get(), &ICertificado::isAutoAssinada), 0);
    // The same object can be loaded again after finalize.
    ASSERT_EQ(c->inicialize(hash), S_OK);
    EXPECT_EQ(numero(c.get(), &ICertificado::status), 1);
}

// An extension value is bytes: each one, 0x80 to 0xFF included, arrives as
// the character of its own value, never as U+FFFD.
TEST(CertComCertificadoEstado, BinaryExtensionValueKeepsEveryByte) {
    Servidor<ArvoreComPki> servidor;
    // Generates the certificate in a "gerado" folder inside the tree, so it never touches the
    // PKI's own files.
    const Bytes der = certificadoComValorBinario(servidor.arvore.pasta() / "gerado");
    auto c = criar<ICertificado>("OrvSignerCOM.Certificado");
    Texto b64(orv::certlib::codificarBase64(der));
    ASSERT_EQ(c->InicializeCertBase64(b64), S_OK);
    // -1 means "not found"; the loop keeps the last index whose OID matches, and it asks for the
    // count again on every pass.
    int indice = -1;
    for (INT i = 0; i < numero(c.get(), &ICertificado::getCountExtensoes); ++i)
        if (texto(c.get(), &ICertificado::getExtensaoOID, i) == kOidValorBinario) indice = i;
    ASSERT_GE(indice, 0);
    BSTR valor = nullptr;
    ASSERT_EQ(c->getExtensaoValor(indice, &valor), S_OK);
    // Takes ownership of the returned BSTR so it is freed at the end of the scope, even when a
    // later ASSERT returns early.
    Bstr dono = Bstr::attach(valor);
    // 128 bytes (0x80 to 0xFF) must give 128 UTF-16 characters, one per byte.
    ASSERT_EQ(SysStringLen(valor), 128u);
    // Character k must be 0x80 + k. For example, k = 0 gives 0x80 and k = 127 gives 0xFF.
    for (UINT k = 0; k < 128; ++k) EXPECT_EQ(static_cast<unsigned>(valor[k]), 0x80u + k) << "character " << k;
}

TEST(CertComCertificadoEstado, ChainRevocationAndTheCrlOfTheLastCheck) {
    Servidor<ArvoreComPki> servidor;
    auto c = certificadoDe("ee-person");
    // Starts non-null so the test proves getLCR writes null rather than leaving the pointer
    // untouched.
    ICRL* nenhuma = reinterpret_cast<ICRL*>(1);
    ASSERT_EQ(c->getLCR(&nenhuma), S_OK);
    EXPECT_EQ(nenhuma, nullptr) << "no revocation check yet";

    EXPECT_EQ(numero(c.get(), &ICertificado::verificarCadeiaCertificacao), 0);
    // Chain order runs from the end entity at index 0 to the root at index 2.
    const char* cadeia[] = {"ee-person", "intermediate-ca", "root-ca"};
    ASSERT_EQ(numero(c.get(), &ICertificado::getCountCertificadosCadeia), 3);
    for (int i = 0; i < 3; ++i) {
        // openssl prints "sha1 Fingerprint=AB:CD:..."; the colons are removed so the text compares
        // with getHashCadeiaCertificacao's colon-free hex.
        std::string d = valorOpenssl(openssl({"x509", "-in", pki(std::string(cadeia[i]) + ".pem").string(), "-noout",
                                              "-fingerprint", "-sha1"}),
                                     "sha1 Fingerprint");
        d.erase(std::remove(d.begin(), d.end(), ':'), d.end());
        EXPECT_EQ(texto(c.get(), &ICertificado::getHashCadeiaCertificacao, i), d);
        EXPECT_EQ(numero(c.get(), &ICertificado::getErrorCadeiaCertificacao, i), 0);
    }
    // An index just past the three-element chain gives an empty text.
    EXPECT_EQ(texto(c.get(), &ICertificado::getHashCadeiaCertificacao, 3), "");

    EXPECT_EQ(numero(c.get(), &ICertificado::existeCRL), 1);
    EXPECT_EQ(numero(c.get(), &ICertificado::verificarCRL), 1);
    EXPECT_EQ(numero(c.get(), &ICertificado::status), 1);
    ComPtr<ICRL> a, b;
    // After verificarCRL, getLCR reports the CRL used by that check.
    ASSERT_EQ(c->getLCR(a.put()), S_OK);
    ASSERT_EQ(c->getLCR(b.put()), S_OK);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get()) << "a new object on each call";
    const std::string crl = pki("intermediate-ca.crl").string();
    // openssl prints the CRL number in hexadecimal, so stoi parses base 16. For example, "0A"
    // gives 10; a "0x" prefix would also be accepted.
    EXPECT_EQ(numero(a.get(), &ICRL::getNumeroLista),
              std::stoi(valorOpenssl(openssl({"crl", "-in", crl, "-inform", "DER", "-noout", "-crlnumber"}),
                                     "crlNumber"),
                        nullptr, 16));
    EXPECT_EQ(texto(a.get(), &ICRL::getEmissorCN), "AC Intermediaria Teste Orv");

    // The revoked certificate: reason and date as openssl crl reads them.
    auto r = certificadoDe("ee-revoked");
    // The revoked certificate gives -901 from the check and keeps -901 as its status.
    EXPECT_EQ(numero(r.get(), &ICertificado::verificarCRL), -901);
    EXPECT_EQ(numero(r.get(), &ICertificado::status), -901);
    // In openssl's text, the line after a revoked serial holds "Revocation Date: <date>"; the part
    // after ": " is the date. If the serial is never found, data stays empty and dataDoOpenssl
    // throws.
    const auto linhas = linhasDe(openssl({"crl", "-in", crl, "-inform", "DER", "-noout", "-text"}));
    std::string data;
    for (std::size_t i = 0; i < linhas.size(); ++i)
        if (linhas[i].find("Serial Number: 0A0205") != std::string::npos)
            data = linhas[i + 1].substr(linhas[i + 1].find(": ") + 2);
    EXPECT_EQ(texto(r.get(), &ICertificado::getDataRevogacao), dataDoOpenssl(data));
    // The reason is a two-digit text, not a name.
    EXPECT_EQ(texto(r.get(), &ICertificado::getMotivoRevogacao), "01") << "keyCompromise";
}

// ---------------------------------------------------------------------------
// setCRL takes only this server's CRL objects, whose signature verifies with
// the issuer's key; anything else gives -710.

// An ICRL made outside the server, answering like the real one.
class CrlAlheia : public Object<CrlAlheia, DispatchImpl<ICRL>> {
public:
    HRESULT getDataInicio(BSTR* r) override { return vazio(r); }
    HRESULT getDataTermino(BSTR* r) override { return vazio(r); }
    HRESULT getAlgoritmoAssinatura(BSTR* r) override { return vazio(r); }
    // Gives the genuine intermediate CA's CN, so a check of the issuer name alone would accept
    // this object.
    HRESULT getEmissorCN(BSTR* r) override { *r = bstrFromUtf8("AC Intermediaria Teste Orv"); return S_OK; }
    HRESULT getEmissorC(BSTR* r) override { return vazio(r); }
    HRESULT getEmissorO(BSTR* r) override { return vazio(r); }
    HRESULT getEmissorOU(BSTR* r) override { return vazio(r); }
    HRESULT getEmissorL(BSTR* r) override { return vazio(r); }
    HRESULT getEmissorS(BSTR* r) override { return vazio(r); }
    HRESULT getEmissorE(BSTR* r) override { return vazio(r); }
    HRESULT getEmissor(BSTR* r) override { return vazio(r); }
    // Plausible numbers and success codes everywhere, so only a check of where the object came
    // from can refuse it.
    HRESULT getNumeroLista(INT* r) override { *r = 2; return S_OK; }
    HRESULT getMultiplosEmissorOU(INT, BSTR* r) override { return vazio(r); }
    HRESULT getVersao(INT* r) override { *r = 1; return S_OK; }
    HRESULT visualizarLCR(INT* r) override { *r = 1; return S_OK; }
    HRESULT inicializar(BSTR, INT* r) override { *r = 1; return S_OK; }
    HRESULT finalizar() override { return S_OK; }
    HRESULT instalar(INT* r) override { *r = 1; return S_OK; }

private:
    // A null BSTR is COM's empty string.
    static HRESULT vazio(BSTR* r) {
        *r = nullptr;
        return S_OK;
    }
};

// Arquivo loads a PKI file; Vazia loads a path that does not exist, which gives an empty CRL;
// Finalizada loads one and then finalises it; Alheia is CrlAlheia; Nula passes a null pointer.
enum class FonteCrl { Arquivo, Vazia, Finalizada, Alheia, Nula };
struct CasoSetCrl {
    const char* nome;
    FonteCrl fonte;
    const char* arquivo;  // for Arquivo
    // Expected setCRL result: 1 only for the issuer's current list, in DER or PEM.
    int esperado;
};

const CasoSetCrl kCasosSetCrl[] = {
    {"IssuersCurrentList", FonteCrl::Arquivo, "intermediate-ca.crl", 1},
    {"IssuersListInPem", FonteCrl::Arquivo, "intermediate-ca.crl.pem", 1},
    {"ForgedSignature", FonteCrl::Arquivo, "intermediate-ca-forged.crl", -710},
    {"AnotherIssuersList", FonteCrl::Arquivo, "root-ca.crl", -710},
    {"ExpiredList", FonteCrl::Arquivo, "intermediate-ca-expired.crl", -710},
    {"EmptyCrlObject", FonteCrl::Vazia, nullptr, -710},
    {"FinalisedCrlObject", FonteCrl::Finalizada, nullptr, -710},
    {"ForeignIcrl", FonteCrl::Alheia, nullptr, -710},
    {"NullIcrl", FonteCrl::Nula, nullptr, -710},
};

class CertComSetCrl : public ::testing::TestWithParam<CasoSetCrl> {};

TEST_P(CertComSetCrl, OnlyThisServersVerifiedCrlIsTaken) {
    Servidor<ArvoreComPki> servidor;
    const CasoSetCrl& caso = GetParam();
    auto c = certificadoDe("ee-person");
    ComPtr<ICRL> crl;
    if (caso.fonte == FonteCrl::Alheia) {
        ASSERT_EQ(CrlAlheia::create(crl), S_OK);
    } else if (caso.fonte != FonteCrl::Nula) {
        crl = criar<ICRL>("OrvSignerCOM.CRL");
        // Vazia and Finalizada have no file, so they load a path that does not exist, which
        // inicializar accepts with 1.
        const std::string caminho = caso.arquivo ? pki(caso.arquivo).string() : "/nao/existe.crl";
        Texto arquivo(caminho);
        // Loading gives 1 even for forged, foreign or expired lists: the signature and the issuer
        // are judged only by setCRL.
        EXPECT_EQ(numero(crl.get(), &ICRL::inicializar, static_cast<BSTR>(arquivo)), 1);
        if (caso.fonte == FonteCrl::Finalizada) crl->finalizar();
    }
    // For Nula, crl.get() is null, and setCRL must still answer -710 rather than fail.
    EXPECT_EQ(numero(c.get(), &ICertificado::setCRL, crl.get()), caso.esperado);
    // A CRL that was refused is never the one the certificate reports.
    ComPtr<ICRL> devolvida;
    // getLCR must leave the certificate without any refused CRL, while an accepted one is
    // reported.
    ASSERT_EQ(c->getLCR(devolvida.put()), S_OK);
    if (caso.esperado != 1) EXPECT_FALSE(devolvida);
    else ASSERT_TRUE(devolvida);
}

INSTANTIATE_TEST_SUITE_P(CertComCasos, CertComSetCrl, ::testing::ValuesIn(kCasosSetCrl),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST(CertComSetCrlEstado, NotInitialisedComesFirst) {
    Servidor<orv::testing::TempStateTree> servidor;
    auto c = criar<ICertificado>("OrvSignerCOM.Certificado");
    auto crl = criar<ICRL>("OrvSignerCOM.CRL");
    // The certificate's empty state is reported before the CRL argument is looked at.
    EXPECT_EQ(numero(c.get(), &ICertificado::setCRL, crl.get()), kNaoInicializado);
}

// ---------------------------------------------------------------------------
// Proxy credentials: taken by an initialised object only, never written to
// any file of the state tree.

TEST(CertComProxy, CredentialsStayInMemory) {
    Servidor<ArvoreComPki> servidor;
    // A certificate that holds nothing refuses the credentials with kNaoInicializado.
    auto vazio = criar<ICertificado>("OrvSignerCOM.Certificado");
    Texto login("usuario.proxy.secreto");
    Texto senha("SenhaDoProxy#123");
    EXPECT_EQ(numero(vazio.get(), &ICertificado::setLoginProxy, static_cast<BSTR>(login)), kNaoInicializado);
    EXPECT_EQ(numero(vazio.get(), &ICertificado::setSenhaProxy, static_cast<BSTR>(senha)), kNaoInicializado);

    {
        // The inner scope releases the object before the tree is scanned, so anything written when
        // it is destroyed is also seen.
        auto c = certificadoDe("ee-person");
        EXPECT_EQ(numero(c.get(), &ICertificado::setLoginProxy, static_cast<BSTR>(login)), 1);
        EXPECT_EQ(numero(c.get(), &ICertificado::setSenhaProxy, static_cast<BSTR>(senha)), 1);
        EXPECT_EQ(numero(c.get(), &ICertificado::status), 1);
        // The chain check runs with credentials set, so any network path that might use them is
        // exercised.
        EXPECT_EQ(numero(c.get(), &ICertificado::verificarCadeiaCertificacao), 0);
        c->finalize();
    }
    // Every regular file under the tree root is read as raw bytes and searched for either
    // credential text.
    for (const auto& entrada : fs::recursive_directory_iterator(servidor.arvore.raiz())) {
        if (!entrada.is_regular_file()) continue;
        const Bytes b = lerArquivo(entrada.path());
        const std::string conteudo(b.begin(), b.end());
        EXPECT_EQ(conteudo.find("SenhaDoProxy#123"), std::string::npos) << entrada.path();
        EXPECT_EQ(conteudo.find("usuario.proxy.secreto"), std::string::npos) << entrada.path();
    }
}

// ---------------------------------------------------------------------------
// CRL: every getter against openssl crl.

struct CasoCrl {
    const char* arquivo;
    const char* formato;
};

class CertComCRL : public ::testing::TestWithParam<CasoCrl> {};

// For each CRL file, every getter is compared with openssl crl's view of the same file.
TEST_P(CertComCRL, GettersAgreeWithOpenssl) {
    Servidor<orv::testing::TempStateTree> servidor;
    const std::string caminho = pki(GetParam().arquivo).string();
    const std::string formato = GetParam().formato;
    auto crl = criar<ICRL>("OrvSignerCOM.CRL");
    Texto arquivo(caminho);
    ASSERT_EQ(numero(crl.get(), &ICRL::inicializar, static_cast<BSTR>(arquivo)), 1);
    ICRL* o = crl.get();

    const std::string s = openssl({"crl", "-in", caminho, "-inform", formato, "-noout", "-lastupdate", "-nextupdate",
                                   "-crlnumber"});
    // Both dates go through dataDoOpenssl; FusoUtc makes the object's local time equal to UTC, so
    // the texts match exactly.
    EXPECT_EQ(texto(o, &ICRL::getDataInicio), dataDoOpenssl(valorOpenssl(s, "lastUpdate")));
    EXPECT_EQ(texto(o, &ICRL::getDataTermino), dataDoOpenssl(valorOpenssl(s, "nextUpdate")));
    EXPECT_EQ(numero(o, &ICRL::getNumeroLista), std::stoi(valorOpenssl(s, "crlNumber"), nullptr, 16));
    const std::string t = openssl({"crl", "-in", caminho, "-inform", formato, "-noout", "-text"});
    // openssl's "Version 2 (0x1)" maps to 1; any other version maps to 0.
    EXPECT_EQ(numero(o, &ICRL::getVersao), t.find("Version 2 (0x1)") != std::string::npos ? 1 : 0);
    // SHA-256 with RSA has no name in the server's table of algorithm names.
    ASSERT_NE(t.find("sha256WithRSAEncryption"), std::string::npos);
    EXPECT_EQ(texto(o, &ICRL::getAlgoritmoAssinatura), "");

    // nomeOpenssl relabels ST as S and emailAddress as E, matching the getter names.
    const NomeOpenssl emissor = nomeOpenssl("crl", caminho, "-issuer", formato);
    EXPECT_EQ(texto(o, &ICRL::getEmissorCN), emissor.primeiro("CN"));
    EXPECT_EQ(texto(o, &ICRL::getEmissorC), emissor.primeiro("C"));
    EXPECT_EQ(texto(o, &ICRL::getEmissorO), emissor.primeiro("O"));
    const auto ous = emissor.valores("OU");
    // Of several OUs, the object answers with the last one in encoded order.
    EXPECT_EQ(texto(o, &ICRL::getEmissorOU), ous.empty() ? "" : ous.back());
    EXPECT_EQ(texto(o, &ICRL::getEmissorL), emissor.primeiro("L"));
    EXPECT_EQ(texto(o, &ICRL::getEmissorS), emissor.primeiro("S"));
    EXPECT_EQ(texto(o, &ICRL::getEmissorE), emissor.primeiro("E"));
    // The full issuer is one "label = value" line per attribute, in encoded order, with the same
    // labels as above.
    EXPECT_EQ(texto(o, &ICRL::getEmissor), emissor.texto());
    EXPECT_EQ(texto(o, &ICRL::getMultiplosEmissorOU, 0), "") << "the object keeps one OU only";
}

INSTANTIATE_TEST_SUITE_P(CertComPki, CertComCRL,
                         ::testing::Values(CasoCrl{"intermediate-ca.crl", "DER"},
                                           CasoCrl{"intermediate-ca.crl.pem", "PEM"},
                                           CasoCrl{"root-ca.crl", "DER"},
                                           CasoCrl{"intermediate-ca-expired.crl", "DER"}),
                         [](const auto& info) {
                             // Test names allow only letters, digits and underscores. For example,
                             // "intermediate-ca.crl.pem" becomes "intermediate_ca_crl_pem".
                             std::string n = info.param.arquivo;
                             std::replace(n.begin(), n.end(), '-', '_');
                             std::replace(n.begin(), n.end(), '.', '_');
                             return n;
                         });

TEST(CertComCRLEstado, LoadingMissingAndBadFiles) {
    Servidor<orv::testing::TempStateTree> servidor;
    auto crl = criar<ICRL>("OrvSignerCOM.CRL");
    Texto bom(pki("intermediate-ca.crl").string());
    // A good list is loaded first so the failed loads below can be shown to leave it in place.
    ASSERT_EQ(numero(crl.get(), &ICRL::inicializar, static_cast<BSTR>(bom)), 1);

    // Not a CRL: -30031 and the object keeps what it held.
    const fs::path lixo = servidor.arvore.root() / "lixo.crl";
    gravarTexto(lixo, "isto nao e uma lista de certificados revogados");
    Texto ruim(lixo.string());
    // A file that is not a CRL is refused with kNaoInicializado, and the issuer CN read earlier is
    // still reported.
    EXPECT_EQ(numero(crl.get(), &ICRL::inicializar, static_cast<BSTR>(ruim)), kNaoInicializado);
    EXPECT_EQ(texto(crl.get(), &ICRL::getEmissorCN), "AC Intermediaria Teste Orv");
    const fs::path armadura = servidor.arvore.root() / "armadura.crl";
    // PEM armour of a certificate is not a CRL either; the version of the earlier list survives
    // this refusal too.
    gravarTexto(armadura, "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n");
    Texto semMarcas(armadura.string());
    EXPECT_EQ(numero(crl.get(), &ICRL::inicializar, static_cast<BSTR>(semMarcas)), kNaoInicializado);
    EXPECT_EQ(numero(crl.get(), &ICRL::getVersao), 1);

    // A missing file makes an empty CRL: 1, then empty answers.
    Texto ausente((servidor.arvore.root() / "nao-existe.crl").string());
    // Unlike a bad file, a missing file succeeds and replaces what was held with an empty CRL,
    // whose getters give empty texts and kNaoInicializado.
    EXPECT_EQ(numero(crl.get(), &ICRL::inicializar, static_cast<BSTR>(ausente)), 1);
    EXPECT_EQ(texto(crl.get(), &ICRL::getEmissorCN), "");
    EXPECT_EQ(texto(crl.get(), &ICRL::getDataInicio), "");
    EXPECT_EQ(numero(crl.get(), &ICRL::getVersao), kNaoInicializado);
    EXPECT_EQ(numero(crl.get(), &ICRL::getNumeroLista), kNaoInicializado);
    // Installing an empty CRL is a success with nothing to install.
    EXPECT_EQ(numero(crl.get(), &ICRL::instalar), 1) << "an empty CRL installs nothing";

    crl->finalizar();
    // After finalizar, installing and showing both answer as not initialised.
    EXPECT_EQ(numero(crl.get(), &ICRL::instalar), kNaoInicializado);
    EXPECT_EQ(numero(crl.get(), &ICRL::visualizarLCR), kNaoInicializado);
}

TEST(CertComCRLEstado, InstallsOnceAndRefusesForgeries) {
    Servidor<orv::testing::TempStateTree> servidor;
    // The issuer goes into "CA" through the Repositorio class.
    auto repositorio = criar<IRepositorio>("OrvSignerCOM.Repositorio");
    Texto ca("CA");
    // Location 0 is the current user; the issuer must be in "CA" so that instalar can verify the
    // lists against its key.
    repositorio->inicialize(ca, 0);
    Texto intermediaria(pki("intermediate-ca.der").string());
    ASSERT_EQ(numero(repositorio.get(), &IRepositorio::adicionar, static_cast<BSTR>(intermediaria), 0), 1);

    struct Caso {
        const char* arquivo;
        int esperado;
    };
    // Order matters. The forged list is refused with -713 and never stored; the genuine list
    // installs with 1; installing it again gives -711, and so does the same list in PEM, so
    // duplicates are recognised by content, not by encoding.
    const Caso casos[] = {
        {"intermediate-ca-forged.crl", -713},
        {"intermediate-ca.crl", 1},
        {"intermediate-ca.crl", -711},
        {"intermediate-ca.crl.pem", -711},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.arquivo);
        // A fresh object for each case, so no state carries over between installs.
        auto crl = criar<ICRL>("OrvSignerCOM.CRL");
        Texto arquivo(pki(caso.arquivo).string());
        ASSERT_EQ(numero(crl.get(), &ICRL::inicializar, static_cast<BSTR>(arquivo)), 1);
        EXPECT_EQ(numero(crl.get(), &ICRL::instalar), caso.esperado);
    }
    // One CRL in the user's "CA" folder, the genuine one.
    int crls = 0;
    // Every regular file of the user's directory is compared byte for byte: exactly one equals the
    // genuine DER, and none equals the forged list.
    for (const auto& e : fs::recursive_directory_iterator(servidor.arvore.userDir())) {
        if (!e.is_regular_file()) continue;
        if (lerArquivo(e.path()) == lerArquivo(pki("intermediate-ca.crl"))) ++crls;
        EXPECT_NE(lerArquivo(e.path()), lerArquivo(pki("intermediate-ca-forged.crl"))) << e.path();
    }
    EXPECT_EQ(crls, 1);
}

// A list signed by its CA with one entry that does not read (ee-revoked's
// reasonCode OID made malformed, 55 1D 15 -> 55 1D 95, the list signed
// again): CRL.inicializar refuses it and holds nothing to install; a copy
// that reached the stores by other means is no CRL (-705), never proof that
// the certificate it revokes is not revoked.
TEST(CertComCRLEstado, AListWithAnEntryThatDoesNotReadIsNoList) {
    Servidor<ArvoreComPki> servidor;
    const Bytes genuina = lerArquivo(pki("intermediate-ca.crl"));
    // The damaged list is signed again with the CA's key, so its signature verifies and only the
    // unreadable entry makes it fail.
    const Bytes danificada = orv::crypt::testing::crlComMotivoIlegivel(genuina, pki("intermediate-ca.key"));
    const fs::path arquivo = servidor.arvore.raiz() / "danificada.crl";
    gravarArquivo(arquivo, danificada);
    auto crl = criar<ICRL>("OrvSignerCOM.CRL");
    Texto caminho(arquivo.string());
    // inicializar refuses the whole list, so instalar has nothing held and also answers as not
    // initialised.
    EXPECT_EQ(numero(crl.get(), &ICRL::inicializar, static_cast<BSTR>(caminho)), kNaoInicializado);
    EXPECT_EQ(numero(crl.get(), &ICRL::instalar), kNaoInicializado);

    // With the genuine list: revoked. Then the genuine list gone and the
    // damaged one among the local machine's lists: no CRL for either.
    EXPECT_EQ(numero(certificadoDe("ee-revoked").get(), &ICertificado::verificarCRL), -901);
    EXPECT_EQ(numero(certificadoDe("ee-person").get(), &ICertificado::verificarCRL), 1);
    using namespace orv::crypt;
    // Removes the genuine list from the current user's "CA" store by its SHA-1, so only the
    // damaged one remains for the revocation check to find.
    ASSERT_TRUE(CertificateStore::open(StoreScope::CurrentUser, "CA")
                    .removeCrl(CrlContext::fromDer(ByteView(genuina)).sha1()));
    const fs::path pasta = servidor.arvore.raiz() / "machine" / "stores" / "CA" / "crls";
    fs::create_directories(pasta);
    // The damaged list is written straight into the machine store's folder, named by its
    // thumbprint plus ".der"; it is read with CrlEntries::OnFirstUse, unlike the genuine list
    // above.
    gravarArquivo(pasta / (CrlContext::fromDer(ByteView(danificada), CrlEntries::OnFirstUse).thumbprint() + ".der"),
                  danificada);
    // The unreadable list means no CRL (-705) for the revoked certificate, in both the check and
    // the status, and not "not revoked".
    EXPECT_EQ(numero(certificadoDe("ee-revoked").get(), &ICertificado::verificarCRL), -705);
    EXPECT_EQ(numero(certificadoDe("ee-revoked").get(), &ICertificado::status), -705);
    // The certificate that is not on the list also gets -705, not 1.
    EXPECT_EQ(numero(certificadoDe("ee-person").get(), &ICertificado::verificarCRL), -705);
}

TEST(CertComCRLEstado, ShowsTheListThroughTheDesktopHandler) {
    Servidor<orv::testing::TempStateTree> servidor;
    // A stand-in for xdg-open that says the file it was given.
    const fs::path bin = servidor.arvore.root() / "bin";
    fs::create_directories(bin);
    // The pipe carries the path from the script to the test; reading it waits for the script to
    // write.
    orv::testing::NamedPipe aberto(servidor.arvore.root() / "aberto");
    // The script named xdg-open writes its first argument, the path it was asked to open, into the
    // pipe.
    gravarTexto(bin / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + aberto.path().string() + "'\n");
    // owner_all gives the owner execute permission, so the script can be run.
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const char* pathAntes = std::getenv("PATH");
    // The bin folder comes first in PATH so this script is found before any other xdg-open; a
    // fallback PATH is used if none was set.
    servidor.arvore.set("PATH", bin.string() + ":" + (pathAntes ? pathAntes : "/usr/bin:/bin"));

    auto crl = criar<ICRL>("OrvSignerCOM.CRL");
    Texto arquivo(pki("intermediate-ca.crl").string());
    ASSERT_EQ(numero(crl.get(), &ICRL::inicializar, static_cast<BSTR>(arquivo)), 1);
    EXPECT_EQ(numero(crl.get(), &ICRL::visualizarLCR), 1);
    // Waits up to ten seconds for the path the list was shown from.
    const fs::path mostrado(aberto.read(std::chrono::seconds(10)));
    EXPECT_EQ(mostrado.extension(), ".crl");
    // The shown file has the .crl extension and the same bytes as the loaded list.
    EXPECT_EQ(lerArquivo(mostrado), lerArquivo(pki("intermediate-ca.crl")));
}

// ---------------------------------------------------------------------------
// Repositorio.

TEST(CertComRepositorio, ListsAndExportsTheStore) {
    Servidor<ArvoreComPki> servidor;
    auto r = criar<IRepositorio>("OrvSignerCOM.Repositorio");
    Texto my("MY");
    // Location 0 is the current user's "MY" store, where ArvoreComPki puts the personal
    // certificate only.
    r->inicialize(my, 0);
    ASSERT_EQ(numero(r.get(), &IRepositorio::getCountCertificados), 1);
    ComPtr<ICertificado> c;
    ASSERT_EQ(r->getCertificado(0, c.put()), S_OK);
    ASSERT_TRUE(c);
    EXPECT_EQ(texto(c.get(), &ICertificado::getIdCertificado), servidor.arvore.pessoa());
    ComPtr<ICertificado> alem;
    // Indices past the end, and negative ones, return S_OK with a null object rather than an
    // error.
    ASSERT_EQ(r->getCertificado(1, alem.put()), S_OK);
    EXPECT_FALSE(alem);
    ASSERT_EQ(r->getCertificado(-1, alem.put()), S_OK);
    EXPECT_FALSE(alem);

    const std::string b64 = texto(r.get(), &IRepositorio::getCertificadoBase64, 0);
    const auto linhas = linhasDe(b64);
    // Every line of the export except the last holds 76 characters.
    for (std::size_t i = 0; i + 1 < linhas.size(); ++i) EXPECT_EQ(linhas[i].size(), 76u);
    // Passes when there is no line break at all; otherwise the first '\n' must follow a '\r'.
    EXPECT_EQ(b64.find('\n') == std::string::npos || b64[b64.find('\n') - 1] == '\r', true) << "CR LF line ends";
    EXPECT_EQ(orv::certlib::decodificarBase64(b64), lerArquivo(pki("ee-person.der")));
    // An index past the end exports an empty text.
    EXPECT_EQ(texto(r.get(), &IRepositorio::getCertificadoBase64, 1), "");

    // The Certificado outlives the Repositorio.
    r = nullptr;
    // The Certificado still answers after the last reference to the Repositorio is released.
    EXPECT_EQ(texto(c.get(), &ICertificado::getAssuntoCN), "FULANO DE TAL DA SILVA:12345678909");
}

TEST(CertComRepositorio, AddsFromFileHexBase64AndBundle) {
    Servidor<orv::testing::TempStateTree> servidor;
    auto r = criar<IRepositorio>("OrvSignerCOM.Repositorio");
    Texto nome("Clientes");
    r->inicialize(nome, 0);
    EXPECT_EQ(numero(r.get(), &IRepositorio::getCountCertificados), 0);

    const Bytes person = lerArquivo(pki("ee-person.der"));
    const Bytes company = lerArquivo(pki("ee-company.der"));
    const Bytes tsa = lerArquivo(pki("tsa.der"));
    Texto arquivo(pki("ee-person.der").string());
    Texto hex(orv::certlib::binarioParaHex(company));
    Texto b64(orv::certlib::codificarBase64(tsa));
    // The second argument gives the input's form, as used here: 0 a file path, 1 hexadecimal, 2
    // Base64.
    EXPECT_EQ(numero(r.get(), &IRepositorio::adicionar, static_cast<BSTR>(arquivo), 0), 1);
    EXPECT_EQ(numero(r.get(), &IRepositorio::adicionar, static_cast<BSTR>(hex), 1), 1);
    EXPECT_EQ(numero(r.get(), &IRepositorio::adicionar, static_cast<BSTR>(b64), 2), 1);
    // Adding writes to the store, but the object's list is read only by inicialize, so the count
    // stays 0 until it is called again.
    EXPECT_EQ(numero(r.get(), &IRepositorio::getCountCertificados), 0) << "the list is not refreshed";
    Texto hexRuim("0G");
    // "0G" is not hexadecimal and gives -801; empty Base64 gives -1001.
    EXPECT_EQ(numero(r.get(), &IRepositorio::adicionar, static_cast<BSTR>(hexRuim), 1), -801);
    Texto vazio("");
    EXPECT_EQ(numero(r.get(), &IRepositorio::adicionar, static_cast<BSTR>(vazio), 2), -1001);

    r->inicialize(nome, 0);
    ASSERT_EQ(numero(r.get(), &IRepositorio::getCountCertificados), 3);
    // BytesLess orders the byte strings, so the three exports can be compared whatever order the
    // store lists them in.
    std::set<Bytes, orv::cms::BytesLess> exportados;
    for (int i = 0; i < 3; ++i)
        exportados.insert(orv::certlib::decodificarBase64(texto(r.get(), &IRepositorio::getCertificadoBase64, i)));
    EXPECT_EQ(exportados, (std::set<Bytes, orv::cms::BytesLess>{person, company, tsa}));
    // Handed-out objects look the thumbprint up in the user's usual stores,
    // not in this one: listed and exported, but nothing loaded.
    ComPtr<ICertificado> c;
    // The object handed out searches for its thumbprint in the usual stores, not in "Clientes", so
    // it is initialised but empty (-202).
    ASSERT_EQ(r->getCertificado(0, c.put()), S_OK);
    ASSERT_TRUE(c);
    EXPECT_EQ(texto(c.get(), &ICertificado::getIdCertificado), "");
    EXPECT_EQ(numero(c.get(), &ICertificado::status), -202);

    // The local machine's store of the same name is another store.
    auto maquina = criar<IRepositorio>("OrvSignerCOM.Repositorio");
    // Location 1 is the local machine, a separate store from the current user's "Clientes".
    maquina->inicialize(nome, 1);
    EXPECT_EQ(numero(maquina.get(), &IRepositorio::getCountCertificados), 0);
    EXPECT_EQ(numero(maquina.get(), &IRepositorio::adicionar, static_cast<BSTR>(arquivo), 0), 1);
    maquina->inicialize(nome, 1);
    ASSERT_EQ(numero(maquina.get(), &IRepositorio::getCountCertificados), 1);
    EXPECT_EQ(orv::certlib::decodificarBase64(texto(maquina.get(), &IRepositorio::getCertificadoBase64, 0)), person);

    // A bundle: each record names the store its certificate goes to.
    const fs::path pacote = servidor.arvore.root() / "certificados.cer";
    // Two records separated by CR LF: "ca" sends the intermediate CA to the user's "CA" store, and
    // "normal" sends the other certificate to its own store.
    gravarTexto(pacote, registroPacote("ca", "AC Intermediaria", pki("intermediate-ca.der")) + "\r\n" +
                            registroPacote("normal", "Sem extensoes", pki("ee-noext.der")) + "\r\n");
    Texto bundle(pacote.string());
    const int status = numero(r.get(), &IRepositorio::adicionarDoArquivo, static_cast<BSTR>(bundle));
    EXPECT_EQ(status, 1);
    auto ca = criar<IRepositorio>("OrvSignerCOM.Repositorio");
    Texto nomeCa("CA");
    ca->inicialize(nomeCa, 0);
    bool achou = false;
    // The intermediate CA's DER must be among the certificates exported from the user's "CA"
    // store.
    for (int i = 0; i < numero(ca.get(), &IRepositorio::getCountCertificados); ++i)
        achou |= orv::certlib::decodificarBase64(texto(ca.get(), &IRepositorio::getCertificadoBase64, i)) ==
                 lerArquivo(pki("intermediate-ca.der"));
    EXPECT_TRUE(achou);
}

// Adding to "Root" goes through the trust gate: with no confirmation
// registered by the host, the store refuses and stays as it was.
TEST(CertComRepositorio, RootNeedsTheConfirmationGate) {
    Servidor<orv::testing::TempStateTree> servidor;
    auto r = criar<IRepositorio>("OrvSignerCOM.Repositorio");
    // The gate applies whatever the casing of the store name.
    for (const char* nome : {"Root", "ROOT", "root"}) {
        SCOPED_TRACE(nome);
        Texto loja(nome);
        r->inicialize(loja, 0);
        Texto raiz(pki("unrelated-root.der").string());
        // Both a file path and Base64 are refused with -1001.
        EXPECT_EQ(numero(r.get(), &IRepositorio::adicionar, static_cast<BSTR>(raiz), 0), -1001);
        Texto b64(base64De(pki("root-ca.der")));
        EXPECT_EQ(numero(r.get(), &IRepositorio::adicionar, static_cast<BSTR>(b64), 2), -1001);
        // Re-initialising reads the store again, so a count of 0 shows nothing was written.
        r->inicialize(loja, 0);
        EXPECT_EQ(numero(r.get(), &IRepositorio::getCountCertificados), 0);
    }
    // A bundle's "root" records pass the same gate.
    const fs::path pacote = servidor.arvore.root() / "raiz.cer";
    gravarTexto(pacote, registroPacote("root", "Raiz alheia", pki("unrelated-root.der")));
    Texto bundle(pacote.string());
    // A bundle whose only record is "root" is refused with the same -1001, and the store stays
    // empty.
    EXPECT_EQ(numero(r.get(), &IRepositorio::adicionarDoArquivo, static_cast<BSTR>(bundle)), -1001);
    Texto root("Root");
    r->inicialize(root, 0);
    EXPECT_EQ(numero(r.get(), &IRepositorio::getCountCertificados), 0);
}

TEST(CertComRepositorio, LocationsAndTheCardTest) {
    Servidor<orv::testing::TempStateTree> servidor;
    auto r = criar<IRepositorio>("OrvSignerCOM.Repositorio");
    Texto my("MY");
    // With location 2 the object stays empty, so adding, counting and the card test all answer as
    // not initialised (count 0, per kNumerosVazios).
    r->inicialize(my, 2);  // no such location: stays uninitialised
    Texto arquivo(pki("ee-person.der").string());
    EXPECT_EQ(numero(r.get(), &IRepositorio::adicionar, static_cast<BSTR>(arquivo), 0), kNaoInicializado);
    EXPECT_EQ(numero(r.get(), &IRepositorio::getCountCertificados), 0);
    EXPECT_EQ(numero(r.get(), &IRepositorio::existeCartaoLeitora), kNaoInicializado);
    Texto fora("../fora");
    // A name that cannot be opened still initialises the object, but adding to it gives -201.
    r->inicialize(fora, 0);  // a name that cannot be opened: initialised, empty
    EXPECT_EQ(numero(r.get(), &IRepositorio::getCountCertificados), 0);
    EXPECT_EQ(numero(r.get(), &IRepositorio::adicionar, static_cast<BSTR>(arquivo), 0), -201);
    r->inicialize(my, 0);
    // The card test needs an initialised object and answers 0 here.
    EXPECT_EQ(numero(r.get(), &IRepositorio::existeCartaoLeitora), 0) << "no reader in the test machine";
    r->finalize();
    // After finalize the card test answers as not initialised again.
    EXPECT_EQ(numero(r.get(), &IRepositorio::existeCartaoLeitora), kNaoInicializado);
}

}  // namespace
}  // namespace orv::signing::testing
