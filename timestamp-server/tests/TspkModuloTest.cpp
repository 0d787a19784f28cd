// The module as a whole: the three classes it registers (keys, ProgIDs, the
// type library describing their interfaces), Repositorio handing out
// Certificado objects of this server, and both certificate classes driven
// by the script host, with this server's status codes.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "TspkComSupport.h"
#include "platform/com/Dispatch.h"
#include "platform/com/RegistryKey.h"
#include "timestamp-server/interfaces/ICertificado.h"
#include "timestamp-server/interfaces/IRepositorio.h"

namespace orv::tspk::comtest {
namespace {

using namespace orv::com;

// One row per registered class: its CLSID, the IID text of its interface and the name that
// interface's key must hold; every ProgID and description in the tests is built from nome.
struct ClasseDoModulo {
    std::string nome;  // coclass, also the ProgID's last part
    CLSID clsid;
    std::string iid;
    std::string interfaceNome;
};

// A function-local static, built on the first call; the registration check and the unregistration
// check both walk its three rows in this order.
const std::vector<ClasseDoModulo>& classes() {
    static const std::vector<ClasseDoModulo> lista = {
        {"TSPK", CLSID_TSPK, "{B05FA7F5-43E3-4EAD-9C7D-2AEC779B496B}", "ITSPK"},
        {"Repositorio", CLSID_Repositorio, "{C952FBBF-C60C-463F-A382-A7349CF87A52}", "IRepositorio"},
        {"Certificado", CLSID_Certificado, "{AC0F34D6-2F5C-4366-A952-5BE33AD20141}", "ICertificado"},
    };
    return lista;
}

// Reads the string value valor of the key chave under HKEY_CLASSES_ROOT, where the empty default
// names the key's default value. A missing key or value gives the marker "<no key>" or "<no
// value>" instead, so a failed EXPECT_EQ shows which level was absent.
std::string textoDaChave(const std::string& chave, const std::string& valor = "") {
    RegistryKey k;
    if (k.open(HKEY_CLASSES_ROOT, chave) != ERROR_SUCCESS) return "<no key>";
    std::string texto;
    if (k.queryString(valor, texto) != ERROR_SUCCESS) return "<no value>";
    return texto;
}

class TspkModulo : public TspkTeste {};

TEST_F(TspkModulo, AsTresClassesSeRegistramESaoCriadasPelasDuasProgIds) {
    char real[PATH_MAX];
    // InprocServer32 is compared with the resolved absolute path, so the module path is resolved
    // here first.
    ASSERT_NE(::realpath(ORV_TSPK_MODULE, real), nullptr);
    for (const ClasseDoModulo& c : classes()) {
        SCOPED_TRACE(c.nome);
        // For "Repositorio" this gives "OrvTSPKCom.Repositorio", its versioned form
        // "OrvTSPKCom.Repositorio.1" and the description "Repositorio Class".
        const std::string progId = "OrvTSPKCom." + c.nome;
        const std::string descricao = c.nome + " Class";
        const std::string chaveClsid = "CLSID\\" + c.clsid.toString();
        EXPECT_EQ(textoDaChave(progId + ".1"), descricao);
        EXPECT_EQ(textoDaChave(progId + ".1\\CLSID"), c.clsid.toString());
        EXPECT_EQ(textoDaChave(progId), descricao);
        // CurVer links the version-independent ProgID to the versioned one, so both names must
        // lead to the same CLSID in the loop below.
        EXPECT_EQ(textoDaChave(progId + "\\CurVer"), progId + ".1");
        EXPECT_EQ(textoDaChave(chaveClsid), descricao);
        EXPECT_EQ(textoDaChave(chaveClsid + "\\ProgID"), progId + ".1");
        EXPECT_EQ(textoDaChave(chaveClsid + "\\VersionIndependentProgID"), progId);
        // Programmable is only checked to exist; it carries no value.
        EXPECT_TRUE(RegistryKey::exists(HKEY_CLASSES_ROOT, chaveClsid + "\\Programmable"));
        EXPECT_EQ(textoDaChave(chaveClsid + "\\InprocServer32"), std::string(real));
        EXPECT_EQ(textoDaChave(chaveClsid + "\\InprocServer32", "ThreadingModel"), "Apartment");
        EXPECT_EQ(textoDaChave(chaveClsid + "\\TypeLib"), "{76903566-FBFE-4044-8815-A3507D7599E0}");
        EXPECT_EQ(textoDaChave("Interface\\" + c.iid), c.interfaceNome);

        for (const std::string& nome : {progId, progId + ".1"}) {
            CLSID clsid;
            // An ASSERT here ends the whole test, because clsid would be unset for the comparison.
            ASSERT_EQ(clsidFromProgId(nome, clsid), S_OK) << nome;
            EXPECT_EQ(clsid, c.clsid);
            ComPtr<IDispatch> objeto;
            EXPECT_EQ(createInstance(nome, objeto), S_OK) << nome;
            EXPECT_TRUE(objeto);
        }
    }

    // Unregistration runs after the checks above, so the module must already be registered when
    // the test starts. "/s" keeps the tool silent, and its exit code must be 0 before the keys are
    // checked.
    const Saida r = ferramenta({ORV_REGSVR, "/s", "/u", ORV_TSPK_MODULE}, pasta);
    ASSERT_EQ(r.codigo, 0) << r.texto;
    for (const ClasseDoModulo& c : classes()) {
        SCOPED_TRACE(c.nome);
        EXPECT_FALSE(RegistryKey::exists(HKEY_CLASSES_ROOT, "CLSID\\" + c.clsid.toString()));
        EXPECT_FALSE(RegistryKey::exists(HKEY_CLASSES_ROOT, "OrvTSPKCom." + c.nome));
        EXPECT_FALSE(RegistryKey::exists(HKEY_CLASSES_ROOT, "OrvTSPKCom." + c.nome + ".1"));
    }
    // The shared CLSID root must remain: only this module's own keys go.
    EXPECT_TRUE(RegistryKey::exists(HKEY_CLASSES_ROOT, "CLSID"));
}

// Repositorio, made by the registry, lists the user's "MY" store and hands
// out this server's Certificado (its own interface, its DISPIDs, its codes).
TEST_F(TspkModulo, RepositorioEntregaCertificadoDesteServidor) {
    // The count of 1 below holds only if "ee-person" is then the only certificate in the store.
    importarPessoal("ee-person");
    ComPtr<IRepositorio> repositorio;
    ASSERT_EQ(createInstance("OrvTSPKCom.Repositorio", repositorio), S_OK);
    // The HRESULT of inicialize is not checked; the certificate count is what shows that it took
    // effect.
    repositorio->inicialize(Bstr("MY").get(), 0);
    EXPECT_EQ(lerInteiro([&](INT* r) { return repositorio->getCountCertificados(r); }), 1);

    ComPtr<ICertificado> certificado;
    ASSERT_EQ(repositorio->getCertificado(0, certificado.put()), S_OK);
    ASSERT_TRUE(certificado);
    EXPECT_EQ(lerTexto([&](BSTR* r) { return certificado->getIdCertificado(r); }), thumbprint("ee-person"));
    // Status results in this server's family, values as they are.
    EXPECT_EQ(lerInteiro([&](INT* r) { return certificado->verificarValidade(r); }), 50001);
    EXPECT_EQ(lerInteiro([&](INT* r) { return certificado->getCountPoliticas(r); }), 1);
    EXPECT_EQ(lerInteiro([&](INT* r) { return certificado->getTipoICPBrasil(r); }), 1);

    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(certificado.as(dispatch), S_OK);
    Bstr nome("getCountEndCRL");
    OLECHAR* nomes[] = {nome.get()};
    DISPID dispid = 0;
    // Looks up the DISPID by name with IID_NULL and locale 0. The value 86 pins the numbering that
    // a late-bound caller gets.
    ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, nomes, 1, 0, &dispid), S_OK);
    EXPECT_EQ(dispid, 86);

    ComPtr<ICertificado> nenhum;
    // An index past the end still returns S_OK but leaves the out pointer null: a missing entry
    // shows as no object, not as a failed HRESULT.
    EXPECT_EQ(repositorio->getCertificado(1, nenhum.put()), S_OK);
    EXPECT_FALSE(nenhum);
    repositorio->finalize();
}

TEST_F(TspkModulo, RepositorioECertificadoPeloHostDeScript) {
    importarPessoal("ee-person");
    const std::string hash = thumbprint("ee-person");

    // Each group between "--" is one call, and the first word is the ProgID. Every call prints one
    // ("__retorno", value) line: the count reads 0 before inicialize and after finalize, and 1 in
    // between.
    const Linhas repositorio = script({"OrvTSPKCom.Repositorio", "getCountCertificados", "--", "inicialize", "MY",
                                       "0", "--", "getCountCertificados", "--", "finalize", "--",
                                       "getCountCertificados"});
    const Linhas repositorioEsperado = {{"__retorno", "0"}, {"__retorno", "1"}, {"__retorno", "0"}};
    EXPECT_EQ(repositorio, repositorioEsperado);

    // Uses the versioned ProgID and initialises from the thumbprint instead of from a store.
    const Linhas certificado =
        script({"OrvTSPKCom.Certificado.1", "getCountPoliticas", "--", "getAssuntoCN", "--", "inicialize", hash, "--",
                "getIdCertificado", "--", "getAssuntoCN", "--", "getCountPoliticas", "--", "verificarValidade", "--",
                "getTipoICPBrasil", "--", "isAutoAssinada", "--", "finalize", "--", "verificarValidade"});
    // Before inicialize and after finalize, integer calls give -50126 while the text call gives
    // empty text rather than an error.
    const Linhas certificadoEsperado = {
        {"__retorno", "-50126"},                              // before inicialize
        {"__retorno", ""},                                    // text before inicialize
        {"__retorno", hash},                                  // getIdCertificado
        {"__retorno", "FULANO DE TAL DA SILVA:12345678909"},  // getAssuntoCN
        {"__retorno", "1"},                                   // one policy: a count, never 50001
        {"__retorno", "50001"},                               // valid dates: this server's success
        {"__retorno", "1"},                                   // policy 2.16.76.1.2.1.x: A1
        {"_retorno", "0"},                                    // not self-signed
        {"__retorno", "-50126"},                              // after finalize
    };
    EXPECT_EQ(certificado, certificadoEsperado);
}

}  // namespace
}  // namespace orv::tspk::comtest
