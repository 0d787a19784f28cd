#pragma once
// Shared helpers of the certificate object's tests: the test PKI, its
// manifest, the openssl command line as the independent reader, time zones,
// and filling a test's own stores.

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CrlContext.h"
#include "platform/crypt/TrustGate.h"
#include "platform/os/FileTime.h"
#include "platform/os/Process.h"
#include "platform/os/testing/FusoHorario.h"

namespace orv::certlib::testing {

inline std::filesystem::path pki(const std::string& arquivo) {
    return std::filesystem::path(ORV_TEST_PKI_DIR) / arquivo;
}

inline std::vector<std::uint8_t> lerBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline orv::crypt::CertificateContext certificadoPki(const std::string& stem) {
    return orv::crypt::CertificateContext::fromFile(pki(stem + ".der"));
}

inline orv::crypt::CrlContext crlPki(const std::string& nome) {
    return orv::crypt::CrlContext::fromFile(pki(nome + ".crl"));
}

// A positive serial number as `openssl x509 -serial` writes it (the value,
// upper-case hexadecimal) turned into its DER INTEGER content: a zero sign
// byte goes before a first byte whose high bit is set.
inline std::string serialComByteDeSinal(const std::string& hexOpenssl) {
    if (!hexOpenssl.empty() && std::string("89ABCDEF").find(hexOpenssl[0]) != std::string::npos)
        return "00" + hexOpenssl;
    return hexOpenssl;
}

// One line of manifest.tsv.
struct LinhaManifesto {
    std::string stem, sha1, serial, assunto2253, inicio, fim;
};

inline std::vector<LinhaManifesto> lerManifesto() {
    std::ifstream in(pki("manifest.tsv"));
    if (!in) throw std::runtime_error("no manifest in the test PKI");
    std::vector<LinhaManifesto> linhas;
    std::string linha;
    while (std::getline(in, linha)) {
        if (linha.empty()) continue;
        std::vector<std::string> c;
        std::stringstream ss(linha);
        std::string campo;
        while (std::getline(ss, campo, '\t')) c.push_back(campo);
        if (c.size() != 6) throw std::runtime_error("bad manifest line: " + linha);
        linhas.push_back({c[0], c[1], c[2], c[3], c[4], c[5]});
    }
    return linhas;
}

inline std::vector<std::string> stemsDoManifesto() {
    std::vector<std::string> stems;
    for (const auto& l : lerManifesto()) stems.push_back(l.stem);
    return stems;
}

// "YYYYMMDDHHMMSSZ" (the manifest's form) as a UTC file time.
inline orv::os::FileTime fileTimeDeGeneralizedTime(const std::string& t) {
    if (t.size() != 15 || t[14] != 'Z') throw std::runtime_error("bad time " + t);
    orv::os::CalendarTime c;
    c.year = std::stoi(t.substr(0, 4));
    c.month = std::stoi(t.substr(4, 2));
    c.day = std::stoi(t.substr(6, 2));
    c.hour = std::stoi(t.substr(8, 2));
    c.minute = std::stoi(t.substr(10, 2));
    c.second = std::stoi(t.substr(12, 2));
    auto ft = orv::os::FileTime::fromCalendar(c);
    if (!ft) throw std::runtime_error("bad time " + t);
    return *ft;
}

// openssl's "Jun 15 12:00:00 2010 GMT" as a UTC file time.
inline orv::os::FileTime fileTimeDeTextoOpenssl(const std::string& t) {
    static const char* meses[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::istringstream in(t);
    std::string mes, hora, gmt;
    int dia = 0, ano = 0;
    in >> mes >> dia >> hora >> ano >> gmt;
    orv::os::CalendarTime c;
    c.month = 0;
    for (int i = 0; i < 12; ++i)
        if (mes == meses[i]) c.month = i + 1;
    c.day = dia;
    c.year = ano;
    if (hora.size() != 8 || gmt != "GMT") throw std::runtime_error("bad openssl time " + t);
    c.hour = std::stoi(hora.substr(0, 2));
    c.minute = std::stoi(hora.substr(3, 2));
    c.second = std::stoi(hora.substr(6, 2));
    auto ft = orv::os::FileTime::fromCalendar(c);
    if (!ft) throw std::runtime_error("bad openssl time " + t);
    return *ft;
}

// Runs openssl with these arguments; gives its standard output and exit code.
struct SaidaOpenssl {
    int codigo = -1;
    std::string saida;
};

inline SaidaOpenssl openssl(std::vector<std::string> argumentos) {
    argumentos.insert(argumentos.begin(), "openssl");
    SaidaOpenssl r;
    r.codigo = orv::os::runCapture(argumentos, &r.saida);
    return r;
}

// A self-signed certificate made by `openssl req -x509` in `dir` (P-256 key),
// with the lines of its [ext] section and any further arguments
// (-set_serial ...); gives the PEM's path, or throws when openssl fails.
inline std::filesystem::path gerarCertificado(const std::filesystem::path& dir, const std::string& extensoes,
                                              const std::vector<std::string>& argumentos = {}) {
    std::filesystem::create_directories(dir);
    const auto cfg = dir / "openssl.cnf";
    std::ofstream(cfg) << "[req]\ndistinguished_name = dn\n[dn]\n[ext]\n" << extensoes;
    const auto pem = dir / "c.pem";
    std::vector<std::string> a{"req", "-x509", "-config", cfg.string(), "-extensions", "ext", "-newkey", "ec",
                               "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout", (dir / "k.pem").string(),
                               "-out", pem.string(), "-days", "2", "-subj", "/C=BR/O=ICP-Brasil Teste/CN=Gerado"};
    a.insert(a.end(), argumentos.begin(), argumentos.end());
    const auto r = openssl(a);
    if (r.codigo != 0) throw std::runtime_error("openssl req: " + r.saida);
    return pem;
}

inline std::vector<std::string> linhas(const std::string& texto) {
    std::vector<std::string> v;
    std::stringstream ss(texto);
    std::string l;
    while (std::getline(ss, l)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        v.push_back(l);
    }
    return v;
}

// The display text our name classes write, built from openssl's own reading
// of the name (-nameopt sep_multiline,sname: one RDN a line, members of a
// multi-valued RDN joined by " + "). Only the seven shown attributes count.
inline std::string textoNomePeloOpenssl(const std::string& arquivoPem, bool emissor) {
    auto r = openssl({"x509", "-in", arquivoPem, "-noout", emissor ? "-issuer" : "-subject",
                      "-nameopt", "sep_multiline,sname,utf8,-esc_msb"});
    if (r.codigo != 0) throw std::runtime_error("openssl x509 failed");
    static const std::map<std::string, std::string> rotulos{
        {"CN", "CN"}, {"OU", "OU"}, {"O", "O"}, {"L", "L"},
        {"ST", "S"},  {"C", "C"},   {"emailAddress", "E"}};
    std::string texto;
    for (const auto& l : linhas(r.saida)) {
        if (l.rfind("    ", 0) != 0) continue;
        std::string resto = l.substr(4);
        std::vector<std::string> membros;
        for (std::size_t pos; (pos = resto.find(" + ")) != std::string::npos;) {
            membros.push_back(resto.substr(0, pos));
            resto = resto.substr(pos + 3);
        }
        membros.push_back(resto);
        for (const auto& m : membros) {
            const auto igual = m.find('=');
            if (igual == std::string::npos) continue;
            auto it = rotulos.find(m.substr(0, igual));
            if (it == rotulos.end()) continue;
            texto += it->second + " = " + m.substr(igual + 1) + "\n";
        }
    }
    return texto;
}

using orv::testing::FusoHorario;

inline const std::vector<std::string>& fusosDeTeste() {
    static const std::vector<std::string> fusos{"America/Sao_Paulo", "UTC"};
    return fusos;
}

// The test's current-user stores.
inline orv::crypt::CertificateStore repositorio(const std::string& nome) {
    return orv::crypt::CertificateStore::open(orv::crypt::StoreScope::CurrentUser, nome);
}

// Puts a test PKI certificate into a current-user store. A ROOT add is
// confirmed for this call only.
inline void adicionar(const std::string& loja, const std::string& stem) {
    orv::crypt::TrustGate::Scoped sim([](const auto&, auto) { return true; });
    repositorio(loja).add(certificadoPki(stem), orv::crypt::AddDisposition::Always);
}

// Puts a test PKI CRL into the current user's "CA" (its signature is checked
// by the store against the issuer found there or in "Root").
inline void adicionarCrl(const std::string& nome) {
    repositorio("CA").addCrl(crlPki(nome), orv::crypt::AddDisposition::Always);
}

}  // namespace orv::certlib::testing
