// Proxy credentials given to a Certificado never reach freed memory in clear:
// every block this process hands back to the heap while the watch is on is
// searched for the secret before it is freed. The server module is loaded
// into this process, so its deletions pass through the replacements below.

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "CertComSupport.h"
#include "certificate-library/Codificacao.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Runtime.h"
#include "platform/os/testing/TempStateTree.h"
#include "signing-server/interfaces/ICertificado.h"

namespace {

// Longer than any in-object string buffer, so that every copy is a heap block.
constexpr char kSenha[] = "senha-do-proxy-que-nunca-fica-na-memoria-liberada";
constexpr char kLogin[] = "usuario-do-proxy-que-nunca-fica-na-memoria-liberada";
// A longer one replaces the first: the old buffer cannot hold it.
constexpr char kSenhaLonga[] =
    "outra-senha-do-proxy-bem-mais-longa-que-a-primeira-e-que-tambem-nunca-fica-na-memoria-liberada";

std::atomic<bool> vigiando{false};
std::atomic<int> achados{0};

void examinar(void* p) noexcept {
    if (!p || !vigiando.load(std::memory_order_relaxed)) return;
    const std::size_t n = malloc_usable_size(p);
    for (const char* segredo : {kSenha, kLogin, kSenhaLonga})
        if (memmem(p, n, segredo, std::strlen(segredo))) achados.fetch_add(1);
}

}  // namespace

// The plain forms are replaced together, so that allocation and release always
// match (also under AddressSanitizer).
void* operator new(std::size_t n) {
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n ? n : 1); }
void operator delete(void* p, const std::nothrow_t&) noexcept {
    examinar(p);
    std::free(p);
}
void operator delete(void* p) noexcept {
    examinar(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    examinar(p);
    std::free(p);
}

namespace orv::signing::testing {
namespace {

using namespace orv::com;

TEST(CertComProxySecrets, WipedBeforeTheirMemoryIsFreed) {
    ArvoreComPki arvore;
    registrarServidor();
    CoInitialize(nullptr);
    {
        ComPtr<ICertificado> c;
        ASSERT_EQ(createInstance("OrvSignerCOM.Certificado", c), S_OK);
        BSTR hash = bstrFromUtf8(arvore.pessoa());
        ASSERT_EQ(c->inicialize(hash), S_OK);
        SysFreeString(hash);
        BSTR senha = bstrFromUtf8(kSenha);
        BSTR login = bstrFromUtf8(kLogin);
        vigiando = true;
        INT r = 0;
        EXPECT_EQ(c->setSenhaProxy(senha, &r), S_OK);
        EXPECT_EQ(r, 1);
        EXPECT_EQ(c->setLoginProxy(login, &r), S_OK);
        EXPECT_EQ(r, 1);
        // Replacing them, replacing the certificate and releasing the object
        // each free what held them.
        BSTR longa = bstrFromUtf8(kSenhaLonga);
        EXPECT_EQ(c->setSenhaProxy(longa, &r), S_OK);
        SysFreeString(longa);
        EXPECT_EQ(c->setSenhaProxy(senha, &r), S_OK);
        EXPECT_EQ(c->status(&r), S_OK);
        EXPECT_EQ(c->inicialize(hash = bstrFromUtf8(arvore.pessoa())), S_OK);
        EXPECT_EQ(c->setSenhaProxy(senha, &r), S_OK);
        EXPECT_EQ(c->setLoginProxy(login, &r), S_OK);
        c->finalize();
        EXPECT_EQ(c->setSenhaProxy(senha, &r), S_OK);
        EXPECT_EQ(r, -30031);
        EXPECT_EQ(c->inicialize(hash), S_OK);
        EXPECT_EQ(c->setSenhaProxy(senha, &r), S_OK);
        c = nullptr;  // released without finalize
        vigiando = false;
        SysFreeString(hash);
        SysFreeString(senha);
        SysFreeString(login);
    }
    CoUninitialize();
    EXPECT_EQ(achados.load(), 0) << "a freed block still held a proxy credential";
}

}  // namespace
}  // namespace orv::signing::testing
