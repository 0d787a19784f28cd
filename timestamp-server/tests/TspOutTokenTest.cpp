// verificaTST: a bare token, as hexadecimal text, against the digest it
// should stamp; openssl ts -verify is the independent check of the token.

#include <algorithm>
#include <cctype>

#include "timestamp-server/tests/TspMotorSupport.h"

namespace orv::tspk::test {
namespace {

using orv::tspk::testing::TstInfoFields;

// Returns a lower-case copy; each char goes through unsigned char before std::tolower, so bytes
// above 0x7F are not passed as negative values.
std::string minusculas(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Each test starts with the engine holding a granted response for `valor`, and `digest` holds the
// hexadecimal hash that the token must carry as its imprint.
class TspOutToken : public TspMotor {
protected:
    void SetUp() override {
        // The same algorithm code 256 goes to criarHashAlgoritmo below, so the locally computed
        // digest matches the imprint the engine stamps.
        motor->setAlgoritmo(256);
        ASSERT_EQ(motor->protocolaMemoria(valor, static_cast<std::int32_t>(valor.size())), CodigosTSPK::CONCEDIDO);
        // Keeps the token's DER bytes; the hexadecimal form is built per case from this copy.
        token = motor->getRecibo()->resposta().token.bytes;
        ASSERT_FALSE(token.empty());
        Bytes h;
        ServicoHash::criarHashAlgoritmo(Bytes(valor.begin(), valor.end()), h, 256);
        digest = emHex(h);
    }

    // A token for the same digest signed by another key of the test PKI.
    std::string tokenDe(const std::string& assinante, bool comCertificado = true) {
        // Only the imprint is set, so this token differs from the engine's token only in its
        // signer and in whether the signer certificate is embedded.
        TstInfoFields campos;
        campos.imprint = deHex(digest);
        TsaSigner assinador(pki(""), pasta / ("assinador-" + assinante), assinante);
        return emHex(assinador.token(orv::tspk::testing::tstInfo(campos), comCertificado));
    }

    const std::string valor = "valor da assinatura";
    Bytes token;
    std::string digest;
};

TEST_F(TspOutToken, TspOutTokenContraODigest) {
    // openssl agrees that the token stamps this digest under the test root.
    arquivo("token.der", token);
    const auto v = openssl({"ts", "-verify", "-token_in", "-in", "token.der", "-digest", digest, "-CAfile",
                            pki("root-ca.pem").string(), "-untrusted", pki("chain.pem").string()});
    ASSERT_NE(v.texto.find("Verification: OK"), std::string::npos) << v.texto;

    // Builds the variants of the token text: spaced byte pairs, where "3082…" becomes "30 82 …"
    // with a trailing space, and a comma inserted after the tenth hex digit.
    const std::string hex = emHex(token);
    std::string comBrancos;
    for (std::size_t i = 0; i < hex.size(); i += 2) comBrancos += hex.substr(i, 2) + " ";
    std::string comVirgula = hex;
    comVirgula.insert(10, ",");
    // Cases cover case-insensitive hex, tolerated blanks, imprint mismatch, non-hex characters
    // including a trailing newline, empty inputs, structurally bad tokens and signers outside the
    // trusted purpose or root.
    struct {
        const char* nome;
        std::string token, digest;
        int esperado;
    } casos[] = {
        {"maiusculas", hex, digest, CodigosTSPK::SUCESSO},
        {"minusculas", minusculas(hex), minusculas(digest), CodigosTSPK::SUCESSO},
        {"com_brancos", comBrancos, digest, CodigosTSPK::SUCESSO},
        {"digest_cortado", hex, digest.substr(0, 40), CodigosTSPK::TOKEN_IMPRINT_DIFERENTE},
        {"outro_digest", hex, std::string(64, 'A'), CodigosTSPK::TOKEN_IMPRINT_DIFERENTE},
        {"separador_virgula", comVirgula, digest, CodigosTSPK::NAO_HEXADECIMAL},
        {"digest_nao_hex", hex, "XY", CodigosTSPK::NAO_HEXADECIMAL},
        {"token_com_cauda", hex + "Z", digest, CodigosTSPK::NAO_HEXADECIMAL},
        {"digest_com_cauda", hex, digest + "\n", CodigosTSPK::NAO_HEXADECIMAL},
        {"token_vazio", "", digest, CodigosTSPK::ENTRADA_VAZIA},
        {"digest_vazio", hex, "", CodigosTSPK::ENTRADA_VAZIA},
        {"nao_e_token", "3000", digest, CodigosTSPK::TOKEN_NAO_VERIFICA},
        {"token_cortado", hex.substr(0, hex.size() / 2), digest, CodigosTSPK::TOKEN_NAO_VERIFICA},
        {"sem_certificado", tokenDe("tsa", false), digest, CodigosTSPK::TOKEN_NAO_VERIFICA},
        {"assinante_sem_finalidade", tokenDe("ee-person"), digest, CodigosTSPK::AUTORIDADE_NAO_CONFIAVEL},
        {"raiz_desconhecida", tokenDe("ee-unrelated"), digest, CodigosTSPK::AUTORIDADE_NAO_CONFIAVEL},
    };
    for (const auto& c : casos) {
        // A response must exist before each call, from SetUp or from the re-protocol at the end of
        // the previous pass, so that clearing it is observable.
        ASSERT_NE(motor->getRecibo(), nullptr);
        EXPECT_EQ(motor->verificaTST(c.token, c.digest), c.esperado) << c.nome;
        // The engine keeps no current response afterwards.
        EXPECT_EQ(motor->getRecibo(), nullptr) << c.nome;
        EXPECT_EQ(motor->getVersaoRecibo(), "") << c.nome;
        // Renews the current response so the next case starts in the same state as SetUp left it.
        ASSERT_EQ(motor->protocolaMemoria(valor, static_cast<std::int32_t>(valor.size())), CodigosTSPK::CONCEDIDO);
    }
}

// A token of the test authority whose chain is complete is still refused once
// the test root is no longer trusted.
TEST_F(TspOutToken, TspOutTokenSemRaizConfiavel) {
    // The token verifies first, so the later refusal can only come from the removed root.
    EXPECT_EQ(motor->verificaTST(emHex(token), digest), CodigosTSPK::SUCESSO);
    auto raiz = orv::crypt::CertificateStore::open(orv::crypt::StoreScope::CurrentUser, "ROOT");
    // Removing the root's SHA-1 from the CurrentUser ROOT store is what takes the test root out of
    // trust for verificaTST.
    ASSERT_TRUE(raiz.remove(orv::crypt::CertificateContext::fromFile(pki("root-ca.pem")).sha1()));
    EXPECT_EQ(motor->verificaTST(emHex(token), digest), CodigosTSPK::AUTORIDADE_NAO_CONFIAVEL);
}

}  // namespace
}  // namespace orv::tspk::test
