// Benchmark of the two lookups that run on every verification:
//   1. a certificate found by thumbprint in a store of 5,000 certificates,
//      through the store index (only the hit is parsed);
//   2. a revocation check against a CRL of 200,000 entries: the CRL is parsed
//      and its signature verified once (timed beside `openssl crl -CAfile`),
//      then each lookup of a serial in or not in the list is a binary search.
//
//   orv_certlib_bench [test PKI folder] [certificates] [CRL entries]
//
// It works in a temporary state tree of its own and prints its figures.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "certificate-library/BuscaCertificado.h"
#include "certificate-library/OrvX509CRL.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/os/Process.h"
#include "platform/os/testing/TempStateTree.h"

namespace {

namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// Durations as floating milliseconds or microseconds, for the printed figures.
double ms(Relogio::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double us(Relogio::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Every failed step ends here: the message goes to stderr and the process exits with status 1.
[[noreturn]] void falha(const std::string& o) {
    std::fprintf(stderr, "orv_certlib_bench: %s\n", o.c_str());
    std::exit(1);
}

// Each PEM reader aborts through falha when the file cannot be opened or holds no readable object,
// so callers never see null.
EVP_PKEY* lerChave(const fs::path& p) {
    FILE* f = std::fopen(p.c_str(), "r");
    if (!f) falha("cannot open " + p.string());
    EVP_PKEY* k = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    if (!k) falha("cannot read " + p.string());
    return k;
}

X509* lerCertificado(const fs::path& p) {
    FILE* f = std::fopen(p.c_str(), "r");
    if (!f) falha("cannot open " + p.string());
    X509* c = PEM_read_X509(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    if (!c) falha("cannot read " + p.string());
    return c;
}

void definirTempo(ASN1_TIME* t, const char* texto) {
    if (!ASN1_TIME_set_string_X509(t, texto)) falha("time");
}

// n certificates, one EC key reused, each self-signed with its own serial
// and subject.
std::vector<orv::crypt::CertificateContext> fazerCertificados(std::size_t n) {
    // One P-256 key signs every certificate; only the serial and the subject differ, which is
    // enough to give each a distinct thumbprint.
    EVP_PKEY* chave = EVP_EC_gen("P-256");
    if (!chave) falha("EC key");
    std::vector<orv::crypt::CertificateContext> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        X509* c = X509_new();
        // Version value 2 is X.509 v3; serials start at 1000000, so certificate i has serial
        // 1000000 + i.
        X509_set_version(c, 2);
        ASN1_INTEGER_set_uint64(X509_get_serialNumber(c), 1000000 + i);
        X509_NAME* nome = X509_NAME_new();
        const std::string cn = "Certificado de carga " + std::to_string(i);
        X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.c_str()), -1,
                                   -1, 0);
        X509_set_subject_name(c, nome);
        X509_set_issuer_name(c, nome);
        X509_NAME_free(nome);
        definirTempo(X509_getm_notBefore(c), "20200101000000Z");
        definirTempo(X509_getm_notAfter(c), "20990101000000Z");
        X509_set_pubkey(c, chave);
        if (!X509_sign(c, chave, EVP_sha256())) falha("X509_sign");
        out.push_back(orv::crypt::CertificateContext::fromX509(c));
        X509_free(c);
    }
    EVP_PKEY_free(chave);
    return out;
}

// DER content of a non-negative INTEGER: eight big-endian bytes, leading zeros stripped, then one
// zero byte added if the result is empty or its top bit is set. For 15838 (0x3DDE) it gives {0x3D,
// 0xDE}; for 0x80 it gives {0x00, 0x80}; for 0 it gives {0x00}.
Bytes serialDe(std::uint64_t v) {
    Bytes b;
    for (int i = 7; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    b.erase(b.begin(), std::find_if(b.begin(), b.end(), [](std::uint8_t x) { return x != 0; }));
    if (b.empty() || (b[0] & 0x80)) b.insert(b.begin(), 0);  // DER content of a positive INTEGER
    return b;
}

// A CRL of n entries with serials 2, 4, 6, ... (odd serials are not listed),
// signed by the issuer's key.
Bytes fazerCrlGrande(std::size_t n, X509* emissor, EVP_PKEY* chave) {
    X509_CRL* crl = X509_CRL_new();
    // Version value 1 is a v2 CRL.
    X509_CRL_set_version(crl, 1);
    X509_CRL_set_issuer_name(crl, X509_get_subject_name(emissor));
    ASN1_TIME* t = ASN1_TIME_new();
    definirTempo(t, "20200101000000Z");
    X509_CRL_set1_lastUpdate(crl, t);
    definirTempo(t, "20990101000000Z");
    X509_CRL_set1_nextUpdate(crl, t);
    // From here on t is the revocation date shared by every entry.
    definirTempo(t, "20150101000000Z");
    for (std::size_t i = 0; i < n; ++i) {
        X509_REVOKED* r = X509_REVOKED_new();
        ASN1_INTEGER* s = ASN1_INTEGER_new();
        // Entry i gets serial 2·(i+1)·7919: 15838, 31676, ...; every listed serial is even, so any
        // odd serial is absent.
        ASN1_INTEGER_set_uint64(s, 2 * (i + 1) * 7919);
        X509_REVOKED_set_serialNumber(r, s);
        ASN1_INTEGER_free(s);
        X509_REVOKED_set_revocationDate(r, t);
        X509_CRL_add0_revoked(crl, r);
    }
    ASN1_TIME_free(t);
    // The entries are ordered by serial before signing, so the signed encoding is the one written
    // out.
    X509_CRL_sort(crl);
    if (!X509_CRL_sign(crl, chave, EVP_sha256())) falha("X509_CRL_sign");
    unsigned char* p = nullptr;
    // Given a null pointer, i2d_X509_CRL allocates the buffer itself; its bytes are copied into
    // der and the buffer freed with OPENSSL_free.
    const int tamanho = i2d_X509_CRL(crl, &p);
    Bytes der(p, p + tamanho);
    OPENSSL_free(p);
    X509_CRL_free(crl);
    return der;
}

// ---- 1. store lookup ------------------------------------------------------
void medirLoja(std::size_t nCertificados, std::mt19937& rng) {
    auto t0 = Relogio::now();
    const auto certificados = fazerCertificados(nCertificados);
    auto t1 = Relogio::now();
    // All generated certificates go into the current user's "MY" store with the Always disposition
    // before any lookup is timed.
    auto my = orv::crypt::CertificateStore::open(orv::crypt::StoreScope::CurrentUser, "MY");
    my.addAll(certificados, orv::crypt::AddDisposition::Always);
    auto t2 = Relogio::now();
    std::printf("store: %zu certificates made in %.0f ms, added to \"MY\" in %.0f ms\n", certificados.size(),
                ms(t1 - t0), ms(t2 - t1));

    // 200 lookups of randomly chosen certificates; each must come back with the same thumbprint,
    // and the mean and worst times are kept.
    const int consultas = 200;
    Relogio::duration total{};
    Relogio::duration pior{};
    for (int i = 0; i < consultas; ++i) {
        const auto& alvo = certificados[rng() % certificados.size()];
        const auto a = Relogio::now();
        auto achado = orv::certlib::buscarCertificado(alvo.thumbprint(), orv::certlib::BUSCA_POR_HASH);
        const auto d = Relogio::now() - a;
        if (!achado || achado->thumbprint() != alvo.thumbprint()) falha("lookup missed");
        total += d;
        pior = std::max(pior, d);
    }
    std::printf("store: thumbprint found in \"MY\": mean %.3f ms, worst %.3f ms (%d lookups)\n",
                ms(total) / consultas, ms(pior), consultas);
    total = {};
    for (int i = 0; i < 50; ++i) {
        const auto a = Relogio::now();
        // A thumbprint of forty 'A's is expected to match none of the certificates, so any hit
        // aborts.
        if (orv::certlib::buscarCertificado(std::string(40, 'A'), orv::certlib::BUSCA_POR_HASH)) falha("phantom hit");
        total += Relogio::now() - a;
    }
    std::printf("store: absent thumbprint (all six stores searched): mean %.3f ms\n", ms(total) / 50);
    auto a = Relogio::now();
    // Enumerating the whole store gives the cost of a search without the index, for comparison.
    const auto todos = my.certificates();
    std::printf("store: for scale, enumerating and parsing all %zu: %.0f ms\n", todos.size(), ms(Relogio::now() - a));
}

// ---- 2. CRL of many entries -------------------------------------------------

// Lookups of serials in and not in the list, after the first one that sorts it.
void medirBuscasCrl(orv::certlib::OrvX509CRL& crl, std::size_t nEntradas, std::mt19937& rng) {
    // Serial 2·7919 is the entry for k = 1; the printed label counts this first call as the one
    // that sorts.
    auto a = Relogio::now();
    if (!crl.buscarRevogacao(serialDe(2 * 7919))) falha("first serial not found");
    std::printf("crl: first lookup (sorts the serials once): %.1f ms\n", ms(Relogio::now() - a));

    const int n = 100000;
    std::size_t achados = 0;
    Relogio::duration tempoDentro{}, tempoFora{};
    Relogio::duration piorLookup{};
    for (int i = 0; i < n; ++i) {
        // k lies in 1..nEntradas, so dentro is always a listed serial and fora, one above it and
        // odd, never is; for k = 3 they are 47514 and 47515.
        const std::uint64_t k = 1 + rng() % nEntradas;
        const Bytes dentro = serialDe(2 * k * 7919);
        const Bytes fora = serialDe(2 * k * 7919 + 1);
        auto b = Relogio::now();
        if (crl.buscarRevogacao(dentro)) ++achados;
        auto c = Relogio::now();
        if (crl.buscarRevogacao(fora)) falha("unlisted serial found");
        auto d = Relogio::now();
        tempoDentro += c - b;
        tempoFora += d - c;
        // The worst time is taken over both kinds of lookup together.
        piorLookup = std::max({piorLookup, c - b, d - c});
    }
    // Every one of the n listed serials must have been found.
    if (achados != static_cast<std::size_t>(n)) falha("listed serial not found");
    std::printf("crl: lookup of a listed serial: mean %.2f us; of an unlisted one: mean %.2f us; worst %.1f us "
                "(%d each)\n",
                us(tempoDentro) / n, us(tempoFora) / n, us(piorLookup), n);
}

// The CRL made, read and checked by us and by openssl; then its lookups.
void medirCrl(const fs::path& pki, const fs::path& pasta, std::size_t nEntradas, std::mt19937& rng) {
    // The CRL is issued under the intermediate CA's subject and signed with its key, both read
    // from the PKI folder.
    X509* intermediaria = lerCertificado(pki / "intermediate-ca.pem");
    EVP_PKEY* chave = lerChave(pki / "intermediate-ca.key");
    auto a = Relogio::now();
    const Bytes der = fazerCrlGrande(nEntradas, intermediaria, chave);
    const fs::path grande = pasta / "big.crl";
    {
        std::ofstream out(grande, std::ios::binary);
        out.write(reinterpret_cast<const char*>(der.data()), static_cast<std::streamsize>(der.size()));
    }
    std::printf("crl: %zu entries, %zu bytes, made and signed in %.0f ms\n", nEntradas, der.size(),
                ms(Relogio::now() - a));

    const auto emissor = orv::crypt::CertificateContext::fromFile(pki / "intermediate-ca.pem");
    a = Relogio::now();
    // Constructing the object reads and parses the file, so the time up to lido is read+parse.
    orv::certlib::OrvX509CRL crl(grande.string());
    const auto lido = Relogio::now();
    // The signature check is timed apart from parsing; a CRL that fails to verify aborts the run.
    const bool assinada = crl.isAssinadaPor(emissor);
    const auto verificado = Relogio::now();
    if (!assinada) falha("the big CRL does not verify");
    std::printf("crl: ours: read+parse %.0f ms, signature check %.1f ms, total %.0f ms\n", ms(lido - a),
                ms(verificado - lido), ms(verificado - a));

    a = Relogio::now();
    std::string saida;
    // The same CRL and CA file are handed to a separate openssl process; its exit code is printed
    // but not checked.
    const int rc = orv::os::runCapture({"openssl", "crl", "-inform", "DER", "-in", grande.string(), "-noout",
                                        "-CAfile", (pki / "intermediate-ca.pem").string()},
                                       &saida);
    std::printf("crl: openssl crl -CAfile ... -noout (a process, same work): %.0f ms, exit %d\n",
                ms(Relogio::now() - a), rc);
    // The parsed CRL is reused for the lookups; the certificate and key are freed only afterwards.
    medirBuscasCrl(crl, nEntradas, rng);
    X509_free(intermediaria);
    EVP_PKEY_free(chave);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef ORV_TEST_PKI_DIR
    // The PKI folder comes from the build definition when present; the first argument overrides
    // it.
    fs::path pki = ORV_TEST_PKI_DIR;
#else
    fs::path pki;
#endif
    if (argc > 1) pki = argv[1];
    // Counts default to 5000 certificates and 200000 CRL entries; std::stoul throws on a
    // non-numeric argument, which ends the program.
    const std::size_t nCertificados = argc > 2 ? std::stoul(argv[2]) : 5000;
    const std::size_t nEntradas = argc > 3 ? std::stoul(argv[3]) : 200000;
    // The intermediate CA key file is the test that the folder is usable.
    if (pki.empty() || !fs::exists(pki / "intermediate-ca.key")) falha("give the test PKI folder");
    // The temporary tree lives for the whole run; big.crl is written under its root.
    orv::testing::TempStateTree arvore;

    // A fixed seed makes every run pick the same certificates and serials.
    std::mt19937 rng(1);
    medirLoja(nCertificados, rng);
    medirCrl(pki, arvore.root(), nEntradas, rng);
    return 0;
}
