#pragma once
// Helpers shared by OrvClienteHTTP's tests: a temporary state tree with a
// clean network environment, the test PKI (its root trusted through the ROOT
// store, ee-person's certificate and key in "MY"), and TLS options for the
// loopback server.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/Pkcs12Importer.h"
#include "platform/crypt/Secret.h"
#include "platform/crypt/TrustGate.h"
#include "platform/net/ErrorDialog.h"
#include "platform/net/NetOptions.h"
#include "platform/net/testing/LoopbackHttpServer.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::webclient::testing {

namespace fs = std::filesystem;
using orv::crypt::AddDisposition;
using orv::crypt::CertificateContext;
using orv::crypt::CertificateStore;
using orv::crypt::StoreScope;

inline fs::path pki(const std::string& nome) { return fs::path(ORV_TEST_PKI_DIR) / nome; }

inline std::string lerTexto(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The thumbprint of a test PKI certificate (40 upper-case hexadecimal digits).
inline std::string impressao(const std::string& stem) {
    return CertificateContext::fromFile(pki(stem + ".der")).thumbprint();
}

class WebClientAmbiente : public ::testing::Test {
protected:
    WebClientAmbiente() {
        // Nothing from the caller's environment reaches the transfers.
        for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY",
                              "ORVSIGNER_NET_CONNECT_TO", "ORVSIGNER_NET_CONNECTED"})
            tree.set(v, "");
        connectAntes = orv::net::NetOptions::connectTimeout();
        receiveAntes = orv::net::NetOptions::receiveTimeout();
        // Silent servers are given up on quickly.
        orv::net::NetOptions::setReceiveTimeout(std::chrono::milliseconds(1500));
        orv::crypt::TrustGate::Scoped sim([](const CertificateContext&, StoreScope) { return true; });
        CertificateStore::open(StoreScope::CurrentUser, "ROOT")
            .add(CertificateContext::fromFile(pki("root-ca.der")), AddDisposition::New);
    }
    ~WebClientAmbiente() override {
        orv::net::ErrorDialog::setHandler({});
        orv::net::NetOptions::setConnectTimeout(connectAntes);
        orv::net::NetOptions::setReceiveTimeout(receiveAntes);
    }

    // Imports <stem>.p12 (certificate and key) into a store of the user.
    static std::string importar(const std::string& stem, const std::string& repositorio = "MY") {
        orv::crypt::TrustGate::Scoped sim([](const CertificateContext&, StoreScope) { return true; });
        const std::string pfx = lerTexto(pki(stem + ".p12"));
        const auto r = orv::crypt::Pkcs12Importer::import(
            orv::crypt::ByteView(reinterpret_cast<const std::uint8_t*>(pfx.data()), pfx.size()),
            orv::crypt::Secret(std::string("teste123")), StoreScope::CurrentUser, repositorio);
        return r.certificate.thumbprint();
    }

    // The server's certificate (CN=localhost, IP 127.0.0.1) followed by its issuer.
    orv::net::testing::TlsOptions tlsServidor(bool exigeCertificadoCliente = false) {
        const fs::path cadeia = tree.root() / "tls-server-chain.pem";
        std::ofstream(cadeia) << lerTexto(pki("tls-server.pem")) << lerTexto(pki("intermediate-ca.pem"));
        orv::net::testing::TlsOptions o;
        o.certificateChain = cadeia;
        o.privateKey = pki("tls-server.key");
        if (exigeCertificadoCliente) {
            o.clientCa = pki("chain.pem");
            o.requireClientCertificate = true;
        }
        return o;
    }

    orv::testing::TempStateTree tree;
    std::chrono::milliseconds connectAntes{}, receiveAntes{};
};

}  // namespace orv::webclient::testing
