#pragma once
// What the folder group's runs write, judged by openssl: each signature with
// `openssl cms -verify` (and its content equal to the document), each
// time-stamp token with `openssl ts -verify` against the signature value it
// stamps, under the test PKIs.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "ArvoreIcp.h"
#include "platform/cms/SignedDataMessage.h"
#include "platform/crypt/testing/PkiDeTeste.h"

namespace orv::desktop::ui::testes {

namespace fs = std::filesystem;
using orv::desktop::testes::executar;
using orv::desktop::testes::icp;

// Sets an environment variable for a scope.
class VariavelAmbiente {
public:
    VariavelAmbiente(const char* nome, const std::string& valor) : nome_(nome) {
        if (const char* a = std::getenv(nome)) anterior_ = a;
        setenv(nome, valor.c_str(), 1);
    }
    ~VariavelAmbiente() {
        if (anterior_) setenv(nome_, anterior_->c_str(), 1);
        else unsetenv(nome_);
    }

private:
    const char* nome_;
    std::optional<std::string> anterior_;
};

inline fs::path pki(const std::string& nome) { return fs::path(ORV_TEST_PKI_DIR) / nome; }

// The authority's test PKI trusted in the tree's stores beside the ICP one:
// the time-stamp server stamps only with an authority it trusts.
inline void confiarNaPkiDaAutoridade() {
    orv::crypt::testing::confiarNaPkiDeTeste(ORV_TEST_PKI_DIR);
}

inline std::string lerTudo(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

inline void gravarTudo(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// The signers of `p7s` all verify under the ICP test root, and the content is
// `documento`'s bytes.
inline ::testing::AssertionResult assinaturaValida(const fs::path& p7s, const fs::path& documento,
                                                   const fs::path& trabalho) {
    const fs::path cadeia = trabalho / "cadeia-icp.pem";
    if (!fs::exists(cadeia)) gravarTudo(cadeia, lerTudo(icp("icp-ac.pem")) + lerTudo(icp("icp-root.pem")));
    const fs::path conteudo = trabalho / "conteudo.bin";
    const auto r = executar({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", p7s.string(), "-CAfile",
                             cadeia.string(), "-purpose", "any", "-out", conteudo.string()});
    if (r.codigo != 0) return ::testing::AssertionFailure() << "openssl cms -verify " << p7s << ": " << r.saida;
    if (lerTudo(conteudo) != lerTudo(documento))
        return ::testing::AssertionFailure() << "the content of " << p7s << " is not " << documento;
    return ::testing::AssertionSuccess();
}

inline std::size_t contarAssinantes(const fs::path& p7s) {
    return orv::cms::SignedDataMessage::decodeFile(p7s).signerCount();
}

// Every signer of `p7s` carries a token that `openssl ts -verify` accepts
// over that signer's signature value.
inline ::testing::AssertionResult carimbosValidos(const fs::path& p7s, const fs::path& trabalho) {
    const auto m = orv::cms::SignedDataMessage::decodeFile(p7s);
    if (m.signerCount() == 0) return ::testing::AssertionFailure() << p7s << " has no signer";
    for (std::size_t i = 0; i < m.signerCount(); ++i) {
        const auto* atributo = m.signer(i).findUnsignedAttribute("1.2.840.113549.1.9.16.2.14");
        if (atributo == nullptr || atributo->values.empty())
            return ::testing::AssertionFailure() << "signer " << i << " of " << p7s << " has no time-stamp token";
        const fs::path token = trabalho / "token.der";
        const fs::path valor = trabalho / "valor.bin";
        const auto& t = atributo->values.front();
        gravarTudo(token, std::string(t.begin(), t.end()));
        const auto& v = m.signer(i).signature();
        gravarTudo(valor, std::string(v.begin(), v.end()));
        const auto r = executar({"openssl", "ts", "-verify", "-token_in", "-in", token.string(), "-data", valor.string(),
                                 "-CAfile", pki("root-ca.pem").string(), "-untrusted", pki("chain.pem").string()});
        if (r.saida.find("Verification: OK") == std::string::npos)
            return ::testing::AssertionFailure() << "openssl ts -verify, signer " << i << " of " << p7s << ": " << r.saida;
    }
    return ::testing::AssertionSuccess();
}

// The digest of the message imprint of the first signer's token, as
// `openssl ts -reply -token_in -text` names it ("sha256"); empty when the
// signer has no token or openssl cannot read it.
inline std::string algoritmoDoCarimbo(const fs::path& p7s, const fs::path& trabalho) {
    const auto m = orv::cms::SignedDataMessage::decodeFile(p7s);
    if (m.signerCount() == 0) return {};
    const auto* atributo = m.signer(0).findUnsignedAttribute("1.2.840.113549.1.9.16.2.14");
    if (atributo == nullptr || atributo->values.empty()) return {};
    const fs::path token = trabalho / "token.der";
    const auto& t = atributo->values.front();
    gravarTudo(token, std::string(t.begin(), t.end()));
    const auto r = executar({"openssl", "ts", "-reply", "-token_in", "-in", token.string(), "-text"});
    if (r.codigo != 0) return {};
    const std::string campo = "Hash Algorithm: ";
    const auto i = r.saida.find(campo);
    if (i == std::string::npos) return {};
    const auto inicio = i + campo.size();
    return r.saida.substr(inicio, r.saida.find('\n', inicio) - inicio);
}

inline bool temCarimbo(const fs::path& p7s) {
    const auto m = orv::cms::SignedDataMessage::decodeFile(p7s);
    for (std::size_t i = 0; i < m.signerCount(); ++i)
        if (m.signer(i).findUnsignedAttribute("1.2.840.113549.1.9.16.2.14") != nullptr) return true;
    return false;
}

}  // namespace orv::desktop::ui::testes
