// The thumbprint search across the user's stores, the store engine's adds
// (file, hexadecimal, Base64), certificate bundle files, store names and
// the smart-card presence test. Thumbprints are checked against
// `openssl x509 -fingerprint`.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "BaseTesteCertLib.h"
#include "FabricaCrlTeste.h"
#include "certificate-library/BuscaCertificado.h"
#include "certificate-library/CartaoLeitora.h"
#include "certificate-library/Codificacao.h"
#include "certificate-library/PacoteCertificados.h"
#include "certificate-library/RepositorioCertificados.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/TrustGate.h"

namespace orv::certlib {
namespace {

namespace fs = std::filesystem;
namespace crypt = orv::crypt;
using namespace orv::certlib::testing;

// The thumbprint as openssl gives it, without colons.
std::string thumbprintOpenssl(const std::string& stem) {
    // Runs openssl on the PEM and takes the value after the "sha1 Fingerprint" label, which
    // openssl prints as colon-separated byte pairs.
    std::string v = valorDe(openssl({"x509", "-in", pki(stem + ".pem").string(), "-noout", "-fingerprint", "-sha1"}),
                            "sha1 Fingerprint");
    // Dropping the colons turns "AB:CD:…" into "ABCD…", the 40-digit form the search and
    // thumbprint() use.
    v.erase(std::remove(v.begin(), v.end(), ':'), v.end());
    return v;
}

// Hexadecimal text of a DER certificate, the form that ADICIONAR_HEXADECIMAL and bundle records
// take.
std::string hexDe(const Bytes& b) { return binarioParaHex(b); }

crypt::CertificateContext certificadoPki(const std::string& stem) {
    return crypt::CertificateContext::fromFile(pki(stem + ".pem"));
}

class CertLibStore : public BaseTesteCertLib {
protected:
    // Opened for writing; used by the tests that put a certificate in place before calling the
    // library.
    crypt::CertificateStore loja(crypt::StoreScope escopo, const std::string& nome) {
        return crypt::CertificateStore::open(escopo, nome);
    }
    // The accept-all trust gate is scoped to this call, so placing a certificate in "Root"
    // succeeds without affecting later adds.
    void colocar(crypt::StoreScope escopo, const std::string& nome, const std::string& stem) {
        crypt::TrustGate::Scoped sim([](const crypt::CertificateContext&, crypt::StoreScope) { return true; });
        loja(escopo, nome).add(certificadoPki(stem), crypt::AddDisposition::Always);
    }
    // Thumbprints held by the store's own entries, in order.
    std::vector<std::string> conteudo(crypt::StoreScope escopo, const std::string& nome) {
        std::vector<std::string> out;
        // Opened read-only, so listing a store neither creates it nor changes it.
        for (auto& c : crypt::CertificateStore::open(escopo, nome, {.readOnly = true}).certificates())
            out.push_back(c.thumbprint());
        return out;
    }
    fs::path escrever(const std::string& nome, const std::string& texto) {
        // Written inside the fixture's tree, so it goes away with the test.
        fs::path p = arvore_.root() / nome;
        gravar(p, Bytes(texto.begin(), texto.end()));
        return p;
    }
};

// ---- thumbprint search --------------------------------------------------------

TEST_F(CertLibStore, ThumbprintSearchCoversTheUserStores) {
    using S = crypt::StoreScope;
    struct Caso {
        S escopo;
        const char* loja;
        bool achado;
    };
    // The expected outcome per store: the search reaches the user's stores and the machine's "MY",
    // "CA" and "Root", but neither the machine's "AddressBook" nor a store named "Outro".
    const std::vector<Caso> casos = {
        {S::CurrentUser, "MY", true},         {S::LocalMachine, "MY", true},
        {S::CurrentUser, "AddressBook", true}, {S::CurrentUser, "CA", true},
        {S::CurrentUser, "Root", true},        {S::CurrentUser, "TrustedPeople", true},
        {S::LocalMachine, "CA", true},  // the user's "CA" shows it
        {S::LocalMachine, "Root", true},
        {S::LocalMachine, "AddressBook", false}, {S::CurrentUser, "Outro", false},
    };
    const std::string hash = thumbprintOpenssl("ee-person");
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.loja) + (c.escopo == S::LocalMachine ? " (machine)" : " (user)"));
        orv::testing::TempStateTree arvore;  // a fresh tree per store
        // Placed in only this store, so a hit can only come from it.
        colocar(c.escopo, c.loja, "ee-person");
        auto achado = buscarCertificado(hash, BUSCA_POR_HASH);
        // ASSERT ends the test at the first wrong answer, before the thumbprint is read from an
        // empty result.
        ASSERT_EQ(achado.has_value(), c.achado);
        if (achado) {
            EXPECT_EQ(achado->thumbprint(), hash);
        }
    }
}

TEST_F(CertLibStore, ThumbprintTextRules) {
    colocar(crypt::StoreScope::CurrentUser, "MY", "ee-company");
    const std::string hash = thumbprintOpenssl("ee-company");
    std::string minusculo = hash;
    std::transform(minusculo.begin(), minusculo.end(), minusculo.begin(), ::tolower);
    struct Caso {
        const char* nome;
        std::string texto;
        int tipo;
        bool achado;
    };
    // Only exactly 40 hexadecimal digits, in either case, with the search kind BUSCA_POR_HASH,
    // find the certificate; one digit fewer or more, a non-hex digit, kind 2 or empty text find
    // nothing.
    const std::vector<Caso> casos = {
        {"upper case", hash, BUSCA_POR_HASH, true},
        {"lower case", minusculo, BUSCA_POR_HASH, true},
        {"39 digits", hash.substr(0, 39), BUSCA_POR_HASH, false},
        {"41 digits", hash + "0", BUSCA_POR_HASH, false},
        {"not hexadecimal", "Z" + hash.substr(1), BUSCA_POR_HASH, false},
        {"another certificate", thumbprintOpenssl("ee-person"), BUSCA_POR_HASH, false},
        {"unknown kind", hash, 2, false},
        {"empty", "", BUSCA_POR_HASH, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The same store serves every row; only the text and kind change.
        auto achado = buscarCertificado(c.texto, c.tipo);
        EXPECT_EQ(achado.has_value(), c.achado);
        if (achado) {
            EXPECT_EQ(achado->thumbprint(), hash) << "the identifier is written upper case";
        }
    }
}

TEST_F(CertLibStore, Base64KindDecodesWithoutAnyStore) {
    // The Base64 kind decodes the certificate from the text itself; nothing is placed in any store
    // first.
    const Bytes der = lerBytes(pki("ee-person.der"));
    auto achado = buscarCertificado(codificarBase64(der), BUSCA_POR_BASE64);
    ASSERT_TRUE(achado);
    EXPECT_EQ(achado->thumbprint(), thumbprintOpenssl("ee-person"));
    // "!!!!" contains no Base64 characters, so there is nothing to decode.
    EXPECT_FALSE(buscarCertificado("!!!!", BUSCA_POR_BASE64));
    // The DER with its last five bytes cut off still decodes as Base64 but no longer parses as a
    // certificate.
    EXPECT_FALSE(buscarCertificado(codificarBase64(Bytes(der.begin(), der.end() - 5)), BUSCA_POR_BASE64));
}

// The certificate found belongs to no store: properties kept there (the key
// link among them) are not carried over. The search creates no store.
TEST_F(CertLibStore, FoundCertificateCarriesNoStoreProperties) {
    auto my = loja(crypt::StoreScope::CurrentUser, "MY");
    auto guardado = my.add(certificadoPki("ee-person"), crypt::AddDisposition::Always);
    // A property set on the stored entry, to show that it does not travel with the search result.
    my.setProperty(guardado.sha1(), crypt::FriendlyNameProperty, Bytes{'x'});
    auto achado = buscarCertificado(thumbprintOpenssl("ee-person"), BUSCA_POR_HASH);
    ASSERT_TRUE(achado);
    // The result carries no properties at all, the friendly name among them.
    EXPECT_TRUE(achado->properties().empty());

    // From here the search runs over the new, empty tree: it must miss, and it must not leave a
    // "MY" folder in either scope.
    orv::testing::TempStateTree vazia;
    EXPECT_FALSE(buscarCertificado(thumbprintOpenssl("ee-person"), BUSCA_POR_HASH));
    EXPECT_FALSE(fs::exists(vazia.userDir() / "stores" / "MY"));
    EXPECT_FALSE(fs::exists(vazia.machineDir() / "stores" / "MY"));
}

// ---- RepositorioCertificados::adicionar ----------------------------------------

TEST_F(CertLibStore, AddFromEachKindOfText) {
    const Bytes der = lerBytes(pki("ee-company.der"));
    const std::string hex = hexDe(der);
    std::string hexMinusculo = hex;
    std::transform(hexMinusculo.begin(), hexMinusculo.end(), hexMinusculo.begin(), ::tolower);
    // The same DER bytes written out as a file, for the file kind.
    const fs::path arquivoDer = escrever("c.der", std::string(der.begin(), der.end()));
    const fs::path arquivoPem = pki("ee-company.pem");
    struct Caso {
        const char* nome;
        std::string texto;
        int tipo;
        int codigo;
    };
    // Expected return codes per input kind: 1 for success, and the others are the codes this table
    // fixes for each failure, such as a PEM file read as DER giving -1001.
    const std::vector<Caso> casos = {
        {"DER file", arquivoDer.string(), ADICIONAR_ARQUIVO, 1},
        {"PEM file (DER only)", arquivoPem.string(), ADICIONAR_ARQUIVO, -1001},
        {"missing file", (arvore_.root() / "nada.der").string(), ADICIONAR_ARQUIVO, -401},
        {"folder", arvore_.root().string(), ADICIONAR_ARQUIVO, -401},
        {"hex upper", hex, ADICIONAR_HEXADECIMAL, 1},
        {"hex lower", hexMinusculo, ADICIONAR_HEXADECIMAL, 1},
        {"hex with a bad character", hex.substr(0, 10) + "G" + hex.substr(11), ADICIONAR_HEXADECIMAL, -801},
        {"hex of one blank", " ", ADICIONAR_HEXADECIMAL, -801},
        {"hex cut short", hex.substr(0, hex.size() - 8), ADICIONAR_HEXADECIMAL, -1001},
        {"Base64", codificarBase64(der), ADICIONAR_BASE64, 1},
        {"Base64 of nothing", "!!!!", ADICIONAR_BASE64, -804},
        {"Base64 of garbage", codificarBase64(randomBytes(300, 5)), ADICIONAR_BASE64, -1001},
        {"no text", "", ADICIONAR_HEXADECIMAL, -1001},
        {"unknown kind", hex, 3, -1001},
    };
    const std::string hash = thumbprintOpenssl("ee-company");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh tree per row, so the "AddressBook" listing shows only what that row added.
        orv::testing::TempStateTree arvore;
        RepositorioCertificados r("AddressBook", CERT_SYSTEM_STORE_CURRENT_USER);
        ASSERT_TRUE(r.isAberto());
        EXPECT_EQ(r.adicionar(c.texto, c.tipo), c.codigo);
        const auto dentro = conteudo(crypt::StoreScope::CurrentUser, "AddressBook");
        // Success leaves exactly the one certificate; any failure leaves the store empty.
        if (c.codigo == 1) {
            EXPECT_EQ(dentro, std::vector<std::string>{hash});
        } else {
            EXPECT_TRUE(dentro.empty());
        }
    }
}

TEST_F(CertLibStore, AddingTwiceSucceedsBothTimes) {
    RepositorioCertificados r("CA", CERT_SYSTEM_STORE_CURRENT_USER);
    const std::string hex = hexDe(lerBytes(pki("intermediate-ca.der")));
    EXPECT_EQ(r.adicionar(hex, ADICIONAR_HEXADECIMAL), 1);
    // The second add of the same bytes also returns 1, and the listing below shows it did not make
    // a second entry.
    EXPECT_EQ(r.adicionar(hex, ADICIONAR_HEXADECIMAL), 1);
    EXPECT_EQ(conteudo(crypt::StoreScope::CurrentUser, "CA"), std::vector<std::string>{thumbprintOpenssl("intermediate-ca")});
}

TEST_F(CertLibStore, StoreNamesAndLocations) {
    struct Caso {
        const char* nome;
        std::uint32_t localizacao;
        bool aberto;
    };
    // Names holding a path separator or "..", an empty name, location 0 or 0x00030000, and opening
    // an absent store with the open-existing flag all leave the repository closed.
    const std::vector<Caso> casos = {
        {"MY", CERT_SYSTEM_STORE_CURRENT_USER, true},
        {"my", CERT_SYSTEM_STORE_LOCAL_MACHINE, true},
        {"Outro Nome", CERT_SYSTEM_STORE_CURRENT_USER, true},
        {"../MY", CERT_SYSTEM_STORE_CURRENT_USER, false},
        {"a/b", CERT_SYSTEM_STORE_CURRENT_USER, false},
        {"..", CERT_SYSTEM_STORE_CURRENT_USER, false},
        {"x..y", CERT_SYSTEM_STORE_CURRENT_USER, false},
        {"a\\b", CERT_SYSTEM_STORE_CURRENT_USER, false},
        {"", CERT_SYSTEM_STORE_CURRENT_USER, false},
        {"MY", 0, false},
        {"MY", 0x00030000, false},
        {"Inexistente", CERT_SYSTEM_STORE_CURRENT_USER | CERT_STORE_OPEN_EXISTING_FLAG, false},
    };
    const std::string hex = hexDe(lerBytes(pki("ee-person.der")));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        RepositorioCertificados r(c.nome, c.localizacao);
        EXPECT_EQ(r.isAberto(), c.aberto);
        // On a closed repository adicionar returns -201 without trying the certificate.
        EXPECT_EQ(r.adicionar(hex, ADICIONAR_HEXADECIMAL), c.aberto ? 1 : -201);
    }
    // Nothing was made outside the two store roots.
    for (const auto& e : fs::directory_iterator(arvore_.root()))
        EXPECT_TRUE(e.path().filename() == "user" || e.path().filename() == "machine" ||
                    e.path().filename() == "tmp" || e.path().filename() == "config")
            << e.path();
}

TEST_F(CertLibStore, ReadOnlyStoreRefusesTheCertificate) {
    colocar(crypt::StoreScope::CurrentUser, "MY", "ee-noext");
    // The read-only flag still opens the store; only the add is refused.
    RepositorioCertificados r("MY", CERT_SYSTEM_STORE_CURRENT_USER | CERT_STORE_READONLY_FLAG);
    ASSERT_TRUE(r.isAberto());
    EXPECT_EQ(r.adicionar(hexDe(lerBytes(pki("ee-person.der"))), ADICIONAR_HEXADECIMAL), -1001);
    // The certificate placed beforehand is still the only entry.
    EXPECT_EQ(conteudo(crypt::StoreScope::CurrentUser, "MY"), std::vector<std::string>{thumbprintOpenssl("ee-noext")});
}

// A certificate enters "Root" only through the trust gate.
TEST_F(CertLibStore, RootAddsGoThroughTheTrustGate) {
    // A root certificate not in the test PKI, so nothing else confirms it.
    const std::string hex = hexDe(lerBytes(pki("unrelated-root.der")));
    struct Caso {
        const char* nome;
        std::optional<bool> resposta;  // nullopt: no callback registered
        int codigo;
    };
    // Three gate states: no callback, a callback that refuses, and one that confirms; only the
    // last lets the certificate into "Root".
    for (const Caso& c : {Caso{"no callback", std::nullopt, -1001}, Caso{"refused", false, -1001},
                          Caso{"confirmed", true, 1}}) {
        SCOPED_TRACE(c.nome);
        orv::testing::TempStateTree arvore;
        std::optional<crypt::TrustGate::Scoped> gate;
        std::vector<std::string> perguntas;
        if (c.resposta)
            gate.emplace([&, r = *c.resposta](const crypt::CertificateContext& cert, crypt::StoreScope) {
                perguntas.push_back(cert.thumbprint());
                return r;
            });
        else
            gate.emplace(crypt::TrustGate::Confirmation{});
        RepositorioCertificados r("Root", CERT_SYSTEM_STORE_CURRENT_USER);
        // Both entry points give the same code; the static one takes the bundle word "root" rather
        // than a store name.
        EXPECT_EQ(r.adicionar(hex, ADICIONAR_HEXADECIMAL), c.codigo);
        EXPECT_EQ(RepositorioCertificados::adicionarNoArmazenamento(hex, "root"), c.codigo);
        if (c.resposta) {
            // When a callback is registered it must actually be asked.
            EXPECT_FALSE(perguntas.empty());
        }
        // The store holds the certificate only when the gate confirmed it, one entry despite the
        // two adds.
        EXPECT_EQ(conteudo(crypt::StoreScope::CurrentUser, "Root").size(), c.codigo == 1 ? 1u : 0u);
    }
}

// ---- bundle files -------------------------------------------------------------

std::string registro(const std::string& palavra, const std::string& hex, const std::string& texto = "descricao") {
    // One bundle record: registro("ca", "0A") gives "<<ca><descricao><0A>>" followed by CR LF.
    return "<<" + palavra + "><" + texto + "><" + hex + ">>\r\n";
}

// Splits the hexadecimal text over lines of 64 digits, CR LF ended.
std::string emLinhas(const std::string& hex) {
    std::string out;
    // A 130-digit text becomes lines of 64, 64 and 2 digits, each ending in CR LF.
    for (std::size_t i = 0; i < hex.size(); i += 64) out += hex.substr(i, 64) + "\r\n";
    return out;
}

TEST_F(CertLibStore, BundleFiles) {
    const std::string inter = hexDe(lerBytes(pki("intermediate-ca.der")));
    const std::string pessoa = hexDe(lerBytes(pki("ee-person.der")));
    const std::string empresa = hexDe(lerBytes(pki("ee-company.der")));
    const std::string raiz = hexDe(lerBytes(pki("root-ca.der")));
    const std::string tInter = thumbprintOpenssl("intermediate-ca"), tPessoa = thumbprintOpenssl("ee-person"),
                      tEmpresa = thumbprintOpenssl("ee-company"), tRaiz = thumbprintOpenssl("root-ca");
    struct Caso {
        const char* nome;
        std::string texto;
        int codigo;
        std::vector<std::string> ca, addressBook, root;
    };
    // Each row gives the file's code and what ends up in "CA", "AddressBook" and "Root"; records
    // are added in order, and the first failure stops the reading with the earlier adds kept, as
    // "stops at the first failure" shows.
    const std::vector<Caso> casos = {
        {"ca and normal", "cabecalho\n" + registro("ca", inter) + "texto solto\n" + registro("normal", pessoa), 1,
         {tInter}, {tPessoa}, {}},
        {"root confirmed", registro("root", raiz), 1, {}, {}, {tRaiz}},
        {"word compared exactly", registro("ca", inter) + registro("Root", raiz), -1101, {tInter}, {}, {}},
        {"upper-case CA", registro("CA", inter), -1101, {}, {}, {}},
        {"hex over several lines", registro("normal", emLinhas(empresa)), 1, {}, {tEmpresa}, {}},
        {"record not closed", registro("ca", inter) + "<<normal><x><" + pessoa + ">", -402, {tInter}, {tPessoa}, {}},
        {"field not closed", registro("ca", inter) + "<<normal><x><" + pessoa, -1001, {tInter}, {}, {}},
        {"word field not closed", "<<normal", -1001, {}, {}, {}},
        {"bad hexadecimal", registro("normal", "XYZ" + pessoa), -801, {}, {}, {}},
        {"not a certificate", registro("normal", "3003020101"), -1001, {}, {}, {}},
        {"no records", "apenas texto, nenhum registro\n", 1, {}, {}, {}},
        {"empty file", "", 1, {}, {}, {}},
        {"stops at the first failure", registro("normal", pessoa) + registro("nenhum", inter) + registro("ca", inter),
         -1101, {}, {tPessoa}, {}},
        {"zero byte ends the text", registro("normal", pessoa) + std::string(1, '\0') + registro("ca", inter), 1,
         {}, {tPessoa}, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        orv::testing::TempStateTree arvore;
        // The gate accepts, so "root" records reach "Root" and the rows test the bundle reader,
        // not the gate.
        crypt::TrustGate::Scoped sim([](const crypt::CertificateContext&, crypt::StoreScope) { return true; });
        const fs::path p = arvore.root() / "certificados.cer";
        gravar(p, Bytes(c.texto.begin(), c.texto.end()));
        RepositorioCertificados r("MY", CERT_SYSTEM_STORE_CURRENT_USER);
        // The repository is opened on "MY", but each record's word picks the store it goes to.
        EXPECT_EQ(r.adicionarDoArquivo(p.string()), c.codigo);
        using S = crypt::StoreScope;
        EXPECT_EQ(conteudo(S::CurrentUser, "CA"), c.ca);
        EXPECT_EQ(conteudo(S::CurrentUser, "AddressBook"), c.addressBook);
        EXPECT_EQ(conteudo(S::CurrentUser, "Root"), c.root);
        EXPECT_TRUE(conteudo(S::CurrentUser, "MY").empty()) << "records name their own store";
    }
}

TEST_F(CertLibStore, BundlePathsAndGarbage) {
    RepositorioCertificados r("MY", CERT_SYSTEM_STORE_CURRENT_USER);
    // An empty path and an absent file give different codes: -402 and -401.
    EXPECT_EQ(r.adicionarDoArquivo(""), -402);
    EXPECT_EQ(r.adicionarDoArquivo((arvore_.root() / "ausente.cer").string()), -401);
    // Thirty seeded buffers, so a failure can be repeated with the same bytes.
    for (std::uint64_t semente = 1; semente <= 30; ++semente) {
        Bytes lixo = randomBytes(2000, semente);
        // Every seventh byte is set alternately to '>' (i = 0, 14, …) and '<' (i = 7, 21, …), so
        // the reader meets many partial records.
        for (std::size_t i = 0; i < lixo.size(); i += 7) lixo[i] = (i / 7) % 2 ? '<' : '>';
        const fs::path p = arvore_.root() / "lixo.cer";
        gravar(p, lixo);
        const int codigo = r.adicionarDoArquivo(p.string());
        // Whatever the garbage, the result must be one of the codes the reader is known to give.
        EXPECT_TRUE(codigo == 1 || codigo == -402 || codigo == -1001 || codigo == -1101 || codigo == -801) << codigo;
    }
}

// After failures part-way through, the store still holds exactly the
// certificates added before, each whole (openssl reads every file).
TEST_F(CertLibStore, FailuresLeaveTheStoreWhole) {
    const std::string pessoa = hexDe(lerBytes(pki("ee-person.der")));
    const std::string empresa = hexDe(lerBytes(pki("ee-company.der")));
    // The third record carries only the first 200 hex digits of a certificate, so it fails to
    // parse and the fourth record is never read.
    const fs::path p = escrever("c.cer", registro("normal", pessoa) + registro("normal", empresa) +
                                             registro("normal", pessoa.substr(0, 200)) + registro("normal", pessoa));
    RepositorioCertificados r("MY", CERT_SYSTEM_STORE_CURRENT_USER);
    EXPECT_EQ(r.adicionarDoArquivo(p.string()), -1001);
    // Opened read-only only to learn the store's folder for the file check below.
    const auto loja = crypt::CertificateStore::open(crypt::StoreScope::CurrentUser, "AddressBook", {.readOnly = true});
    // The two records before the failure are there, in file order.
    EXPECT_EQ(conteudo(crypt::StoreScope::CurrentUser, "AddressBook"),
              (std::vector<std::string>{thumbprintOpenssl("ee-person"), thumbprintOpenssl("ee-company")}));
    std::size_t arquivos = 0;
    // Each stored file must parse as a DER certificate under openssl.
    for (const auto& e : fs::directory_iterator(loja.folder() / "certs")) {
        ++arquivos;
        EXPECT_NO_THROW(openssl({"x509", "-inform", "DER", "-in", e.path().string(), "-noout"})) << e.path();
    }
    EXPECT_EQ(arquivos, 2u) << "no temporary or partial file is left";
}

TEST_F(CertLibStore, BundleReaderSplitsRecords) {
    // CR LF inside a field is dropped, giving "ab" and "0A0B"; the second record lacks its closing
    // ">", which sets ultimoNaoFechado.
    const auto l = lerPacoteCertificados("x<<ca><a\r\nb><0A\r\n0B>>y<<normal><><>");
    ASSERT_EQ(l.registros.size(), 2u);
    EXPECT_EQ(l.registros[0].palavra, "ca");
    EXPECT_EQ(l.registros[0].texto, "ab");
    EXPECT_EQ(l.registros[0].certificadoHex, "0A0B");
    EXPECT_EQ(l.registros[1].palavra, "normal");
    EXPECT_TRUE(l.ultimoNaoFechado);
    EXPECT_EQ(armazenamentoDaPalavra("root"), "Root");
    EXPECT_EQ(armazenamentoDaPalavra("ca"), "CA");
    EXPECT_EQ(armazenamentoDaPalavra("normal"), "AddressBook");
    // The word is matched case-sensitively, so "ROOT" maps to no store.
    EXPECT_EQ(armazenamentoDaPalavra("ROOT"), "");
}

// One lerCampoPacote case: the input text, the start position, the field expected and the position
// expected afterwards.
struct CampoPacote {
    std::string texto;
    std::size_t inicio;
    std::string campo;
    std::size_t depois;
};

TEST(CertLibBundleField, LerCampo) {
    // A field runs from the first '<' at or after the position to the next '>', dropping CR LF but
    // keeping spaces and tabs; a second '<' is content, as "<<b>" gives "<b"; with no field the
    // result is empty and the position moves to the end of the text, even from 9 in a 3-character
    // text.
    const std::vector<CampoPacote> casos = {
        {"<abc>", 0, "abc", 5},
        {"xx<a\r\nb>yy", 0, "ab", 8},
        {"<a>", 1, "", 3},
        {"<a><b>", 3, "b", 6},
        {"<<b>", 0, "<b", 4},
        {"<a", 0, "", 2},
        {"sem", 0, "", 3},
        {"", 0, "", 0},
        {"<a>", 9, "", 3},
        {"< a\tb >", 0, " a\tb ", 7},
    };
    for (const CampoPacote& c : casos) {
        SCOPED_TRACE(c.texto);
        std::size_t posicao = c.inicio;
        EXPECT_EQ(lerCampoPacote(c.texto, posicao), c.campo);
        EXPECT_EQ(posicao, c.depois);
    }
}

// ---- smart card -------------------------------------------------------------------

// With no PC/SC service, and with a service socket that accepts but never
// answers, the test says 0 and returns within its time-out.
TEST_F(CertLibStore, SmartCardTestAnswersZeroWithoutService) {
    // Points the PC/SC client at a socket path where no service listens.
    arvore_.set("PCSCLITE_CSOCK_NAME", arvore_.root() / "sem-servico.comm");
    auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(existeCartaoLeitora(std::chrono::milliseconds(3000)), 0);
    // The 500 ms margin over the 3000 ms time-out allows for scheduling.
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(3500));

    const fs::path soquete = arvore_.root() / "mudo.comm";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    // strcpy below needs the path and its terminating zero to fit in sun_path.
    ASSERT_LT(soquete.string().size(), sizeof endereco.sun_path);
    ::strcpy(endereco.sun_path, soquete.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    // Accepts every connection and never answers.
    std::vector<int> aceitos;
    // Accepts every connection and never answers, so the probe hangs on its first read until its
    // time-out ends the wait.
    std::thread mudo([&] {
        for (;;) {
            const int c = ::accept(fd, nullptr, nullptr);
            // Once the socket is shut down and closed, accept fails and the thread ends, which
            // lets join return.
            if (c < 0) return;
            aceitos.push_back(c);
        }
    });
    arvore_.set("PCSCLITE_CSOCK_NAME", soquete);
    inicio = std::chrono::steady_clock::now();
    // A connection is made but no reply ever comes, and the call must still say 0 within about its
    // 1500 ms time-out.
    EXPECT_EQ(existeCartaoLeitora(std::chrono::milliseconds(1500)), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(2500));
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    mudo.join();
    // The accepted sockets are closed only after join, once the thread no longer touches the
    // vector.
    for (int c : aceitos) ::close(c);
}

// The probe worker is owned: a call that finds a probe under way waits for
// that one (the service is asked once), and the next call joins the finished
// worker before it starts another.
TEST(CertLibSmartCardWorker, CallsDuringAProbeShareIt) {
    // A pipe used as a gate: the probe's read blocks until the write end is closed, then returns 0
    // at end of file, which the probe reports as 1.
    int portao[2];
    ASSERT_EQ(::pipe(portao), 0);
    std::atomic<int> consultas{0};
    {
        SondaLeitoras sonda([&] {
            ++consultas;
            char c = 0;
            return ::read(portao[0], &c, 1) >= 0 ? 1 : 0;  // blocks until the test opens the gate
        });
        // The first call starts a probe and gives up after 20 ms; the second finds that probe
        // still running and waits on it, so the counter stays at 1.
        EXPECT_EQ(sonda.consultar(std::chrono::milliseconds(20)), 0);  // no answer in time
        EXPECT_EQ(sonda.consultar(std::chrono::milliseconds(20)), 0);
        EXPECT_EQ(consultas.load(), 1);
        ::close(portao[1]);  // the gate opens for good: every probe from now on answers at once
        // The first probe now finishes and answers 1; a later call may start a new probe, which
        // also answers at once.
        EXPECT_EQ(sonda.consultar(std::chrono::seconds(60)), 1);
        EXPECT_EQ(sonda.consultar(std::chrono::seconds(60)), 1);
        // At most three probes in all: the first one, plus at most one new probe for each of the
        // two later calls.
        EXPECT_LE(consultas.load(), 3);
    }
    ::close(portao[0]);
}

// A worker still blocked when its owner goes (a service that never answers,
// at process exit) is ended and joined: the destructor returns.
TEST(CertLibSmartCardWorker, OwnerEndsAWorkerThatNeverReturns) {
    // A pipe nobody writes to, so the probe's poll never returns by itself.
    int mudo[2];
    ASSERT_EQ(::pipe(mudo), 0);
    {
        SondaLeitoras sonda([&] {
            pollfd p{mudo[0], POLLIN, 0};
            ::poll(&p, 1, -1);  // nothing is ever written
            return 1;
        });
        // The call times out with 0; leaving the block then destroys the owner while its worker is
        // still blocked, and the test finishes only if that destructor returns.
        EXPECT_EQ(sonda.consultar(std::chrono::milliseconds(20)), 0);
    }
    ::close(mudo[0]);
    ::close(mudo[1]);
}

}  // namespace
}  // namespace orv::certlib
