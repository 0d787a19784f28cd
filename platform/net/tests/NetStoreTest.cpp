// The adapters to our certificate stores: the ROOT store trusted for TLS, and
// a client certificate from the MY store presented with its stored key.

#include <cstdio>
#include <memory>

#include <openssl/pem.h>

#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/KeyProvider.h"
#include "platform/crypt/TrustGate.h"
#include "platform/net/store/RootStoreTrustSource.h"
#include "platform/net/store/StoreClientCredential.h"

namespace orv::net::test {
namespace {

using orv::crypt::AddDisposition;
using orv::crypt::CertificateContext;
using orv::crypt::CertificateStore;
using orv::crypt::StoreScope;
using orv::net::testing::LoopbackHttpServer;
using orv::net::testing::Response;
using orv::net::testing::TlsOptions;

// Returns nullptr when the file cannot be opened or holds no readable private key. The caller owns
// the key and must free it with EVP_PKEY_free, as the client certificate test does.
EVP_PKEY* readKey(const std::filesystem::path& file) {
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return nullptr;
    EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    return key;
}

// Adds nothing to NetTest; it only groups the store tests.
class NetStore : public NetTest {};

// The same session fails first and then succeeds after the root is added, so the ROOT store is
// read again for each new connection.
TEST_F(NetStore, CertificatesOfTheRootStoreAreTrustedFromTheNextConnection) {
    LoopbackHttpServer server(serverTls());
    server.serve("/x", Response::ok("trusted"));
    HttpSession session("OrvTests", ProxySettings::direct());
    session.setTrustSource(std::make_shared<RootStoreTrustSource>());
    EXPECT_EQ(fetch(session, server.url("/x")).error, error::kInvalidCa) << "the ROOT store starts empty";

    {
        // While this block lasts, a gate whose callback returns true for every certificate and
        // scope is in place around the ROOT add. The braces end it before the fetch.
        orv::crypt::TrustGate::Scoped yes([](const CertificateContext&, StoreScope) { return true; });
        auto root = CertificateStore::open(StoreScope::CurrentUser, "ROOT");
        root.add(CertificateContext::fromFile(pki("root-ca.pem")), AddDisposition::New);
    }
    auto o = fetch(session, server.url("/x"));
    EXPECT_EQ(o.error, 0u);
    EXPECT_EQ(o.body, "trusted");
}

// The server requires a certificate issued by client-ca. The certificate is linked to its key,
// added to MY, found again by SHA-1, and then presented.
TEST_F(NetStore, ClientCertificateOfTheMyStoreIsPresentedWithItsKey) {
    TlsOptions tls = serverTls();
    tls.clientCa = pki("client-ca.pem");
    tls.requireClientCertificate = true;
    LoopbackHttpServer server(tls);
    server.serve("/tsp", Response::ok("token"));

    auto cert = CertificateContext::fromFile(pki("client.pem"));
    // The unique_ptr frees the key when the test ends; storeKey receives only the raw pointer.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(readKey(pki("client.key")), &EVP_PKEY_free);
    ASSERT_TRUE(key);
    cert.properties().setKeyProviderLink(orv::crypt::KeyProvider::storeKey(key.get()));
    auto my = CertificateStore::open(StoreScope::CurrentUser, "MY");
    auto stored = my.add(cert, AddDisposition::New);
    // The lookup uses the SHA-1 of the context that add returned, so the credential below is
    // loaded from what the store holds.
    auto found = my.findBySha1(stored.sha1());
    ASSERT_TRUE(found);

    ClientCredential credential = StoreClientCredential::load(*found);
    ASSERT_TRUE(credential.keyMatches());
    HttpRequest req(trustingSession(), HttpConnection::fromUrl(*crackUrl(server.url("/tsp"))));
    ASSERT_EQ(req.open("POST", "/tsp"), 0u);
    ASSERT_EQ(req.setClientCredential(credential), 0u);
    ASSERT_EQ(req.send("q"), 0u) << req.failureText();
    EXPECT_EQ(req.body(), "token");
    EXPECT_NE(server.requests().at(0).clientCertificateSubject.find("CN=Net Test Client"), std::string::npos);
}

// client.pem is loaded here without any key provider link, and load throws CryptError for it.
TEST_F(NetStore, CertificateWithoutAKeyIsRefused) {
    auto cert = CertificateContext::fromFile(pki("client.pem"));
    EXPECT_THROW(StoreClientCredential::load(cert), orv::crypt::CryptError);
}

}  // namespace
}  // namespace orv::net::test
