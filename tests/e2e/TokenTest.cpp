// An A3 owner signs from the installed program: the certificate of a
// SoftHSM2 token linked into "MY" with the installed orv-certutil, then the
// command line's "Assinar" with the token's PIN typed into the program's own
// PIN dialog (no pinentry: ORVSIGNER_PINENTRY is empty in every test).

#include <gtest/gtest.h>

#include "ProgramaInstalado.h"
#include "platform/crypt/tests/CryptTokenSupport.h"

namespace orv::e2e {
namespace {

using orv::crypt::testing::makeKeyAndCertificate;
using orv::crypt::testing::SoftHsmModule;
using orv::crypt::testing::SoftToken;

constexpr char kRotulo[] = "Cartao E2E";
constexpr char kPin[] = "2468-pin-e2e";
constexpr char kTitular[] = "TITULAR DO CARTAO E2E";

class Token : public ProgramaInstalado {
protected:
    void SetUp() override {
        token = std::make_unique<SoftToken>(arvore(), kRotulo, kPin);
        const auto [chave, certificado] =
            makeKeyAndCertificate(raiz() / "cartao", "RSA", std::string("/C=BR/O=ICP-Brasil Teste/CN=") + kTitular, "7101");
        token->add(chave, certificado, "01", "chave de assinatura");
        const Execucao r = executar({ferramenta("orv-certutil").string(), "scan-token", "--module", SoftHsmModule,
                                     "--token", kRotulo, "--pin-stdin"},
                                    60s, std::string(kPin) + "\n");
        ASSERT_EQ(r.codigo, 0) << r.saida;
        configurar();
        documento = casa() / "procuracao.txt";
        gravar(documento, "Procuracao assinada com o cartao.\n");
    }

    std::unique_ptr<SoftToken> token;
    fs::path documento;
};

TEST_F(Token, ThePinIsAskedInTheProgramsDialogAndTheSignatureIsMade) {
    roteiro(std::string("frmSelCertificado lvCertificados=\"") + kTitular + "\" click:btSelecionarCert\n" +
            "frmFinalidades* click:btnSim\n"
            "frmComentario click:btn_ok\n"
            "frmPIN edtPIN=\"" + kPin + "\" click:btnOK\n"
            "bsMessageForm click:OK\n");
    const Execucao r = orvSigner({documento.string(), "1"});
    ASSERT_EQ(r.codigo, 0) << r.saida << log();
    const std::string l = log();
    ASSERT_NE(l.find("dialog window frmPIN"), std::string::npos) << l;
    const std::string pedido = l.substr(l.find("dialog window frmPIN"));
    EXPECT_NE(pedido.find(kRotulo), std::string::npos) << pedido;
    EXPECT_NE(pedido.find(token->serial()), std::string::npos) << pedido;
    EXPECT_NE(pedido.find(kTitular), std::string::npos) << pedido;
    // The PIN is never shown nor logged.
    EXPECT_EQ(l.find(kPin), std::string::npos) << l;
    EXPECT_NE(l.find("label Message: Documento foi assinado corretamente."), std::string::npos) << l;
    EXPECT_TRUE(assinaturaValida(documento.string() + ".p7s", documento, pki("chain.pem")));
}

TEST_F(Token, ACancelledPinSignsNothing) {
    roteiro(std::string("frmSelCertificado lvCertificados=\"") + kTitular + "\" click:btSelecionarCert\n" +
            "frmFinalidades* click:btnSim\n"
            "frmComentario click:btn_ok\n"
            "frmPIN click:btnCancelar\n"
            "bsMessageForm* click:OK\n");
    const Execucao r = orvSigner({documento.string(), "1"});
    EXPECT_NE(r.codigo, -1) << r.saida << log();
    EXPECT_NE(log().find("dialog window frmPIN"), std::string::npos) << log();
    EXPECT_FALSE(fs::exists(documento.string() + ".p7s"));
}

}  // namespace
}  // namespace orv::e2e
