#pragma once
// Helpers of the tests of the classes Certificado, CRL and Repositorio: what
// the openssl command line reads from a certificate or a CRL of the test
// PKI, in the shape the classes give it, and the server registered into the
// test's own state tree.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <iomanip>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "SigningTestSupport.h"
#include "platform/os/testing/FusoHorario.h"

namespace orv::signing::testing {

// Dates of the classes are local time: the tests read them in UTC.
using orv::testing::FusoUtc;

inline void registrarServidor() {
    const Resultado r = executar({ORV_REGSVR, "/s", ORV_SIGNER_MODULE});
    if (r.codigo != 0) throw std::runtime_error("orv-regsvr failed: " + r.saida);
}

inline std::vector<std::string> linhasDe(const std::string& texto) {
    std::vector<std::string> linhas;
    std::istringstream in(texto);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        linhas.push_back(l);
    }
    return linhas;
}

inline std::string openssl(const std::vector<std::string>& argumentos) {
    std::vector<std::string> argv{"openssl"};
    argv.insert(argv.end(), argumentos.begin(), argumentos.end());
    const Resultado r = executar(argv);
    if (r.codigo != 0) throw std::runtime_error("openssl failed: " + r.saida);
    return r.saida;
}

// "key=value" of the first line that starts with `chave=`.
inline std::string valorOpenssl(const std::string& saida, const std::string& chave) {
    for (const auto& l : linhasDe(saida))
        if (l.rfind(chave + "=", 0) == 0) return l.substr(chave.size() + 1);
    return {};
}

// openssl's "Jan  1 00:00:00 2020 GMT" as "01/01/2020 00:00:00" (UTC).
inline std::string dataDoOpenssl(const std::string& texto) {
    std::tm t{};
    std::istringstream in(texto);
    in >> std::get_time(&t, "%b %d %H:%M:%S %Y");
    if (in.fail()) throw std::runtime_error("date: " + texto);
    char buf[32];
    std::strftime(buf, sizeof buf, "%d/%m/%Y %H:%M:%S", &t);
    return buf;
}

// A name as openssl reads it: (short label, value) in encoded order.
struct NomeOpenssl {
    std::vector<std::pair<std::string, std::string>> campos;

    std::vector<std::string> valores(const std::string& rotulo) const {
        std::vector<std::string> v;
        for (const auto& [r, valor] : campos)
            if (r == rotulo) v.push_back(valor);
        return v;
    }
    std::string primeiro(const std::string& rotulo) const {
        const auto v = valores(rotulo);
        return v.empty() ? std::string() : v.front();
    }
    // The classes' name text: one "CN = value" line per attribute.
    std::string texto() const {
        std::string t;
        for (const auto& [r, valor] : campos) t += r + " = " + valor + "\n";
        return t;
    }
};

// `-subject` / `-issuer` of `openssl x509` or `-issuer` of `openssl crl`;
// labels as the classes name them (ST is S, emailAddress is E).
inline NomeOpenssl nomeOpenssl(const std::string& comando, const std::string& arquivo, const std::string& qual,
                               const std::string& formato = "PEM") {
    const std::string saida = openssl({comando, "-in", arquivo, "-inform", formato, "-noout", qual, "-nameopt",
                                       "sep_multiline,sname,utf8,-esc_msb"});
    static const std::map<std::string, std::string> rotulos{{"CN", "CN"}, {"OU", "OU"}, {"O", "O"}, {"L", "L"},
                                                            {"ST", "S"},  {"C", "C"},   {"emailAddress", "E"}};
    NomeOpenssl nome;
    for (const auto& l : linhasDe(saida)) {
        if (l.rfind("    ", 0) != 0) continue;
        const auto igual = l.find('=');
        const auto it = rotulos.find(l.substr(4, igual - 4));
        if (igual != std::string::npos && it != rotulos.end()) nome.campos.emplace_back(it->second, l.substr(igual + 1));
    }
    return nome;
}

// The OID of the private extension that certificadoComValorBinario carries.
inline const std::string kOidValorBinario = "1.3.6.1.4.1.13579.99.1";

// A self-signed certificate made by `openssl req -x509` in `pasta` whose
// extension kOidValorBinario holds the bytes 0x80 to 0xFF, in that order;
// gives its DER bytes.
inline Bytes certificadoComValorBinario(const fs::path& pasta) {
    fs::create_directories(pasta);
    std::ostringstream hex;
    for (int v = 0x80; v <= 0xFF; ++v) hex << std::uppercase << std::hex << v;
    const fs::path cfg = pasta / "openssl.cnf";
    gravarTexto(cfg, "[req]\ndistinguished_name = dn\n[dn]\n[ext]\n" + kOidValorBinario + " = DER:" + hex.str() + "\n");
    const std::string der = (pasta / "c.der").string();
    openssl({"req", "-x509", "-config", cfg.string(), "-extensions", "ext", "-newkey", "ec", "-pkeyopt",
             "ec_paramgen_curve:P-256", "-nodes", "-keyout", (pasta / "k.pem").string(), "-outform", "DER", "-out",
             der, "-days", "2", "-subj", "/C=BR/O=ICP-Brasil Teste/CN=Valor Binario"});
    return lerArquivo(der);
}

}  // namespace orv::signing::testing
