// Every getter of the certificate object against `openssl x509`, over every
// certificate of the test PKI: one table, one row per getter (or per family
// of getters that read one extension), each row giving our answers and
// openssl's reading of the same certificate as two lists of texts. The
// servers' Certificado classes are checked against this object (their
// forwarding tables), so this is where the certificate is compared with an
// independent reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CertLibTestSupport.h"
#include "ExtensoesPeloOpenssl.h"
#include "certificate-library/Certificate.h"
#include "certificate-library/Codificacao.h"
#include "certificate-library/StatusCertificado.h"
#include "certificate-library/TipoIcpBrasil.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::certlib {
namespace {

using namespace orv::certlib::testing;
using Lista = std::vector<std::string>;

// ---- openssl's reading of one certificate -----------------------------------

// A name as `-nameopt sep_multiline,sname` prints it: (label, value) in
// encoded order, labels as our getters name them (ST is S, emailAddress E).
struct NomeLido {
    // Pairs are kept in the order openssl prints them and duplicates stay, so a name with two OU
    // fields gives two entries with the same label.
    std::vector<std::pair<std::string, std::string>> campos;
    // Every value under one label, in encoded order; the list is empty when the name has no such
    // field, which is how the rows tell "absent" apart from a field at index 1.
    Lista valores(const std::string& rotulo) const {
        Lista v;
        for (const auto& [r, valor] : campos)
            if (r == rotulo) v.push_back(valor);
        return v;
    }
};

// A nonzero exit throws instead of returning text, so no row is ever compared against empty or
// partial output; the exception fails the test that called it.
std::string saidaOpenssl(const std::vector<std::string>& argumentos) {
    const auto r = openssl(argumentos);
    if (r.codigo != 0) throw std::runtime_error("openssl failed");
    return r.saida;
}

// Runs `x509 -subject` or `-issuer` in multiline form, where every field sits on its own line
// indented by four spaces and the first line is a header. Each field's label is turned into our
// getters' label, so "    ST=Sao Paulo" becomes ("S", "Sao Paulo"); labels outside the table are
// dropped.
NomeLido nomeLido(const std::string& pem, bool emissor) {
    static const std::map<std::string, std::string> rotulos{{"CN", "CN"}, {"OU", "OU"}, {"O", "O"}, {"L", "L"},
                                                            {"ST", "S"},  {"C", "C"},   {"emailAddress", "E"}};
    NomeLido nome;
    for (const auto& l : linhas(saidaOpenssl({"x509", "-in", pem, "-noout", emissor ? "-issuer" : "-subject",
                                              "-nameopt", "sep_multiline,sname,utf8,-esc_msb"}))) {
        // The header line and anything not indented by exactly this prefix carry no field.
        if (l.rfind("    ", 0) != 0) continue;
        const auto igual = l.find('=');
        // Without an '=' the label is cut with npos and the lookup is made anyway; the check on
        // the next line discards such a line.
        const auto it = rotulos.find(l.substr(4, igual - 4));
        if (igual != std::string::npos && it != rotulos.end()) nome.campos.emplace_back(it->second, l.substr(igual + 1));
    }
    return nome;
}

// "key=value" of the first line that starts with `chave=`.
std::string valorDe(const std::string& saida, const std::string& chave) {
    // Only a prefix at column 0 counts, so "notBefore" cannot match inside another key's value;
    // the empty text is the answer when no line has the key.
    for (const auto& l : linhas(saida))
        if (l.rfind(chave + "=", 0) == 0) return l.substr(chave.size() + 1);
    return {};
}

// openssl's "Jan  1 00:00:00 2020 GMT" as our getters write it in UTC.
std::string dataDoOpenssl(const std::string& texto) {
    // Going through a Unix time and gmtime_r makes the text independent of the process's zone:
    // "Jan  1 00:00:00 2020 GMT" gives "01/01/2020 00:00:00".
    const std::time_t instante = fileTimeDeTextoOpenssl(texto).toUnix();
    std::tm utc{};
    gmtime_r(&instante, &utc);
    char buf[32];
    // The format always yields 19 characters, which fit the buffer with its terminator.
    std::strftime(buf, sizeof buf, "%d/%m/%Y %H:%M:%S", &utc);
    return buf;
}

// Every extension's value bytes as openssl's DER dump shows them, by OID.
std::map<std::string, std::vector<std::uint8_t>> valoresDasExtensoes(const std::string& pem) {
    // Walks the DER dump of the whole certificate: an OBJECT line picks the current OID, and the
    // next OCTET STRING hex dump after it is taken as that extension's value. Names openssl knows
    // are mapped back to OIDs through kNomesExtensao; a dotted name starting "1." or "2." is kept
    // as it stands.
    const auto& oidDoNome = kNomesExtensao;
    std::map<std::string, std::vector<std::uint8_t>> valores;
    std::string oid;
    bool dentro = false;
    for (const auto& l : linhas(saidaOpenssl({"asn1parse", "-in", pem}))) {
        const auto o = l.find("OBJECT            :");
        if (o != std::string::npos) {
            const std::string nome = l.substr(o + 19);
            const auto it = oidDoNome.find(nome);
            // Any other OBJECT, such as an algorithm or name attribute, switches capture off, so
            // its neighbouring octet strings are not taken for an extension.
            dentro = it != oidDoNome.end() || nome.rfind("2.", 0) == 0 || nome.rfind("1.", 0) == 0;
            oid = it != oidDoNome.end() ? it->second : nome;
            continue;
        }
        if (!dentro) continue;
        const auto h = l.find("OCTET STRING      [HEX DUMP]:");
        if (h != std::string::npos) {
            std::vector<std::uint8_t> valor;
            // The dump must convert to a positive result from hexParaBinario; a bad dump fails the
            // expectation here rather than later in a row.
            EXPECT_GT(hexParaBinario(l.substr(h + 29), valor), 0);
            valores[oid] = std::move(valor);
            // Only the first octet string after each OID is kept; switching off here stops a later
            // one from overwriting it.
            dentro = false;
        }
    }
    return valores;
}

// The ICP-Brasil other-name values (2.16.76.1.3.x) of the subject
// alternative name, from the DER dump of that extension's value.
std::map<std::string, std::string> outrosNomesIcp(const std::string& pem) {
    // Two passes over asn1parse. The first finds the line after the subject alternative name's
    // OBJECT, whose leading number is the offset of the extension's OCTET STRING; the second
    // parses that value with `-strparse` and pairs each 2.16.76.1.3.x OBJECT with the next octet
    // string, printable or hex dump.
    std::string deslocamento;
    bool proxima = false;
    for (const auto& l : linhas(saidaOpenssl({"asn1parse", "-in", pem}))) {
        if (proxima) {
            const auto inicio = l.find_first_not_of(' ');
            // The offset is the text from the first non-space up to the first colon, e.g. "
            // 512:d=4 ..." gives "512".
            deslocamento = l.substr(inicio, l.find(':') - inicio);
            break;
        }
        // The flag is rewritten on every line, so only the line right after the header is taken,
        // and the loop stops there.
        proxima = l.find(":X509v3 Subject Alternative Name") != std::string::npos;
    }
    std::map<std::string, std::string> valores;
    // A certificate without the extension gives an empty map, and every ICP-Brasil row then
    // expects "".
    if (deslocamento.empty()) return valores;
    std::string oid;
    for (const auto& l : linhas(saidaOpenssl({"asn1parse", "-in", pem, "-strparse", deslocamento}))) {
        const auto o = l.find("OBJECT            :2.16.76.1.3.");
        if (o != std::string::npos) {
            // The OID is everything after the colon that ends the OBJECT field, so the full dotted
            // text becomes the key.
            oid = l.substr(l.find(':', o) + 1);
            continue;
        }
        const auto h = l.find("OCTET STRING      :");
        const auto d = l.find("[HEX DUMP]:");
        // Octet strings not preceded by a matching OBJECT, and every other line, are skipped.
        if (oid.empty() || (h == std::string::npos && d == std::string::npos)) continue;
        // A hex dump is turned back into its raw bytes; a printable string is taken as printed,
        // after the 19-character field label.
        if (d != std::string::npos) {
            std::vector<std::uint8_t> bytes;
            EXPECT_GT(hexParaBinario(l.substr(d + 11), bytes), 0);
            valores[oid] = std::string(bytes.begin(), bytes.end());
        } else {
            valores[oid] = l.substr(h + 19);
        }
        // Clearing the OID makes each other-name take exactly one value.
        oid.clear();
    }
    return valores;
}

// Everything openssl says about one certificate, gathered once per test so each row's expected
// side only reads fields and runs no process.
struct LeituraX509 {
    // The fingerprint has its colons removed; the dates are already in the getters' "dd/mm/yyyy
    // hh:mm:ss" UTC form.
    std::string digital, serial, inicio, fim;
    NomeLido assunto, emissor;
    std::string textoAssunto, textoEmissor;  // the display texts of the names
    LeituraOpenssl texto;                    // `-text`: extension bodies and key size
    std::map<std::string, std::vector<std::uint8_t>> valores;
    std::map<std::string, std::string> icp;
    Lista outrosNomes;  // other-name OIDs in the extension's order
    std::string email;  // first e-mail of the alternative name

    // The lines of the extension `oid` under its header; empty when absent.
    const std::vector<std::string>& corpo(const std::string& oid) const {
        // The static empty vector keeps the returned reference valid when the extension is absent.
        static const std::vector<std::string> nada;
        const auto* e = texto.buscar(oid);
        return e ? e->corpo : nada;
    }
    // The comma-separated items of the extension's first line.
    Lista itens(const std::string& oid) const {
        // Only the first body line is split, which is where openssl prints key usages, extended
        // key usages and alternative names as one comma-separated line.
        const auto& c = corpo(oid);
        return c.empty() ? Lista{} : separarPorVirgula(c.front());
    }
};

// Runs openssl several times on the same file; the other-name OIDs and the first e-mail are
// derived last because they read the `-text` body gathered before them.
LeituraX509 lerX509(const std::string& pem) {
    LeituraX509 x;
    const std::string s =
        saidaOpenssl({"x509", "-in", pem, "-noout", "-serial", "-fingerprint", "-sha1", "-startdate", "-enddate"});
    x.digital = semDoisPontos(valorDe(s, "sha1 Fingerprint"));
    x.serial = serialComByteDeSinal(valorDe(s, "serial"));
    x.inicio = dataDoOpenssl(valorDe(s, "notBefore"));
    x.fim = dataDoOpenssl(valorDe(s, "notAfter"));
    x.assunto = nomeLido(pem, false);
    x.emissor = nomeLido(pem, true);
    x.textoAssunto = textoNomePeloOpenssl(pem, false);
    x.textoEmissor = textoNomePeloOpenssl(pem, true);
    x.texto = lerComOpenssl(pem);
    x.valores = valoresDasExtensoes(pem);
    x.icp = outrosNomesIcp(pem);
    for (const auto& item : x.itens("2.5.29.17")) {
        // An item "othername: <oid>::<value>" contributes the text between the prefix and "::";
        // only the first "email:" item is kept.
        if (item.rfind("othername: ", 0) == 0) x.outrosNomes.push_back(item.substr(11, item.find("::") - 11));
        else if (item.rfind("email:", 0) == 0 && x.email.empty()) x.email = item.substr(6);
    }
    return x;
}

// ---- the table ------------------------------------------------------------------

std::string n(int v) { return std::to_string(v); }

// One row of the table: its name is the trace label, and the two functions must build lists of the
// same shape, including sentinels, because they are compared whole with EXPECT_EQ.
struct LinhaGetter {
    const char* nome;
    std::function<Lista(const Certificate&)> nosso;
    std::function<Lista(const LeituraX509&)> deles;
};

using Texto1 = std::string (Certificate::*)() const;
using TextoI = std::string (Certificate::*)(std::size_t) const;

// A pointer to a const member taking no argument lets any single-text getter become a one-element
// row.
LinhaGetter texto(const char* nome, Texto1 getter, std::function<std::string(const LeituraX509&)> deles) {
    return {nome, [getter](const Certificate& c) { return Lista{(c.*getter)()}; },
            [deles](const LeituraX509& x) { return Lista{deles(x)}; }};
}

// A name field: the first value of `rotulo`, then the second (index 1).
LinhaGetter campoNome(const char* nome, TextoI getter, bool emissor, const char* rotulo) {
    // Indexes 0 and 1 are asked of ours; on openssl's side a missing first or second value is "",
    // so a single-valued field also checks that index 1 is empty.
    return {nome, [getter](const Certificate& c) { return Lista{(c.*getter)(0), (c.*getter)(1)}; },
            [emissor, rotulo](const LeituraX509& x) {
                const auto v = (emissor ? x.emissor : x.assunto).valores(rotulo);
                return Lista{v.size() > 0 ? v[0] : "", v.size() > 1 ? v[1] : ""};
            }};
}

// Every OU, by count and index, and "" one past the last.
LinhaGetter unidades(const char* nome, TextoI getter, int (Certificate::*contagem)() const, bool emissor) {
    // Indexes run from 0 through the count inclusive, so with two units the list is {"2", ou0,
    // ou1, ""}: the index one past the last must give "".
    return {nome,
            [getter, contagem](const Certificate& c) {
                const int total = (c.*contagem)();
                Lista l{n(total)};
                for (int i = 0; i <= total; ++i) l.push_back((c.*getter)(i));
                return l;
            },
            [emissor](const LeituraX509& x) {
                const auto v = (emissor ? x.emissor : x.assunto).valores("OU");
                Lista l{n(static_cast<int>(v.size()))};
                l.insert(l.end(), v.begin(), v.end());
                l.push_back("");
                return l;
            }};
}

// An ICP-Brasil field: cut from the first of `cortes` whose other-name the
// certificate has ({oid, start, length}); "" when it has none of them.
struct Corte {
    // A cut is taken with substr, so a length of npos keeps the rest of the other-name.
    const char* oid;
    std::size_t inicio, tamanho;
};
LinhaGetter campoIcp(const char* nome, Texto1 getter, std::vector<Corte> cortes) {
    // The first OID in the list that the certificate has wins; getRG on a company cuts 11
    // characters from offset 30 of 2.16.76.1.3.4.
    return texto(nome, getter, [cortes](const LeituraX509& x) {
        for (const Corte& k : cortes) {
            const auto it = x.icp.find(k.oid);
            if (it != x.icp.end()) return it->second.substr(k.inicio, k.tamanho);
        }
        return std::string();
    });
}

// The key usages and extended key usages by the values our getters give.
Lista traduzidos(const Lista& nomes, const std::map<std::string, std::string>& tabela) {
    Lista v;
    // at() throws for a name missing from the table, so an openssl name with no counterpart fails
    // the row instead of being silently dropped.
    for (const auto& nome : nomes) v.push_back(tabela.at(nome));
    return v;
}

// A counted list: the count, each element, then "" one past the last.
Lista contada(int total, const std::function<std::string(std::size_t)>& elemento) {
    // Asks elements 0 through total, one call more than the count, so {"2", e0, e1, e2} where e2
    // must match contadaDe's trailing "".
    Lista l{n(total)};
    for (int i = 0; i <= total; ++i) l.push_back(elemento(i));
    return l;
}
Lista contadaDe(const Lista& v) {
    // The expected counterpart of contada: count, each element, then the "" one past the last.
    Lista l{n(static_cast<int>(v.size()))};
    l.insert(l.end(), v.begin(), v.end());
    l.push_back("");
    return l;
}

// The URLs of the distribution points whose first full name is a URL.
Lista urlsCrl(const LeituraX509& x) {
    Lista urls;
    const auto& corpo = x.corpo("2.5.29.31");
    // The bound i + 1 keeps the URI lookahead inside the body; a distribution point whose first
    // full name is not a URI adds nothing.
    for (std::size_t i = 0; i + 1 < corpo.size(); ++i)
        if (corpo[i] == "Full Name:" && corpo[i + 1].rfind("URI:", 0) == 0) urls.push_back(corpo[i + 1].substr(4));
    return urls;
}

// The policies as (OID, CPS); openssl names anyPolicy instead of its OID.
std::vector<std::pair<std::string, std::string>> politicas(const LeituraX509& x) {
    // Each "Policy: " line opens a new pair and a later "CPS: " line fills the most recent one; a
    // CPS line before any policy is ignored.
    std::vector<std::pair<std::string, std::string>> p;
    for (const auto& l : x.corpo("2.5.29.32")) {
        if (l.rfind("Policy: ", 0) == 0) {
            const std::string oid = l.substr(8);
            p.push_back({oid == "X509v3 Any Policy" ? "2.5.29.32.0" : oid, ""});
        }
        if (l.rfind("CPS: ", 0) == 0 && !p.empty()) p.back().second = l.substr(5);
    }
    return p;
}

// The basic constraints' first line, "" without the extension.
std::string restricoes(const LeituraX509& x) {
    const auto& c = x.corpo("2.5.29.19");
    return c.empty() ? std::string() : c.front();
}

const std::vector<LinhaGetter>& tabela() {
    // Built once by an immediately invoked lambda; the rows hold no per-certificate state, so
    // every parameter reuses them.
    static const std::vector<LinhaGetter> linhas = [] {
        std::vector<LinhaGetter> t{
            texto("getIdCertificado", &Certificate::getIdCertificado, [](const auto& x) { return x.digital; }),
            texto("getNumeroSerial", &Certificate::getNumeroSerial, [](const auto& x) { return x.serial; }),
            texto("getDataInicio", &Certificate::getDataInicio, [](const auto& x) { return x.inicio; }),
            texto("getDataTermino", &Certificate::getDataTermino, [](const auto& x) { return x.fim; }),
            texto("getAssunto", &Certificate::getAssunto, [](const auto& x) { return x.textoAssunto; }),
            texto("getEmissor", &Certificate::getEmissor, [](const auto& x) { return x.textoEmissor; }),
            campoNome("getAssuntoCN", &Certificate::getAssuntoCN, false, "CN"),
            campoNome("getAssuntoO", &Certificate::getAssuntoO, false, "O"),
            campoNome("getAssuntoL", &Certificate::getAssuntoL, false, "L"),
            campoNome("getAssuntoS", &Certificate::getAssuntoS, false, "S"),
            campoNome("getAssuntoC", &Certificate::getAssuntoC, false, "C"),
            campoNome("getAssuntoE", &Certificate::getAssuntoE, false, "E"),
            campoNome("getEmissorCN", &Certificate::getEmissorCN, true, "CN"),
            campoNome("getEmissorO", &Certificate::getEmissorO, true, "O"),
            campoNome("getEmissorL", &Certificate::getEmissorL, true, "L"),
            campoNome("getEmissorS", &Certificate::getEmissorS, true, "S"),
            campoNome("getEmissorC", &Certificate::getEmissorC, true, "C"),
            campoNome("getEmissorE", &Certificate::getEmissorE, true, "E"),
            unidades("getAssuntoOU/getCountAssuntoOU", &Certificate::getAssuntoOU, &Certificate::getCountAssuntoOU,
                     false),
            unidades("getEmissorOU/getCountEmissorOU", &Certificate::getEmissorOU, &Certificate::getCountEmissorOU,
                     true),
            {"isAutoAssinada", [](const Certificate& c) { return Lista{n(c.isAutoAssinada())}; },
             [](const LeituraX509& x) { return Lista{x.assunto.campos == x.emissor.campos ? "1" : "0"}; }},
            {"getTamanhoChave", [](const Certificate& c) { return Lista{n(c.getTamanhoChave())}; },
             [](const LeituraX509& x) { return Lista{n(x.texto.bitsChave)}; }},

            // The extension list: every extension but basic constraints and
            // the authority key identifier, which the certificate keeps apart
            // (their critical flags through their own objects).
            {"getCountExtensoes/getExtensaoOID/getExtensaoCritica",
             [](const Certificate& c) {
                 Lista l;
                 for (int i = 0; i < c.getCountExtensoes(); ++i)
                     l.push_back(c.getExtensaoOID(i) + " " + n(c.getExtensaoCritica(i)));
                 // getCritica() == 1 turns the flag into 0 or 1 so it matches openssl's boolean.
                 if (auto* bc = c.getRestricoesBasicas()) l.push_back("2.5.29.19 " + n(bc->getCritica() == 1));
                 if (auto* aki = c.getAuthorityKeyIdentifier()) l.push_back("2.5.29.35 " + n(aki->getCritica() == 1));
                 // Sorting removes any order difference between our list and openssl's; the
                 // sentinel is appended after so it stays last.
                 std::sort(l.begin(), l.end());
                 const std::size_t fim = c.getCountExtensoes();
                 // Index count is one past the last; the row expects critical flag -2 and an empty
                 // OID there.
                 l.push_back(n(c.getExtensaoCritica(fim)) + " '" + c.getExtensaoOID(fim) + "'");
                 return l;
             },
             [](const LeituraX509& x) {
                 Lista l;
                 // openssl's list holds every extension, basic constraints and authority key
                 // identifier included, matching the two added back on our side.
                 for (const auto& e : x.texto.extensoes) l.push_back(e.oid + " " + n(e.critica));
                 std::sort(l.begin(), l.end());
                 l.push_back("-2 ''");
                 return l;
             }},
            // Each value read as zero-terminated text.
            {"getExtensaoValor",
             [](const Certificate& c) {
                 Lista l;
                 for (int i = 0; i < c.getCountExtensoes(); ++i)
                     l.push_back(c.getExtensaoOID(i) + "=" + c.getExtensaoValor(i));
                 // The value one past the last must be "".
                 l.push_back(c.getExtensaoValor(c.getCountExtensoes()));
                 return l;
             },
             [](const LeituraX509& x) {
                 Lista l;
                 for (const auto& e : x.texto.extensoes) {
                     if (e.oid == "2.5.29.19" || e.oid == "2.5.29.35") continue;
                     const auto& v = x.valores.at(e.oid);
                     // Bytes are cut at the first zero, as the getter's zero-terminated text would
                     // be; a value 0x30 0x00 0x01 reads as "0".
                     l.push_back(e.oid + "=" + std::string(v.begin(), std::find(v.begin(), v.end(), 0)));
                 }
                 l.push_back("");
                 return l;
             }},
            {"existeExtensao",
             [](const Certificate& c) {
                 Lista l;
                 // The last three entries, basic constraints, authority key identifier and an
                 // empty OID, are expected to be 0.
                 for (const auto& oid : {"2.5.29.15", "2.5.29.17", "2.5.29.31", "2.5.29.32", "2.5.29.37", "2.5.29.14",
                                         "2.5.29.19", "2.5.29.35", ""})
                     l.push_back(n(c.existeExtensao(oid)));
                 return l;
             },
             [](const LeituraX509& x) {
                 Lista l;
                 for (const auto& oid : {"2.5.29.15", "2.5.29.17", "2.5.29.31", "2.5.29.32", "2.5.29.37", "2.5.29.14"})
                     l.push_back(x.texto.buscar(oid) ? "1" : "0");
                 // The two kept apart are not in the list; nor is an empty OID.
                 l.insert(l.end(), {"0", "0", "0"});
                 return l;
             }},
            {"getCountUsoChaves/getUsoChaves/existeUsoChave",
             [](const Certificate& c) {
                 Lista l = contada(c.getCountUsoChaves(), [&c](std::size_t i) { return c.getUsoChaves(i); });
                 for (int i = 0; i < c.getCountUsoChaves(); ++i) l.push_back(n(c.existeUsoChave(c.getUsoChaves(i))));
                 // The row expects 0 for this literal text on every certificate, whatever usages
                 // it has.
                 l.push_back(n(c.existeUsoChave("digitalSignature")));
                 return l;
             },
             [](const LeituraX509& x) {
                 // openssl's display names are turned into our getter's names, and each listed
                 // usage must answer 1 from existeUsoChave.
                 const Lista usos = traduzidos(x.itens("2.5.29.15"), kUsosChaveOpenssl);
                 Lista l = contadaDe(usos);
                 l.insert(l.end(), usos.size(), "1");
                 l.push_back("0");
                 return l;
             }},
            {"getCountUsoExtendidoChaves/getUsoExtendidoChaves/existeFinalidade",
             [](const Certificate& c) {
                 Lista l = contada(c.getCountUsoExtendidoChaves(),
                                   [&c](std::size_t i) { return c.getUsoExtendidoChaves(i); });
                 for (int i = 0; i < c.getCountUsoExtendidoChaves(); ++i)
                     l.push_back(n(c.existeFinalidade(c.getUsoExtendidoChaves(i))));
                 return l;
             },
             [](const LeituraX509& x) {
                 const Lista eku = traduzidos(x.itens("2.5.29.37"), kUsosExtendidosOpenssl);
                 Lista l = contadaDe(eku);
                 l.insert(l.end(), eku.size(), "1");
                 return l;
             }},
            // Purposes are the extended key usages.
            {"getCountFinalidades/getFinalidades",
             [](const Certificate& c) {
                 return contada(c.getCountFinalidades(), [&c](std::size_t i) { return c.getFinalidades(i); });
             },
             [](const LeituraX509& x) { return contadaDe(traduzidos(x.itens("2.5.29.37"), kUsosExtendidosOpenssl)); }},
            {"getCountCRL/getCountEndCRL/getEndCRL",
             [](const Certificate& c) {
                 // The count from getCountCRL is expected to equal the number of URL points too.
                 Lista l = contada(c.getCountEndCRL(), [&c](std::size_t i) { return c.getEndCRL(i); });
                 l.push_back(n(c.getCountCRL()));
                 return l;
             },
             [](const LeituraX509& x) {
                 const Lista urls = urlsCrl(x);
                 Lista l = contadaDe(urls);
                 l.push_back(n(static_cast<int>(urls.size())));
                 return l;
             }},
            // Without policies the count is the "unreadable policies" code.
            {"getCountPoliticas/getPoliticaOID/getPoliticaCPS",
             [](const Certificate& c) {
                 // Without policies the count is a negative status code; max with 0 skips the loop
                 // and asks index 0, which must be "".
                 const int total = c.getCountPoliticas();
                 Lista l{n(total)};
                 for (int i = 0; i < std::max(total, 0); ++i) l.push_back(c.getPoliticaOID(i) + " " + c.getPoliticaCPS(i));
                 l.push_back(c.getPoliticaOID(std::max(total, 0)));
                 return l;
             },
             [](const LeituraX509& x) {
                 const auto p = politicas(x);
                 Lista l{p.empty() ? n(StatusCertificado::POLITICAS_ILEGIVEIS) : n(static_cast<int>(p.size()))};
                 for (const auto& [oid, cps] : p) l.push_back(oid + " " + cps);
                 l.push_back("");
                 return l;
             }},
            {"getTipoICPBrasil", [](const Certificate& c) { return Lista{n(c.getTipoICPBrasil())}; },
             [](const LeituraX509& x) {
                 const auto p = politicas(x);
                 // -1 when the certificate has no policy; otherwise tipoIcpBrasil of the first
                 // policy's OID.
                 return Lista{n(p.empty() ? -1 : tipoIcpBrasil(p.front().first))};
             }},
            {"isAC/isRestricaoCaminho/getTamanhoRestricaoCaminho",
             [](const Certificate& c) {
                 return Lista{n(c.isAC()), n(c.isRestricaoCaminho()), n(c.getTamanhoRestricaoCaminho())};
             },
             [](const LeituraX509& x) {
                 const std::string bc = restricoes(x);
                 // "CA:TRUE, pathlen:0" gives {"1", "1", "0"}; a line without "pathlen:" gives a
                 // length of "0".
                 const auto p = bc.find("pathlen:");
                 return Lista{bc.rfind("CA:TRUE", 0) == 0 ? "1" : "0", p != std::string::npos ? "1" : "0",
                              p != std::string::npos ? n(std::stoi(bc.substr(p + 8))) : "0"};
             }},
            texto("getHashIdentificadorAutoridade", &Certificate::getHashIdentificadorAutoridade,
                  [](const LeituraX509& x) {
                      const auto& c = x.corpo("2.5.29.35");
                      std::string id = c.empty() ? "" : c.front();
                      // The first body line may be prefixed "keyid:"; the prefix and colons are
                      // removed to give bare hex.
                      if (id.rfind("keyid:", 0) == 0) id = id.substr(6);
                      return semDoisPontos(id);
                  }),
            // The alternative name's e-mail, else the subject's.
            texto("getRFC822Name", &Certificate::getRFC822Name,
                  [](const LeituraX509& x) {
                      const Lista e = x.assunto.valores("E");
                      // The alternative name's first e-mail wins; the subject's first E is the
                      // fallback, else "".
                      return !x.email.empty() ? x.email : e.empty() ? std::string() : e.front();
                  }),
            // Index 0 is the last other-name of the extension.
            {"getCountOIDSubjectAlternativeName/getOIDSubjectAlternativeName",
             [](const Certificate& c) {
                 return contada(c.getCountOIDSubjectAlternativeName(),
                                [&c](std::size_t i) { return c.getOIDSubjectAlternativeName(i); });
             },
             [](const LeituraX509& x) { return contadaDe(Lista(x.outrosNomes.rbegin(), x.outrosNomes.rend())); }},

            // The ICP-Brasil fields, at the fixed widths of their layouts: a
            // person's 2.16.76.1.3.1 (51 characters, a 15-character RG) and a
            // company's responsible person in 2.16.76.1.3.4 (47, RG of 11).
            campoIcp("getDataNascimentoTitular", &Certificate::getDataNascimentoTitular,
                     {{"2.16.76.1.3.1", 0, 8}, {"2.16.76.1.3.4", 0, 8}}),
            campoIcp("getCPF", &Certificate::getCPF, {{"2.16.76.1.3.1", 8, 11}, {"2.16.76.1.3.4", 8, 11}}),
            campoIcp("getNIS", &Certificate::getNIS, {{"2.16.76.1.3.1", 19, 11}, {"2.16.76.1.3.4", 19, 11}}),
            campoIcp("getRG", &Certificate::getRG, {{"2.16.76.1.3.1", 30, 15}, {"2.16.76.1.3.4", 30, 11}}),
            campoIcp("getOrgaoExpedidor", &Certificate::getOrgaoExpedidor,
                     {{"2.16.76.1.3.1", 45, 6}, {"2.16.76.1.3.4", 41, 6}}),
            campoIcp("getCEIPF", &Certificate::getCEIPF, {{"2.16.76.1.3.6", 0, 12}}),
            campoIcp("getTituloEleitor", &Certificate::getTituloEleitor, {{"2.16.76.1.3.5", 0, 12}}),
            campoIcp("getZonaEleitoral", &Certificate::getZonaEleitoral, {{"2.16.76.1.3.5", 12, 3}}),
            campoIcp("getSecaoEleitoral", &Certificate::getSecaoEleitoral, {{"2.16.76.1.3.5", 15, 4}}),
            campoIcp("getMunicipioUF", &Certificate::getMunicipioUF, {{"2.16.76.1.3.5", 19, 22}}),
            campoIcp("getNomeResponsavel", &Certificate::getNomeResponsavel, {{"2.16.76.1.3.2", 0, std::string::npos}}),
            campoIcp("getCNPJ", &Certificate::getCNPJ, {{"2.16.76.1.3.3", 0, std::string::npos}}),
            campoIcp("getCEIPJ", &Certificate::getCEIPJ, {{"2.16.76.1.3.7", 0, std::string::npos}}),
        };
        return t;
    }();
    return linhas;
}

// The state tree keeps stores per test; fuso_ pins the zone to UTC for the date getters.
class CertLibX509 : public ::testing::TestWithParam<std::string> {
protected:
    orv::testing::TempStateTree arvore_;
    // Dates are local time: read them in UTC, as openssl prints them.
    orv::testing::FusoUtc fuso_;
};

// For one certificate of the manifest, reads openssl once and checks every row; SCOPED_TRACE puts
// the row's name on any failure.
TEST_P(CertLibX509, CadaGetterConfereComOpenssl) {
    const std::string pem = pki(GetParam() + ".pem").string();
    const LeituraX509 x = lerX509(pem);
    const Certificate cert(certificadoPki(GetParam()));
    for (const LinhaGetter& linha : tabela()) {
        SCOPED_TRACE(linha.nome);
        EXPECT_EQ(linha.nosso(cert), linha.deles(x));
    }
}

INSTANTIATE_TEST_SUITE_P(Manifesto, CertLibX509, ::testing::ValuesIn(stemsDoManifesto()),
                         [](const auto& info) {
                             std::string nome = info.param;
                             // Test names accept only letters, digits and underscores, so the
                             // dashes of the file stems are replaced.
                             std::replace(nome.begin(), nome.end(), '-', '_');
                             return nome;
                         });

// The layouts the ICP-Brasil rows cut: the test PKI's person and company
// carry other-names of exactly these lengths.
TEST(CertLibX509Icp, OsOutrosNomesTemOsTamanhosDosLeiautes) {
    // The cuts assume these sums: 8 + 11 + 11 + 15 + 6 = 51 for a person and 8 + 11 + 11 + 11 + 6
    // = 47 for a company's responsible person.
    EXPECT_EQ(outrosNomesIcp(pki("ee-person.pem").string()).at("2.16.76.1.3.1").size(), 51u);
    EXPECT_EQ(outrosNomesIcp(pki("ee-company.pem").string()).at("2.16.76.1.3.4").size(), 47u);
}

}  // namespace
}  // namespace orv::certlib
