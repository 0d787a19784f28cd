// A CRL being replaced is never missing: checkers on several threads ask
// for a listed and an unlisted certificate of the intermediate CA while
// another thread installs ever newer lists of that CA into "CA" (50,000
// entries each). Every answer is the old list's or the new one's (revoked,
// not revoked), never "no CRL" (-705).
//
// ORV_TESTE_TROCAS sets the number of replacements (default below).

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CertLibTestSupport.h"
#include "certificate-library/Certificate.h"
#include "certificate-library/StatusCertificado.h"
#include "platform/crypt/testing/CrlAlterada.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::certlib {
namespace {

using namespace orv::certlib::testing;
using S = StatusCertificado;
using Bytes = std::vector<std::uint8_t>;
using ChavePtr = std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)>;

ChavePtr lerChave(const std::filesystem::path& pem) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(pem.c_str(), "r"), std::fclose);
    if (!f) throw std::runtime_error("cannot open " + pem.string());
    ChavePtr k(PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    if (!k) throw std::runtime_error("cannot read key " + pem.string());
    return k;
}

// Under the sanitizers, with eight checkers beside it, each replacement
// (signature check, every entry read and checked, the file written and
// synced, and each checker reading the new list) takes seconds on a loaded
// machine: 12 replacements keep the test within a minute there.
// ORV_TESTE_TROCAS=300 runs the long form.
constexpr int kTrocasPadrao = 12;
constexpr int kEntradas = 50000;
constexpr int kVerificadores = 8;

Bytes tlv(std::uint8_t tag, const Bytes& conteudo) { return orv::crypt::testing::crlalterada::wrapped(tag, conteudo); }

Bytes juntar(std::initializer_list<Bytes> partes) {
    Bytes out;
    for (const auto& p : partes) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes texto(const std::string& t) { return Bytes(t.begin(), t.end()); }

Bytes utcTime(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char b[64];
    std::snprintf(b, sizeof b, "%02d%02d%02d%02d%02d%02dZ", tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min, tm.tm_sec);
    return tlv(0x17, texto(b));
}

// The intermediate CA's lists, written as DER directly (OpenSSL's writer
// makes an object per entry): the entries are encoded once, each list gets
// its own thisUpdate and CRL number and is signed with the CA's key.
class Listas {
public:
    Listas() : chave_(lerChave(pki("intermediate-ca.key"))) {
        const auto emissor = certificadoPki("intermediate-ca");
        const X509_NAME* nome = X509_get_subject_name(emissor.x509());
        unsigned char* p = nullptr;
        const int n = i2d_X509_NAME(nome, &p);
        emissor_.assign(p, p + n);
        OPENSSL_free(p);
        // ee-revoked's entry among 49,999 others whose serials no
        // certificate of the test PKI has (ten octets from 7E 55).
        const Bytes data = utcTime(1276603200);  // 2010-06-15 12:00:00Z
        const Bytes revogado = certificadoPki("ee-revoked").serialNumber();
        for (int i = 0; i < kEntradas; ++i) {
            Bytes serial = revogado;
            if (i > 0) {
                serial = {0x7E, 0x55, 0, 0, 0, 0, 0, 0, 0, 0};
                for (int b = 0; b < 4; ++b) serial[9 - b] = static_cast<std::uint8_t>(i >> (8 * b));
            }
            const Bytes entrada = tlv(0x30, juntar({tlv(0x02, serial), data}));
            entradas_.insert(entradas_.end(), entrada.begin(), entrada.end());
        }
        entradas_ = tlv(0x30, entradas_);
    }

    // The list numbered `numero`, issued `numero` seconds after `base`.
    Bytes lista(int numero, std::time_t base) const {
        const Bytes algoritmo = {0x30, 0x0D, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0B, 0x05, 0x00};
        Bytes numeroDer = {static_cast<std::uint8_t>(numero >> 8), static_cast<std::uint8_t>(numero)};
        if (numeroDer[0] == 0 && !(numeroDer[1] & 0x80)) numeroDer.erase(numeroDer.begin());
        const Bytes extensoes = tlv(0xA0, tlv(0x30, tlv(0x30, juntar({tlv(0x06, {0x55, 0x1D, 0x14}),
                                                                       tlv(0x04, tlv(0x02, numeroDer))}))));
        const Bytes tbs = tlv(0x30, juntar({tlv(0x02, {0x01}), algoritmo, emissor_, utcTime(base + numero),
                                             tlv(0x18, texto("20990101000000Z")), entradas_, extensoes}));
        std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        std::size_t n = 0;
        if (EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, chave_.get()) != 1 ||
            EVP_DigestSign(ctx.get(), nullptr, &n, tbs.data(), tbs.size()) != 1)
            throw std::runtime_error("cannot sign");
        Bytes assinatura(n + 1, 0x00);
        if (EVP_DigestSign(ctx.get(), assinatura.data() + 1, &n, tbs.data(), tbs.size()) != 1)
            throw std::runtime_error("cannot sign");
        assinatura.resize(n + 1);
        return tlv(0x30, juntar({tbs, algoritmo, tlv(0x03, assinatura)}));
    }

private:
    ChavePtr chave_;
    Bytes emissor_;
    Bytes entradas_;
};

int trocas() {
    if (const char* v = std::getenv("ORV_TESTE_TROCAS")) return std::max(1, std::atoi(v));
    return kTrocasPadrao;
}

TEST(CertLibCrlTroca, AListBeingReplacedIsNeverMissing) {
    orv::testing::TempStateTree arvore;
    adicionar("Root", "root-ca");
    adicionar("CA", "intermediate-ca");
    const Listas listas;
    const auto emissor = certificadoPki("intermediate-ca");
    const std::time_t base = std::time(nullptr) - 86400;
    repositorio("CA").addCrl(orv::crypt::CrlContext::fromDer(listas.lista(1, base)), orv::crypt::AddDisposition::Newer,
                             &emissor);
    {
        Certificate revogado(certificadoPki("ee-revoked"));
        ASSERT_EQ(revogado.verificarCRL(), S::REVOGADO);
        Certificate bom(certificadoPki("ee-person"));
        ASSERT_EQ(bom.verificarCRL(), S::OK);
    }

    std::atomic<bool> fim{false};
    std::mutex travaRespostas;
    std::map<std::string, std::map<int, long>> respostas;  // certificate -> answer -> count
    std::vector<std::thread> verificadores;
    for (int t = 0; t < kVerificadores; ++t) {
        verificadores.emplace_back([&, t] {
            std::map<std::string, std::map<int, long>> minhas;
            const char* stems[] = {"ee-revoked", "ee-person"};
            for (long i = t; !fim.load(); ++i) {
                const char* stem = stems[i % 2];
                Certificate c(certificadoPki(stem));
                ++minhas[stem][c.verificarCRL()];
            }
            std::lock_guard trava(travaRespostas);
            for (auto& [stem, contagem] : minhas)
                for (auto& [resposta, n] : contagem) respostas[stem][resposta] += n;
        });
    }

    const int n = trocas();
    const auto inicio = std::chrono::steady_clock::now();
    int instaladas = 0;
    for (int numero = 2; numero <= n + 1; ++numero) {
        try {
            repositorio("CA").addCrl(orv::crypt::CrlContext::fromDer(listas.lista(numero, base)),
                                     orv::crypt::AddDisposition::Newer, &emissor);
            ++instaladas;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "list " << numero << " was not installed: " << e.what();
        }
    }
    const auto duracao = std::chrono::steady_clock::now() - inicio;
    fim = true;
    for (auto& v : verificadores) v.join();

    EXPECT_EQ(instaladas, n);
    long total = 0;
    for (const auto& [stem, contagem] : respostas) {
        const int esperada = std::string(stem) == "ee-revoked" ? S::REVOGADO : S::OK;
        for (const auto& [resposta, quantas] : contagem) {
            total += quantas;
            EXPECT_EQ(resposta, esperada) << stem << " answered " << resposta << " " << quantas << " times";
        }
    }
    EXPECT_GT(total, 0);
    std::printf("%d replacements of a %d-entry list in %.1f s, %ld checks on %d threads, none without a CRL\n", n,
                kEntradas, std::chrono::duration<double>(duracao).count(), total, kVerificadores);
    // The last list is the one the store holds.
    const auto held = repositorio("CA").findCrlsIssuedBy(emissor);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].der(), listas.lista(n + 1, base));
}

}  // namespace
}  // namespace orv::certlib
