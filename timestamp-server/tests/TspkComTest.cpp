// OrvTSPKCom through COM: registered into the test's own registry with
// orv-regsvr, TSPK created by ProgID and called through its function table
// and through IDispatch. Stamping runs against the loopback authority; every
// output is checked with `openssl ts` or `openssl cms`.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <set>
#include <vector>

#include "TspkComSupport.h"
#include "platform/com/HResult.h"
#include "platform/com/RegistryKey.h"
#include "platform/com/TypeInfo.h"
#include "platform/com/Variant.h"

namespace orv::tspk::comtest {
namespace {

using namespace orv::com;

// ---- registration ------------------------------------------------------------------

struct ChaveEsperada {
    std::string chave;                 // under HKEY_CLASSES_ROOT
    std::string valor;                 // "" for the default value
    std::optional<std::string> texto;  // nullopt: the key exists, no value asked
};

// Builds every registry entry that registration must leave under HKEY_CLASSES_ROOT. modulo is
// compared verbatim with the InprocServer32 default value, so the caller passes the resolved
// absolute path of the module. Both ProgIDs point at the same CLSID, and CurVer links the
// version-independent ProgID to the versioned one. InprocServer32 appears twice: once for its
// default value and once for ThreadingModel.
std::vector<ChaveEsperada> chavesEsperadas(const std::string& modulo) {
    const std::string clsid = "CLSID\\{BC3482DB-9634-4452-840F-ED2C8E08AF87}";
    const std::string libid = "{76903566-FBFE-4044-8815-A3507D7599E0}";
    return {
        {"OrvTSPKCom.TSPK.1", "", "TSPK Class"},
        {"OrvTSPKCom.TSPK.1\\CLSID", "", "{BC3482DB-9634-4452-840F-ED2C8E08AF87}"},
        {"OrvTSPKCom.TSPK", "", "TSPK Class"},
        {"OrvTSPKCom.TSPK\\CLSID", "", "{BC3482DB-9634-4452-840F-ED2C8E08AF87}"},
        {"OrvTSPKCom.TSPK\\CurVer", "", "OrvTSPKCom.TSPK.1"},
        {clsid, "", "TSPK Class"},
        {clsid + "\\ProgID", "", "OrvTSPKCom.TSPK.1"},
        {clsid + "\\VersionIndependentProgID", "", "OrvTSPKCom.TSPK"},
        {clsid + "\\Programmable", "", std::nullopt},
        {clsid + "\\InprocServer32", "", modulo},
        {clsid + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {clsid + "\\TypeLib", "", libid},
        {"TypeLib\\" + libid + "\\1.0", "", "OrvTSPKCom 1.0 Type Library"},
        {"Interface\\{B05FA7F5-43E3-4EAD-9C7D-2AEC779B496B}", "", "ITSPK"},
    };
}

// Empty subclass of TspkTeste that only gives the registration tests their own suite name.
class TspkRegistro : public TspkTeste {};

// Opens each expected key and compares its value when one is asked. It then checks that the class
// key holds no extra subkeys. Finally it unregisters through the tool and confirms that the class
// and both ProgIDs are gone while the shared CLSID root survives.
TEST_F(TspkRegistro, RegistraAsChavesEDesregistraOClsidInteiro) {
    char real[PATH_MAX];
    // The expected InprocServer32 value is the resolved path, so ORV_TSPK_MODULE is canonicalised
    // first. Comparing against the raw macro would fail whenever it is relative or goes through a
    // link.
    ASSERT_NE(::realpath(ORV_TSPK_MODULE, real), nullptr);
    for (const ChaveEsperada& e : chavesEsperadas(real)) {
        // The key name alone is ambiguous for InprocServer32, which is listed twice, so the trace
        // also carries the value name.
        SCOPED_TRACE(e.chave + " " + e.valor);
        RegistryKey k;
        ASSERT_EQ(k.open(HKEY_CLASSES_ROOT, e.chave), ERROR_SUCCESS);
        // A nullopt entry, such as Programmable, only has to exist; its value is not read.
        if (!e.texto) continue;
        std::string texto;
        EXPECT_EQ(k.queryString(e.valor, texto), ERROR_SUCCESS);
        EXPECT_EQ(texto, *e.texto);
    }
    // The CLSID key holds exactly these subkeys.
    RegistryKey classe;
    ASSERT_EQ(classe.open(HKEY_CLASSES_ROOT, "CLSID\\" + CLSID_TSPK.toString()), ERROR_SUCCESS);
    std::vector<std::string> nomes;
    ASSERT_EQ(classe.subKeyNames(nomes), ERROR_SUCCESS);
    // Comparing as sets ignores the order subKeyNames returns and fails on any missing or extra
    // subkey.
    EXPECT_EQ(std::set<std::string>(nomes.begin(), nomes.end()),
              (std::set<std::string>{"InprocServer32", "ProgID", "Programmable", "TypeLib",
                                     "VersionIndependentProgID"}));
    // The handle on the class key is closed before unregistration deletes that key.
    classe.close();

    // /s runs the tool silently and /u unregisters. It must exit with 0, and its output is printed
    // when it does not.
    const Saida r = ferramenta({ORV_REGSVR, "/s", "/u", ORV_TSPK_MODULE}, pasta);
    ASSERT_EQ(r.codigo, 0) << r.texto;
    EXPECT_FALSE(RegistryKey::exists(HKEY_CLASSES_ROOT, "CLSID\\" + CLSID_TSPK.toString()));
    EXPECT_FALSE(RegistryKey::exists(HKEY_CLASSES_ROOT, "OrvTSPKCom.TSPK"));
    EXPECT_FALSE(RegistryKey::exists(HKEY_CLASSES_ROOT, "OrvTSPKCom.TSPK.1"));
    // Only TSPK's own subtree may be removed; the CLSID parent that every class shares must
    // remain.
    EXPECT_TRUE(RegistryKey::exists(HKEY_CLASSES_ROOT, "CLSID"));
    CLSID clsid;
    // Once its keys are gone, the ProgID no longer resolves and the lookup reports
    // CO_E_CLASSSTRING.
    EXPECT_EQ(clsidFromProgId("OrvTSPKCom.TSPK", clsid), CO_E_CLASSSTRING);
}

// Each ProgID must resolve to CLSID_TSPK and create an object that answers for both ITSPK and
// IDispatch. Each iteration creates a new object, so the -50111 read first shows that a new object
// starts without an engine, even after the previous iteration set port 318 on its own object.
TEST_F(TspkRegistro, AsDuasProgIdsDaoAMesmaClasse) {
    for (const char* progId : {"OrvTSPKCom.TSPK", "OrvTSPKCom.TSPK.1"}) {
        SCOPED_TRACE(progId);
        CLSID clsid;
        ASSERT_EQ(clsidFromProgId(progId, clsid), S_OK);
        EXPECT_EQ(clsid, CLSID_TSPK);
        ComPtr<IUnknown> objeto;
        ASSERT_EQ(createInstance(progId, objeto), S_OK);
        ComPtr<ITSPK> tspk;
        EXPECT_EQ(objeto.as(tspk), S_OK);
        ComPtr<IDispatch> dispatch;
        EXPECT_EQ(objeto.as(dispatch), S_OK);
        // The same class: a setting made through one ProgID's object reads
        // back the same way, and both answer as uninitialised at first.
        EXPECT_EQ(lerInteiro([&](INT* r) { return tspk->getPorta(r); }), -50111);
        // setPorta only sticks after inicialize; see AjustesLidosDeVoltaEFinalize, where a setter
        // called before it leaves no trace.
        tspk->inicialize();
        tspk->setPorta(318);
        EXPECT_EQ(lerInteiro([&](INT* r) { return tspk->getPorta(r); }), 318);
    }
    // The reverse lookup yields the versioned ProgID, not the version-independent one.
    EXPECT_EQ(progIdFromClsid(CLSID_TSPK), "OrvTSPKCom.TSPK.1");
}

// DllCanUnloadNow must answer S_FALSE while any object from the module is alive and S_OK once the
// last one is released.
TEST_F(TspkRegistro, OModuloSoDescarregaSemObjetosVivos) {
    ComPtr<ITSPK> tspk = criar();
    ASSERT_TRUE(tspk);
    // RTLD_NOLOAD returns a handle only if criar already loaded the module and never loads it
    // again. A null result means the object came from elsewhere. The dlclose at the end balances
    // the reference this call adds.
    void* modulo = ::dlopen(ORV_TSPK_MODULE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(modulo, nullptr);
    // The export is looked up by its COM name and called directly, bypassing any COM runtime.
    auto podeDescarregar = reinterpret_cast<HRESULT (*)()>(::dlsym(modulo, "DllCanUnloadNow"));
    ASSERT_NE(podeDescarregar, nullptr);
    EXPECT_EQ(podeDescarregar(), S_FALSE);
    // Drops the only reference, which destroys the object and should let the module report that it
    // can unload.
    tspk.reset();
    EXPECT_EQ(podeDescarregar(), S_OK);
    ::dlclose(modulo);
}

// An outer object that aggregates TSPK: it hands out TSPK's interfaces and
// counts every reference taken on them.
class Externo final : public IUnknown {
public:
    // Answers IUnknown with itself, so the aggregate's identity is the outer object, and forwards
    // every other IID to TSPK's inner unknown. Before interno is set, any other interface gives
    // E_NOINTERFACE.
    HRESULT QueryInterface(REFIID iid, void** objeto) override {
        if (!objeto) return E_POINTER;
        *objeto = nullptr;
        if (iid == IUnknown::kIid) {
            *objeto = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return interno ? interno->QueryInterface(iid, objeto) : E_NOINTERFACE;
    }
    // AddRef and Release only count and never delete, because the object lives on the test's
    // stack. The count lets the test see where references land.
    ULONG AddRef() override { return ++referencias; }
    ULONG Release() override { return --referencias; }

    // Starts at 1 for the stack owner. The test expects 2 while an ITSPK pointer is out and 1
    // again after it is released.
    ULONG referencias = 1;
    // TSPK's non-delegating unknown from CoCreateInstance. The test releases it itself.
    IUnknown* interno = nullptr;
};

// Aggregation: creation with an outer object must ask for IUnknown. Interfaces obtained through
// the outer object count their references on it, and TSPK's own QueryInterface for IUnknown
// returns the outer identity.
TEST_F(TspkRegistro, PodeSerAgregado) {
    Externo externo;
    void* p = nullptr;
    // Aggregated, creation must ask for IUnknown.
    EXPECT_EQ(CoCreateInstance(CLSID_TSPK, &externo, CLSCTX_INPROC_SERVER, ITSPK::kIid, &p), CLASS_E_NOAGGREGATION);
    // p receives the inner, non-delegating unknown. Its own reference count is separate from
    // externo.referencias.
    ASSERT_EQ(CoCreateInstance(CLSID_TSPK, &externo, CLSCTX_INPROC_SERVER, IUnknown::kIid, &p), S_OK);
    externo.interno = static_cast<IUnknown*>(p);
    ITSPK* tspk = nullptr;
    ASSERT_EQ(externo.QueryInterface(ITSPK::kIid, reinterpret_cast<void**>(&tspk)), S_OK);
    EXPECT_EQ(externo.referencias, 2u);  // counted on the outer object
    // Its own QueryInterface gives the outer identity.
    IUnknown* identidade = nullptr;
    ASSERT_EQ(tspk->QueryInterface(IUnknown::kIid, reinterpret_cast<void**>(&identidade)), S_OK);
    EXPECT_EQ(identidade, static_cast<IUnknown*>(&externo));
    // This Release reaches the outer counter and balances the AddRef made when the outer object
    // returned itself.
    identidade->Release();
    ASSERT_EQ(tspk->inicialize(), S_OK);
    ASSERT_EQ(tspk->setPorta(318), S_OK);
    EXPECT_EQ(lerInteiro([&](INT* r) { return tspk->getPorta(r); }), 318);
    // Releasing the ITSPK pointer goes to the outer counter, which brings it back to its starting
    // 1.
    tspk->Release();
    EXPECT_EQ(externo.referencias, 1u);
    // The outer object's release of the inner unknown ends TSPK and its engine.
    externo.interno = nullptr;
    static_cast<IUnknown*>(p)->Release();
}

// ---- the interface's table -------------------------------------------------------

struct Metodo {
    // Position in the function table. 7 is the first slot after IUnknown's three methods and
    // IDispatch's four.
    int slot;
    // Dispatch id. The sequence has gaps, such as 0x6, 0x7 and 0xc, which
    // DispidsSemMetodoNaoExistem probes.
    DISPID dispid;
    const char* nome;
    // Must match the text descrever(MethodInfo) builds from the type information, character for
    // character.
    const char* parametros;  // "<direction> <type> <name>, ..."
};

// Every method of ITSPK in slot order.
const Metodo kMetodos[] = {
    {7, 0x1, "inicialize", ""},
    {8, 0x2, "finalize", ""},
    {9, 0x3, "setServidor", "in BSTR __url"},
    {10, 0x4, "setCaminhoArqSaida", "in BSTR __caminhoArqSaida"},
    {11, 0x5, "setPoliticaRequisicao", "in BSTR __oidMetodo"},
    {12, 0x8, "setPorta", "in INT __porta"},
    {13, 0x9, "setTipoArqSaida", "in INT __tipoArqSaida"},
    {14, 0xa, "setOperacao", "in INT __operacao"},
    {15, 0xb, "setExtrairSobreescrevendo", "in INT __sobreescrever"},
    {16, 0xe, "protocolaArquivo", "in BSTR __arquivo, retval INT* __retorno"},
    {17, 0xf, "verificaTSPK", "in BSTR __recibo, retval INT* __retorno"},
    {18, 0x10, "verificaTSR", "in BSTR __protocolo, in BSTR __arqOriginal, retval INT* __retorno"},
    {19, 0x11, "mostrarCertificadoTSA", "retval INT* __retorno"},
    {20, 0x12, "getServidor", "retval BSTR* __retorno"},
    {21, 0x13, "getCaminhoArqSaida", "retval BSTR* __retorno"},
    {22, 0x14, "getPoliticaRequisicao", "retval BSTR* __retorno"},
    {23, 0x16, "getNomeArqSaida", "retval BSTR* __retorno"},
    {24, 0x17, "getPorta", "retval INT* __retorno"},
    {25, 0x18, "getTipoArqSaida", "retval INT* __retorno"},
    {26, 0x19, "getOperacao", "retval INT* __retorno"},
    {27, 0x1a, "getExtrairSobreescrevendo", "retval INT* __retorno"},
    {28, 0x1e, "getVersaoRecibo", "retval BSTR* __retorno"},
    {29, 0x1f, "getPoliticaRecibo", "retval BSTR* __retorno"},
    {30, 0x20, "getHashRecibo", "retval BSTR* __retorno"},
    {31, 0x21, "getNumeroSerieRecibo", "retval BSTR* __retorno"},
    {32, 0x22, "getDataRecibo", "retval BSTR* __retorno"},
    {33, 0x23, "getPrecisaoSegundosRecibo", "retval BSTR* __retorno"},
    {34, 0x24, "getPrecisaoMilisegundosRecibo", "retval BSTR* __retorno"},
    {35, 0x25, "getPrecisaoMicrosegundosRecibo", "retval BSTR* __retorno"},
    {36, 0x26, "getOrderingRecibo", "retval BSTR* __retorno"},
    {37, 0x27, "getNonceRecibo", "retval BSTR* __retorno"},
    {38, 0x28, "getTSACN", "retval BSTR* __retorno"},
    {39, 0x29, "getTSAOU", "retval BSTR* __retorno"},
    {40, 0x2a, "getTSAO", "retval BSTR* __retorno"},
    {41, 0x2b, "getTSAL", "retval BSTR* __retorno"},
    {42, 0x2c, "getTSAS", "retval BSTR* __retorno"},
    {43, 0x2d, "getTSAC", "retval BSTR* __retorno"},
    {44, 0x2e, "getTSAE", "retval BSTR* __retorno"},
    {45, 0x2f, "getTSAHash", "retval BSTR* __retorno"},
    {46, 0x30, "getStatusRecibo", "retval BSTR* __retorno"},
    {47, 0x31, "getFailureInfoRecibo", "retval BSTR* __retorno"},
    {48, 0x32, "getOIDExtensaoAlvara", "retval BSTR* __retorno"},
    {49, 0x33, "getValorExtensaoAlvara", "retval BSTR* __retorno"},
    {50, 0x34, "getCriticaExtensaoAlvara", "retval BSTR* __retorno"},
    {51, 0x35, "protocolaMemoria", "in BSTR __blocoMemoria, in INT __tamBlocoMemoria, retval INT* __retorno"},
    {52, 0x36, "verificaProtocolacaoMemoria",
     "in BSTR __blocoTSR, in INT __tamBlocoTSR, in BSTR __blocoOriginal, in INT __tamBlocoOriginal, "
     "retval INT* __retorno"},
    {53, 0x37, "getMemoriaProtocolada", "retval BSTR* __retorno"},
    {54, 0x38, "setVerificaOIDTimestamp", "unmarked INT __verifica"},
    {55, 0x39, "setCertificadoAutenticacao", "in BSTR __certificado"},
    {56, 0x3a, "protocolaHash", "in BSTR __hash, retval INT* __retorno"},
    {57, 0x3b, "CarimbarArquivoPkcs7", "in BSTR __arquivo, retval INT* __intRetorno"},
    {58, 0x3c, "CarimbarMemoriaPkcs7", "in BSTR __blocoMemoria, in INT __tamBlocoMemoria, retval INT* __retorno"},
    {59, 0x3d, "setReqAutenticada", "in INT __reqAutenticada"},
    {60, 0x3e, "getReqAutenticada", "retval INT* __reqAutenticada"},
    {61, 0x3f, "getMemCarimbada", "retval BSTR* __memCarimbada"},
    {62, 0x40, "verificaTST", "unmarked BSTR __bloco, unmarked BSTR __BlocoAssinatura, unmarked INT* __retorno"},
    {63, 0x41, "getCountAssinaturas", "retval INT* _retorno"},
    {64, 0x42, "getStatusCarimbo", "in INT __indice, retval INT* __retorno"},
    {65, 0x43, "getTSAAssunto", "retval BSTR* __retorno"},
    {66, 0x44, "setAlgoritmo", "in INT __alg"},
    {67, 0x45, "incluirCertificado", "in I4 _incluir"},
};

// Renders one parameter as direction, type with "*" when passed by reference, and name. For
// example, a by-reference BSTR retval named __retorno gives "retval BSTR* __retorno". direction
// indexes direcoes, so the enum must follow the order in, out, inout, retval, unmarked. Types
// other than INT, I4 and BSTR print "?", which no table entry expects.
std::string descrever(const ParamInfo& p) {
    static const char* direcoes[] = {"in", "out", "inout", "retval", "unmarked"};
    std::string tipo = p.type == VT_INT ? "INT" : p.type == VT_I4 ? "I4" : p.type == VT_BSTR ? "BSTR" : "?";
    if (p.byRef) tipo += "*";
    return std::string(direcoes[static_cast<int>(p.direction)]) + " " + tipo + " " + p.name;
}

std::string descrever(const MethodInfo& m) {
    std::string s;
    // Joins the parameters with ", "; a method without parameters gives "".
    for (const ParamInfo& p : m.params) s += (s.empty() ? "" : ", ") + descrever(p);
    return s;
}

// Looks up one name through GetIDsOfNames with IID_NULL and locale 0. The HRESULT goes to hr only
// when the caller asks for it, and the id is returned as the object wrote it, which is
// DISPID_UNKNOWN for an unknown name in the test below.
DISPID idDe(IDispatch* objeto, const std::string& nome, HRESULT* hr = nullptr) {
    // nomes points into texto, which therefore has to live until the call returns.
    std::u16string texto = utf16FromUtf8(nome);
    LPOLESTR nomes[] = {texto.data()};
    DISPID id = 0;
    const HRESULT r = objeto->GetIDsOfNames(IID_NULL, nomes, 1, 0, &id);
    if (hr) *hr = r;
    return id;
}

// The type information the object itself hands out.
const InterfaceInfo* infoDoObjeto(IDispatch* objeto, ComPtr<ITypeInfo>& tipo) {
    const InterfaceInfo* info = nullptr;
    EXPECT_EQ(objeto->GetTypeInfo(0, 0, tipo.put()), S_OK);
    if (tipo) {
        EXPECT_EQ(tipo->GetInterfaceInfo(&info), S_OK);
    }
    return info;
}

// Fixture for the checks on the interface's type information, dispatch ids and function table.
class TspkInterface : public TspkTeste {};

// Checks the object's own type information against kMetodos: interface name, IID, dual flag,
// method count, slot order, each dispatch id by exact and upper-case name, and each parameter
// list. It ends by checking how an unknown name is reported.
TEST_F(TspkInterface, CadaNomeDaSeuDispidEOsParametrosDaTabela) {
    ComPtr<IDispatch> objeto;
    ASSERT_EQ(createInstance("OrvTSPKCom.TSPK", objeto), S_OK);
    ComPtr<orv::com::ITypeInfo> tipo;
    const InterfaceInfo* info = infoDoObjeto(objeto.get(), tipo);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->name(), "ITSPK");
    EXPECT_EQ(info->iid().toString(), "{B05FA7F5-43E3-4EAD-9C7D-2AEC779B496B}");
    EXPECT_TRUE(info->isDual());
    ASSERT_EQ(info->methods().size(), std::size(kMetodos));
    for (std::size_t i = 0; i < std::size(kMetodos); ++i) {
        const Metodo& m = kMetodos[i];
        SCOPED_TRACE(m.nome);
        // Proves the table itself is contiguous: entry i must claim slot 7 + i.
        EXPECT_EQ(m.slot, static_cast<int>(7 + i));
        HRESULT hr = E_FAIL;
        EXPECT_EQ(idDe(objeto.get(), m.nome, &hr), m.dispid);
        EXPECT_EQ(hr, S_OK);
        // Late-bound names are compared without case.
        std::string maiusculo = m.nome;
        // Each char is cast to unsigned char because passing a negative char to toupper is
        // undefined.
        for (char& c : maiusculo) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(idDe(objeto.get(), maiusculo), m.dispid);
        // The type information lists methods in the same order as kMetodos, so both are read at
        // the same index.
        const MethodInfo& metodo = info->methods()[i];
        EXPECT_EQ(metodo.name, m.nome);
        EXPECT_EQ(metodo.dispid, m.dispid);
        EXPECT_EQ(descrever(metodo), m.parametros);
    }
    HRESULT hr = S_OK;
    EXPECT_EQ(idDe(objeto.get(), "naoExiste", &hr), DISPID_UNKNOWN);
    EXPECT_EQ(hr, DISP_E_UNKNOWNNAME);
}

TEST_F(TspkInterface, DispidsSemMetodoNaoExistem) {
    ComPtr<IDispatch> objeto;
    ASSERT_EQ(createInstance("OrvTSPKCom.TSPK", objeto), S_OK);
    // Every id in this list falls in a gap of the dispatch id sequence, or is 0x46, one past the
    // last id 0x45, or is 0. Invoke must report DISP_E_MEMBERNOTFOUND instead of reaching any
    // method.
    for (DISPID id : {0x6, 0x7, 0xc, 0xd, 0x15, 0x1b, 0x1c, 0x1d, 0x46, 0x0}) {
        SCOPED_TRACE(id);
        DISPPARAMS nenhum{nullptr, nullptr, 0, 0};
        VARIANT resultado;
        VariantInit(&resultado);
        EXPECT_EQ(objeto->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &nenhum, &resultado, nullptr, nullptr),
                  DISP_E_MEMBERNOTFOUND);
    }
}

// The function table itself: a few slots called by number reach the methods
// the table names.
TEST_F(TspkInterface, AsPosicoesDaTabelaDeFuncoes) {
    ComPtr<ITSPK> tspk = criar();
    ASSERT_TRUE(tspk);
    // The first word of a COM object is its function table pointer, so slots can be called by the
    // numbers kMetodos gives.
    void** vtable = *reinterpret_cast<void***>(tspk.get());
    using SemArgumentos = HRESULT (*)(ITSPK*);
    using ComTexto = HRESULT (*)(ITSPK*, BSTR);
    using ComInteiro = HRESULT (*)(ITSPK*, INT);
    using LeTexto = HRESULT (*)(ITSPK*, BSTR*);
    using LeInteiro = HRESULT (*)(ITSPK*, INT*);
    ASSERT_EQ(reinterpret_cast<SemArgumentos>(vtable[7])(tspk.get()), S_OK);  // inicialize
    const Bstr url("http://127.0.0.1:1/tsa");
    ASSERT_EQ(reinterpret_cast<ComTexto>(vtable[9])(tspk.get(), url.get()), S_OK);  // setServidor
    ASSERT_EQ(reinterpret_cast<ComInteiro>(vtable[12])(tspk.get(), 3318), S_OK);   // setPorta
    // Slot 59 is setReqAutenticada; the value 1 is read back through slot 60 below.
    ASSERT_EQ(reinterpret_cast<ComInteiro>(vtable[59])(tspk.get(), 1), S_OK);      // setReqAutenticada
    Bstr servidor;
    ASSERT_EQ(reinterpret_cast<LeTexto>(vtable[20])(tspk.get(), servidor.put()), S_OK);  // getServidor
    EXPECT_EQ(servidor.utf8(), "http://127.0.0.1:1/tsa");
    INT valor = 0;
    ASSERT_EQ(reinterpret_cast<LeInteiro>(vtable[24])(tspk.get(), &valor), S_OK);  // getPorta
    EXPECT_EQ(valor, 3318);
    ASSERT_EQ(reinterpret_cast<LeInteiro>(vtable[60])(tspk.get(), &valor), S_OK);  // getReqAutenticada
    EXPECT_EQ(valor, 1);
    ASSERT_EQ(reinterpret_cast<LeInteiro>(vtable[63])(tspk.get(), &valor), S_OK);  // getCountAssinaturas
    // No signature has been stamped on this object, so the signature count is 0.
    EXPECT_EQ(valor, 0);
    ASSERT_EQ(reinterpret_cast<SemArgumentos>(vtable[8])(tspk.get()), S_OK);  // finalize
    // After finalize, slot 24 (getPorta) gives -50111 again, the value seen on an object that was
    // never initialised.
    ASSERT_EQ(reinterpret_cast<LeInteiro>(vtable[24])(tspk.get(), &valor), S_OK);
    EXPECT_EQ(valor, -50111);
}

// ---- states -----------------------------------------------------------------------

// Calls every method through IDispatch with harmless arguments; the result
// of each method that has one, by name ("" for the methods without).
std::map<std::string, std::string> chamarTodos(IDispatch* objeto, const InterfaceInfo& info, bool setters) {
    // Skips inicialize and finalize so the calls never change whether an engine exists. With
    // setters false, methods without a retval are skipped, except verificaTST, whose status comes
    // back through an unmarked INT*.
    std::map<std::string, std::string> resultados;
    for (const MethodInfo& m : info.methods()) {
        if (m.name == "inicialize" || m.name == "finalize") continue;
        if (!m.hasRetval() && m.name != "verificaTST" && !setters) continue;
        const std::size_t n = m.argumentCount();
        // valores holds the targets of by-reference arguments; passados is the DISPPARAMS array.
        std::vector<VARIANT> valores(n), passados(n);
        for (std::size_t k = 0; k < n; ++k) {
            VariantInit(&valores[k]);
            // Invoke takes arguments in reverse order, so parameter k goes to slot n-1-k. For
            // verificaTST (n = 3), __bloco lands at index 2 and __retorno at index 0.
            VariantInit(&passados[n - 1 - k]);
            const ParamInfo& p = m.params[k];
            if (p.byRef) {
                // Each by-reference target is preset to 777, so a method that never writes its
                // output still leaves a known value.
                valores[k].vt = VT_I4;
                valores[k].lVal = 777;
                passados[n - 1 - k].vt = VT_BYREF | VT_VARIANT;
                passados[n - 1 - k].pvarVal = &valores[k];
            } else if (p.type == VT_BSTR) {
                passados[n - 1 - k].vt = VT_BSTR;
                passados[n - 1 - k].bstrVal = bstrFromUtf8("1");
            } else {
                passados[n - 1 - k].vt = VT_I4;
                passados[n - 1 - k].lVal = 1;
            }
        }
        DISPPARAMS params{passados.data(), nullptr, static_cast<UINT>(n), 0};
        VARIANT resultado;
        VariantInit(&resultado);
        EXCEPINFO excecao{};
        UINT erro = 0;
        // Every method must return S_OK through Invoke, even without an engine; outcomes travel in
        // the results instead.
        EXPECT_EQ(objeto->Invoke(m.dispid, IID_NULL, 0, DISPATCH_METHOD, &params, &resultado, &excecao, &erro), S_OK)
            << m.name;
        if (m.hasRetval()) {
            // BSTR results are quoted so that an empty text ("\"\"") can be told apart from a
            // number. Any other variant type is recorded as "vt" plus its number.
            if (resultado.vt == VT_BSTR) resultados[m.name] = "\"" + utf8FromBstr(resultado.bstrVal) + "\"";
            else if (resultado.vt == VT_INT || resultado.vt == VT_I4) resultados[m.name] = std::to_string(resultado.lVal);
            else resultados[m.name] = "vt " + std::to_string(resultado.vt);
        } else if (m.name == "verificaTST") {
            // verificaTST's status is its last parameter, written through the by-reference VARIANT
            // into valores[n - 1].
            resultados[m.name] = std::to_string(valores[n - 1].lVal);
        }
        VariantClear(&resultado);
        // Only the BSTRs allocated above are cleared in passados, since its by-reference entries
        // point into valores, which is cleared on its own.
        for (auto& v : passados)
            if (v.vt == VT_BSTR) VariantClear(&v);
        for (auto& v : valores) VariantClear(&v);
    }
    return resultados;
}

// Runs twice, first on a new object and then after an inicialize followed by a finalize. Every
// setter is called first to show that none of them creates an engine. Every method with a result
// must then give -50111 for an integer or "" for a text.
TEST_F(TspkInterface, SemMotorInteirosDao50111ETextosVazios) {
    ComPtr<IDispatch> objeto;
    ASSERT_EQ(createInstance("OrvTSPKCom.TSPK", objeto), S_OK);
    ComPtr<orv::com::ITypeInfo> tipo;
    const InterfaceInfo* info = infoDoObjeto(objeto.get(), tipo);
    ASSERT_NE(info, nullptr);
    for (int rodada = 0; rodada < 2; ++rodada) {
        SCOPED_TRACE(rodada == 0 ? "before inicialize" : "after finalize");
        // Every setter too: none of them may bring an engine or a value.
        chamarTodos(objeto.get(), *info, true);
        const auto resultados = chamarTodos(objeto.get(), *info, false);
        std::size_t inteiros = 0, textos = 0;
        for (const MethodInfo& m : info->methods()) {
            if (!m.hasRetval() && m.name != "verificaTST") continue;
            // A result counts as text only if the method has a retval whose last parameter is a
            // BSTR. verificaTST, which has no retval, counts as integer.
            const bool texto = m.hasRetval() && m.params.back().type == VT_BSTR;
            // at() throws when a method is missing from the results, so every counted method must
            // actually have been called.
            EXPECT_EQ(resultados.at(m.name), texto ? "\"\"" : "-50111") << m.name;
            ++(texto ? textos : inteiros);
        }
        // 16 methods with an INT retval plus verificaTST make 17; the BSTR retvals make 30.
        EXPECT_EQ(inteiros, 17u);
        EXPECT_EQ(textos, 30u);
        if (rodada == 0) {
            ComPtr<ITSPK> tspk;
            ASSERT_EQ(objeto.as(tspk), S_OK);
            tspk->inicialize();
            tspk->finalize();
        }
    }
}

// Checks an engine's defaults, setters read back through getters, the rules some setters apply to
// their input, and what a second inicialize and a finalize reset.
TEST_F(TspkInterface, AjustesLidosDeVoltaEFinalize) {
    ComPtr<ITSPK> tspk = criar();
    ASSERT_TRUE(tspk);
    auto servidor = [&] { return lerTexto([&](BSTR* r) { return tspk->getServidor(r); }); };
    auto inteiro = [&](HRESULT (ITSPK::*getter)(INT*)) {
        return lerInteiro([&](INT* r) { return (tspk.get()->*getter)(r); });
    };
    // Setters before inicialize change nothing: the new engine has its defaults.
    tspk->setServidor(Bstr("http://antes").get());
    tspk->setPorta(99);
    ASSERT_EQ(tspk->inicialize(), S_OK);
    EXPECT_EQ(servidor(), "");
    // A new engine reports 0 for the port, unlike the -50111 an object without an engine gives.
    EXPECT_EQ(inteiro(&ITSPK::getPorta), 0);
    EXPECT_EQ(inteiro(&ITSPK::getTipoArqSaida), 0);
    EXPECT_EQ(inteiro(&ITSPK::getOperacao), 0);
    EXPECT_EQ(inteiro(&ITSPK::getExtrairSobreescrevendo), 0);
    EXPECT_EQ(inteiro(&ITSPK::getReqAutenticada), 0);
    EXPECT_EQ(inteiro(&ITSPK::getCountAssinaturas), 0);
    // The default request policy comes back as the hex text shown, not in dotted form.
    EXPECT_EQ(lerTexto([&](BSTR* r) { return tspk->getPoliticaRequisicao(r); }), "2B06010401EA0B020100");
    EXPECT_EQ(lerTexto([&](BSTR* r) { return tspk->getCaminhoArqSaida(r); }), "");

    ASSERT_EQ(tspk->setServidor(Bstr("https://carimbo.exemplo.br/tsa").get()), S_OK);
    EXPECT_EQ(servidor(), "https://carimbo.exemplo.br/tsa");
    // A null BSTR is an empty text.
    ASSERT_EQ(tspk->setServidor(nullptr), S_OK);
    EXPECT_EQ(servidor(), "");

    struct Caso {
        const char* nome;
        HRESULT (ITSPK::*setter)(INT);
        HRESULT (ITSPK::*getter)(INT*);
        INT dado, lido;
    };
    // dado is the value set and lido the value expected back. setTipoArqSaida keeps 7 as given,
    // and setExtrairSobreescrevendo turns 5 into 1. setReqAutenticada keeps 1 but turns 2 or -1
    // into 0.
    const Caso casos[] = {
        {"porta", &ITSPK::setPorta, &ITSPK::getPorta, 3318, 3318},
        {"tipo guardado como veio", &ITSPK::setTipoArqSaida, &ITSPK::getTipoArqSaida, 7, 7},
        {"operacao", &ITSPK::setOperacao, &ITSPK::getOperacao, 3, 3},
        {"sobrescrever 5 da 1", &ITSPK::setExtrairSobreescrevendo, &ITSPK::getExtrairSobreescrevendo, 5, 1},
        {"sobrescrever 0", &ITSPK::setExtrairSobreescrevendo, &ITSPK::getExtrairSobreescrevendo, 0, 0},
        {"requisicao autenticada 1", &ITSPK::setReqAutenticada, &ITSPK::getReqAutenticada, 1, 1},
        {"requisicao autenticada 2 limpa", &ITSPK::setReqAutenticada, &ITSPK::getReqAutenticada, 2, 0},
        {"requisicao autenticada -1 limpa", &ITSPK::setReqAutenticada, &ITSPK::getReqAutenticada, -1, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_EQ((tspk.get()->*c.setter)(c.dado), S_OK);
        EXPECT_EQ(inteiro(c.getter), c.lido);
    }

    tspk->setCaminhoArqSaida(Bstr("C:\\saida").get());
    // The output folder is stored with forward slashes and a trailing slash, so "C:\\saida" reads
    // back as "C:/saida/".
    EXPECT_EQ(lerTexto([&](BSTR* r) { return tspk->getCaminhoArqSaida(r); }), "C:/saida/");
    tspk->setPoliticaRequisicao(Bstr("2.16.76.1.6.2").get());
    // A dotted policy OID is read back as the hex text "604C010602".
    EXPECT_EQ(lerTexto([&](BSTR* r) { return tspk->getPoliticaRequisicao(r); }), "604C010602");
    tspk->setPoliticaRequisicao(nullptr);  // empty leaves it
    EXPECT_EQ(lerTexto([&](BSTR* r) { return tspk->getPoliticaRequisicao(r); }), "604C010602");

    // A second inicialize starts over with a new engine.
    tspk->setServidor(Bstr("tcp.exemplo").get());
    ASSERT_EQ(tspk->inicialize(), S_OK);
    EXPECT_EQ(servidor(), "");
    EXPECT_EQ(inteiro(&ITSPK::getPorta), 0);

    // Set again so the next check shows that finalize discards the value along with the engine.
    tspk->setServidor(Bstr("tcp.exemplo").get());
    ASSERT_EQ(tspk->finalize(), S_OK);
    EXPECT_EQ(servidor(), "");
    // Without an engine again, integers go back to -50111.
    EXPECT_EQ(inteiro(&ITSPK::getPorta), -50111);
    EXPECT_EQ(tspk->finalize(), S_OK);  // twice is harmless

    // The status without an engine, on the table's own function.
    INT retorno = 0;
    // Called through the table rather than IDispatch, the status still comes through the out
    // pointer as -50111.
    EXPECT_EQ(tspk->verificaTST(Bstr("00").get(), Bstr("00").get(), &retorno), S_OK);
    EXPECT_EQ(retorno, -50111);
    // A null result pointer has nowhere to take an outcome.
    EXPECT_EQ(tspk->getPorta(nullptr), E_POINTER);
    EXPECT_EQ(tspk->getServidor(nullptr), E_POINTER);
}

// ---- against the loopback authority -------------------------------------------------

class TspkCarimbo : public TspkTeste {
protected:
    // A constructor cannot use ASSERT, which only works in void functions, so a failed creation
    // throws instead. The loopback authority is started before TSPK is pointed at its HTTP URL.
    // Output type 1 and the output folder are set after inicialize, because setters called before
    // it are lost.
    TspkCarimbo() {
        confiarRaizTeste();
        tsa = std::make_unique<LoopbackTsa>(TsaOptions::defaults(pki("")));
        tspk = criar();
        if (!tspk) throw std::runtime_error("TSPK not created");
        tspk->inicialize();
        tspk->setServidor(Bstr(tsa->httpUrl()).get());
        tspk->setTipoArqSaida(1);
        tspk->setCaminhoArqSaida(Bstr(saida().string()).get());
        tspk->setVerificaOIDTimestamp(1);
    }
    // Releases TSPK before the loopback authority is destroyed.
    ~TspkCarimbo() override {
        tspk.reset();
        tsa.reset();
    }

    // Creates the folder on every call; create_directories does nothing when it already exists.
    fs::path saida() {
        const fs::path p = pasta / "saida";
        fs::create_directories(p);
        return p;
    }

    // Rewrites the file on every call, so a test can put the original content back after changing
    // it.
    fs::path documento(const std::string& nome = "contrato.pdf", const std::string& conteudo = "contrato de teste\n") {
        const fs::path p = pasta / nome;
        gravarTexto(p, conteudo);
        return p;
    }

    // 12345 is preset so that a method that never writes its status shows that value. The call's
    // HRESULT must be S_OK; the status code is what is returned.
    INT status(HRESULT (ITSPK::*metodo)(BSTR, INT*), const std::string& argumento) {
        INT r = 12345;
        EXPECT_EQ((tspk.get()->*metodo)(Bstr(argumento).get(), &r), S_OK);
        return r;
    }

    std::string texto(HRESULT (ITSPK::*metodo)(BSTR*)) {
        return lerTexto([&](BSTR* r) { return (tspk.get()->*metodo)(r); });
    }

    // An attached signature of a small document by the given signers (openssl cms -sign).
    fs::path assinar(const std::string& nome, const std::vector<std::string>& assinantes) {
        gravarTexto(pasta / "documento.txt", "peticao inicial\n");
        std::vector<std::string> args{"cms", "-sign", "-binary", "-nodetach", "-outform", "DER", "-md", "sha256",
                                      "-in", "documento.txt", "-out", nome};
        for (const auto& a : assinantes)
            args.insert(args.end(), {"-signer", pki(a + ".pem").string(), "-inkey", pki(a + ".key").string()});
        const Saida s = openssl(args);
        EXPECT_EQ(s.codigo, 0) << s.texto;
        return pasta / nome;
    }

    // -purpose any accepts the test certificates whatever their key usage; the signed content is
    // discarded.
    Saida verificarCms(const fs::path& p7s) {
        return openssl({"cms", "-verify", "-binary", "-inform", "DER", "-in", p7s.string(), "-CAfile",
                        pki("chain.pem").string(), "-purpose", "any", "-out", "/dev/null"});
    }

    // Counts each occurrence of the time-stamp token attribute's name in openssl's dump. A
    // signature where both signers carry a token prints it twice.
    int tokensNaAssinatura(const fs::path& p7s) {
        const Saida s = openssl({"cms", "-cmsout", "-print", "-inform", "DER", "-in", p7s.string()});
        int n = 0;
        // The search resumes one character past each hit, so every occurrence is counted exactly
        // once.
        for (std::size_t i = s.texto.find("id-smime-aa-timeStampToken"); i != std::string::npos;
             i = s.texto.find("id-smime-aa-timeStampToken", i + 1))
            ++n;
        return n;
    }

    // What `openssl ts -query -text` reads in the last request (RFC 3161 form).
    std::string ultimaConsultaComoTexto() {
        // Gives "" when the authority has received no request. Otherwise the last query is
        // rewritten in RFC 3161 form so that openssl can print it.
        const auto pedidos = tsa->requests();
        if (pedidos.empty()) return {};
        arquivo("ultima.tsq", LoopbackTsa::toRfcQuery(pedidos.back().query));
        return openssl({"ts", "-query", "-in", "ultima.tsq", "-text"}).texto;
    }

    std::unique_ptr<LoopbackTsa> tsa;
    ComPtr<ITSPK> tspk;
};

// Stamps a file and checks the .tsr it writes: its path, openssl's verdict, and each receipt field
// against openssl's text. It then checks verificaTSR and the refusal to stamp the same document a
// second time.
TEST_F(TspkCarimbo, ProtocolaArquivoEscreveUmTsrQueOOpensslVerifica) {
    const fs::path doc = documento();
    ASSERT_EQ(status(&ITSPK::protocolaArquivo, doc.string()), 0);
    // The receipt is named after the document plus ".tsr", inside the output folder.
    const fs::path tsr = saida() / "contrato.pdf.tsr";
    ASSERT_TRUE(fs::exists(tsr));
    EXPECT_EQ(texto(&ITSPK::getNomeArqSaida), tsr.string());
    EXPECT_EQ(tsa->requestCount(), 1u);

    const Saida v = openssl({"ts", "-verify", "-data", doc.string(), "-in", tsr.string(), "-CAfile",
                             pki("root-ca.pem").string(), "-untrusted", pki("chain.pem").string()});
    EXPECT_NE(v.texto.find("Verification: OK"), std::string::npos) << v.texto;

    const Saida t = openssl({"ts", "-reply", "-in", tsr.string(), "-text"});
    ASSERT_EQ(t.codigo, 0) << t.texto;
    const auto c = CamposOpenssl::ler(t.texto);
    EXPECT_EQ(texto(&ITSPK::getVersaoRecibo), c["Version"]);
    EXPECT_EQ(texto(&ITSPK::getPoliticaRecibo), c["Policy OID"]);
    EXPECT_EQ(texto(&ITSPK::getHashRecibo), c.mensagemHex);
    // openssl prints the serial number and nonce in hex, while TSPK gives them in decimal, so they
    // are converted before comparing.
    EXPECT_EQ(texto(&ITSPK::getNumeroSerieRecibo), hexParaDecimal(c["Serial number"]));
    EXPECT_EQ(texto(&ITSPK::getNonceRecibo), hexParaDecimal(c["Nonce"]));
    EXPECT_EQ(dataComoOpenssl(texto(&ITSPK::getDataRecibo)), c["Time stamp"]);
    EXPECT_EQ(texto(&ITSPK::getStatusRecibo), "0");
    EXPECT_EQ(texto(&ITSPK::getFailureInfoRecibo), "-1");
    EXPECT_EQ(texto(&ITSPK::getTSACN), "ACT Carimbo do Tempo Teste Orv");
    EXPECT_EQ(texto(&ITSPK::getTSAO), "ICP-Brasil Teste");
    EXPECT_EQ(texto(&ITSPK::getTSAC), "BR");
    EXPECT_EQ(texto(&ITSPK::getTSAHash), thumbprint("tsa"));
    EXPECT_NE(texto(&ITSPK::getTSAAssunto).find("ACT Carimbo do Tempo Teste Orv"), std::string::npos);

    // Verified against the document, and alone.
    INT r = 0;
    ASSERT_EQ(tspk->verificaTSR(Bstr(tsr.string()).get(), Bstr(doc.string()).get(), &r), S_OK);
    // With the document, a valid receipt gives 10; without one it gives 11; once the document
    // changes, the result is negative.
    EXPECT_EQ(r, 10);
    ASSERT_EQ(tspk->verificaTSR(Bstr(tsr.string()).get(), nullptr, &r), S_OK);
    EXPECT_EQ(r, 11);
    gravarTexto(doc, "contrato alterado\n");
    ASSERT_EQ(tspk->verificaTSR(Bstr(tsr.string()).get(), Bstr(doc.string()).get(), &r), S_OK);
    EXPECT_LT(r, 0);

    // A second stamp of the same document as .tsr is refused before sending.
    gravarTexto(doc, "contrato de teste\n");
    EXPECT_EQ(status(&ITSPK::protocolaArquivo, doc.string()), -50014);
    EXPECT_EQ(tsa->requestCount(), 1u);
}

TEST_F(TspkCarimbo, IncluirCertificadoPedeOCertificadoDaAutoridade) {
    // 0 turns off the certificate request in the query. The stamp then fails with -50106, and the
    // query prints "Certificate required: no".
    tspk->incluirCertificado(0);
    // Without the authority's certificate the token cannot be checked.
    EXPECT_EQ(status(&ITSPK::protocolaArquivo, documento("a.txt").string()), -50106);
    EXPECT_NE(ultimaConsultaComoTexto().find("Certificate required: no"), std::string::npos);
    tspk->incluirCertificado(7);  // any non-zero value asks for it
    EXPECT_EQ(status(&ITSPK::protocolaArquivo, documento("b.txt").string()), 0);
    EXPECT_NE(ultimaConsultaComoTexto().find("Certificate required: yes"), std::string::npos);
}

// Counts passed to protocolaMemoria are byte counts of the UTF-8 text: "ção" is 2 + 2 + 1 = 5
// bytes. A count past the end, or a null text, gives -50113 and nothing is sent.
TEST_F(TspkCarimbo, MemoriaProtocoladaEVerificadaComContagensDoChamador) {
    INT r = 0;
    // A byte count beyond the text is refused before anything is sent.
    ASSERT_EQ(tspk->protocolaMemoria(Bstr("abc").get(), 10, &r), S_OK);
    EXPECT_EQ(r, -50113);
    ASSERT_EQ(tspk->protocolaMemoria(nullptr, 0, &r), S_OK);
    EXPECT_EQ(r, -50113);
    // The count is of the converted text's bytes: "ção" is five.
    ASSERT_EQ(tspk->protocolaMemoria(Bstr("ção").get(), 6, &r), S_OK);
    EXPECT_EQ(r, -50113);
    EXPECT_EQ(tsa->requestCount(), 0u);
    ASSERT_EQ(tspk->protocolaMemoria(Bstr("ção").get(), 5, &r), S_OK);
    ASSERT_EQ(r, 0);
    const std::string resposta = texto(&ITSPK::getMemoriaProtocolada);
    ASSERT_FALSE(resposta.empty());
    // The response comes back as hex. memoria.txt holds the same five UTF-8 bytes that were
    // stamped.
    arquivo("memoria.tsr", deHex(resposta));
    arquivo("memoria.txt", Bytes{0xC3, 0xA7, 0xC3, 0xA3, 'o'});
    const Saida v = openssl({"ts", "-verify", "-data", "memoria.txt", "-in", "memoria.tsr", "-CAfile",
                             pki("root-ca.pem").string(), "-untrusted", pki("chain.pem").string()});
    EXPECT_NE(v.texto.find("Verification: OK"), std::string::npos) << v.texto;

    const Bstr tsr(resposta), original("ção");
    const INT n = static_cast<INT>(resposta.size());
    struct Caso {
        const char* nome;
        INT tamanhoTsr, tamanhoOriginal, esperado;
    };
    // The response's count is tolerated past its text: n + 1000 still gives 10. The original's
    // count is not, and 6 of 5 bytes gives -50113. A zero original count is checked as if there
    // were no document and gives 11.
    const Caso casos[] = {
        {"exato", n, 5, 10},
        {"sem documento", n, 0, 11},
        {"contagem da resposta alem do texto", n + 1000, 5, 10},
        {"documento alem do texto", n, 6, -50113},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_EQ(tspk->verificaProtocolacaoMemoria(tsr.get(), c.tamanhoTsr, original.get(), c.tamanhoOriginal, &r),
                  S_OK);
        EXPECT_EQ(r, c.esperado);
    }
}

// Stamps a file signed by two signers with SHA-256 selected. Each signer gets its own request and
// token, so there are 2 requests and 2 tokens, and the overall status is 50001.
TEST_F(TspkCarimbo, CarimbarArquivoPkcs7PorAssinante) {
    tspk->setAlgoritmo(256);
    const fs::path p7s = assinar("contrato.p7s", {"ee-person", "ee-company"});
    INT r = 0;
    ASSERT_EQ(tspk->CarimbarArquivoPkcs7(Bstr(p7s.string()).get(), &r), S_OK);
    ASSERT_EQ(r, 50001);
    const Saida v = verificarCms(p7s);
    EXPECT_EQ(v.codigo, 0) << v.texto;
    EXPECT_EQ(tokensNaAssinatura(p7s), 2);
    EXPECT_EQ(tsa->requestCount(), 2u);

    EXPECT_EQ(lerInteiro([&](INT* x) { return tspk->getCountAssinaturas(x); }), 2);
    for (INT i = 0; i < 2; ++i) {
        ASSERT_EQ(tspk->getStatusCarimbo(i, &r), S_OK);
        EXPECT_EQ(r, 50001) << i;
    }
    // Outside the list: a negative code, nothing read.
    for (INT fora : {2, -1, INT_MAX, INT_MIN}) {
        ASSERT_EQ(tspk->getStatusCarimbo(fora, &r), S_OK);
        EXPECT_EQ(r, -50111) << fora;
    }

    // Stamped again: both signers already carry a token, so nothing is
    // asked, no entry added, and the file keeps its bytes.
    const Bytes antes = lerBytes(p7s);
    ASSERT_EQ(tspk->CarimbarArquivoPkcs7(Bstr(p7s.string()).get(), &r), S_OK);
    EXPECT_EQ(r, 50001);
    EXPECT_EQ(lerBytes(p7s), antes);
    EXPECT_EQ(tsa->requestCount(), 2u);
    EXPECT_EQ(lerInteiro([&](INT* x) { return tspk->getCountAssinaturas(x); }), 2);
    // A file that does not exist gives -50013.
    EXPECT_EQ(status(&ITSPK::CarimbarArquivoPkcs7, (pasta / "nao-existe.p7s").string()), -50013);
}

// The count of CarimbarMemoriaPkcs7 is in wide characters of the BSTR, and
// never reads past the string: a count larger than the string takes the
// whole string, a negative one nothing.
TEST_F(TspkCarimbo, CarimbarMemoriaPkcs7NuncaLeAlemDaString) {
    tspk->setAlgoritmo(256);
    const fs::path p7s = assinar("memoria.p7s", {"ee-person"});
    const std::string hex = emHex(lerBytes(p7s));
    const INT n = static_cast<INT>(hex.size());
    // Exactly as long as its text: no spare characters after it to lean on.
    BSTR bloco = SysAllocStringLen(utf16FromUtf8(hex).data(), static_cast<UINT>(hex.size()));
    ASSERT_NE(bloco, nullptr);

    struct Caso {
        const char* nome;
        INT tamanho;
        INT esperado;
    };
    // Counts of zero or below give -50025. Cutting the last two hex characters leaves a damaged
    // signature and gives -50601. After each refusal getMemCarimbada reads "", and requestCount
    // shows nothing was sent.
    const Caso recusas[] = {
        {"negativo", -5, -50025},
        {"zero", 0, -50025},
        {"o minimo", INT_MIN, -50025},
        {"cortado", n - 2, -50601},
    };
    INT r = 0;
    for (const Caso& c : recusas) {
        SCOPED_TRACE(c.nome);
        ASSERT_EQ(tspk->CarimbarMemoriaPkcs7(bloco, c.tamanho, &r), S_OK);
        EXPECT_EQ(r, c.esperado);
        EXPECT_EQ(texto(&ITSPK::getMemCarimbada), "");
    }
    EXPECT_EQ(tsa->requestCount(), 0u);

    // Counts past the end, up to INT_MAX, stop at the string's length. The whole signature is
    // stamped, and the stamped copy must verify and carry one token.
    for (INT tamanho : {n + 1000, INT_MAX}) {
        SCOPED_TRACE(tamanho);
        ASSERT_EQ(tspk->CarimbarMemoriaPkcs7(bloco, tamanho, &r), S_OK);
        ASSERT_EQ(r, 50001);
        const std::string carimbado = texto(&ITSPK::getMemCarimbada);
        ASSERT_FALSE(carimbado.empty());
        arquivo("carimbada.p7s", deHex(carimbado));
        const Saida v = verificarCms(pasta / "carimbada.p7s");
        EXPECT_EQ(v.codigo, 0) << v.texto;
        EXPECT_EQ(tokensNaAssinatura(pasta / "carimbada.p7s"), 1);
    }
    // The string is freed before the null case. A null BSTR gives -50025 whatever the count.
    SysFreeString(bloco);
    ASSERT_EQ(tspk->CarimbarMemoriaPkcs7(nullptr, 100, &r), S_OK);
    EXPECT_EQ(r, -50025);
}

TEST_F(TspkCarimbo, VerificaTstDoTokenDaResposta) {
    const fs::path doc = documento();
    ASSERT_EQ(status(&ITSPK::protocolaArquivo, doc.string()), 0);
    const fs::path tsr = saida() / "contrato.pdf.tsr";
    // -token_out extracts the bare time-stamp token from the reply, which verificaTST takes as
    // hex.
    ASSERT_EQ(openssl({"ts", "-reply", "-in", tsr.string(), "-token_out", "-out", "token.der"}).codigo, 0);
    const std::string token = emHex(lerBytes(pasta / "token.der"));
    // `dgst -r` prints the digest before the file name, and a SHA-1 digest is 40 hex characters,
    // so substr keeps only the digest.
    const std::string digest = openssl({"dgst", "-sha1", "-r", doc.string()}).texto.substr(0, 40);
    INT r = 0;
    ASSERT_EQ(tspk->verificaTST(Bstr(token).get(), Bstr(digest).get(), &r), S_OK);
    EXPECT_EQ(r, 50001);
    std::string outro = digest;
    // Changes the first character to '1' if it is '0' and to '0' otherwise, so the digest always
    // differs. The check must then give -50704 instead of 50001.
    outro[0] = outro[0] == '0' ? '1' : '0';
    ASSERT_EQ(tspk->verificaTST(Bstr(token).get(), Bstr(outro).get(), &r), S_OK);
    EXPECT_EQ(r, -50704);
}

}  // namespace
}  // namespace orv::tspk::comtest
