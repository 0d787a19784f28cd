// Stamping a given digest, the detached-signature output, verifying responses
// from files and from memory, and the time-stamping usage check on every
// path of the engine.

#include <cctype>

#include "timestamp-server/tests/TspMotorSupport.h"

namespace orv::tspk::test {
namespace {

using orv::tspk::testing::TstInfoFields;

std::string sha256Hex(const std::string& texto) {
    Bytes h;
    ServicoHash::criarHashAlgoritmo(Bytes(texto.begin(), texto.end()), h, 256);
    return emHex(h);
}

// ---- protocolaHash --------------------------------------------------------------------

TEST_F(TspMotor, TspHashConcedidoEVerificadoPeloOpenssl) {
    motor->setAlgoritmo(256);
    const std::string hash = sha256Hex("documento");
    ASSERT_EQ(motor->protocolaHash(hash), CodigosTSPK::CONCEDIDO);
    const fs::path tsr = saida() / (hash + ".tsr");
    EXPECT_EQ(motor->getNomeArqSaida(), tsr.string());
    const auto v = openssl({"ts", "-verify", "-in", tsr.string(), "-digest", hash, "-CAfile", pki("root-ca.pem").string(),
                            "-untrusted", pki("chain.pem").string()});
    EXPECT_NE(v.texto.find("Verification: OK"), std::string::npos) << v.texto;
}

struct RecusaHash {
    const char* nome;
    int tipo;
    int algoritmo;
    const char* hash;       // "<256>" a valid SHA-256 digest
    const char* existente;  // output that exists already ("" none)
    int esperado;
};
// Names the case in test listings.
void PrintTo(const RecusaHash& c, std::ostream* os) { *os << c.nome; }

class TspHashRecusas : public TspMotor, public ::testing::WithParamInterface<RecusaHash> {};

// Refused before anything is sent; an existing token is never replaced.
TEST_P(TspHashRecusas, NadaEnviado) {
    const auto& c = GetParam();
    motor->setTipoArqSaida(c.tipo);
    motor->setAlgoritmo(c.algoritmo);
    std::string hash = c.hash;
    if (hash == "<256>") hash = sha256Hex("x");
    std::string existente = c.existente;
    if (!existente.empty()) {
        existente.replace(existente.find("<H>"), 3, hash);
        gravarTexto(saida() / existente, "token anterior");
    }
    EXPECT_EQ(motor->protocolaHash(hash), c.esperado);
    EXPECT_EQ(tsa->requestCount(), 0u);
    EXPECT_EQ(motor->getNomeArqSaida(), "");
    if (!existente.empty()) {
        const Bytes b = lerBytes(saida() / existente);
        EXPECT_EQ(std::string(b.begin(), b.end()), "token anterior");
    }
}

INSTANTIATE_TEST_SUITE_P(
    TspCasos, TspHashRecusas,
    ::testing::Values(
        RecusaHash{"tsr_existe_tipo1", 1, 256, "<256>", "<H>.tsr", CodigosTSPK::TSR_EXISTE},
        RecusaHash{"tsr_existe_tipo0", 0, 256, "<256>", "<H>.tsr", CodigosTSPK::TSR_EXISTE},
        RecusaHash{"p7d_existe_tipo2", 2, 256, "<256>", "<H>.p7d", CodigosTSPK::P7D_EXISTE},
        RecusaHash{"curto_para_sha256", 1, 256, "0102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F", "",
                   CodigosTSPK::REQUISICAO_NAO_GERADA},
        RecusaHash{"sha256_com_algoritmo_sha1", 1, 1, "<256>", "", CodigosTSPK::REQUISICAO_NAO_GERADA},
        RecusaHash{"vazio", 1, 1, "", "", CodigosTSPK::REQUISICAO_NAO_GERADA},
        RecusaHash{"nao_hexadecimal", 1, 1, "0102GG", "", CodigosTSPK::NAO_HEXADECIMAL},
        RecusaHash{"barra_no_texto", 1, 1, "../../etc/x", "", CodigosTSPK::NAO_HEXADECIMAL},
        RecusaHash{"cauda_nao_hexadecimal", 1, 1, "0102030405060708090A0B0C0D0E0F1011121314Z", "",
                   CodigosTSPK::NAO_HEXADECIMAL}),
    [](const auto& i) { return std::string(i.param.nome); });

// Output kind 2 writes the authority's answer only when it is a detached CMS
// signature over the digest sent, by a trusted authority; anything else is
// not reported as granted, and a refusal is reported as that refusal.
TEST_F(TspMotor, TspHashTipo2SoGravaAssinatura) {
    motor->setTipoArqSaida(2);
    motor->setAlgoritmo(256);
    const std::string documento = "documento";
    const std::string hash = sha256Hex(documento);
    TsaSigner assinador(pki(""), pasta / "destacada");
    tsa->setResponder([&](const TsaRequest&) { return TsaAnswer::reply(Bytes(400, 0x30)); });
    EXPECT_EQ(motor->protocolaHash(hash), CodigosTSPK::TOKEN_NAO_DECODIFICA);
    tsa->setResponder([&](const TsaRequest&) { return TsaAnswer::reply(orv::tspk::testing::refusalRfcForm(2, 5)); });
    EXPECT_EQ(motor->protocolaHash(hash), CodigosTSPK::RECUSA_BAD_DATA_FORMAT);
    // A signature over other bytes is not one over the digest sent.
    tsa->setResponder([&](const TsaRequest&) { return TsaAnswer::reply(assinador.detached(Bytes{'x'})); });
    EXPECT_EQ(motor->protocolaHash(hash), CodigosTSPK::ASSINATURA_INVALIDA);
    EXPECT_FALSE(fs::exists(saida() / (hash + ".p7d")));

    // The request asks for a detached signature (private extension 2.5.0).
    EXPECT_NE(emHex(ultimaConsulta()).find("060A2B06010401EA0B02050004810101"), std::string::npos);
    tsa->setResponder([&](const TsaRequest&) {
        return TsaAnswer::reply(assinador.detached(Bytes(documento.begin(), documento.end())));
    });
    // It carries the authority's certificate alone: until its issuer is in
    // "CA" it does not reach the trusted root, and nothing is written.
    EXPECT_EQ(motor->protocolaHash(hash), CodigosTSPK::AUTORIDADE_NAO_CONFIAVEL);
    EXPECT_FALSE(fs::exists(saida() / (hash + ".p7d")));
    orv::crypt::CertificateStore::open(orv::crypt::StoreScope::CurrentUser, "CA")
        .add(orv::crypt::CertificateContext::fromFile(pki("intermediate-ca.pem")), orv::crypt::AddDisposition::UseExisting);
    ASSERT_EQ(motor->protocolaHash(hash), CodigosTSPK::CONCEDIDO);
    const fs::path p7d = saida() / (hash + ".p7d");
    gravarTexto(pasta / "documento.txt", documento);
    const auto v = openssl({"cms", "-verify", "-binary", "-inform", "DER", "-in", p7d.string(), "-content",
                            "documento.txt", "-CAfile", pki("chain.pem").string(), "-purpose", "any", "-out",
                            "/dev/null"});
    EXPECT_EQ(v.codigo, 0) << v.texto;
}

// ---- protocolaArquivo, output kind 2 ---------------------------------------------------------

TEST_F(TspMotor, TspArquivoTipo2ConfereAAssinaturaComODocumento) {
    motor->setTipoArqSaida(2);
    const fs::path doc = documento("peticao.pdf", "peticao inicial");
    TsaSigner assinador(pki(""), pasta / "destacada");
    tsa->setResponder([&](const TsaRequest&) { return TsaAnswer::reply(assinador.detached(Bytes{'o', 'u', 't', 'r', 'o'})); });
    EXPECT_EQ(motor->protocolaArquivo(doc.string()), CodigosTSPK::ASSINATURA_INVALIDA);
    EXPECT_FALSE(fs::exists(saida() / "peticao.pdf.p7d"));

    tsa->setResponder([&](const TsaRequest&) { return TsaAnswer::reply(assinador.detached(lerBytes(doc))); });
    // The signature carries the authority's certificate alone: it needs its
    // issuer from the "CA" store to reach the trusted root, before it is
    // written as before it is verified.
    EXPECT_EQ(motor->protocolaArquivo(doc.string()), CodigosTSPK::AUTORIDADE_NAO_CONFIAVEL);
    EXPECT_FALSE(fs::exists(saida() / "peticao.pdf.p7d"));
    orv::crypt::CertificateStore::open(orv::crypt::StoreScope::CurrentUser, "CA")
        .add(orv::crypt::CertificateContext::fromFile(pki("intermediate-ca.pem")), orv::crypt::AddDisposition::UseExisting);
    ASSERT_EQ(motor->protocolaArquivo(doc.string()), CodigosTSPK::CONCEDIDO);
    const fs::path p7d = saida() / "peticao.pdf.p7d";
    EXPECT_EQ(motor->getNomeArqSaida(), p7d.string());
    EXPECT_EQ(motor->verificaTSR(p7d.string(), doc.string()), CodigosTSPK::VALIDO_CONFERE);
    EXPECT_EQ(motor->verificaTSR(p7d.string(), documento("outra.pdf", "outra").string()), CodigosTSPK::ASSINATURA_INVALIDA);
}

// ---- verificaTSR -----------------------------------------------------------------------------

class TspVerificaTsr : public TspMotor {
protected:
    void SetUp() override {
        doc = documento();
        ASSERT_EQ(motor->protocolaArquivo(doc.string()), CodigosTSPK::CONCEDIDO);
        tsr = saida() / "contrato.pdf.tsr";
    }
    fs::path doc, tsr;
};

TEST_F(TspVerificaTsr, TspResultados) {
    Bytes cortada = lerBytes(tsr);
    cortada.resize(cortada.size() / 2);
    fs::copy_file(tsr, pasta / "copia.TSR");
    struct {
        const char* nome;
        fs::path resposta;
        std::string documento;
        int esperado;
    } casos[] = {
        {"sem_documento", tsr, "", CodigosTSPK::VALIDO_SEM_DOCUMENTO},
        {"com_documento", tsr, doc.string(), CodigosTSPK::VALIDO_CONFERE},
        {"outro_documento", tsr, documento("outro.pdf", "outro").string(), CodigosTSPK::HASH_DIFERENTE},
        {"documento_ausente", tsr, (pasta / "nada.pdf").string(), CodigosTSPK::ARQUIVO_NAO_ABRE},
        {"resposta_ausente", pasta / "nada.tsr", "", CodigosTSPK::ARQUIVO_INEXISTENTE},
        {"extensao_maiuscula", pasta / "copia.TSR", "", CodigosTSPK::NAO_E_TSR},
        {"resposta_truncada", arquivo("cortada.tsr", cortada), "", CodigosTSPK::RESPOSTA_MALFORMADA},
    };
    for (const auto& c : casos) EXPECT_EQ(motor->verificaTSR(c.resposta.string(), c.documento), c.esperado) << c.nome;
    EXPECT_EQ(tsa->requestCount(), 1u);
}

// ---- verificaProtocolacaoMemoria -------------------------------------------------------------

TEST_F(TspMotor, TspVerificaMemoria) {
    const std::string bloco = "bloco a carimbar";
    const auto n = static_cast<std::int32_t>(bloco.size());
    ASSERT_EQ(motor->protocolaMemoria(bloco, n), CodigosTSPK::CONCEDIDO);
    const std::string hex = motor->getMemoriaProtocolada();
    const auto h = static_cast<std::int32_t>(hex.size());
    EXPECT_EQ(motor->verificaProtocolacaoMemoria(hex, h, bloco, n), CodigosTSPK::VALIDO_CONFERE);
    EXPECT_EQ(motor->verificaProtocolacaoMemoria(hex, h, "", 0), CodigosTSPK::VALIDO_SEM_DOCUMENTO);
    EXPECT_EQ(motor->verificaProtocolacaoMemoria(hex, h, "outro bloco qualquer", n), CodigosTSPK::HASH_DIFERENTE);
    EXPECT_EQ(motor->verificaProtocolacaoMemoria(hex, h, bloco, n + 1), CodigosTSPK::MEMORIA_VAZIA);
    EXPECT_EQ(motor->verificaProtocolacaoMemoria(hex, h - 2, bloco, n), CodigosTSPK::RESPOSTA_MALFORMADA);
    EXPECT_EQ(motor->verificaProtocolacaoMemoria(hex, h + 1000, bloco, n), CodigosTSPK::VALIDO_CONFERE);
    EXPECT_EQ(motor->verificaProtocolacaoMemoria("ZZ" + hex.substr(2), h, bloco, n), CodigosTSPK::NAO_HEXADECIMAL);
    EXPECT_EQ(motor->verificaProtocolacaoMemoria("", 0, bloco, n), CodigosTSPK::RESPOSTA_MALFORMADA);
    // A failed check leaves an empty current response.
    EXPECT_EQ(motor->getVersaoRecibo(), "-1");
}

// Every character the given length covers belongs to the hexadecimal text:
// a valid response followed by something else is refused as a text that is
// not hexadecimal, however well its first bytes read; what lies beyond the
// length is never looked at.
TEST_F(TspMotor, TspVerificaMemoriaSoHexadecimal) {
    const std::string bloco = "bloco a carimbar";
    const auto n = static_cast<std::int32_t>(bloco.size());
    ASSERT_EQ(motor->protocolaMemoria(bloco, n), CodigosTSPK::CONCEDIDO);
    const std::string hex = motor->getMemoriaProtocolada();
    std::string minusculas = hex;
    for (char& c : minusculas) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string comBrancos;
    for (std::size_t i = 0; i < hex.size(); i += 2) comBrancos += (i ? " " : "") + hex.substr(i, 2);
    const struct {
        const char* nome;
        std::string texto;
        std::size_t alcance;  // characters the length covers
        int esperado;
    } casos[] = {
        {"exato", hex, hex.size(), CodigosTSPK::VALIDO_CONFERE},
        {"minusculas", minusculas, hex.size(), CodigosTSPK::VALIDO_CONFERE},
        {"com_brancos", comBrancos, comBrancos.size(), CodigosTSPK::VALIDO_CONFERE},
        {"cauda_fora_do_tamanho", hex + "XYZ", hex.size(), CodigosTSPK::VALIDO_CONFERE},
        {"cauda_coberta", hex + "XYZ", hex.size() + 3, CodigosTSPK::NAO_HEXADECIMAL},
        {"um_caractere_coberto", hex + "G", hex.size() + 1, CodigosTSPK::NAO_HEXADECIMAL},
        {"quebra_de_linha_coberta", hex + "\r\n", hex.size() + 2, CodigosTSPK::NAO_HEXADECIMAL},
        {"nulo_coberto", hex + std::string(1, '\0') + "00", hex.size() + 3, CodigosTSPK::NAO_HEXADECIMAL},
        {"prefixo_0x", "0x" + hex, hex.size() + 2, CodigosTSPK::NAO_HEXADECIMAL},
        {"no_meio", hex.substr(0, 10) + "-" + hex.substr(10), hex.size() + 1, CodigosTSPK::NAO_HEXADECIMAL},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(motor->verificaProtocolacaoMemoria(c.texto, static_cast<std::int32_t>(c.alcance), bloco, n),
                  c.esperado)
            << c.nome;
        // A refused text leaves the new, empty current response.
        if (c.esperado == CodigosTSPK::NAO_HEXADECIMAL) {
            EXPECT_EQ(motor->getVersaoRecibo(), "-1") << c.nome;
        }
    }
    EXPECT_EQ(tsa->requestCount(), 1u);
}

// ---- the time-stamping usage check, on every path --------------------------------------------

struct Caminho {
    const char* nome;
    std::function<int(TspMotor&, Protocolador&)> operacao;
    // A verifying operation: a token of a signer without the purpose proves
    // no time even with the check off.
    bool verificacao = false;
};
// Names the case in test listings.
void PrintTo(const Caminho& c, std::ostream* os) { *os << c.nome; }

class TspUsoCarimboCaminhos : public TspMotor, public ::testing::WithParamInterface<Caminho> {
public:
    fs::path doc() { return documento(); }
    fs::path trabalho() { return pasta; }
};

// A response signed by a certificate without id-kp-timeStamping: refused as
// an untrusted authority when the check is off, on the stamping paths too
// (nothing the suite's own verifiers refuse is written or kept), and as a
// signer without the purpose on every path when it is on.
TEST_P(TspUsoCarimboCaminhos, RespeitaOIndicador) {
    responderComToken("ee-person");
    motor->setAlgoritmo(256);
    motor->setVerificaOIDTimestamp(0);
    const int semVerificar = GetParam().operacao(*this, *motor);
    EXPECT_EQ(semVerificar, CodigosTSPK::AUTORIDADE_NAO_CONFIAVEL);
    if (!GetParam().verificacao) {
        EXPECT_TRUE(motor->getMemoriaProtocolada().empty());
        EXPECT_FALSE(fs::exists(fs::path(motor->getCaminhoArqSaida()) / "contrato.pdf.tsr"));
    }
    EXPECT_EQ(motor->getRecibo()->verificaUsoCarimbo(), 0);
    motor->setVerificaOIDTimestamp(1);
    EXPECT_EQ(GetParam().operacao(*this, *motor), CodigosTSPK::SEM_USO_CARIMBO);
    ASSERT_NE(motor->getRecibo(), nullptr);
    EXPECT_EQ(motor->getRecibo()->verificaUsoCarimbo(), 1);
}

std::vector<Caminho> caminhos() {
    // A response signed by ee-person for the SHA-256 of "memoria", kept as a file.
    auto respostaGuardada = [](TspMotor& t, Protocolador&, const std::string& nome) {
        auto& u = static_cast<TspUsoCarimboCaminhos&>(t);
        const fs::path p = u.trabalho() / nome;
        if (!fs::exists(p)) {
            orv::tspk::testing::TstInfoFields campos;
            campos.imprint = deHex(sha256Hex("memoria"));
            gravarBytes(p, orv::tspk::testing::timeStampResp(
                               orv::tspk::testing::statusInfo(0),
                               TsaSigner(pki(""), u.trabalho() / "guardada", "ee-person")
                                   .token(orv::tspk::testing::tstInfo(campos))));
        }
        return p;
    };
    return {
        {"protocolaArquivo",
         [](TspMotor& t, Protocolador& m) {
             auto& u = static_cast<TspUsoCarimboCaminhos&>(t);
             const fs::path doc = u.doc();
             fs::remove(fs::path(m.getCaminhoArqSaida()) / "contrato.pdf.tsr");
             return m.protocolaArquivo(doc.string());
         }},
        {"protocolaMemoria", [](TspMotor&, Protocolador& m) { return m.protocolaMemoria("memoria", 7); }},
        {"protocolaHash",
         [](TspMotor&, Protocolador& m) {
             const std::string hash = sha256Hex("memoria");
             fs::remove(fs::path(m.getCaminhoArqSaida()) / (hash + ".tsr"));
             return m.protocolaHash(hash);
         }},
        {"verificaTSR",
         [=](TspMotor& t, Protocolador& m) { return m.verificaTSR(respostaGuardada(t, m, "guardada.tsr").string(), ""); },
         true},
        {"verificaProtocolacaoMemoria",
         [=](TspMotor& t, Protocolador& m) {
             const std::string hex = emHex(lerBytes(respostaGuardada(t, m, "guardada.tsr")));
             return m.verificaProtocolacaoMemoria(hex, static_cast<std::int32_t>(hex.size()), "memoria", 7);
         },
         true},
        {"formatoFixo",
         [](TspMotor& t, Protocolador& m) {
             auto& u = static_cast<TspUsoCarimboCaminhos&>(t);
             TsaSigner::FixedLayout f;
             f.imprint = Bytes(20, 7);
             gravarBytes(u.trabalho() / "fixo.tsr", TsaSigner(pki(""), u.trabalho() / "fixo", "ee-person").fixedLayout(f));
             return m.verificaTSR((u.trabalho() / "fixo.tsr").string(), "");
         },
         true},
    };
}

INSTANTIATE_TEST_SUITE_P(TspOperacoes, TspUsoCarimboCaminhos, ::testing::ValuesIn(caminhos()),
                         [](const auto& i) { return std::string(i.param.nome); });

}  // namespace
}  // namespace orv::tspk::test
