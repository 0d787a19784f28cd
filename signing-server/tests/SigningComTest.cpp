// OrvSignerCOM through COM: registered into the test's own registry with
// orv-regsvr, created by ProgID, called through the interfaces' function
// tables and through IDispatch. Every signature is checked by openssl.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include "SigningTestSupport.h"
#include "certificate-library/Codificacao.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/RegistryKey.h"
#include "platform/com/Runtime.h"
#include "platform/com/ServerExports.h"
#include "platform/com/testing/ChamadasCom.h"
#include "platform/crypt/KeyProvider.h"
#include "platform/crypt/Pkcs12Importer.h"
#include "platform/crypt/Secret.h"
#include "signing-server/interfaces/IAssinador.h"
#include "signing-server/interfaces/ICRL.h"
#include "signing-server/interfaces/ICarimbo.h"
#include "signing-server/interfaces/ICertificado.h"
#include "signing-server/interfaces/IRepositorio.h"
#include "signing-server/interfaces/IVerificador.h"
#include "signing-server/interfaces/OrvSignerComIds.h"

namespace orv::signing::testing {
namespace {

using namespace orv::com;

// The test tree with the PKI, and the server registered into its registry.
class ServidorRegistrado {
public:
    // arvore is built before this body runs, as members are, so the registry of the test tree
    // exists when orv-regsvr writes to it; a failed registration throws before CoInitialize, and
    // without it the destructor does not run.
    ServidorRegistrado() {
        const Resultado r = executar({ORV_REGSVR, "/s", ORV_SIGNER_MODULE});
        if (r.codigo != 0) throw std::runtime_error("orv-regsvr failed: " + r.saida);
        CoInitialize(nullptr);
    }
    // Pairs with the constructor's CoInitialize and runs before arvore is destroyed, since members
    // go after the destructor body.
    ~ServidorRegistrado() { CoUninitialize(); }
    ArvoreComPki arvore;
};

using orv::testing::criar;

// One coclass: its ProgID suffix, class id and the interface it must answer.
struct Classe {
    const char* nome;
    Guid clsid;
    Guid iid;
};

// The six classes the module registers; registration and unregistration are checked for each.
const Classe kClasses[] = {
    {"CRL", CLSID_CRL, ICRL::kIid},
    {"Carimbo", CLSID_Carimbo, ICarimbo::kIid},
    {"Certificado", CLSID_Certificado, ICertificado::kIid},
    {"Repositorio", CLSID_Repositorio, IRepositorio::kIid},
    {"Assinador", CLSID_Assinador, IAssinador::kIid},
    {"Verificador", CLSID_Verificador, IVerificador::kIid},
};

TEST(SigningComRegistration, EveryClassRegistersAndIsCreatableByProgId) {
    ServidorRegistrado servidor;
    char real[PATH_MAX];
    // InprocServer32 must hold the module's resolved absolute path, so the expected value comes
    // from realpath.
    ASSERT_NE(::realpath(ORV_SIGNER_MODULE, real), nullptr);
    for (const Classe& c : kClasses) {
        SCOPED_TRACE(c.nome);
        const std::string progId = std::string("OrvSignerCOM.") + c.nome;
        // Both the version-independent ProgID and its .1 form must resolve to the same class id
        // and create an object.
        for (const std::string& nome : {progId, progId + ".1"}) {
            CLSID clsid;
            ASSERT_EQ(clsidFromProgId(nome, clsid), S_OK) << nome;
            EXPECT_EQ(clsid, c.clsid);
            ComPtr<IUnknown> objeto;
            ASSERT_EQ(createInstance(nome, objeto), S_OK);
            void* interface = nullptr;
            EXPECT_EQ(objeto->QueryInterface(c.iid, &interface), S_OK);
            // QueryInterface added a reference to the raw pointer, which must be released by hand.
            if (interface) static_cast<IUnknown*>(interface)->Release();
            ComPtr<IDispatch> dispatch;
            EXPECT_EQ(objeto.as(dispatch), S_OK);
        }
        // The class id maps back to the versioned ProgID, not the version-independent one.
        EXPECT_EQ(progIdFromClsid(c.clsid), progId + ".1");

        // Under HKCR\CLSID\{id}: a default value of the name plus " Class", InprocServer32 with
        // Apartment threading, the TypeLib id, a Programmable key, and a CurVer under the ProgID
        // pointing at .1.
        const std::string chave = "CLSID\\" + c.clsid.toString();
        RegistryKey k;
        ASSERT_EQ(k.open(HKEY_CLASSES_ROOT, chave), ERROR_SUCCESS);
        std::string texto;
        EXPECT_EQ(k.queryString("", texto), ERROR_SUCCESS);
        EXPECT_EQ(texto, std::string(c.nome) + " Class");
        RegistryKey servidorInproc;
        ASSERT_EQ(servidorInproc.open(k, "InprocServer32"), ERROR_SUCCESS);
        EXPECT_EQ(servidorInproc.queryString("", texto), ERROR_SUCCESS);
        EXPECT_EQ(texto, real);
        EXPECT_EQ(servidorInproc.queryString("ThreadingModel", texto), ERROR_SUCCESS);
        EXPECT_EQ(texto, "Apartment");
        RegistryKey typeLib;
        ASSERT_EQ(typeLib.open(k, "TypeLib"), ERROR_SUCCESS);
        EXPECT_EQ(typeLib.queryString("", texto), ERROR_SUCCESS);
        EXPECT_EQ(texto, "{6A8AD962-44DD-4f00-97EB-E82C8FEAC5E5}");
        EXPECT_TRUE(RegistryKey::exists(HKEY_CLASSES_ROOT, chave + "\\Programmable"));
        RegistryKey curVer;
        ASSERT_EQ(curVer.open(HKEY_CLASSES_ROOT, progId + "\\CurVer"), ERROR_SUCCESS);
        EXPECT_EQ(curVer.queryString("", texto), ERROR_SUCCESS);
        EXPECT_EQ(texto, progId + ".1");
    }
    // The type library and the IAssinador interface are registered too.
    EXPECT_TRUE(RegistryKey::exists(HKEY_CLASSES_ROOT, "TypeLib\\" + LIBID_ORVSIGNERCOMLib.toString()));
    EXPECT_TRUE(RegistryKey::exists(HKEY_CLASSES_ROOT, "Interface\\" + IAssinador::kIid.toString()));

    // Unregistration removes all six, and HKCR\CLSID itself stays.
    const Resultado r = executar({ORV_REGSVR, "/s", "/u", ORV_SIGNER_MODULE});
    ASSERT_EQ(r.codigo, 0) << r.saida;
    for (const Classe& c : kClasses) {
        CLSID clsid;
        const std::string progId = std::string("OrvSignerCOM.") + c.nome;
        // Both ProgID forms now fail with CO_E_CLASSSTRING and each CLSID key is gone.
        EXPECT_EQ(clsidFromProgId(progId, clsid), CO_E_CLASSSTRING);
        EXPECT_EQ(clsidFromProgId(progId + ".1", clsid), CO_E_CLASSSTRING);
        EXPECT_FALSE(RegistryKey::exists(HKEY_CLASSES_ROOT, "CLSID\\" + c.clsid.toString()));
    }
    EXPECT_TRUE(RegistryKey::exists(HKEY_CLASSES_ROOT, "CLSID"));
}

TEST(SigningComRegistration, ModuleUnloadsOnlyWhenNoObjectIsAlive) {
    ServidorRegistrado servidor;
    ComPtr<IAssinador> assinador = criar<IAssinador>("OrvSignerCOM.Assinador");
    ASSERT_TRUE(assinador);
    // RTLD_NOLOAD gives a handle only if creating the object already loaded the module, and takes
    // a reference that dlclose below gives back.
    void* modulo = ::dlopen(ORV_SIGNER_MODULE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(modulo, nullptr);
    auto podeDescarregar = reinterpret_cast<DllCanUnloadNowFunction>(::dlsym(modulo, "DllCanUnloadNow"));
    ASSERT_NE(podeDescarregar, nullptr);
    // S_FALSE while the IAssinador lives; once reset drops its last reference the module may
    // unload.
    EXPECT_EQ(podeDescarregar(), S_FALSE);
    assinador.reset();
    EXPECT_EQ(podeDescarregar(), S_OK);
    ::dlclose(modulo);
}

// The classes whose engines land with their own work answer as they do
// while they hold nothing: -30031, empty texts, null objects, S_OK always.
TEST(SigningComRegistration, UninitialisedClassesAnswerNotInitialised) {
    ServidorRegistrado servidor;
    INT status = 0;
    orv::com::LONG longo = 7;
    BSTR texto = nullptr;
    // Each object is used freshly created, before any call could fill it.
    auto certificado = criar<ICertificado>("OrvSignerCOM.Certificado");
    EXPECT_EQ(certificado->status(&status), S_OK);
    EXPECT_EQ(status, -30031);
    EXPECT_EQ(certificado->getAssunto(&texto), S_OK);
    EXPECT_EQ(SysStringLen(texto), 0u);
    SysFreeString(texto);
    texto = nullptr;
    // longo starts at 7 so reading back 0 proves isAutoAssinada wrote it.
    EXPECT_EQ(certificado->isAutoAssinada(&longo), S_OK);
    EXPECT_EQ(longo, 0);
    ComPtr<ICRL> crlDoCertificado;
    EXPECT_EQ(certificado->getLCR(crlDoCertificado.put()), S_OK);
    // No CRL object comes back, yet the call still answers S_OK.
    EXPECT_FALSE(crlDoCertificado);
    auto crl = criar<ICRL>("OrvSignerCOM.CRL");
    EXPECT_EQ(crl->getNumeroLista(&status), S_OK);
    EXPECT_EQ(status, -30031);
    auto carimbo = criar<ICarimbo>("OrvSignerCOM.Carimbo");
    EXPECT_EQ(carimbo->getStatus(&status), S_OK);
    EXPECT_EQ(status, -30031);
    ComPtr<ICertificado> carimbadora;
    EXPECT_EQ(carimbo->getCertificadoCarimbadora(carimbadora.put()), S_OK);
    EXPECT_FALSE(carimbadora);
    auto repositorio = criar<IRepositorio>("OrvSignerCOM.Repositorio");
    // existeCartaoLeitora hands the not-initialised code back through its LONG result, having no
    // separate status.
    EXPECT_EQ(repositorio->existeCartaoLeitora(&longo), S_OK);
    EXPECT_EQ(longo, -30031);
}

// Converts a Bstr to UTF-8 for comparison with std::string.
std::string texto(const Bstr& b) { return b.utf8(); }

TEST(SigningComAssinador, SignsThroughTheFunctionTable) {
    ServidorRegistrado servidor;
    auto assinador = criar<IAssinador>("OrvSignerCOM.Assinador");
    ASSERT_TRUE(assinador);
    // A non-ASCII name checks that paths and the name attribute survive the passage through BSTR.
    const fs::path doc = servidor.arvore.pasta() / "petição inicial.pdf";
    gravarTexto(doc, "%PDF-1.4 petição");
    const Bstr arq(doc.string()), vazio(""), descricao("petição"), hash(servidor.arvore.pessoa());
    INT status = 0;
    // Fixes the signing time, so the signingTime openssl prints can be compared exactly.
    ASSERT_EQ(assinador->setDataHora(15, 3, 2010, 12, 0, 0, 0, &status), S_OK);
    ASSERT_EQ(status, 1);
    ASSERT_EQ(assinador->assineArquivo(arq.get(), vazio.get(), descricao.get(), hash.get(), &status), S_OK);
    ASSERT_EQ(status, 1);
    // With an empty output path the attached signature lands beside the document with .p7s
    // appended.
    const fs::path p7s = doc.string() + ".p7s";
    EXPECT_TRUE(opensslVerifica(p7s, std::nullopt, true));
    const std::string impressao = opensslImprime(p7s);
    EXPECT_EQ(horarioAssinatura(impressao), "Mar 15 12:00:00 2010 GMT");
    // The first attribute holds the document's file name without its folder, the second the
    // description.
    EXPECT_EQ(atributoOctetos(impressao, "1.3.6.1.4.1.311.88.2.1"), utf16le(u"petição inicial.pdf"));
    EXPECT_EQ(atributoOctetos(impressao, "1.3.6.1.4.1.311.88.2.2"), utf16le(u"petição"));
    Bstr assinatura;
    ASSERT_EQ(assinador->retorneAssinaturaMem(assinatura.put()), S_OK);
    // retorneAssinaturaMem gives the last signature as hex text of the very bytes written to the
    // file.
    EXPECT_EQ(texto(assinatura), orv::certlib::binarioParaHex(lerArquivo(p7s)));

    // Detached, with the path option on: the root alone verifies it.
    ASSERT_EQ(assinador->setAddCrlCaminhoCert(1, &status), S_OK);
    EXPECT_EQ(status, 1);
    // Null output and description: the signature is written as the document's name with .p7d
    // appended.
    ASSERT_EQ(assinador->assineArquivoDetached(arq.get(), nullptr, nullptr, hash.get(), &status), S_OK);
    ASSERT_EQ(status, 1);
    std::string diagnostico;
    EXPECT_TRUE(opensslVerifica(doc.string() + ".p7d", doc, false, &diagnostico)) << diagnostico;
    // Three certificates with the path option: the signer's, the intermediate and the root.
    EXPECT_EQ(ocorrencias(opensslImprime(doc.string() + ".p7d"), "d.certificate:"), 3);
    // Any value other than 1 turns the option off, and still answers 1.
    ASSERT_EQ(assinador->setAddCrlCaminhoCert(2, &status), S_OK);
    EXPECT_EQ(status, 1);
    ASSERT_EQ(assinador->assineArquivoDetached(arq.get(), nullptr, nullptr, hash.get(), &status), S_OK);
    // Back to the signer's certificate alone; this .p7d overwrote the earlier one.
    EXPECT_EQ(ocorrencias(opensslImprime(doc.string() + ".p7d"), "d.certificate:"), 1);

    // Co-signing the attached signature in place.
    ASSERT_EQ(assinador->coAssineArquivo(Bstr(p7s.string()).get(), nullptr, nullptr, hash.get(), &status), S_OK);
    ASSERT_EQ(status, 1);
    EXPECT_TRUE(opensslVerifica(p7s, std::nullopt, true));
    EXPECT_EQ(ocorrencias(opensslImprime(p7s), "signatureAlgorithm:"), 2);
    // And the detached one, with its document.
    ASSERT_EQ(assinador->coAssineArquivoDetached(Bstr(doc.string() + ".p7d").get(), arq.get(), nullptr, nullptr,
                                                 hash.get(), &status),
              S_OK);
    ASSERT_EQ(status, 1);
    EXPECT_TRUE(opensslVerifica(doc.string() + ".p7d", doc, true));
}

TEST(SigningComAssinador, ConventionsOfEveryMethod) {
    ServidorRegistrado servidor;
    auto assinador = criar<IAssinador>("OrvSignerCOM.Assinador");
    const Bstr hash(servidor.arvore.pessoa());
    INT status = 0;
    // Null strings count as empty texts.
    ASSERT_EQ(assinador->assineArquivo(nullptr, nullptr, nullptr, nullptr, &status), S_OK);
    // With every string null the missing thumbprint is reported first; given a thumbprint, the
    // empty file path gives -401.
    EXPECT_EQ(status, -30005);
    ASSERT_EQ(assinador->assineArquivo(nullptr, nullptr, nullptr, hash.get(), &status), S_OK);
    EXPECT_EQ(status, -401);
    Bstr resumo;
    // A null path gives an empty digest text, still with S_OK.
    ASSERT_EQ(assinador->hashDoArquivo(nullptr, resumo.put()), S_OK);
    EXPECT_EQ(texto(resumo), "");
    // hashDados hashes the first given number of bytes; asking for 40 bytes of a 3-byte string
    // gives an empty text instead.
    ASSERT_EQ(assinador->hashDados(Bstr("abc").get(), 3, resumo.put()), S_OK);
    EXPECT_EQ(texto(resumo), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    ASSERT_EQ(assinador->hashDados(Bstr("abc").get(), 40, resumo.put()), S_OK);
    EXPECT_EQ(texto(resumo), "");
    // A null result pointer has nowhere to take an outcome.
    EXPECT_EQ(assinador->assineArquivo(nullptr, nullptr, nullptr, nullptr, nullptr), E_POINTER);

    // Format 5 is refused and hexadecimal stays in force.
    ASSERT_EQ(assinador->setFormatoDadosMemoria(5, &status), S_OK);
    EXPECT_EQ(status, -30027);
    BSTR assinatura = nullptr;
    // Status 1 for hex input shows that hexadecimal stayed in force after the refused format.
    ASSERT_EQ(assinador->assineMem(Bstr("48656C6C6F").get(), nullptr, hash.get(), &assinatura, &status), S_OK);
    ASSERT_EQ(status, 1);
    const std::string primeira = utf8FromBstr(assinatura);
    SysFreeString(assinatura);
    ASSERT_FALSE(primeira.empty());
    // A failure gives the previous signature in __assinatura.
    assinatura = nullptr;
    ASSERT_EQ(assinador->assineMem(nullptr, nullptr, hash.get(), &assinatura, &status), S_OK);
    EXPECT_EQ(status, -30025);
    EXPECT_EQ(utf8FromBstr(assinatura), primeira);
    SysFreeString(assinatura);
    // [in,out]: the incoming string is replaced (and freed by the server).
    assinatura = SysAllocString(u"valor de entrada");
    ASSERT_EQ(assinador->assineMemDetached(Bstr("48656C6C6F").get(), nullptr, hash.get(), &assinatura, &status), S_OK);
    ASSERT_EQ(status, 1);
    std::vector<std::uint8_t> der;
    // The result parses as hex, so the replaced string carries the new detached signature.
    ASSERT_GT(orv::certlib::hexParaBinario(utf8FromBstr(assinatura), der), 0);
    SysFreeString(assinatura);
    const fs::path p7d = servidor.arvore.pasta() / "hello.p7d";
    gravarArquivo(p7d, der);
    const fs::path original = servidor.arvore.pasta() / "hello.txt";
    gravarTexto(original, "Hello");
    // Verified against a file holding the five bytes that the hex input spells.
    EXPECT_TRUE(opensslVerifica(p7d, original, true));
}

// Memory data in Base64: signed, co-signed by a second object, decoded, verified.
TEST(SigningComAssinador, Base64MemoryRoundTrip) {
    ServidorRegistrado servidor;
    const std::string empresa = servidor.arvore.importarPkcs12("ee-company");
    // One object created by the versioned ProgID and one by the plain one; the loop sets Base64 on
    // each.
    auto primeiro = criar<IAssinador>("OrvSignerCOM.Assinador.1");
    auto segundo = criar<IAssinador>("OrvSignerCOM.Assinador");
    INT status = 0;
    for (auto& a : {primeiro, segundo}) {
        ASSERT_EQ(a->setFormatoDadosMemoria(1, &status), S_OK);
        ASSERT_EQ(status, 1);
    }
    const std::string dados = orv::certlib::codificarBase64(bytesDe("contrato de prestação de serviços"));
    BSTR assinatura = nullptr;
    ASSERT_EQ(primeiro->assineMem(Bstr(dados).get(), Bstr("primeira").get(), Bstr(servidor.arvore.pessoa()).get(),
                                  &assinatura, &status),
              S_OK);
    ASSERT_EQ(status, 1);
    BSTR coassinada = nullptr;
    // The first object's Base64 output goes straight to the second as the message to co-sign.
    ASSERT_EQ(segundo->coAssineMem(assinatura, Bstr("segunda").get(), Bstr(empresa).get(), &coassinada, &status), S_OK);
    ASSERT_EQ(status, 1);
    bool invalido = false;
    // invalido is set if the decoder meets a character outside Base64.
    const auto der = orv::certlib::decodificarBase64(utf8FromBstr(coassinada), &invalido);
    EXPECT_FALSE(invalido);
    SysFreeString(assinatura);
    SysFreeString(coassinada);
    const fs::path arquivo = servidor.arvore.pasta() / "coassinada.p7s";
    gravarArquivo(arquivo, der);
    std::string diagnostico;
    EXPECT_TRUE(opensslVerifica(arquivo, std::nullopt, true, &diagnostico)) << diagnostico;
    const std::string impressao = opensslImprime(arquivo);
    // Only that the description attribute is present is asserted, not its value.
    EXPECT_EQ(atributoOctetos(impressao, "1.3.6.1.4.1.311.88.2.2", 0).has_value(), true);
    EXPECT_EQ(ocorrencias(impressao, "signatureAlgorithm:"), 2);
}

// The type library: DISPIDs 1-14 in slot order, parameter names as published.
TEST(SigningComAssinador, DispatchNamesAndDispids) {
    ServidorRegistrado servidor;
    auto dispatch = criar<IDispatch>("OrvSignerCOM.Assinador");
    const char* metodos[] = {"assineArquivo", "coAssineArquivo", "assineMem", "retorneAssinaturaMem", "coAssineMem",
                             "setDataHora", "setFormatoDadosMemoria", "hashDoArquivo", "hashDados",
                             "assineArquivoDetached", "assineMemDetached", "setAddCrlCaminhoCert",
                             "coAssineArquivoDetached", "coAssineMemDetached"};
    // esperado, declared in the range-for initialiser, runs 1 through 14 in the array's order.
    for (DISPID esperado = 1; const char* nome : metodos) {
        std::u16string n = utf16FromUtf8(nome);
        LPOLESTR nomes[] = {n.data()};
        DISPID id = 0;
        ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, nomes, 1, 0, &id), S_OK) << nome;
        EXPECT_EQ(id, esperado++) << nome;
    }
    // After the method name come parameter names, whose DISPIDs are zero-based positions:
    // __original is the second parameter (1) and __hashCert the fifth (4).
    std::u16string metodo = u"coAssineArquivoDetached", parametro = u"__original", ultimo = u"__hashCert";
    LPOLESTR nomes[] = {metodo.data(), parametro.data(), ultimo.data()};
    DISPID ids[3] = {};
    ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, nomes, 3, 0, ids), S_OK);
    EXPECT_EQ(ids[0], 13);
    EXPECT_EQ(ids[1], 1);
    EXPECT_EQ(ids[2], 4);

    // A late-bound call: hashDados("abc", 3).
    VARIANT argumentos[2];
    VariantInit(&argumentos[0]);
    VariantInit(&argumentos[1]);
    // DISPPARAMS lists arguments last first, so argumentos[1] is the string and argumentos[0] the
    // length.
    argumentos[1].vt = VT_BSTR;
    argumentos[1].bstrVal = SysAllocString(u"abc");
    argumentos[0].vt = VT_I4;
    argumentos[0].lVal = 3;
    DISPPARAMS params{argumentos, nullptr, 2, 0};
    VARIANT resultado;
    VariantInit(&resultado);
    // DISPID 9 is hashDados, ninth in the list above; its digest comes back as a BSTR in the
    // return VARIANT.
    ASSERT_EQ(dispatch->Invoke(9, IID_NULL, 0, DISPATCH_METHOD, &params, &resultado, nullptr, nullptr), S_OK);
    ASSERT_EQ(resultado.vt, VT_BSTR);
    EXPECT_EQ(utf8FromBstr(resultado.bstrVal), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    VariantClear(&resultado);
    // Frees the BSTR allocated for the call; argumentos[0] holds an integer with nothing to free.
    VariantClear(&argumentos[1]);
}

}  // namespace
}  // namespace orv::signing::testing

namespace orv::signing::testing {
namespace {

// An encrypted key: the prompt the host installs is asked (once: the object
// keeps the key for its later signatures); a cancelled or wrong passphrase is
// a failed signing call, never a success.
TEST(SigningComAssinador, EncryptedKeyAsksTheHostsPromptOnce) {
    ServidorRegistrado servidor;
    std::string senhaArquivo = "teste123", protecao = "senha da chave";
    const orv::crypt::Secret senhaChave{std::string(protecao)};
    // Imports the company PKCS#12 into the current user's MY store with the stored key protected
    // by senhaChave, so using the key needs a passphrase.
    const auto importado = orv::crypt::Pkcs12Importer::import(lerArquivo(pki("ee-company.p12")),
                                                             orv::crypt::Secret(std::move(senhaArquivo)),
                                                             orv::crypt::StoreScope::CurrentUser, "MY", &senhaChave);
    const Bstr hash(importado.certificate.thumbprint());
    const fs::path doc = servidor.arvore.pasta() / "a.txt";
    gravarTexto(doc, "texto");
    const Bstr arq(doc.string());

    int pedidos = 0;
    std::optional<std::string> resposta;
    // Counts every request and answers with resposta, or declines while it is empty.
    orv::crypt::KeyProvider::setPassphrasePrompt([&](const orv::crypt::PassphraseRequest&) -> std::optional<orv::crypt::Secret> {
        ++pedidos;
        if (!resposta) return std::nullopt;
        return orv::crypt::Secret(std::string(*resposta));
    });
    // Restores an empty prompt when the test ends, also after an ASSERT returns early.
    struct Limpar {
        ~Limpar() { orv::crypt::KeyProvider::setPassphrasePrompt({}); }
    } limpar;

    INT status = 0;
    auto cancelado = criar<IAssinador>("OrvSignerCOM.Assinador");
    ASSERT_EQ(cancelado->assineArquivo(arq.get(), nullptr, nullptr, hash.get(), &status), S_OK);
    // A declined prompt ends the call with -30007 after exactly one request.
    EXPECT_EQ(status, -30007);
    EXPECT_EQ(pedidos, 1);
    // A wrong passphrase has its own code, as a wrong PIN does (apart from
    // an unavailable key, -30006).
    resposta = "errada";
    ASSERT_EQ(cancelado->assineArquivo(arq.get(), nullptr, nullptr, hash.get(), &status), S_OK);
    EXPECT_EQ(status, -30060);
    // Neither failed call leaves a .p7s behind.
    EXPECT_FALSE(fs::exists(doc.string() + ".p7s"));

    resposta = protecao;
    // The count restarts so only the fresh object's requests are counted.
    pedidos = 0;
    auto assinador = criar<IAssinador>("OrvSignerCOM.Assinador");
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(assinador->assineArquivo(arq.get(), nullptr, nullptr, hash.get(), &status), S_OK);
        ASSERT_EQ(status, 1);
    }
    // Three signatures by one object asked the prompt once.
    EXPECT_EQ(pedidos, 1);
    EXPECT_TRUE(opensslVerifica(doc.string() + ".p7s", std::nullopt, true));
}

}  // namespace
}  // namespace orv::signing::testing
