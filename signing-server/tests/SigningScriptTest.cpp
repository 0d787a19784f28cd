// OrvSignerCOM from the script host `orv-script` run as a process: the way a
// script reaches the dual interface, by ProgID and method names through
// IDispatch. Every signature is checked by openssl.

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "SigningTestSupport.h"
#include "certificate-library/Codificacao.h"

namespace orv::signing::testing {
namespace {

class SigningScript : public ::testing::Test {
protected:
    void SetUp() override {
        const Resultado r = executar({ORV_REGSVR, "/s", ORV_SIGNER_MODULE});
        ASSERT_EQ(r.codigo, 0) << r.saida;
    }

    // Runs orv-script; the `name=value` lines it printed, the last of each name.
    std::map<std::string, std::string> script(const std::vector<std::string>& argumentos, int* codigo = nullptr) {
        std::vector<std::string> argv{ORV_SCRIPT};
        argv.insert(argv.end(), argumentos.begin(), argumentos.end());
        const Resultado r = executar(argv);
        if (codigo) *codigo = r.codigo;
        else EXPECT_EQ(r.codigo, 0) << r.saida;
        std::map<std::string, std::string> valores;
        std::istringstream linhas(r.saida);
        for (std::string linha; std::getline(linhas, linha);) {
            const auto igual = linha.find('=');
            if (igual != std::string::npos) valores[linha.substr(0, igual)] = linha.substr(igual + 1);
        }
        return valores;
    }

    ArvoreComPki arvore;
};

TEST_F(SigningScript, SignsAndCoSignsFiles) {
    const std::string empresa = arvore.importarPkcs12("ee-company");
    const fs::path doc = arvore.pasta() / "contrato social.pdf";
    gravarTexto(doc, "%PDF-1.4 contrato social");
    auto saida = script({"OrvSignerCOM.Assinador", "setDataHora", "15", "3", "2010", "12", "0", "0", "0", "--",
                         "setAddCrlCaminhoCert", "1", "--", "assineArquivo", doc.string(), "\"\"", "descrição",
                         arvore.pessoa(), "--", "retorneAssinaturaMem"});
    EXPECT_EQ(saida["__status"], "1");
    const fs::path p7s = doc.string() + ".p7s";
    std::string diagnostico;
    // The path option put the chain in: the root alone verifies it.
    EXPECT_TRUE(opensslVerifica(p7s, std::nullopt, false, &diagnostico)) << diagnostico;
    EXPECT_EQ(horarioAssinatura(opensslImprime(p7s)), "Mar 15 12:00:00 2010 GMT");
    EXPECT_EQ(saida["__retorno"], orv::certlib::binarioParaHex(lerArquivo(p7s)));

    saida = script({"OrvSignerCOM.Assinador.1", "coAssineArquivo", p7s.string(), "\"\"", "\"\"", empresa});
    EXPECT_EQ(saida["__status"], "1");
    EXPECT_TRUE(opensslVerifica(p7s, std::nullopt, true, &diagnostico)) << diagnostico;
    EXPECT_EQ(ocorrencias(opensslImprime(p7s), "signatureAlgorithm:"), 2);

    saida = script({"OrvSignerCOM.Assinador", "assineArquivoDetached", doc.string(), "\"\"", "\"\"", arvore.pessoa(),
                    "--", "coAssineArquivoDetached", doc.string() + ".p7d", doc.string(), "\"\"", "\"\"", empresa});
    EXPECT_EQ(saida["__status"], "1");
    EXPECT_TRUE(opensslVerifica(doc.string() + ".p7d", doc, true, &diagnostico)) << diagnostico;
    EXPECT_EQ(ocorrencias(opensslImprime(doc.string() + ".p7d"), "signatureAlgorithm:"), 2);
}

TEST_F(SigningScript, SignsMemoryDataInBase64) {
    const std::string dados = orv::certlib::codificarBase64(bytesDe("dados a assinar pelo script"));
    auto saida = script({"OrvSignerCOM.Assinador", "setFormatoDadosMemoria", "1", "--", "assineMem", dados,
                         "\"\"", arvore.pessoa()});
    ASSERT_EQ(saida["__status"], "1");
    bool invalido = false;
    const auto der = orv::certlib::decodificarBase64(semEscapes(saida["__assinatura"]), &invalido);
    EXPECT_FALSE(invalido);
    const fs::path arquivo = arvore.pasta() / "memoria.p7s";
    gravarArquivo(arquivo, der);
    std::string diagnostico;
    EXPECT_TRUE(opensslVerifica(arquivo, std::nullopt, true, &diagnostico)) << diagnostico;
}

// Failures come back as statuses with S_OK: the host's calls all succeed.
TEST_F(SigningScript, BadInputGivesStatusesNotErrors) {
    const fs::path vazio = arvore.pasta() / "vazio.txt";
    gravarTexto(vazio, "");
    int codigo = -1;
    auto saida = script({"OrvSignerCOM.Assinador", "assineArquivo", vazio.string(), "\"\"", "\"\"", arvore.pessoa(),
                         "--", "setFormatoDadosMemoria", "9", "--", "hashDoArquivo", "/nao/existe"},
                        &codigo);
    EXPECT_EQ(codigo, 0);
    EXPECT_EQ(saida["__status"], "-30003");
    EXPECT_EQ(saida["__retorno"], "");
    EXPECT_FALSE(fs::exists(vazio.string() + ".p7s"));
}

// Creating an object and signing with a file key load none of the libraries
// that only a token, a connection or a Crypto++ digest needs: each is loaded
// by its first use (the loader's own trace lists every object it maps).
TEST_F(SigningScript, LibrariesOfFirstUseAreNotLoadedByCreatingOrSigning) {
    const fs::path doc = arvore.pasta() / "nota.txt";
    gravarTexto(doc, "nota fiscal");
    const Resultado r = executar({"/usr/bin/env", "LD_DEBUG=files", ORV_SCRIPT, "OrvSignerCOM.Assinador",
                                  "setFormatoDadosMemoria", "0", "--", "assineArquivo", doc.string(), "\"\"",
                                  "\"\"", arvore.pessoa()});
    ASSERT_EQ(r.codigo, 0) << r.saida;
    ASSERT_NE(r.saida.find("__status=1"), std::string::npos) << r.saida;
    ASSERT_NE(r.saida.find("OrvSignerCOM"), std::string::npos) << "no trace of the loader";
    for (const char* library : {"libp11.so", "libp11-kit.so", "libcrypto++.so", "libcurl.so", "liborvcryptopp.so",
                                "libssl.so", "libpcsclite.so"})
        EXPECT_EQ(r.saida.find(std::string("file=") + library), std::string::npos) << library << " was loaded";

    // The digest that Crypto++ computes loads it then, and gives its value.
    auto saida = script({"OrvSignerCOM.Assinador", "hashDados", "abc", "3"});
    EXPECT_EQ(saida["__retorno"], "A9993E364706816ABA3E25717850C26C9CD0D89D");
}

}  // namespace
}  // namespace orv::signing::testing
