// OrvTSPKCom's class Certificado, made directly (criarCertificado and
// CCertificado::create) and called through its vtable and through IDispatch:
// its method table, its status codes in this server's family, the answers
// that are values and must keep their value, its ICP-Brasil types, and the
// same certificate's answers beside OrvSignerCOM's class Certificado (loaded
// as a COM server through the test's own registry).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "certificate-library/Codificacao.h"
#include "certificate-library/com/CertificadoCom.h"
#include "certificate-library/com/testing/EncaminhamentoCertificado.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Runtime.h"
#include "platform/com/Variant.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CrlContext.h"
#include "platform/crypt/TrustGate.h"
#include "platform/crypt/testing/PkiDeTeste.h"
#include "platform/com/testing/ChamadasCom.h"
#include "platform/os/testing/Executar.h"
#include "platform/os/testing/TempStateTree.h"
#include "signing-server/interfaces/ICertificado.h"
#include "timestamp-server/engine/CodigosTSPK.h"
#include "timestamp-server/com/CCertificado.h"
#include "timestamp-server/interfaces/ICertificado.h"

namespace orv::tspk::com {
namespace {

namespace fs = std::filesystem;
using namespace orv::com;
using orv::certlib::com::METODOS_CERTIFICADO;
using orv::certlib::com::Resposta;
using orv::certlib::Certificate;
using orv::certlib::com::testing::Argumento;
using orv::certlib::com::testing::invocar;
using orv::certlib::com::testing::Valor;
using orv::testing::numero;
using orv::testing::Texto;
using orv::testing::texto;
using orv::testing::tomar;
using Saida = orv::testing::ResultadoProcesso;

Saida executar(const std::vector<std::string>& argv) { return orv::testing::executarProcesso(argv); }

constexpr int kNaoInicializado = -50126;

// ---------------------------------------------------------------------------
// Helpers.

fs::path pki(const std::string& nome) { return fs::path(ORV_TEST_PKI_DIR) / nome; }

// Reads the whole file in binary mode into one string. A file that cannot be opened throws with
// its path, so a missing PKI file fails the test as an error rather than yielding empty bytes.
std::string lerArquivo(const fs::path& caminho) {
    std::ifstream in(caminho, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + caminho.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The SHA-1 thumbprint of a certificate of the test PKI, from its manifest.
std::string digitalDaPki(const std::string& stem) {
    // Each manifest line is tab-separated and starts with a stem. rfind(prefix, 0) is a prefix
    // test, and the stem plus tab keeps "ee" from matching "ee-person". The second field is
    // returned up to the next tab, or to the end of the line when there is no further tab, since
    // find gives npos. For "root-ca\tX\t…", inicio is 8 and the result is X. An unknown stem gives
    // an empty string, which the caller rejects by requiring 40 characters.
    std::istringstream in(lerArquivo(pki("manifest.tsv")));
    for (std::string linha; std::getline(in, linha);) {
        if (linha.rfind(stem + "\t", 0) != 0) continue;
        const auto inicio = stem.size() + 1;
        return linha.substr(inicio, linha.find('\t', inicio) - inicio);
    }
    return {};
}

// Encodes the DER bytes as Base64, the form that InicializeCertBase64 takes on both servers.
std::string base64De(const fs::path& der) {
    const std::string bytes = lerArquivo(der);
    const std::vector<std::uint8_t> conteudo(bytes.begin(), bytes.end());
    return orv::certlib::codificarBase64(conteudo);
}

// A Certificado of this server holding <stem>.der of the test PKI.
ComPtr<ICertificado> nosso(const fs::path& der) {
    // EXPECT_EQ rather than ASSERT_EQ, because gtest's ASSERT macros only work in functions that
    // return void. A failed creation or load is recorded and the test goes on.
    ComPtr<ICertificado> c;
    EXPECT_EQ(criarCertificado(nullptr, c.put()), S_OK);
    Texto b64(base64De(der));
    EXPECT_EQ(c->InicializeCertBase64(b64), S_OK);
    return c;
}
// Maps a stem such as "ee-person" to <stem>.der in ORV_TEST_PKI_DIR.
ComPtr<ICertificado> nossoDaPki(const std::string& stem) { return nosso(pki(stem + ".der")); }

// A state tree of the test's own: the test PKI's root in "ROOT", the
// intermediate and both current CRLs in "CA", and OrvSignerCOM registered in
// its registry for the side-by-side comparisons.
class Arvore {
public:
    // Trusts the test PKI, then starts COM on this thread. Each Arvore pairs one CoInitialize with
    // the CoUninitialize in its destructor.
    Arvore() {
        orv::crypt::testing::confiarNaPkiDeTeste(ORV_TEST_PKI_DIR);
        CoInitialize(nullptr);
    }
    ~Arvore() { CoUninitialize(); }

    // OrvSignerCOM.Certificado holding the same DER.
    ComPtr<orv::signing::ICertificado> doAssinador(const fs::path& der) {
        // OrvSignerCOM is registered at most once per Arvore, on the first comparison that needs
        // it. The /s run must exit with 0, or its output is thrown with the error.
        if (!registrado_) {
            const Saida r = executar({ORV_REGSVR, "/s", ORV_SIGNER_MODULE});
            if (r.codigo != 0) throw std::runtime_error("orv-regsvr failed: " + r.saida);
            registrado_ = true;
        }
        ComPtr<orv::signing::ICertificado> c;
        // The ProgID is resolved through the registry that the registration step wrote.
        EXPECT_EQ(createInstance("OrvSignerCOM.Certificado", c), S_OK);
        // If creation failed, the null pointer is returned without loading the DER, and the EXPECT
        // above has already recorded the failure.
        if (c) {
            Texto b64(base64De(der));
            EXPECT_EQ(c->InicializeCertBase64(b64), S_OK);
        }
        return c;
    }

    const fs::path& raiz() const { return tree_.root(); }

private:
    // As a member, tree_ is built before the constructor body runs. So it exists when the PKI is
    // trusted and COM starts, and it is destroyed only after CoUninitialize.
    orv::testing::TempStateTree tree_;
    // Set after the first successful registration so later doAssinador calls skip the external
    // process.
    bool registrado_ = false;
};

// Linear search by name. An unknown name records a failure and returns Nenhuma, so the caller's
// own expectation fails as well.
Resposta respostaDe(const std::string& nome) {
    for (const auto& m : METODOS_CERTIFICADO)
        if (m.nome == nome) return m.resposta;
    ADD_FAILURE() << nome << " is not in METODOS_CERTIFICADO";
    return Resposta::Nenhuma;
}

// ---------------------------------------------------------------------------
// The interface and the method table.

TEST(TspCertificadoInterface, SlotsAndDispidsFollowTheSigningServersUpToSlot85ThenFourMore) {
    // The first list is this server's methods and the second is the signing server's, each in
    // vtable order.
    const auto& nossos = ICertificado::typeInfo().methods();
    const auto& deles = orv::signing::ICertificado::typeInfo().methods();
    ASSERT_EQ(nossos.size(), 83u);
    EXPECT_EQ(ICertificado::typeInfo().iid(), Guid::parse("{AC0F34D6-2F5C-4366-A952-5BE33AD20141}"));
    EXPECT_TRUE(ICertificado::typeInfo().isDual());
    EXPECT_EQ(ICertificado::kHelpString, "ICertificado Interface");
    // Slots 7-85: the signing server's, parameter by parameter.
    for (std::size_t i = 0; i < 79; ++i) {
        SCOPED_TRACE(nossos[i].name);
        // The method at index i sits in vtable slot i+7, after the seven IUnknown and IDispatch
        // slots. DISPIDs run slot-6 up to slot 37, then slot-5, so one DISPID is skipped. For
        // example, slot 37 has DISPID 31 and slot 38 has DISPID 33, which leaves 32 unused.
        const int slot = static_cast<int>(i) + 7;
        EXPECT_EQ(nossos[i].dispid, slot <= 37 ? slot - 6 : slot - 5);
        EXPECT_EQ(nossos[i].name, deles[i].name);
        EXPECT_EQ(nossos[i].dispid, deles[i].dispid);
        ASSERT_EQ(nossos[i].params.size(), deles[i].params.size());
        for (std::size_t p = 0; p < nossos[i].params.size(); ++p) {
            EXPECT_EQ(nossos[i].params[p].name, deles[i].params[p].name);
            EXPECT_EQ(nossos[i].params[p].type, deles[i].params[p].type);
            EXPECT_EQ(nossos[i].params[p].direction, deles[i].params[p].direction);
        }
    }
    // Slots 86-89: the signing server's slots 88-91 with their DISPIDs 83-86.
    const std::pair<const char*, DISPID> finais[] = {
        {"getMotivoRevogacao", 83}, {"getDataRevogacao", 84}, {"isAutoAssinada", 85}, {"getCountEndCRL", 86}};
    // Our indices 79-82 line up with the signing server's 81-84. The signing server has two
    // methods in between that this interface lacks. For k=0, our index 79 is slot 86 and theirs is
    // index 81.
    for (std::size_t k = 0; k < 4; ++k) {
        const MethodInfo& m = nossos[79 + k];
        const MethodInfo& d = deles[81 + k];
        SCOPED_TRACE(m.name);
        EXPECT_EQ(m.name, finais[k].first);
        EXPECT_EQ(m.dispid, finais[k].second);
        EXPECT_EQ(d.name, m.name);
        EXPECT_EQ(d.dispid, m.dispid);
        ASSERT_EQ(m.params.size(), 1u);
        EXPECT_EQ(m.params[0].name, d.params[0].name);
        EXPECT_EQ(m.params[0].type, d.params[0].type);
        EXPECT_EQ(m.params[0].direction, ParamDirection::Retval);
    }
    // Pins the retval of isAutoAssinada (VT_I4) and getCountEndCRL (VT_INT), so the two methods'
    // differing types are checked by name.
    EXPECT_EQ(nossos[81].params[0].name, "_retorno");
    EXPECT_EQ(nossos[81].params[0].type, VT_I4);
    EXPECT_EQ(nossos[82].params[0].name, "__quantidade");
    EXPECT_EQ(nossos[82].params[0].type, VT_INT);
}

// METODOS_CERTIFICADO names every method of the interface, in slot order,
// and its kind fits the method's result type.
TEST(TspCertificadoInterface, TheMethodTableListsEveryMethodWithAKindThatFitsItsResult) {
    // The table must run parallel to the type info, entry for entry.
    const auto& metodos = ICertificado::typeInfo().methods();
    ASSERT_EQ(METODOS_CERTIFICADO.size(), metodos.size());
    for (std::size_t i = 0; i < metodos.size(); ++i) {
        const MethodInfo& m = metodos[i];
        SCOPED_TRACE(m.name);
        EXPECT_EQ(METODOS_CERTIFICADO[i].nome, m.name);
        const Resposta r = METODOS_CERTIFICADO[i].resposta;
        // No retval means Nenhuma, and a BSTR retval means Texto. Any other retval must be one of
        // the three numeric kinds, whose choice decides whether codes are translated.
        if (!m.hasRetval()) EXPECT_EQ(r, Resposta::Nenhuma);
        else if (m.params.back().type == VT_BSTR) EXPECT_EQ(r, Resposta::Texto);
        else EXPECT_TRUE(r == Resposta::Status || r == Resposta::Valor || r == Resposta::ValorComSinal);
    }
    // Every count, flag and bit set is a value, never a status.
    for (const auto& m : METODOS_CERTIFICADO) {
        // Names starting with getCount, is or existe must be Valor. existeCRL is excluded because
        // it answers with a status, as TspCertificadoEstado expects 50001 from it.
        const std::string nome(m.nome);
        const bool contagemOuIndicador =
            nome.rfind("getCount", 0) == 0 || nome.rfind("is", 0) == 0 || nome.rfind("existe", 0) == 0;
        if (contagemOuIndicador && nome != "existeCRL") {
            EXPECT_EQ(m.resposta, Resposta::Valor) << nome;
        }
    }
    // Its result is a bit set of chain errors, so it must not be translated as a library code.
    EXPECT_EQ(respostaDe("verificarCadeiaCertificacao"), Resposta::Valor) << "error bits";
    // The ICP-Brasil type is a value that may be -1, so the sign must survive untranslated.
    EXPECT_EQ(respostaDe("getTipoICPBrasil"), Resposta::ValorComSinal);
}

TEST(TspCertificadoInterface, EveryNameResolvesToItsDispidThroughIDispatch) {
    // Built through criarCertificado with no certificate, since resolving names needs none.
    ComPtr<ICertificado> c;
    ASSERT_EQ(criarCertificado(nullptr, c.put()), S_OK);
    ComPtr<IDispatch> d;
    ASSERT_EQ(c->QueryInterface(d.put()), S_OK);
    for (const MethodInfo& m : ICertificado::typeInfo().methods()) {
        // Late-bound names are compared without case.
        for (std::string nome : {m.name, [&] {
                 std::string s = m.name;
                 std::transform(s.begin(), s.end(), s.begin(), ::toupper);
                 return s;
             }()}) {
            // Widening char by char gives the right UTF-16 only for ASCII names, which all these
            // method names are.
            std::u16string u(nome.begin(), nome.end());
            LPOLESTR nomes[] = {u.data()};
            DISPID id = 0;
            ASSERT_EQ(d->GetIDsOfNames(IID_NULL, nomes, 1, 0, &id), S_OK) << nome;
            EXPECT_EQ(id, m.dispid) << nome;
        }
    }
    // The signing server's own methods are not here, nor DISPIDs 32, 81, 82.
    for (const char* ausente : {"setCRL", "getLCR", "getTamanhoChave", "getCountOIDSubjectAlternativeName",
                                "getOIDSubjectAlternativeName"}) {
        std::u16string u(ausente, ausente + std::char_traits<char>::length(ausente));
        LPOLESTR nomes[] = {u.data()};
        DISPID id = 0;
        EXPECT_EQ(d->GetIDsOfNames(IID_NULL, nomes, 1, 0, &id), DISP_E_UNKNOWNNAME) << ausente;
    }
    // 32, 81 and 82 are the DISPIDs this interface skips, and 87 is one past its last (86).
    // Invoking any of them must fail as not found rather than reach a method.
    for (DISPID id : {32, 81, 82, 87}) {
        DISPPARAMS nada{nullptr, nullptr, 0, 0};
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(d->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &nada, &r, nullptr, nullptr), DISP_E_MEMBERNOTFOUND)
            << id;
    }
}

TEST(TspCertificadoInterface, AnswersItsOwnInterfacesOnly) {
    ComPtr<ICertificado> c;
    // CCertificado::create is the direct constructor, checked beside criarCertificado.
    ASSERT_EQ(CCertificado::create(c.put()), S_OK);
    ComPtr<IUnknown> u;
    EXPECT_EQ(c->QueryInterface(u.put()), S_OK);
    ComPtr<IDispatch> d;
    EXPECT_EQ(c->QueryInterface(d.put()), S_OK);
    ComPtr<orv::signing::ICertificado> alheia;
    // Even with the same method names and DISPIDs, the signing server's interface ID must be
    // refused.
    EXPECT_EQ(c->QueryInterface(alheia.put()), E_NOINTERFACE) << "not the signing server's interface";
    // A null out-pointer is rejected with E_POINTER instead of being written through.
    EXPECT_EQ(criarCertificado(nullptr, nullptr), E_POINTER);
}

// ---------------------------------------------------------------------------
// The code table.

TEST(TspCertificadoCodigos, TheTableMapsEachLibraryCodeOnceIntoThisServersFamilies) {
    // Collects library codes so a code listed twice is caught on its second insertion.
    std::set<int> vistos;
    for (const auto& t : TABELA_CODIGOS_CERTIFICADO) {
        SCOPED_TRACE(t.biblioteca);
        EXPECT_TRUE(vistos.insert(t.biblioteca).second) << "listed twice";
        EXPECT_EQ(codigoDoCertificado(t.biblioteca), t.tspk);
        // Success stays success, a failure stays a failure, and every code
        // given is of this server's families.
        EXPECT_EQ(t.biblioteca > 0, t.tspk > 0);
        if (t.tspk > 0) EXPECT_EQ(t.tspk, CodigosTSPK::SUCESSO);
        else EXPECT_TRUE(t.tspk <= -50000 && t.tspk > -51000) << t.tspk;
    }
    // Counts distinct library codes, so a duplicate also shows up as a shortfall here.
    EXPECT_EQ(vistos.size(), 37u);
    // The ones a client meets most.
    EXPECT_EQ(codigoDoCertificado(1), 50001);
    EXPECT_EQ(codigoDoCertificado(-202), -50401);
    EXPECT_EQ(codigoDoCertificado(-901), -50415);
    EXPECT_EQ(codigoDoCertificado(-902), -50408);
    EXPECT_EQ(codigoDoCertificado(-903), -50409);
    EXPECT_EQ(codigoDoCertificado(-30031), kNaoInicializado);
    // Not in the table: unchanged (the CRL download's HTTP statuses and
    // WinInet errors other than the time-out, and anything else).
    for (int c = -1214; c <= -1201; ++c) {
        if (c != -1207) {
            EXPECT_EQ(codigoDoCertificado(c), c);
        }
    }
    // -50409 is already one of this server's codes and comes back as it is, so translating twice
    // changes nothing.
    for (int c : {0, 2, 3, 64, -3, -710, -1001, -1101, -50409})
        EXPECT_EQ(codigoDoCertificado(c), c);
    // A static_assert is possible because codigoDoCertificado is constexpr, so the mapping is also
    // checked at compile time.
    static_assert(codigoDoCertificado(-1207) == -50206);
}

// ---------------------------------------------------------------------------
// An object that holds no certificate.

TEST(TspCertificadoVazio, EveryMethodAnswersAsNotInitialisedThroughIDispatchAndTheVtable) {
    // Gives the test its own state tree, so no store or registry outside it is touched.
    orv::testing::TempStateTree arvore;
    ComPtr<ICertificado> c;
    ASSERT_EQ(criarCertificado(nullptr, c.put()), S_OK);
    ComPtr<IDispatch> d;
    ASSERT_EQ(c->QueryInterface(d.put()), S_OK);
    int chamados = 0;
    // Two passes: a fresh object, then the same object after a certificate was loaded and finalize
    // released it. Both must answer alike.
    for (int vez = 0; vez < 2; ++vez) {
        // The second time after a certificate was held and finalize released it.
        if (vez == 1) {
            Texto b64(base64De(pki("ee-person.der")));
            ASSERT_EQ(c->InicializeCertBase64(b64), S_OK);
            ASSERT_EQ(numero(c.get(), &ICertificado::getCountCRL), 1);
            ASSERT_EQ(c->finalize(), S_OK);
        }
        for (const MethodInfo& m : ICertificado::typeInfo().methods()) {
            // Only methods with a retval are called, since the check reads their answer.
            if (!m.hasRetval()) continue;
            SCOPED_TRACE(m.name);
            // Every argument is default-constructed. With no certificate held, no argument should
            // change the answer.
            const Valor v = invocar(d.get(), m, std::vector<Argumento>(m.argumentCount()));
            ++chamados;
            // Texto methods answer an empty string. Every numeric one answers -50126, except
            // isAutoAssinada, which answers 0 as a plain flag.
            if (v.ehTexto) EXPECT_EQ(v.texto, "");
            else EXPECT_EQ(v.numero, m.name == "isAutoAssinada" ? 0 : kNaoInicializado);
        }
    }
    // 80 of the 83 methods have a retval, called once per pass.
    EXPECT_EQ(chamados, 2 * 80);
    // Through the vtable, a few of each kind.
    EXPECT_EQ(numero(c.get(), &ICertificado::status), kNaoInicializado);
    EXPECT_EQ(numero(c.get(), &ICertificado::getCountEndCRL), kNaoInicializado);
    EXPECT_EQ(numero(c.get(), &ICertificado::getTipoICPBrasil), kNaoInicializado);
    EXPECT_EQ(numero(c.get(), &ICertificado::isAutoAssinada), 0);
    EXPECT_EQ(texto(c.get(), &ICertificado::getAssunto), "");
    Texto oid("2.5.29.15");
    EXPECT_EQ(numero(c.get(), &ICertificado::existeExtensao, static_cast<BSTR>(oid)), kNaoInicializado);
    EXPECT_EQ(numero(c.get(), &ICertificado::setDataVerifica, static_cast<BSTR>(oid)), kNaoInicializado);
    // A null [out,retval] pointer is the one failure at the COM level.
    EXPECT_EQ(c->status(nullptr), E_POINTER);
    EXPECT_EQ(c->getAssunto(nullptr), E_POINTER);
}

// ---------------------------------------------------------------------------
// Statuses and values of filled objects.

TEST(TspCertificadoEstado, SuccessIs50001AndLibraryCodesAreTranslated) {
    // Arvore puts the test PKI's root, intermediate and CRLs in place, so chain and CRL checks can
    // succeed.
    Arvore arvore;
    auto pessoa = nossoDaPki("ee-person");
    EXPECT_EQ(numero(pessoa.get(), &ICertificado::verificarValidade), 50001);
    EXPECT_EQ(numero(pessoa.get(), &ICertificado::existeCRL), 50001);
    EXPECT_EQ(numero(pessoa.get(), &ICertificado::verificarCRL), 50001);
    EXPECT_EQ(numero(pessoa.get(), &ICertificado::status), 50001);
    // The library's -502 is translated to -50402.
    EXPECT_EQ(numero(pessoa.get(), &ICertificado::mostrarCertificado), -50402) << "no viewer installed (-502)";
    Texto qualquer("not a date");
    // The proxy setters accept any text and answer success.
    EXPECT_EQ(numero(pessoa.get(), &ICertificado::setSenhaProxy, static_cast<BSTR>(qualquer)), 50001);
    EXPECT_EQ(numero(pessoa.get(), &ICertificado::setLoginProxy, static_cast<BSTR>(qualquer)), 50001);

    // Each call builds a new object. The expired certificate fails both the validity check and the
    // overall status with -50409, which is the library's -903 translated.
    EXPECT_EQ(numero(nossoDaPki("ee-expired").get(), &ICertificado::verificarValidade), -50409);
    EXPECT_EQ(numero(nossoDaPki("ee-expired").get(), &ICertificado::status), -50409);
    EXPECT_EQ(numero(nossoDaPki("ee-notyetvalid").get(), &ICertificado::verificarValidade), -50408);

    // A revoked certificate is still within its dates. Only the CRL check and status give -50415,
    // which is the library's -901 translated.
    auto revogado = nossoDaPki("ee-revoked");
    EXPECT_EQ(numero(revogado.get(), &ICertificado::verificarValidade), 50001);
    EXPECT_EQ(numero(revogado.get(), &ICertificado::verificarCRL), -50415);
    EXPECT_EQ(numero(revogado.get(), &ICertificado::status), -50415);
    // The reason comes as two-digit text.
    EXPECT_EQ(texto(revogado.get(), &ICertificado::getMotivoRevogacao), "01") << "keyCompromise";
    EXPECT_FALSE(texto(revogado.get(), &ICertificado::getDataRevogacao).empty());

    // A verification date that cannot be read is taken (50001) and reported
    // by the checks that read it.
    EXPECT_EQ(numero(pessoa.get(), &ICertificado::setDataVerifica, static_cast<BSTR>(qualquer)), 50001);
    EXPECT_EQ(numero(pessoa.get(), &ICertificado::verificarCRL), -50451);

    // The certificate of an unrelated PKI: no CRL of its issuer.
    EXPECT_EQ(numero(nossoDaPki("ee-unrelated").get(), &ICertificado::existeCRL),
              codigoDoCertificado(numero(arvore.doAssinador(pki("ee-unrelated.der")).get(),
                                         &orv::signing::ICertificado::existeCRL)));
}

TEST(TspCertificadoEstado, CountsFlagsAndBitsKeepTheirValue) {
    Arvore arvore;
    auto pessoa = nossoDaPki("ee-person");
    // ee-person has exactly one CRL distribution point and one policy.
    EXPECT_EQ(numero(pessoa.get(), &ICertificado::getCountCRL), 1);
    EXPECT_EQ(numero(pessoa.get(), &ICertificado::getCountEndCRL), 1);
    EXPECT_EQ(numero(pessoa.get(), &ICertificado::getCountPoliticas), 1);
    Texto usoChave("2.5.29.15");
    EXPECT_EQ(numero(pessoa.get(), &ICertificado::existeExtensao, static_cast<BSTR>(usoChave)), 1);
    Texto nenhuma("1.2.3.4");
    EXPECT_EQ(numero(pessoa.get(), &ICertificado::existeExtensao, static_cast<BSTR>(nenhuma)), 0);
    EXPECT_EQ(numero(pessoa.get(), &ICertificado::isAutoAssinada), 0);
    EXPECT_EQ(numero(pessoa.get(), &ICertificado::isAC), 0);
    // 0 error bits means a clean chain of 3 certificates (end entity, intermediate, root).
    EXPECT_EQ(numero(pessoa.get(), &ICertificado::verificarCadeiaCertificacao), 0);
    EXPECT_EQ(numero(pessoa.get(), &ICertificado::getCountCertificadosCadeia), 3);
    EXPECT_EQ(numero(pessoa.get(), &ICertificado::getErrorCadeiaCertificacao, 0), 0);
    // Out of range: -2 is a failure code (translated), 64 a bit set (kept).
    EXPECT_EQ(numero(pessoa.get(), &ICertificado::getStatusCadeiaCertificacao, 3), -50128);
    EXPECT_EQ(numero(pessoa.get(), &ICertificado::getErrorCadeiaCertificacao, 3), 64);
    // Index == count and index -1 are both out of range and both answer -50128.
    const int extensoes = numero(pessoa.get(), &ICertificado::getCountExtensoes);
    EXPECT_EQ(numero(pessoa.get(), &ICertificado::getExtensaoCritica, extensoes), -50128);
    EXPECT_EQ(numero(pessoa.get(), &ICertificado::getExtensaoCritica, -1), -50128);
    // Each valid index answers a 0 or 1 flag. At least one extension must be critical to prove
    // that 1 is not turned into 50001.
    bool algumaCritica = false;
    for (int i = 0; i < extensoes; ++i) {
        const int critica = numero(pessoa.get(), &ICertificado::getExtensaoCritica, i);
        EXPECT_TRUE(critica == 0 || critica == 1) << i;
        algumaCritica |= critica == 1;
    }
    EXPECT_TRUE(algumaCritica) << "a critical flag of 1 stays 1";

    auto raiz = nossoDaPki("root-ca");
    EXPECT_EQ(numero(raiz.get(), &ICertificado::isAutoAssinada), 1);
    EXPECT_EQ(numero(raiz.get(), &ICertificado::isAC), 1);

    // The expired certificate's chain: bit 1 (not time-valid) is a bit, not
    // success.
    auto expirado = nossoDaPki("ee-expired");
    auto expiradoAssinador = arvore.doAssinador(pki("ee-expired.der"));
    const int bits = numero(expiradoAssinador.get(), &orv::signing::ICertificado::verificarCadeiaCertificacao);
    EXPECT_EQ(bits & 1, 1) << "the chain engine marks the expired certificate";
    EXPECT_EQ(numero(expirado.get(), &ICertificado::verificarCadeiaCertificacao), bits);
    EXPECT_EQ(numero(expirado.get(), &ICertificado::getErrorCadeiaCertificacao, 0),
              numero(expiradoAssinador.get(), &orv::signing::ICertificado::getErrorCadeiaCertificacao, 0));
}

// A thumbprint found in no store: the object holds a certificate without a
// context; its checks and its policy count give -202 in the library, -50401
// here (a failure, even from a count method).
TEST(TspCertificadoEstado, AThumbprintInNoStoreGivesTheNoCertificateCode) {
    Arvore arvore;
    ComPtr<ICertificado> c;
    ASSERT_EQ(criarCertificado(nullptr, c.put()), S_OK);
    Texto hash("0000000000000000000000000000000000000000");
    // inicialize itself answers S_OK even though no store holds the certificate. The failure shows
    // up only in the calls that follow.
    ASSERT_EQ(c->inicialize(hash), S_OK);
    EXPECT_EQ(texto(c.get(), &ICertificado::getIdCertificado), "");
    EXPECT_EQ(numero(c.get(), &ICertificado::status), -50401);
    EXPECT_EQ(numero(c.get(), &ICertificado::verificarValidade), -50401);
    EXPECT_EQ(numero(c.get(), &ICertificado::getCountPoliticas), -50401);
    // With no policies read, getTipoICPBrasil answers -1 as a signed value, while getCountCRL
    // answers 0. Neither is translated.
    EXPECT_EQ(numero(c.get(), &ICertificado::getTipoICPBrasil), -1);
    EXPECT_EQ(numero(c.get(), &ICertificado::getCountCRL), 0);

    // The same through criarCertificado with a certificate looked up by
    // thumbprint, as the class Repositorio does.
    const std::string raiz = digitalDaPki("root-ca");
    ASSERT_EQ(raiz.size(), 40u);
    ComPtr<ICertificado> d;
    ASSERT_EQ(criarCertificado(std::make_unique<Certificate>(raiz, Certificate::TEXTO_HASH), d.put()), S_OK);
    EXPECT_EQ(texto(d.get(), &ICertificado::getIdCertificado), raiz) << "root-ca, in ROOT";
    EXPECT_EQ(numero(d.get(), &ICertificado::isAutoAssinada), 1);
}

// ---------------------------------------------------------------------------
// getTipoICPBrasil.

struct CasoTipo {
    // certificatePolicies value; an empty string means the certificate is made with no policy.
    const char* politica;  // certificatePolicies value; empty: none
    // The value expected from this server.
    int tipo;              // this server
    // The value expected from the signing server.
    int tipoAssinador;     // the signing server
};

// The type is read from the second-to-last arc. 1-4 and 101-104 give 1-8 on both servers. 303 and
// 304 give 9 and 10 only on the signing server, and -1 here. "1.2.3" gives 2 because its
// second-to-last arc is 2.
const CasoTipo kCasosTipo[] = {
    {"2.16.76.1.2.1.1", 1, 1},     {"2.16.76.1.2.2.3", 2, 2},     {"2.16.76.1.2.3.1", 3, 3},
    {"2.16.76.1.2.4.7", 4, 4},     {"2.16.76.1.2.101.1", 5, 5},   {"2.16.76.1.2.102.1", 6, 6},
    {"2.16.76.1.2.103.1", 7, 7},   {"2.16.76.1.2.104.2", 8, 8},   {"2.16.76.1.2.303.1", -1, 9},
    {"2.16.76.1.2.304.1", -1, 10}, {"2.16.76.1.2.5.1", -1, -1},   {"2.16.76.1.2.100.1", -1, -1},
    {"2.16.76.1.2.0.1", -1, -1},   {"1.2.3", 2, 2},               {"", -1, -1},
};

class TspCertificadoTipo : public ::testing::Test {
protected:
    // Makes one self-signed EC certificate per case in a fresh temporary directory, once for the
    // whole suite. The key file is overwritten each time, since only the certificates are used.
    static void SetUpTestSuite() {
        char modelo[] = "/tmp/orvtipo-XXXXXX";
        ASSERT_NE(::mkdtemp(modelo), nullptr);
        pasta_ = new fs::path(modelo);
        for (const CasoTipo& caso : kCasosTipo) {
            const fs::path der = arquivo(caso);
            std::vector<std::string> argv{"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                          "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                                          (*pasta_ / "chave.pem").string(), "-subj", "/CN=Tipo ICP-Brasil Teste",
                                          "-days", "30", "-outform", "DER", "-out", der.string()};
            // The first character is tested, so a case with an empty policy gets no -addext and
            // its certificate carries no policy.
            if (*caso.politica) {
                argv.push_back("-addext");
                argv.push_back(std::string("certificatePolicies=") + caso.politica);
            }
            const Saida r = executar(argv);
            ASSERT_EQ(r.codigo, 0) << r.saida;
        }
    }
    // Deletes the directory, ignoring errors, and frees the path.
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(*pasta_, ec);
        delete pasta_;
    }
    // Names each file after its policy, or "nenhuma" when the policy is empty, so every case has
    // its own file.
    static fs::path arquivo(const CasoTipo& caso) {
        return *pasta_ / (std::string(*caso.politica ? caso.politica : "nenhuma") + ".der");
    }
    // Static because SetUpTestSuite and TearDownTestSuite are static and share the path with every
    // test in the suite.
    static fs::path* pasta_;
};
fs::path* TspCertificadoTipo::pasta_ = nullptr;

TEST_F(TspCertificadoTipo, OnlyA1ToA4AndS1ToS4AreTypesHere) {
    Arvore arvore;
    for (const CasoTipo& caso : kCasosTipo) {
        SCOPED_TRACE(caso.politica);
        auto c = nosso(arquivo(caso));
        // For the empty case, the expected policy text is an empty string.
        EXPECT_EQ(texto(c.get(), &ICertificado::getPoliticaOID, 0), caso.politica);
        EXPECT_EQ(numero(c.get(), &ICertificado::getTipoICPBrasil), caso.tipo);
        auto s = arvore.doAssinador(arquivo(caso));
        EXPECT_EQ(numero(s.get(), &orv::signing::ICertificado::getTipoICPBrasil), caso.tipoAssinador);
        // One policy counts as 1. No policy gives the library's -611, translated to -50453.
        EXPECT_EQ(numero(c.get(), &ICertificado::getCountPoliticas), *caso.politica ? 1 : -50453)
            << "one policy is a count of 1; none is the policies code (-611)";
    }
}

TEST(TspCertificadoTipoTexto, ReadsTheSecondToLastArc) {
    const std::pair<const char*, int> casos[] = {
        {"2.16.76.1.2.1.1", 1}, {"2.16.76.1.2.104.9", 8}, {"2.16.76.1.2.303.1", -1}, {"", -1},
        {"2", -1},              {".1", -1},              {"2.16.x.1", -1},          {"2.16.76.1.2.-1.1", -1},
        {"2.16.76.1.2.99999999999999999999.1", -1},      {"2.16.76.1.2.1.", 1},     {"2.16.76.1.2..1", -1},
    };
    // Parses the second-to-last dotted arc. A non-number, a negative, an overflowing or an empty
    // arc gives -1. A trailing dot still reads the arc before the empty last one: "2.16.76.1.2.1."
    // gives 1, while "2.16.76.1.2..1" gives -1.
    for (const auto& [oid, tipo] : casos)
        EXPECT_EQ(ConvencaoCertificadoTSPK::tipoICPBrasilDaPolitica(oid), tipo) << oid;
}

// ---------------------------------------------------------------------------
// Every method of this class reaching the certificate library is checked by
// the forwarding table (timestamp-server/tests/TspCertificadoEncaminhamentoTest.cpp),
// as OrvSignerCOM's is by its own (CertComEncaminhamentoTest.cpp).

}  // namespace
}  // namespace orv::tspk::com
