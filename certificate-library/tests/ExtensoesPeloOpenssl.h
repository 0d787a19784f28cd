/*
 * Turns `openssl x509 -noout -text` output into a list of extensions, each with an OID, a critical
 * flag and its trimmed body lines, plus the key size. It then checks a Certificate's extension
 * getters against that reading. lerComOpenssl finds the extension block, tells headers from body
 * lines by their indentation, and maps header names to OIDs through kNomesExtensao.
 * conferirExtensoes looks each extension up by OID with LeituraOpenssl::buscar and turns openssl's
 * wording into getter values through the two usage maps. It then compares counts, values in order,
 * and the results for an index one past the end.
 */
#pragma once
// openssl's reading of a certificate's extensions (`openssl x509 -text`) and
// the comparison of a Certificate's extension getters with it.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "CertLibTestSupport.h"
#include "certificate-library/Certificate.h"
#include "certificate-library/StatusCertificado.h"
#include "certificate-library/TipoIcpBrasil.h"

namespace orv::certlib::testing {

// Removes every colon, so "AB:CD:EF" becomes "ABCDEF". This lets openssl's key identifier be
// compared with the getter's plain hex.
inline std::string semDoisPontos(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ':'), s.end());
    return s;
}

// Returns the text after the first '=', or an empty string when there is none, so "a=b=c" gives
// "b=c".
inline std::string aposIgual(const std::string& linha) {
    const auto p = linha.find('=');
    return p == std::string::npos ? std::string() : linha.substr(p + 1);
}

// ---- openssl's reading of the extensions -------------------------------------

struct ExtensaoOpenssl {
    // Taken from kNomesExtensao, since openssl prints a name rather than the OID.
    std::string oid;
    // Set when "critical" appears after the colon of the header line.
    bool critica = false;
    std::vector<std::string> corpo;  // the lines under the header, trimmed
};

// Only these eight headers are accepted. lerComOpenssl throws on any other, so a certificate
// carrying another extension cannot be checked.
inline const std::map<std::string, std::string> kNomesExtensao{
    {"X509v3 Basic Constraints", "2.5.29.19"},
    {"X509v3 Key Usage", "2.5.29.15"},
    {"X509v3 Extended Key Usage", "2.5.29.37"},
    {"X509v3 Subject Key Identifier", "2.5.29.14"},
    {"X509v3 Authority Key Identifier", "2.5.29.35"},
    {"X509v3 CRL Distribution Points", "2.5.29.31"},
    {"X509v3 Certificate Policies", "2.5.29.32"},
    {"X509v3 Subject Alternative Name", "2.5.29.17"},
};

// Trims spaces only, not tabs. A line of spaces alone gives an empty string.
inline std::string aparar(const std::string& s) {
    const auto a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    const auto b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

// Splits on the exact separator ", ", so "Digital Signature, Key Encipherment" gives two items. An
// empty string gives none.
inline std::vector<std::string> separarPorVirgula(const std::string& s) {
    std::vector<std::string> v;
    std::string resto = s;
    for (std::size_t p; (p = resto.find(", ")) != std::string::npos;) {
        v.push_back(resto.substr(0, p));
        resto = resto.substr(p + 2);
    }
    if (!resto.empty()) v.push_back(resto);
    return v;
}

struct LeituraOpenssl {
    std::vector<ExtensaoOpenssl> extensoes;
    // Stays 0 when no "Public-Key: (" line is seen.
    int bitsChave = 0;
    // Returns the first extension with that OID, or nullptr. The pointer is only valid while
    // extensoes is left unchanged.
    const ExtensaoOpenssl* buscar(const std::string& oid) const {
        for (const auto& e : extensoes)
            if (e.oid == oid) return &e;
        return nullptr;
    }
};

inline LeituraOpenssl lerComOpenssl(const std::string& pem) {
    // A non-zero exit code throws instead of returning an empty reading.
    const auto r = openssl({"x509", "-in", pem, "-noout", "-text"});
    if (r.codigo != 0) throw std::runtime_error("openssl x509 -text failed");
    LeituraOpenssl leitura;
    bool dentro = false;
    for (const auto& l : linhas(r.saida)) {
        const auto bits = l.find("Public-Key: (");
        // Checked on every line, inside the extension block or not. 13 is the length of
        // "Public-Key: (", and stoi stops at the first non-digit, so "(2048 bit)" gives 2048.
        if (bits != std::string::npos) leitura.bitsChave = std::stoi(l.substr(bits + 13));
        if (l.find("X509v3 extensions:") != std::string::npos) {
            dentro = true;
            continue;
        }
        if (!dentro) continue;
        // The four-space Signature Algorithm line closes the extension block. The same text
        // indented further earlier in the output is skipped, because dentro is still false there.
        if (l.rfind("    Signature Algorithm", 0) == 0) break;
        // Sixteen spaces mark a body line. This test must come before the twelve-space header
        // case, because every body line also starts with twelve spaces.
        if (l.rfind("                ", 0) == 0) {
            if (leitura.extensoes.empty()) throw std::runtime_error("extension body without header");
            leitura.extensoes.back().corpo.push_back(aparar(l));
        } else if (l.rfind("            ", 0) == 0) {
            const auto texto = aparar(l);
            // A header reads like "X509v3 Key Usage: critical". The name is the text before the
            // colon, and "critical" is searched for only after it.
            const auto doisPontos = texto.find(':');
            const auto nome = texto.substr(0, doisPontos);
            const auto it = kNomesExtensao.find(nome);
            if (it == kNomesExtensao.end()) throw std::runtime_error("unexpected extension " + nome);
            ExtensaoOpenssl e;
            e.oid = it->second;
            e.critica = texto.find("critical", doisPontos) != std::string::npos;
            leitura.extensoes.push_back(std::move(e));
        }
    }
    return leitura;
}

inline const std::map<std::string, std::string> kUsosChaveOpenssl{
    {"Digital Signature", "128"}, {"Non Repudiation", "64"}, {"Key Encipherment", "32"},
    {"Data Encipherment", "16"},  {"Key Agreement", "8"},    {"Certificate Sign", "4"},
    {"CRL Sign", "2"},            {"Encipher Only", "1"},    {"Decipher Only", "256"},
};

// Maps openssl's extended-usage names to OIDs. A name not listed makes .at throw, failing the
// test.
inline const std::map<std::string, std::string> kUsosExtendidosOpenssl{
    {"TLS Web Server Authentication", "1.3.6.1.5.5.7.3.1"},
    {"TLS Web Client Authentication", "1.3.6.1.5.5.7.3.2"},
    {"Code Signing", "1.3.6.1.5.5.7.3.3"},
    {"E-mail Protection", "1.3.6.1.5.5.7.3.4"},
    {"Time Stamping", "1.3.6.1.5.5.7.3.8"},
};

// Compares every extension getter of the certificate in `pem` with openssl's
// reading of it.
inline void conferirExtensoes(const std::string& pem) {
    const auto lido = lerComOpenssl(pem);
    Certificate cert(orv::crypt::CertificateContext::fromFile(pem));

    // The extension list plus the two kept apart, with their critical flags.
    std::set<std::pair<std::string, bool>> nossas, deles;
    // Pairs of (OID, critical) are compared as sets, so neither order nor repeats affect the
    // result.
    for (int i = 0; i < cert.getCountExtensoes(); ++i)
        nossas.insert({cert.getExtensaoOID(i), cert.getExtensaoCritica(i) == 1});
    // Basic constraints and the authority key identifier come from their own getters. The two
    // existeExtensao checks below require that the general list leaves them out.
    if (auto* bc = cert.getRestricoesBasicas()) nossas.insert({"2.5.29.19", bc->getCritica() == 1});
    if (auto* aki = cert.getAuthorityKeyIdentifier()) nossas.insert({"2.5.29.35", aki->getCritica() == 1});
    for (const auto& e : lido.extensoes) deles.insert({e.oid, e.critica});
    EXPECT_EQ(nossas, deles);
    EXPECT_EQ(cert.existeExtensao("2.5.29.19"), 0);
    EXPECT_EQ(cert.existeExtensao("2.5.29.35"), 0);
    // One past the last index gives -2 for the critical flag and an empty OID.
    EXPECT_EQ(cert.getExtensaoCritica(cert.getCountExtensoes()), -2);
    EXPECT_EQ(cert.getExtensaoOID(cert.getCountExtensoes()), "");

    std::vector<std::string> usos;
    if (auto* ku = lido.buscar("2.5.29.15"))
        for (const auto& n : separarPorVirgula(ku->corpo.at(0))) usos.push_back(kUsosChaveOpenssl.at(n));
    ASSERT_EQ(cert.getCountUsoChaves(), static_cast<int>(usos.size()));
    for (std::size_t i = 0; i < usos.size(); ++i) {
        EXPECT_EQ(cert.getUsoChaves(i), usos[i]);
        EXPECT_EQ(cert.existeUsoChave(usos[i]), 1);
    }
    // existeUsoChave matches the decimal strings, so a name such as "digitalSignature" is not
    // found.
    EXPECT_EQ(cert.existeUsoChave("digitalSignature"), 0);

    std::vector<std::string> eku;
    if (auto* e = lido.buscar("2.5.29.37"))
        for (const auto& n : separarPorVirgula(e->corpo.at(0))) eku.push_back(kUsosExtendidosOpenssl.at(n));
    ASSERT_EQ(cert.getCountFinalidades(), static_cast<int>(eku.size()));
    // The finalidades getters and the extended key usage getters must both give the same OID list.
    ASSERT_EQ(cert.getCountUsoExtendidoChaves(), static_cast<int>(eku.size()));
    for (std::size_t i = 0; i < eku.size(); ++i) {
        EXPECT_EQ(cert.getFinalidades(i), eku[i]);
        EXPECT_EQ(cert.getUsoExtendidoChaves(i), eku[i]);
        EXPECT_EQ(cert.existeFinalidade(eku[i]), 1);
    }

    // A point gives an address only when its first full name is a URL.
    std::vector<std::string> urls;
    // Only a "Full Name:" line directly followed by a "URI:" line counts. The four-character
    // prefix is dropped from the address.
    if (auto* e = lido.buscar("2.5.29.31"))
        for (std::size_t i = 0; i + 1 < e->corpo.size(); ++i)
            if (e->corpo[i] == "Full Name:" && e->corpo[i + 1].rfind("URI:", 0) == 0)
                urls.push_back(e->corpo[i + 1].substr(4));
    ASSERT_EQ(cert.getCountEndCRL(), static_cast<int>(urls.size()));
    for (std::size_t i = 0; i < urls.size(); ++i) EXPECT_EQ(cert.getEndCRL(i), urls[i]);
    EXPECT_EQ(cert.getEndCRL(urls.size()), "");

    std::vector<std::pair<std::string, std::string>> politicas;  // OID, CPS
    if (auto* e = lido.buscar("2.5.29.32"))
        for (const auto& l : e->corpo) {
            if (l.rfind("Policy: ", 0) == 0) {
                // openssl names anyPolicy instead of writing its OID.
                const std::string oid = l.substr(8);
                politicas.push_back({oid == "X509v3 Any Policy" ? "2.5.29.32.0" : oid, ""});
            }
            // A CPS line belongs to the policy read just before it. A policy without one keeps an
            // empty CPS.
            if (l.rfind("CPS: ", 0) == 0) politicas.back().second = l.substr(5);
        }
    if (politicas.empty()) {
        // With no policy read, the count holds the POLITICAS_ILEGIVEIS status and the ICP-Brasil
        // type is -1.
        EXPECT_EQ(cert.getCountPoliticas(), StatusCertificado::POLITICAS_ILEGIVEIS);
        EXPECT_EQ(cert.getTipoICPBrasil(), -1);
    } else {
        ASSERT_EQ(cert.getCountPoliticas(), static_cast<int>(politicas.size()));
        for (std::size_t i = 0; i < politicas.size(); ++i) {
            EXPECT_EQ(cert.getPoliticaOID(i), politicas[i].first);
            EXPECT_EQ(cert.getPoliticaCPS(i), politicas[i].second);
        }
        // The type is derived from the first policy OID only.
        EXPECT_EQ(cert.getTipoICPBrasil(), tipoIcpBrasil(politicas[0].first));
    }
    EXPECT_EQ(cert.getPoliticaOID(politicas.size()), "");

    if (auto* e = lido.buscar("2.5.29.19")) {
        const std::string& bc = e->corpo.at(0);
        // "CA:TRUE, pathlen:0" gives isAC 1, a path restriction of 1 and a length of 0. 8 is the
        // length of "pathlen:".
        EXPECT_EQ(cert.isAC(), bc.rfind("CA:TRUE", 0) == 0 ? 1 : 0);
        const auto p = bc.find("pathlen:");
        EXPECT_EQ(cert.isRestricaoCaminho(), p != std::string::npos ? 1 : 0);
        EXPECT_EQ(cert.getTamanhoRestricaoCaminho(),
                  p != std::string::npos ? std::stoi(bc.substr(p + 8)) : 0);
    } else {
        EXPECT_EQ(cert.isAC(), 0);
        EXPECT_EQ(cert.isRestricaoCaminho(), 0);
        EXPECT_EQ(cert.getTamanhoRestricaoCaminho(), 0);
    }

    if (auto* e = lido.buscar("2.5.29.35")) {
        std::string id = e->corpo.at(0);
        // "keyid:AB:CD" becomes "ABCD" once the prefix and then the colons are dropped.
        if (id.rfind("keyid:", 0) == 0) id = id.substr(6);
        EXPECT_EQ(cert.getHashIdentificadorAutoridade(), semDoisPontos(id));
    } else {
        EXPECT_EQ(cert.getHashIdentificadorAutoridade(), "");
    }

    // Compared with the bits openssl printed, or 0 when it printed none.
    EXPECT_EQ(cert.getTamanhoChave(), lido.bitsChave);
}

}  // namespace orv::certlib::testing
