// The class Repositorio of OrvTSPKCom in-process: its store engine, its COM
// methods called through the interface and through IDispatch. Every test
// runs on its own state tree; stores are filled and checked with the store
// layer directly, and thumbprints compared with `openssl x509 -fingerprint`.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "certificate-library/Codificacao.h"
#include "certificate-library/RepositorioCertificados.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/TrustGate.h"
#include "platform/os/testing/TempStateTree.h"
#include "timestamp-server/engine/CodigosTSPK.h"
#include "timestamp-server/engine/ArmazenamentoCertificados.h"
#include "timestamp-server/com/CRepositorio.h"
#include "timestamp-server/interfaces/ICertificado.h"
#include "timestamp-server/interfaces/IRepositorio.h"

namespace orv::tspk::com {
namespace {

namespace fs = std::filesystem;
namespace crypt = orv::crypt;
using namespace orv::com;
using C = CodigosTSPK;
using Bytes = std::vector<std::uint8_t>;

// Files of the test PKI come in .der and .pem forms under one directory fixed at build time.
fs::path pki(const std::string& nome) { return fs::path(ORV_TEST_PKI_DIR) / nome; }

Bytes lerBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void gravarTexto(const fs::path& p, const std::string& s) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << s;
}

// Hex text of a certificate's DER, the form adicionar takes with flag 1.
std::string hexDe(const std::string& stem) { return orv::certlib::binarioParaHex(lerBytes(pki(stem + ".der"))); }

crypt::CertificateContext certificadoDe(const std::string& stem) {
    return crypt::CertificateContext::fromDer(lerBytes(pki(stem + ".der")));
}

// The SHA-1 fingerprint openssl reads from a certificate, without colons.
std::string impressaoOpenssl(const std::string& stem) {
    // The path is single-quoted for the shell; openssl prints a line of the form "SHA1
    // Fingerprint=AB:cd:…".
    const std::string comando = "openssl x509 -in '" + pki(stem + ".pem").string() + "' -noout -fingerprint -sha1";
    FILE* p = ::popen(comando.c_str(), "r");
    // An empty result on a failed popen or on output without '=' makes the 40-character size check
    // in the tests fail.
    if (!p) return {};
    std::string saida;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) saida += buf;
    ::pclose(p);
    const auto igual = saida.find('=');
    if (igual == std::string::npos) return {};
    std::string hex;
    // Keeps only hex digits after '=', upper-cased, so "=AB:cd:12\n" becomes "ABCD12".
    for (const char c : saida.substr(igual + 1))
        if (std::isxdigit(static_cast<unsigned char>(c))) hex.push_back(static_cast<char>(std::toupper(c)));
    return hex;
}

// Whether the store `nome` of `escopo` holds the certificate `stem`.
bool contem(crypt::StoreScope escopo, const std::string& nome, const std::string& stem) {
    // Looks up by the SHA-1 of the test certificate, independent of the Repositorio under test.
    const auto loja = crypt::CertificateStore::open(escopo, nome);
    return loja.findBySha1(certificadoDe(stem).sha1()).has_value();
}

std::size_t quantos(crypt::StoreScope escopo, const std::string& nome) {
    return crypt::CertificateStore::open(escopo, nome).certificateCount();
}

void guardar(crypt::StoreScope escopo, const std::string& nome, const std::string& stem) {
    // Writes straight into the store layer, to set up stores before inicialize lists them.
    crypt::CertificateStore::open(escopo, nome).add(certificadoDe(stem), crypt::AddDisposition::Always);
}

// One record of a record file: "<", the store word, a free text and the DER
// in hexadecimal, each between "<" and ">", then ">".
std::string registro(const std::string& palavra, const std::string& hex, const std::string& livre = "x") {
    // For example registro("ca", "0A") gives "<<ca><x><0A>>".
    return "<<" + palavra + "><" + livre + "><" + hex + ">>";
}

class TspRepositorio : public ::testing::Test {
protected:
    // Each test gets its own TempStateTree, so stores and files never carry over between tests;
    // `pasta` holds the files the tests write.
    TspRepositorio() {
        pasta = arvore.root() / "trabalho";
        fs::create_directories(pasta);
        EXPECT_EQ(CRepositorio::create(repositorio), S_OK);
    }

    int adicionar(const std::string& texto, int flag) {
        Bstr b(texto);
        // 12345 is preset so an output the method never writes shows up as a wrong value.
        INT r = 12345;
        EXPECT_EQ(repositorio->adicionar(b.get(), flag, &r), S_OK);
        return r;
    }
    int adicionarDoArquivo(const fs::path& caminho) {
        Bstr b(caminho.string());
        INT r = 12345;
        EXPECT_EQ(repositorio->adicionarDoArquivo(b.get(), &r), S_OK);
        return r;
    }
    int adicionarRegistros(const std::string& conteudo) {
        // Every call overwrites the same file, truncating it first.
        const fs::path arquivo = pasta / "registros.txt";
        gravarTexto(arquivo, conteudo);
        return adicionarDoArquivo(arquivo);
    }
    int contagem() {
        INT r = 12345;
        EXPECT_EQ(repositorio->getCountCertificados(&r), S_OK);
        return r;
    }
    void inicialize(const std::string& nome, int local) {
        Bstr b(nome);
        EXPECT_EQ(repositorio->inicialize(b.get(), local), S_OK);
    }
    ComPtr<ICertificado> certificado(int i) {
        ComPtr<ICertificado> c;
        EXPECT_EQ(repositorio->getCertificado(i, c.put()), S_OK);
        return c;
    }
    static std::string idDe(ICertificado* c) {
        Bstr id;
        EXPECT_EQ(c->getIdCertificado(id.put()), S_OK);
        // A null BSTR id is returned as an empty string, not passed to the conversion.
        return id.get() ? utf8FromBstr(id.get()) : std::string();
    }

    orv::testing::TempStateTree arvore;
    fs::path pasta;
    ComPtr<IRepositorio> repositorio;
};

// ---------------------------------------------------------------------------
// inicialize, the list and getCertificado

TEST_F(TspRepositorio, ListsTheLocalMachinePersonalStore) {
    guardar(crypt::StoreScope::LocalMachine, "MY", "ee-person");
    guardar(crypt::StoreScope::LocalMachine, "MY", "ee-company");
    // Location 1 selects the LocalMachine scope; 0, elsewhere, selects CurrentUser.
    inicialize("MY", 1);
    ASSERT_EQ(contagem(), 2);

    // Entries are expected in the order they were stored, person before company, with ids equal to
    // openssl's SHA-1 fingerprint.
    const auto primeiro = certificado(0);
    ASSERT_TRUE(primeiro);
    const std::string impressao = impressaoOpenssl("ee-person");
    ASSERT_EQ(impressao.size(), 40u);
    EXPECT_EQ(idDe(primeiro.get()), impressao);
    const auto segundo = certificado(1);
    ASSERT_TRUE(segundo);
    EXPECT_EQ(idDe(segundo.get()), impressaoOpenssl("ee-company"));

    // The objects outlive the Repositorio and its engine.
    repositorio->finalize();
    // Releases the last reference to the Repositorio; `primeiro` must still answer with the same
    // id.
    repositorio = nullptr;
    EXPECT_EQ(idDe(primeiro.get()), impressao);
}

TEST_F(TspRepositorio, IndexesOutsideTheListGiveNoObject) {
    guardar(crypt::StoreScope::CurrentUser, "MY", "ee-person");
    inicialize("MY", 0);
    ASSERT_EQ(contagem(), 1);
    // Indexes past the end, negative and at both int limits give S_OK with a null object, never an
    // error code.
    for (const int i : {1, 2, -1, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(i);
        // A non-null sentinel proves the method writes null into the out pointer rather than
        // leaving it alone.
        ICertificado* c = reinterpret_cast<ICertificado*>(0x1);
        EXPECT_EQ(repositorio->getCertificado(i, &c), S_OK);
        EXPECT_EQ(c, nullptr);
    }
    EXPECT_TRUE(certificado(0));
    // A null out pointer is the one case that changes the HRESULT.
    EXPECT_EQ(repositorio->getCertificado(0, nullptr), E_POINTER);
    EXPECT_EQ(repositorio->getCountCertificados(nullptr), E_POINTER);
}

TEST_F(TspRepositorio, ASecondInicializeAppendsAndFinalizeForgets) {
    guardar(crypt::StoreScope::CurrentUser, "MY", "ee-person");
    guardar(crypt::StoreScope::CurrentUser, "CA", "intermediate-ca");
    guardar(crypt::StoreScope::CurrentUser, "CA", "tsa");
    inicialize("MY", 0);
    // A second inicialize appends its store to the list and replaces the engine used for adding.
    inicialize("CA", 0);
    ASSERT_EQ(contagem(), 3);
    EXPECT_EQ(idDe(certificado(0).get()), impressaoOpenssl("ee-person"));
    EXPECT_EQ(idDe(certificado(1).get()), impressaoOpenssl("intermediate-ca"));
    EXPECT_EQ(idDe(certificado(2).get()), impressaoOpenssl("tsa"));
    // The engine is the second one: adding goes to "CA".
    EXPECT_EQ(adicionar(hexDe("ee-company"), 1), 1);
    EXPECT_TRUE(contem(crypt::StoreScope::CurrentUser, "CA", "ee-company"));
    EXPECT_FALSE(contem(crypt::StoreScope::CurrentUser, "MY", "ee-company"));
    EXPECT_EQ(contagem(), 3) << "the list is not refreshed by adicionar";

    // finalize drops both the list and the engine; adding afterwards reports an uninitialised
    // object, and a second finalize still returns S_OK.
    EXPECT_EQ(repositorio->finalize(), S_OK);
    EXPECT_EQ(contagem(), 0);
    EXPECT_FALSE(certificado(0));
    EXPECT_EQ(adicionar(hexDe("ee-person"), 1), C::OBJETO_NAO_INICIALIZADO);
    EXPECT_EQ(repositorio->finalize(), S_OK);
}

TEST_F(TspRepositorio, AnEmptyStoreIsAnEngineWithNothingListed) {
    // A store name with no certificates still yields an engine, so adding to it works.
    inicialize("Vazio", 0);
    EXPECT_EQ(contagem(), 0);
    EXPECT_FALSE(certificado(0));
    EXPECT_EQ(adicionar(hexDe("ee-person"), 1), 1);
    EXPECT_TRUE(contem(crypt::StoreScope::CurrentUser, "Vazio", "ee-person"));
}

// Builds n copies of the two UTF-8 bytes of "ç", so n wide characters take 2n bytes.
std::string cedilhas(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "\xC3\xA7";
    return s;
}

struct NomeRecusado {
    const char* caso;
    std::optional<std::string> nome;  // nullopt: a null BSTR
    int local;
};

class TspRepositorioNomes : public TspRepositorio, public ::testing::WithParamInterface<NomeRecusado> {};

TEST_P(TspRepositorioNomes, MakeNoEngineAndListNothing) {
    guardar(crypt::StoreScope::CurrentUser, "MY", "ee-person");
    guardar(crypt::StoreScope::LocalMachine, "MY", "ee-person");
    const NomeRecusado& caso = GetParam();
    // Counts every entry under the state tree before and after, to show a refused name creates no
    // folder anywhere.
    std::size_t entradasAntes = 0;
    for (auto it = fs::recursive_directory_iterator(arvore.root()); it != fs::recursive_directory_iterator(); ++it)
        ++entradasAntes;

    // A default Bstr passes a null BSTR for the "Nulo" case.
    Bstr nome = caso.nome ? Bstr(*caso.nome) : Bstr();
    // Refused names still return S_OK; the refusal shows only as no list and no engine.
    EXPECT_EQ(repositorio->inicialize(nome.get(), caso.local), S_OK);
    EXPECT_EQ(contagem(), 0);
    EXPECT_FALSE(certificado(0));
    EXPECT_EQ(adicionar(hexDe("ee-company"), 1), C::OBJETO_NAO_INICIALIZADO);

    std::size_t entradasDepois = 0;
    for (auto it = fs::recursive_directory_iterator(arvore.root()); it != fs::recursive_directory_iterator(); ++it)
        ++entradasDepois;
    EXPECT_EQ(entradasDepois, entradasAntes) << "no store folder was made";
    EXPECT_FALSE(fs::exists(arvore.root() / "x")) << "nothing outside the store root";
}

// Refused inputs are names over 100 characters, names with separators or "..", empty and null
// names, and locations other than 0 and 1.
INSTANTIATE_TEST_SUITE_P(
    Casos, TspRepositorioNomes,
    ::testing::Values(NomeRecusado{"MaisDeCem", std::string(101, 'M'), 0},
                      NomeRecusado{"MaisDeCemMaquina", std::string(101, 'M'), 1},
                      NomeRecusado{"MaisDeCemLargos", cedilhas(101), 0},
                      NomeRecusado{"Barra", std::string("../../x"), 0},
                      NomeRecusado{"BarraInvertida", std::string("..\\x"), 0},
                      NomeRecusado{"PontoPonto", std::string(".."), 1},
                      NomeRecusado{"PontoPontoDentro", std::string("a..b"), 0},
                      NomeRecusado{"Vazio", std::string(), 0},
                      NomeRecusado{"Nulo", std::nullopt, 0},
                      NomeRecusado{"LocalDois", std::string("MY"), 2},
                      NomeRecusado{"LocalNegativo", std::string("MY"), -1}),
    [](const auto& info) { return std::string(info.param.caso); });

TEST_F(TspRepositorio, ANameOfHundredWideCharactersIsHeldAndOneMoreIsNot) {
    // 100 wide characters of two UTF-8 bytes each: within the buffer, but
    // longer than any store name the store layer accepts (64 bytes).
    EXPECT_FALSE(ArmazenamentoCertificados::nomeAceito(cedilhas(100)));
    EXPECT_TRUE(ArmazenamentoCertificados::nomeAceito(std::string(64, 'A')));
    EXPECT_FALSE(ArmazenamentoCertificados::nomeAceito(std::string(65, 'A')));
    // "Repositório" is 12 UTF-8 bytes, so a non-ASCII name under the cap is accepted.
    EXPECT_TRUE(ArmazenamentoCertificados::nomeAceito("Repositório"));
}

TEST_F(TspRepositorio, ARefusedInicializeKeepsTheEarlierEngineAndList) {
    guardar(crypt::StoreScope::CurrentUser, "MY", "ee-person");
    inicialize("MY", 0);
    // Neither a path-like name nor location 7 replaces the working "MY" engine or its one-entry
    // list.
    inicialize("../fora", 0);
    inicialize("MY", 7);
    EXPECT_EQ(contagem(), 1);
    EXPECT_EQ(adicionar(hexDe("ee-company"), 1), 1);
    EXPECT_TRUE(contem(crypt::StoreScope::CurrentUser, "MY", "ee-company"));
}

TEST_F(TspRepositorio, AnEngineWithoutAStoreGivesMinus50501) {
    // A location the engine does not keep opens nothing.
    ArmazenamentoCertificados motor("MY", 0x00030000);
    EXPECT_FALSE(motor.isAberto());
    EXPECT_TRUE(motor.listarHashes().empty());
    // The store failure is reported for both flag 1, hex text, and flag 0, a file path.
    EXPECT_EQ(motor.adicionar(hexDe("ee-person"), 1), C::REPOSITORIO_MY_NAO_ABRE);
    EXPECT_EQ(motor.adicionar(pki("ee-person.der").string(), 0), C::REPOSITORIO_MY_NAO_ABRE);
}

// ---------------------------------------------------------------------------
// adicionar

TEST_F(TspRepositorio, AdicionarBeforeInicializeGivesMinus50126) {
    // Both the hex form and the file form fail before inicialize, and the list stays empty.
    EXPECT_EQ(adicionar(hexDe("ee-person"), 1), C::OBJETO_NAO_INICIALIZADO);
    EXPECT_EQ(adicionar(pki("ee-person.der").string(), 0), C::OBJETO_NAO_INICIALIZADO);
    EXPECT_EQ(contagem(), 0);
    // A null BSTR alone is not rejected here; the null result pointer gives E_POINTER.
    EXPECT_EQ(repositorio->adicionar(nullptr, 1, nullptr), E_POINTER);
}

TEST_F(TspRepositorio, AdicionarHexadecimalAddsTheCertificate) {
    inicialize("MY", 0);
    EXPECT_EQ(adicionar(hexDe("ee-person"), 1), 1);
    EXPECT_TRUE(contem(crypt::StoreScope::CurrentUser, "MY", "ee-person"));
    // Lower case is hexadecimal too; the same certificate twice is kept once.
    std::string minusculas = hexDe("ee-company");
    for (char& c : minusculas) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Lower-case hex is accepted; adding the same certificate again in upper case still returns 1
    // but leaves two certificates in the store.
    EXPECT_EQ(adicionar(minusculas, 1), 1);
    EXPECT_EQ(adicionar(hexDe("ee-company"), 1), 1);
    EXPECT_EQ(quantos(crypt::StoreScope::CurrentUser, "MY"), 2u);
}

struct TextoRuim {
    const char* caso;
    std::string texto;
    int flag;
};

class TspRepositorioTextoRuim : public TspRepositorio, public ::testing::WithParamInterface<TextoRuim> {};

TEST_P(TspRepositorioTextoRuim, IsRefusedWithMinus50502AndAddsNothing) {
    inicialize("MY", 0);
    // Every bad input gives the same code and leaves the store empty.
    EXPECT_EQ(adicionar(GetParam().texto, GetParam().flag), C::CERTIFICADO_NAO_ADICIONADO);
    EXPECT_EQ(quantos(crypt::StoreScope::CurrentUser, "MY"), 0u);
}

std::vector<TextoRuim> textosRuins() {
    // Variants of a valid hex certificate: a 'G' at position 7, a space inserted at position 10,
    // an odd extra digit and a trailing "00" byte.
    const std::string hex = hexDe("ee-person");
    std::string comEspaco = hex;
    comEspaco.insert(10, 1, ' ');
    std::string naoHex = hex;
    naoHex[7] = 'G';
    return {
        {"NaoHexadecimal", "isto nao e hexadecimal", 1},
        {"UmCaractereNaoHex", naoHex, 1},
        {"ComprimentoImpar", hex + "0", 1},
        {"ComEspaco", comEspaco, 1},
        {"ComFimDeLinha", hex.substr(0, 20) + "\r\n" + hex.substr(20), 1},
        {"Cortado", hex.substr(0, hex.size() / 2), 1},
        {"BytesSobrando", hex + "00", 1},
        {"Vazio", "", 1},
        {"SoUmDigito", "3", 1},
        {"NaoCertificado", "3003020101", 1},
        {"LongoDemais", std::string(2 * (crypt::CertificateContext::MaxEncodedSize + 1), '0'), 1},
        {"FlagDois", hex, 2},
        {"FlagMenosUm", hex, -1},
        {"FlagGrande", hex, INT_MAX},
        {"ArquivoNaoDer", pki("ee-person.pem").string(), 0},
    };
}

INSTANTIATE_TEST_SUITE_P(Casos, TspRepositorioTextoRuim, ::testing::ValuesIn(textosRuins()),
                         [](const auto& info) { return std::string(info.param.caso); });

TEST_F(TspRepositorio, AdicionarFromADerFile) {
    inicialize("CA", 0);
    // Flag 0 reads the named DER file and adds its certificate.
    EXPECT_EQ(adicionar(pki("intermediate-ca.der").string(), 0), 1);
    EXPECT_TRUE(contem(crypt::StoreScope::CurrentUser, "CA", "intermediate-ca"));
}

TEST_F(TspRepositorio, FilesThatCannotBeReadGiveMinus50018) {
    inicialize("MY", 0);
    const fs::path grande = pasta / "grande.der";
    {
        // One byte is written, then resize_file extends the file with zeros to one byte over
        // kLimiteArquivoDer.
        std::ofstream(grande, std::ios::binary) << "0";
    }
    fs::resize_file(grande, ArmazenamentoCertificados::kLimiteArquivoDer + 1);
    const fs::path fifo = pasta / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A missing file, a directory, a FIFO, an oversized file and an empty path all give
    // ARQUIVO_NAO_ABRE.
    for (const fs::path& p : {pasta / "nao-existe.der", pasta, fifo, grande, fs::path()}) {
        SCOPED_TRACE(p.string());
        EXPECT_EQ(adicionar(p.string(), 0), C::ARQUIVO_NAO_ABRE);
    }
    EXPECT_EQ(quantos(crypt::StoreScope::CurrentUser, "MY"), 0u);
}

TEST_F(TspRepositorio, RootNeedsTheTrustConfirmation) {
    inicialize("Root", 0);
    // Without a TrustGate handler, adding to "Root" is refused in both the hex and the file form.
    EXPECT_EQ(adicionar(hexDe("root-ca"), 1), C::CERTIFICADO_NAO_ADICIONADO);
    EXPECT_EQ(adicionar(pki("root-ca.der").string(), 0), C::CERTIFICADO_NAO_ADICIONADO);
    EXPECT_FALSE(contem(crypt::StoreScope::CurrentUser, "Root", "root-ca"));
    {
        crypt::TrustGate::Scoped nao([](const crypt::CertificateContext&, crypt::StoreScope) { return false; });
        EXPECT_EQ(adicionar(hexDe("root-ca"), 1), C::CERTIFICADO_NAO_ADICIONADO);
        EXPECT_FALSE(contem(crypt::StoreScope::CurrentUser, "Root", "root-ca"));
    }
    std::string perguntado;
    // The scoped handler accepts and records the thumbprint it is asked about, which must match
    // openssl's fingerprint of the root.
    crypt::TrustGate::Scoped sim([&](const crypt::CertificateContext& c, crypt::StoreScope) {
        perguntado = c.thumbprint();
        return true;
    });
    EXPECT_EQ(adicionar(hexDe("root-ca"), 1), 1);
    EXPECT_EQ(perguntado, impressaoOpenssl("root-ca"));
    EXPECT_TRUE(contem(crypt::StoreScope::CurrentUser, "Root", "root-ca"));
}

// ---------------------------------------------------------------------------
// adicionarDoArquivo

TEST_F(TspRepositorio, RecordsAreAddedToTheStoresTheyName) {
    // Accepts every root confirmation so the "root" record can be added.
    crypt::TrustGate::Scoped sim([](const crypt::CertificateContext&, crypt::StoreScope) { return true; });
    // Text between records and between fields is ignored; no inicialize.
    const std::string texto = "cabecalho\r\n" + registro("root", hexDe("root-ca")) + "\r\n-- entre --\r\n" +
                              "<ignorado <ca> meio <livre> meio <" + hexDe("intermediate-ca") + "> fim>\n" +
                              registro("normal", hexDe("ee-person"), "") + "\nrodape";
    EXPECT_EQ(adicionarRegistros(texto), 1);
    EXPECT_TRUE(contem(crypt::StoreScope::CurrentUser, "Root", "root-ca"));
    EXPECT_TRUE(contem(crypt::StoreScope::CurrentUser, "CA", "intermediate-ca"));
    EXPECT_TRUE(contem(crypt::StoreScope::CurrentUser, "MY", "ee-person"));
    EXPECT_EQ(quantos(crypt::StoreScope::CurrentUser, "MY"), 1u);
    EXPECT_EQ(quantos(crypt::StoreScope::CurrentUser, "CA"), 1u);
    // adicionarDoArquivo needs no inicialize and never fills the list.
    EXPECT_EQ(contagem(), 0) << "the list belongs to inicialize";
}

TEST_F(TspRepositorio, AnUnknownStoreWordStopsAfterTheRecordsBefore) {
    const std::string texto = registro("ca", hexDe("intermediate-ca")) + registro("trust", hexDe("ee-person")) +
                              registro("normal", hexDe("ee-company"));
    // Processing stops at the unknown "trust": the record before it is added, the one after it is
    // not.
    EXPECT_EQ(adicionarRegistros(texto), C::PALAVRA_REPOSITORIO_INVALIDA);
    EXPECT_TRUE(contem(crypt::StoreScope::CurrentUser, "CA", "intermediate-ca"));
    EXPECT_EQ(quantos(crypt::StoreScope::CurrentUser, "MY"), 0u);
}

TEST_F(TspRepositorio, StoreWordsAreExact) {
    // Store words match only in exact lower case with no blanks, and an empty word is refused too.
    for (const std::string palavra : {"Root", "CA", "NORMAL", " ca", "ca ", "my", "MY", ""}) {
        SCOPED_TRACE(palavra);
        EXPECT_EQ(adicionarRegistros(registro(palavra, hexDe("ee-person"))), C::PALAVRA_REPOSITORIO_INVALIDA);
    }
    EXPECT_EQ(quantos(crypt::StoreScope::CurrentUser, "MY"), 0u);
    EXPECT_EQ(quantos(crypt::StoreScope::CurrentUser, "CA"), 0u);
}

TEST_F(TspRepositorio, AFileWithoutRecordsAddsNothing) {
    // Texts with no complete "<" opening still return 1.
    for (const std::string texto : {"", "sem registros aqui > nem um\r\n", ">>>"}) {
        EXPECT_EQ(adicionarRegistros(texto), 1);
    }
    // A record after a zero byte is not part of the text.
    EXPECT_EQ(adicionarRegistros(std::string("texto\0", 6) + registro("normal", hexDe("ee-person"))), 1);
    EXPECT_EQ(quantos(crypt::StoreScope::CurrentUser, "MY"), 0u);
    EXPECT_EQ(quantos(crypt::StoreScope::CurrentUser, "CA"), 0u);
}

TEST_F(TspRepositorio, ARecordNotClosedGivesMinus50503) {
    const std::string hex = hexDe("ee-person");
    // The three fields are whole: the certificate is added, then the missing
    // ">" of the record is reported.
    EXPECT_EQ(adicionarRegistros("<<normal><x><" + hex + ">"), C::REGISTRO_NAO_FECHADO);
    EXPECT_TRUE(contem(crypt::StoreScope::CurrentUser, "MY", "ee-person"));
    // A record added before the unclosed one stays in its store.
    EXPECT_EQ(adicionarRegistros(registro("ca", hexDe("intermediate-ca")) + "<<normal><x><" + hexDe("ee-company") +
                                 ">  "),
              C::REGISTRO_NAO_FECHADO);
    EXPECT_TRUE(contem(crypt::StoreScope::CurrentUser, "CA", "intermediate-ca"));
}

TEST_F(TspRepositorio, AFieldCutByTheEndIsEmpty) {
    const std::string hex = hexDe("ee-person");
    // The certificate field lacks its ">": empty, so nothing can be added.
    EXPECT_EQ(adicionarRegistros("<<normal><x><" + hex), C::CERTIFICADO_NAO_ADICIONADO);
    // The word field lacks its ">": an empty word.
    EXPECT_EQ(adicionarRegistros("<<normal"), C::PALAVRA_REPOSITORIO_INVALIDA);
    EXPECT_EQ(adicionarRegistros("<"), C::PALAVRA_REPOSITORIO_INVALIDA);
    EXPECT_EQ(quantos(crypt::StoreScope::CurrentUser, "MY"), 0u);
}

TEST_F(TspRepositorio, LineBreaksInsideFieldsAreDropped) {
    std::string hex = hexDe("ee-person");
    std::string quebrado;
    // Splits the hex into 64-digit lines, each ending in CRLF.
    for (std::size_t i = 0; i < hex.size(); i += 64) quebrado += hex.substr(i, 64) + "\r\n";
    // CR and LF are removed inside every field, including the word "nor\nmal", and between fields.
    EXPECT_EQ(adicionarRegistros("<\r\n<nor\nmal>\r\n<linha\r\nlivre>\r\n<\r\n" + quebrado + ">\r\n>\r\n"), 1);
    EXPECT_TRUE(contem(crypt::StoreScope::CurrentUser, "MY", "ee-person"));
    // Any other blank stays in the field: the text is then not hexadecimal.
    std::string comTab = hexDe("ee-company");
    comTab.insert(8, 1, '\t');
    EXPECT_EQ(adicionarRegistros(registro("normal", comTab)), C::CERTIFICADO_NAO_ADICIONADO);
    EXPECT_FALSE(contem(crypt::StoreScope::CurrentUser, "MY", "ee-company"));
}

TEST_F(TspRepositorio, BadHexadecimalInARecordGivesMinus50502) {
    const std::string hex = hexDe("ee-person");
    // Each bad first record stops processing, so the valid ee-company record after it is never
    // added.
    for (const std::string& ruim : {hex + "0", std::string("ZZ") + hex, hex.substr(0, 100), std::string()}) {
        EXPECT_EQ(adicionarRegistros(registro("normal", ruim) + registro("normal", hexDe("ee-company"))),
                  C::CERTIFICADO_NAO_ADICIONADO);
    }
    EXPECT_EQ(quantos(crypt::StoreScope::CurrentUser, "MY"), 0u);
}

TEST_F(TspRepositorio, RootRecordsNeedTheTrustConfirmation) {
    const std::string texto = registro("ca", hexDe("intermediate-ca")) + registro("root", hexDe("root-ca")) +
                              registro("normal", hexDe("ee-person"));
    // Without a handler, the CA record before the root is kept, the root is refused and the normal
    // record after it is not reached.
    EXPECT_EQ(adicionarRegistros(texto), C::CERTIFICADO_NAO_ADICIONADO);
    EXPECT_TRUE(contem(crypt::StoreScope::CurrentUser, "CA", "intermediate-ca"));
    EXPECT_FALSE(contem(crypt::StoreScope::CurrentUser, "Root", "root-ca"));
    EXPECT_FALSE(contem(crypt::StoreScope::CurrentUser, "MY", "ee-person"));
    {
        crypt::TrustGate::Scoped nao([](const crypt::CertificateContext&, crypt::StoreScope) { return false; });
        EXPECT_EQ(adicionarRegistros(texto), C::CERTIFICADO_NAO_ADICIONADO);
        EXPECT_FALSE(contem(crypt::StoreScope::CurrentUser, "Root", "root-ca"));
    }
    int perguntas = 0;
    // The handler must be asked exactly once, for the root certificate, in the CurrentUser scope.
    crypt::TrustGate::Scoped sim([&](const crypt::CertificateContext& c, crypt::StoreScope escopo) {
        ++perguntas;
        EXPECT_EQ(c.thumbprint(), impressaoOpenssl("root-ca"));
        EXPECT_EQ(escopo, crypt::StoreScope::CurrentUser);
        return true;
    });
    EXPECT_EQ(adicionarRegistros(texto), 1);
    EXPECT_EQ(perguntas, 1);
    EXPECT_TRUE(contem(crypt::StoreScope::CurrentUser, "Root", "root-ca"));
    EXPECT_TRUE(contem(crypt::StoreScope::CurrentUser, "MY", "ee-person"));
}

TEST_F(TspRepositorio, RecordFilesThatCannotBeReadGiveMinus50018) {
    const fs::path grande = pasta / "grande.txt";
    {
        std::ofstream out(grande, std::ios::binary);
        out << registro("normal", hexDe("ee-person"));
    }
    // The file holds a record followed by zero padding up to one byte over
    // kLimiteArquivoRegistros.
    fs::resize_file(grande, ArmazenamentoCertificados::kLimiteArquivoRegistros + 1);
    const fs::path fifo = pasta / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& p : {pasta / "nao-existe.txt", pasta, fifo, grande, fs::path()}) {
        SCOPED_TRACE(p.string());
        EXPECT_EQ(adicionarDoArquivo(p), C::ARQUIVO_NAO_ABRE);
    }
    INT r = 0;
    // A null BSTR gives S_OK with ARQUIVO_NAO_ABRE in the result, unlike adicionar with a null
    // result pointer.
    EXPECT_EQ(repositorio->adicionarDoArquivo(nullptr, &r), S_OK);
    EXPECT_EQ(r, C::ARQUIVO_NAO_ABRE);
    EXPECT_EQ(quantos(crypt::StoreScope::CurrentUser, "MY"), 0u);
    // At the cap exactly, the file is read.
    fs::resize_file(grande, ArmazenamentoCertificados::kLimiteArquivoRegistros);
    EXPECT_EQ(adicionarDoArquivo(grande), 1);
    EXPECT_TRUE(contem(crypt::StoreScope::CurrentUser, "MY", "ee-person"));
}

// The record file is read by the certificate library's reader; this server
// keeps its own store words: "normal" is "MY" here ("AddressBook" there).
TEST(TspRepositorioPalavras, NormalEMy) {
    using A = ArmazenamentoCertificados;
    EXPECT_EQ(A::armazenamentoDaPalavra("root"), "Root");
    EXPECT_EQ(A::armazenamentoDaPalavra("ca"), "CA");
    EXPECT_EQ(A::armazenamentoDaPalavra("normal"), "MY");
    EXPECT_EQ(A::armazenamentoDaPalavra("ROOT"), std::nullopt);
    EXPECT_EQ(A::armazenamentoDaPalavra(""), std::nullopt);
    // The library's own mapping of "normal" differs, which is why the server keeps its own
    // mapping.
    EXPECT_EQ(orv::certlib::armazenamentoDaPalavra("normal"), "AddressBook");
}

// ---------------------------------------------------------------------------
// The interface and IDispatch

TEST(TspRepositorioInterface, NamesDispidsAndParameters) {
    EXPECT_EQ(IRepositorio::kIid, Guid::parse("{C952FBBF-C60C-463F-A382-A7349CF87A52}"));
    EXPECT_EQ(IRepositorio::kHelpString, "IRepositorio Interface");
    const auto& info = IRepositorio::typeInfo();
    // The interface is dual: the same methods are reachable through the vtable and through
    // IDispatch.
    EXPECT_TRUE(info.isDual());
    EXPECT_EQ(info.name(), "IRepositorio");

    struct Esperado {
        const char* nome;
        std::vector<std::tuple<const char*, ParamDirection, VARTYPE>> params;
    };
    const std::vector<Esperado> esperados = {
        {"inicialize", {{"__local", ParamDirection::In, VT_BSTR}, {"__armazenamento", ParamDirection::In, VT_INT}}},
        {"finalize", {}},
        {"adicionar",
         {{"__certificado", ParamDirection::In, VT_BSTR},
          {"__FLAG", ParamDirection::In, VT_INT},
          {"__retorno", ParamDirection::Retval, VT_INT}}},
        {"adicionarDoArquivo",
         {{"__arquivo", ParamDirection::In, VT_BSTR}, {"__retorno", ParamDirection::Retval, VT_INT}}},
        {"getCountCertificados", {{"__retorno", ParamDirection::Retval, VT_INT}}},
        {"getCertificado",
         {{"__i", ParamDirection::In, VT_INT}, {"__certificado", ParamDirection::Retval, VT_DISPATCH}}},
    };
    // Methods are expected in exactly this order, since each DISPID is derived from its position.
    ASSERT_EQ(info.methods().size(), esperados.size());
    for (std::size_t i = 0; i < esperados.size(); ++i) {
        const MethodInfo& m = info.methods()[i];
        SCOPED_TRACE(esperados[i].nome);
        EXPECT_EQ(m.name, esperados[i].nome);
        // IUnknown's 3 and IDispatch's 4 methods take slots 0 to 6, so inicialize at index 0 sits
        // in slot 7 and gets DISPID 1.
        EXPECT_EQ(m.dispid, static_cast<DISPID>(i + 7 - 6));  // slot - 6
        ASSERT_EQ(m.params.size(), esperados[i].params.size());
        for (std::size_t k = 0; k < m.params.size(); ++k) {
            EXPECT_EQ(m.params[k].name, std::get<0>(esperados[i].params[k]));
            EXPECT_EQ(m.params[k].direction, std::get<1>(esperados[i].params[k]));
            EXPECT_EQ(m.params[k].type, std::get<2>(esperados[i].params[k]));
        }
    }
    // getCertificado, the last method, returns its object as a dispatch pointer tagged with the
    // ICertificado interface id.
    const MethodInfo& g = info.methods().back();
    ASSERT_NE(g.params.back().interfaceId, nullptr);
    EXPECT_EQ(*g.params.back().interfaceId, ICertificado::kIid);
}

class TspRepositorioDispatch : public TspRepositorio {
protected:
    // Invokes `nome` by the DISPID GetIDsOfNames gives for it.
    HRESULT invocar(const std::string& nome, std::vector<VARIANT> args, VARIANT* resultado) {
        ComPtr<IDispatch> d;
        // Every call queries IDispatch afresh from the Repositorio.
        EXPECT_EQ(repositorio->QueryInterface(IDispatch::kIid, reinterpret_cast<void**>(d.put())), S_OK);
        std::u16string largo = utf16FromUtf8(nome);
        LPOLESTR nomes[] = {largo.data()};
        DISPID id = DISPID_UNKNOWN;
        EXPECT_EQ(d->GetIDsOfNames(IID_NULL, nomes, 1, 0, &id), S_OK);
        std::reverse(args.begin(), args.end());  // rgvarg holds the last argument first
        // No named arguments are passed, so the arguments are matched by position only.
        DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
        UINT erroArg = 0;
        const HRESULT hr = d->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, resultado, nullptr, &erroArg);
        // Frees the BSTRs that texto allocated; `args` is a by-value copy, so the caller's vector
        // is not cleared twice.
        for (auto& v : args) VariantClear(&v);
        return hr;
    }
    static VARIANT texto(const std::string& s) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = bstrFromUtf8(s);
        return v;
    }
    static VARIANT inteiro(std::int32_t i) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = i;
        return v;
    }
};

TEST_F(TspRepositorioDispatch, GetIDsOfNamesGivesSlotMinusSix) {
    ComPtr<IDispatch> d;
    ASSERT_EQ(repositorio->QueryInterface(IDispatch::kIid, reinterpret_cast<void**>(d.put())), S_OK);
    const char* nomes[] = {"inicialize", "finalize", "adicionar", "adicionarDoArquivo", "getCountCertificados",
                           "getCertificado"};
    // The six names get DISPIDs 1 to 6 in interface order.
    for (int i = 0; i < 6; ++i) {
        std::u16string largo = utf16FromUtf8(nomes[i]);
        LPOLESTR n[] = {largo.data()};
        DISPID id = 0;
        ASSERT_EQ(d->GetIDsOfNames(IID_NULL, n, 1, 0, &id), S_OK) << nomes[i];
        EXPECT_EQ(id, i + 1) << nomes[i];
    }
    std::u16string outro = u"getCertificadoBase64";
    LPOLESTR n[] = {outro.data()};
    DISPID id = 0;
    // A name the interface does not declare is refused with DISP_E_UNKNOWNNAME.
    EXPECT_EQ(d->GetIDsOfNames(IID_NULL, n, 1, 0, &id), DISP_E_UNKNOWNNAME);
    ComPtr<IUnknown> u;
    EXPECT_EQ(repositorio->QueryInterface(IUnknown::kIid, reinterpret_cast<void**>(u.put())), S_OK);
}

TEST_F(TspRepositorioDispatch, LateBoundCallsWork) {
    guardar(crypt::StoreScope::CurrentUser, "MY", "ee-person");
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(invocar("adicionar", {texto(hexDe("ee-company")), inteiro(1)}, &r), S_OK);
    // Before inicialize the late-bound adicionar still returns S_OK and carries the failure code
    // in its result.
    EXPECT_EQ(r.lVal, C::OBJETO_NAO_INICIALIZADO);
    VariantClear(&r);

    ASSERT_EQ(invocar("inicialize", {texto("MY"), inteiro(0)}, &r), S_OK);
    VariantClear(&r);
    ASSERT_EQ(invocar("getCountCertificados", {}, &r), S_OK);
    EXPECT_EQ(r.lVal, 1);
    VariantClear(&r);
    ASSERT_EQ(invocar("adicionar", {texto(hexDe("ee-company")), inteiro(1)}, &r), S_OK);
    EXPECT_EQ(r.lVal, 1);
    VariantClear(&r);

    ASSERT_EQ(invocar("getCertificado", {inteiro(0)}, &r), S_OK);
    ASSERT_EQ(r.vt, VT_DISPATCH);
    ASSERT_NE(r.pdispVal, nullptr);
    VariantClear(&r);
    ASSERT_EQ(invocar("getCertificado", {inteiro(1)}, &r), S_OK);
    // Index 1 gives null because adicionar does not refresh the one-entry list that inicialize
    // built.
    EXPECT_EQ(r.pdispVal, nullptr);
    VariantClear(&r);

    const fs::path arquivo = pasta / "r.txt";
    gravarTexto(arquivo, registro("trust", hexDe("ee-person")));
    ASSERT_EQ(invocar("adicionarDoArquivo", {texto(arquivo.string())}, &r), S_OK);
    // An unknown store word in the file comes back as the result value, not as an HRESULT.
    EXPECT_EQ(r.lVal, C::PALAVRA_REPOSITORIO_INVALIDA);
    VariantClear(&r);

    ASSERT_EQ(invocar("finalize", {}, &r), S_OK);
    VariantClear(&r);
    ASSERT_EQ(invocar("getCountCertificados", {}, &r), S_OK);
    // After finalize the late-bound count is 0, as through the vtable.
    EXPECT_EQ(r.lVal, 0);
    VariantClear(&r);
}

}  // namespace
}  // namespace orv::tspk::com
