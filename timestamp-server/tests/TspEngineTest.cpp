// The engine end to end: settings and defaults, stamping over HTTP, HTTPS and
// TCP with answers from `openssl ts -reply` (every accepted response also
// passes `openssl ts -verify`, and the field readers agree with
// `openssl ts -reply -text`), the refusals made before anything is sent, and
// the answers that must fail without leaving a file.

#include "certificate-library/Certificate.h"
#include "timestamp-server/tests/TspMotorSupport.h"

namespace orv::tspk::test {
namespace {

using namespace std::chrono_literals;
using orv::tspk::testing::TstInfoFields;

// ---- settings -------------------------------------------------------------------------

TEST_F(TspTeste, TspMotorPadroesELeitoresSemResposta) {
    // A fresh engine before any stamp. The request policy already holds the hex content of OID
    // 1.3.6.1.4.1.13579.2.1.0, as the settings test below shows, and the algorithm is 1.
    Protocolador m;
    EXPECT_EQ(m.getServidor(), "");
    EXPECT_EQ(m.getCaminhoArqSaida(), "");
    EXPECT_EQ(m.getPoliticaRequisicao(), "2B06010401EA0B020100");
    EXPECT_EQ(m.getNomeArqSaida(), "");
    EXPECT_EQ(m.getPorta(), 0);
    EXPECT_EQ(m.getTipoArqSaida(), 0);
    EXPECT_EQ(m.getOperacao(), 0);
    EXPECT_EQ(m.getExtrairSobreescrevendo(), 0);
    EXPECT_EQ(m.getReqAutenticada(), 0);
    EXPECT_EQ(m.getVerificaOIDTimestamp(), 0);
    EXPECT_EQ(m.getAlgoritmo(), 1);
    EXPECT_EQ(m.getIncluirCertificado(), 1);
    EXPECT_EQ(m.getMemoriaProtocolada(), "");
    EXPECT_EQ(m.getCountAssinaturas(), 0);
    // Signature status reads NAO_INICIALIZADO, and every check that needs a receipt gives
    // SEM_RECIBO.
    EXPECT_EQ(m.getStatusCarimbo(0), CodigosTSPK::NAO_INICIALIZADO);
    EXPECT_EQ(m.mostrarCertificadoTSA(), CodigosTSPK::SEM_RECIBO);
    EXPECT_EQ(m.conferirNonceRecibo(1), CodigosTSPK::SEM_RECIBO);
    EXPECT_EQ(m.conferirHashRecibo(Bytes(20)), CodigosTSPK::SEM_RECIBO);
    for (const std::string& v :
         {m.getVersaoRecibo(), m.getPoliticaRecibo(), m.getHashRecibo(), m.getNumeroSerieRecibo(), m.getDataRecibo(),
          m.getPrecisaoSegundosRecibo(), m.getOrderingRecibo(), m.getNonceRecibo(), m.getStatusRecibo(),
          m.getFailureInfoRecibo(), m.getOIDExtensaoAlvara(), m.getTSAAssunto(), m.getTSACN(), m.getTSAHash()})
        EXPECT_EQ(v, "");
}

// Pins how setters store values. An out-of-range 2 makes reqAutenticada 0. Any non-zero value
// becomes 1 for extraction and certificate inclusion. The algorithm is kept as given. An empty
// policy keeps the previous one, and a dotted policy is stored as hex DER content.
TEST_F(TspTeste, TspMotorArmazenamentoDosAjustes) {
    Protocolador m;
    m.setReqAutenticada(2);
    EXPECT_EQ(m.getReqAutenticada(), 0);
    m.setReqAutenticada(1);
    EXPECT_EQ(m.getReqAutenticada(), 1);
    m.setExtrairSobreescrevendo(5);
    EXPECT_EQ(m.getExtrairSobreescrevendo(), 1);
    m.incluirCertificado(7);
    EXPECT_EQ(m.getIncluirCertificado(), 1);
    m.incluirCertificado(0);
    EXPECT_EQ(m.getIncluirCertificado(), 0);
    m.setAlgoritmo(384);
    EXPECT_EQ(m.getAlgoritmo(), 384);
    m.setPoliticaRequisicao("2.16.76.1.6.2");
    EXPECT_EQ(m.getPoliticaRequisicao(), "604C010602");
    m.setPoliticaRequisicao("");
    EXPECT_EQ(m.getPoliticaRequisicao(), "604C010602");
    m.setPoliticaRequisicao("1.3.6.1.4.1.13579.2.1.0");
    EXPECT_EQ(m.getPoliticaRequisicao(), "2B06010401EA0B020100");
    m.setCaminhoArqSaida("C:\\saida");
    // Output folders go through normalizarPasta: slashes turned forward and a trailing slash
    // added.
    EXPECT_EQ(m.getCaminhoArqSaida(), "C:/saida/");
}

TEST_F(TspTeste, TspPastasNormalizarPasta) {
    struct {
        const char* dada;
        const char* guardada;
    } casos[] = {{"C:\\saida", "C:/saida/"},     {"C:\\saida\\", "C:/saida//"}, {"D:/a//", "D:/a/"},
                 {"\\\\srv\\x", "/srv/x/"},            {"", ""},                      {"/tmp//x", "/tmp/x/"},
                 {"/tmp/x/", "/tmp/x/"},           {"rel", "rel/"},               {"a/\\b", "a/b/"}};
    for (const auto& c : casos) EXPECT_EQ(Protocolador::normalizarPasta(c.dada), c.guardada) << c.dada;
}

// ---- stamping end to end -------------------------------------------------------------------

struct Ponta {
    // One stamping case: the transport used, the number given to setAlgoritmo, and the hash name
    // openssl prints. It also says whether the loopback authority adds accuracy, ordering and its
    // own name.
    const char* nome;
    const char* transporte;
    int algoritmo;
    const char* nomeOpenssl;
    bool precisao, ordering, nomeTsa;
};
// Names the case in test listings.
void PrintTo(const Ponta& c, std::ostream* os) { *os << c.nome; }

class TspCarimboPonta : public TspMotor, public ::testing::WithParamInterface<Ponta> {
protected:
    // Static because it runs before the TspMotor base is built; it reads the case through the
    // static GetParam.
    static TsaOptions opcoes() {
        auto o = TsaOptions::defaults(pki(""));
        const auto& p = GetParam();
        // The accuracy is given in the authority's config syntax; the test expects it back as 1 s,
        // 500 ms and 100 µs.
        if (p.precisao) o.accuracy = "secs:1, millisecs:500, microsecs:100";
        o.ordering = p.ordering;
        o.tsaName = p.nomeTsa;
        return o;
    }
    TspCarimboPonta() : TspMotor(opcoes()) {}
};

TEST_P(TspCarimboPonta, AceitaSoOQueOOpensslVerificaELeOsMesmosCampos) {
    const auto& p = GetParam();
    usar(p.transporte);
    motor->setAlgoritmo(p.algoritmo);
    motor->setVerificaOIDTimestamp(1);
    const fs::path doc = documento();
    // Stamps one file and expects output named after the document plus ".tsr" in the output
    // folder, and exactly one request over the chosen transport.
    ASSERT_EQ(motor->protocolaArquivo(doc.string()), CodigosTSPK::CONCEDIDO);
    const fs::path tsr = saida() / "contrato.pdf.tsr";
    EXPECT_EQ(motor->getNomeArqSaida(), tsr.string());
    ASSERT_TRUE(fs::exists(tsr));
    ASSERT_EQ(tsa->requestCount(), 1u);
    EXPECT_EQ(tsa->requests()[0].transport, p.transporte);

    const Bytes resposta = lerBytes(tsr);
    // openssl must verify the response against the engine's last query, and then against the
    // document itself.
    const Saida v = verificarComOpenssl(resposta, ultimaConsulta());
    EXPECT_NE(v.texto.find("Verification: OK"), std::string::npos) << v.texto;
    // The document itself, too.
    const auto vd = openssl({"ts", "-verify", "-in", tsr.string(), "-data", doc.string(), "-CAfile",
                             pki("root-ca.pem").string(), "-untrusted", pki("chain.pem").string()});
    EXPECT_NE(vd.texto.find("Verification: OK"), std::string::npos) << vd.texto;

    const auto texto = openssl({"ts", "-reply", "-in", tsr.string(), "-text"});
    ASSERT_EQ(texto.codigo, 0) << texto.texto;
    const auto c = CamposOpenssl::ler(texto.texto);
    EXPECT_EQ(c["Hash Algorithm"], p.nomeOpenssl);
    EXPECT_EQ(motor->getVersaoRecibo(), c["Version"]);
    EXPECT_EQ(motor->getPoliticaRecibo(), c["Policy OID"]);
    EXPECT_EQ(motor->getHashRecibo(), c.mensagemHex);
    // openssl prints the serial and nonce in hex, while the engine reports them in decimal.
    EXPECT_EQ(motor->getNumeroSerieRecibo(), hexParaDecimal(c["Serial number"]));
    EXPECT_EQ(motor->getNonceRecibo(), hexParaDecimal(c["Nonce"]));
    EXPECT_EQ(dataComoOpenssl(motor->getDataRecibo()), c["Time stamp"]);
    if (p.precisao) {
        EXPECT_EQ(c["Accuracy"], "0x01 seconds, 0x01F4 millis, 0x64 micros");
        EXPECT_EQ(motor->getPrecisaoSegundosRecibo(), "1");
        EXPECT_EQ(motor->getPrecisaoMilisegundosRecibo(), "500");
        EXPECT_EQ(motor->getPrecisaoMicrosegundosRecibo(), "100");
    } else {
        EXPECT_EQ(c["Accuracy"], "unspecified");
        EXPECT_EQ(motor->getPrecisaoSegundosRecibo(), "");
    }
    // Ordering TRUE reads "1"; an absent ordering also reads "1", as the
    // token model has always read it (openssl prints "no").
    EXPECT_EQ(c["Ordering"], p.ordering ? "yes" : "no");
    EXPECT_EQ(motor->getOrderingRecibo(), "1");
    EXPECT_EQ(c["TSA"], p.nomeTsa ? "DirName:/C=BR/O=ICP-Brasil Teste/OU=Testes/CN=ACT Carimbo do Tempo Teste Orv"
                                  : "unspecified");
    EXPECT_EQ(motor->getStatusRecibo(), "0");
    // A granted receipt with no failInfo reads "-1".
    EXPECT_EQ(motor->getFailureInfoRecibo(), "-1");
    EXPECT_EQ(motor->getTSACN(), "ACT Carimbo do Tempo Teste Orv");
    EXPECT_EQ(motor->getTSAO(), "ICP-Brasil Teste");
    EXPECT_EQ(motor->getTSAC(), "BR");
    EXPECT_EQ(motor->getTSAHash(), thumbprint("tsa"));
    EXPECT_EQ(motor->getOIDExtensaoAlvara(), "");
}

// "https_384_e_sha1" pins that algorithm 384, although stored as given, yields an imprint openssl
// reports as sha1.
INSTANTIATE_TEST_SUITE_P(
    TspTransportes, TspCarimboPonta,
    ::testing::Values(Ponta{"http_sha1_tudo", "http", 1, "sha1", true, true, true},
                      Ponta{"https_sha256", "https", 256, "sha256", false, false, false},
                      Ponta{"tcp_sha512_precisao", "tcp", 512, "sha512", true, false, false},
                      Ponta{"http_sha224_ordering", "http", 224, "sha224", false, true, false},
                      Ponta{"https_384_e_sha1", "https", 384, "sha1", false, false, true},
                      Ponta{"tcp_sha256_nome", "tcp", 256, "sha256", false, false, true}),
    [](const auto& i) { return std::string(i.param.nome); });

// Stamping a memory block keeps the response, which openssl verifies against the block.
TEST_F(TspMotor, TspMemoriaResultadoEmHexVerificadoPeloOpenssl) {
    const std::string bloco = "bloco de memoria";
    for (const char* transporte : {"http", "tcp"}) {
        usar(transporte);
        // The response is kept in memory as hex. It is decoded back to bytes and written for
        // openssl to verify against the block.
        ASSERT_EQ(motor->protocolaMemoria(bloco, static_cast<std::int32_t>(bloco.size())), CodigosTSPK::CONCEDIDO);
        arquivo("memoria.tsr", deHex(motor->getMemoriaProtocolada()));
        gravarTexto(pasta / "bloco.bin", bloco);
        const auto v = openssl({"ts", "-verify", "-in", "memoria.tsr", "-data", "bloco.bin", "-CAfile",
                                pki("root-ca.pem").string(), "-untrusted", pki("chain.pem").string()});
        EXPECT_NE(v.texto.find("Verification: OK"), std::string::npos) << v.texto;
    }
    // Only the first n bytes are stamped.
    ASSERT_EQ(motor->protocolaMemoria(bloco + "XYZ", static_cast<std::int32_t>(bloco.size())), CodigosTSPK::CONCEDIDO);
    Bytes hash;
    ServicoHash::criarHashAlgoritmo(Bytes(bloco.begin(), bloco.end()), hash, 1);
    EXPECT_EQ(motor->getHashRecibo(), emHex(hash));
}

// An empty block, a zero or negative length, or a length past the block's end (4 > 3) is refused
// before any request. Afterwards the version reader gives "-1", where a fresh engine gives "".
TEST_F(TspMotor, TspMemoriaRecusasAntesDeEnviar) {
    EXPECT_EQ(motor->protocolaMemoria("", 0), CodigosTSPK::MEMORIA_VAZIA);
    EXPECT_EQ(motor->protocolaMemoria("abc", 0), CodigosTSPK::MEMORIA_VAZIA);
    EXPECT_EQ(motor->protocolaMemoria("abc", -4), CodigosTSPK::MEMORIA_VAZIA);
    EXPECT_EQ(motor->protocolaMemoria("abc", 4), CodigosTSPK::MEMORIA_VAZIA);
    EXPECT_EQ(tsa->requestCount(), 0u);
    EXPECT_EQ(motor->getVersaoRecibo(), "-1");
}

// A name that cannot resolve: the file operation gives the transport's code,
// the memory operation reports every failed TCP connection as -50201.
TEST_F(TspMotor, TspHostDesconhecidoPorTcp) {
    // A name under .invalid never resolves. The 5-second bound checks that the failure does not
    // wait out a long timeout.
    motor->setServidor("tsa.invalid");
    motor->setPorta(318);
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(motor->protocolaArquivo(documento().string()), CodigosTSPK::TCP_HOST_DESCONHECIDO);
    EXPECT_EQ(motor->protocolaMemoria("abc", 3), CodigosTSPK::TCP_CONEXAO_FALHOU);
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, 5s);
    EXPECT_FALSE(fs::exists(saida() / "contrato.pdf.tsr"));
}

// Granted with modifications: 1 for stamping, 12 and 13 for verifying.
TEST_F(TspMotor, TspConcedidoComModificacoes) {
    tsa->setResponder([this](const TsaRequest& r) {
        // openssl's reply is rewritten to status 1, granted with modifications.
        Bytes resposta = tsa->reply(LoopbackTsa::toRfcQuery(r.query));
        // openssl writes the PKIStatusInfo as 30 03 02 01 00 right after the outer header.
        const auto pos = emHex(resposta).find("3003020100");
        // pos counts hex characters, so pos / 2 is the byte offset of 30 03 02 01 00, and +4
        // reaches the status value byte. The token's signature does not cover the status, so
        // openssl still verifies.
        if (pos != std::string::npos) resposta[pos / 2 + 4] = 0x01;
        return TsaAnswer::reply(resposta);
    });
    const fs::path doc = documento();
    ASSERT_EQ(motor->protocolaArquivo(doc.string()), CodigosTSPK::CONCEDIDO_COM_MODIFICACOES);
    const fs::path tsr = saida() / "contrato.pdf.tsr";
    EXPECT_EQ(motor->getStatusRecibo(), "1");
    // Verifying against the document gives one code, and with no document another; both keep the
    // modified status.
    EXPECT_EQ(motor->verificaTSR(tsr.string(), doc.string()), CodigosTSPK::VALIDO_MODIFICADO_CONFERE);
    EXPECT_EQ(motor->verificaTSR(tsr.string(), ""), CodigosTSPK::VALIDO_MODIFICADO_SEM_DOCUMENTO);
    const Saida v = verificarComOpenssl(lerBytes(tsr), ultimaConsulta());
    EXPECT_NE(v.texto.find("Verification: OK"), std::string::npos) << v.texto;
}

// ---- refusals before anything is sent ---------------------------------------------------------

TEST_F(TspMotor, TspArquivoPastaVaziaTomaAPastaDoDocumento) {
    // An empty output folder takes the document's folder, which is then reported with a trailing
    // slash.
    motor->setCaminhoArqSaida("");
    const fs::path doc = documento("b.pdf");
    ASSERT_EQ(motor->protocolaArquivo(doc.string()), CodigosTSPK::CONCEDIDO);
    EXPECT_EQ(motor->getCaminhoArqSaida(), pasta.string() + "/");
    EXPECT_EQ(motor->getNomeArqSaida(), pasta.string() + "/b.pdf.tsr");
    EXPECT_TRUE(fs::exists(pasta / "b.pdf.tsr"));
    // A second stamp of the same document as kind 1 is refused and sends nothing.
    EXPECT_EQ(motor->protocolaArquivo(doc.string()), CodigosTSPK::TSR_EXISTE);
    // The refused second stamp leaves the count at the first request.
    EXPECT_EQ(tsa->requestCount(), 1u);
}

struct RecusaArquivo {
    const char* nome;
    // The output kind: in the cases below, 0 writes .tspk, 1 writes .tsr and 2 writes .p7d.
    int tipo;
    const char* documento;      // created unless it starts with "!"
    const char* existente;      // an output that already exists ("" none)
    int esperado;
};
// Names the case in test listings.
void PrintTo(const RecusaArquivo& c, std::ostream* os) { *os << c.nome; }

class TspArquivoRecusas : public TspMotor, public ::testing::WithParamInterface<RecusaArquivo> {};

TEST_P(TspArquivoRecusas, NadaEnviadoNadaEscrito) {
    const auto& c = GetParam();
    motor->setTipoArqSaida(c.tipo);
    std::string nomeDoc = c.documento;
    // The "!" marker is stripped from the path, so the document is named but never created.
    fs::path doc = pasta / nomeDoc.substr(nomeDoc[0] == '!' ? 1 : 0);
    if (nomeDoc[0] != '!') documento(doc.filename().string());
    const std::string existente = c.existente;
    // A pre-existing output file with known text, which must survive the refusal untouched.
    if (!existente.empty()) gravarTexto(saida() / existente, "anterior");
    EXPECT_EQ(motor->protocolaArquivo(doc.string()), c.esperado);
    EXPECT_EQ(tsa->requestCount(), 0u);
    EXPECT_EQ(motor->getNomeArqSaida(), "");
    if (!existente.empty()) {
        const Bytes b = lerBytes(saida() / existente);
        EXPECT_EQ(std::string(b.begin(), b.end()), "anterior");
    }
    // Each of the three possible outputs must be absent, except the one written beforehand.
    for (const char* ext : {".tsr", ".p7d", ".tspk"}) {
        if (existente.empty() || existente.find(ext) == std::string::npos) {
            EXPECT_FALSE(fs::exists(saida() / (doc.filename().string() + ext))) << ext;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    TspCasos, TspArquivoRecusas,
    ::testing::Values(RecusaArquivo{"documento_ausente", 1, "!ausente.pdf", "", CodigosTSPK::ARQUIVO_INEXISTENTE},
                      RecusaArquivo{"tipo_invalido", 5, "a.pdf", "", CodigosTSPK::TIPO_SAIDA_INVALIDO},
                      RecusaArquivo{"tipo_negativo", -1, "a.pdf", "", CodigosTSPK::TIPO_SAIDA_INVALIDO},
                      RecusaArquivo{"documento_tsr", 1, "a.tsr", "", CodigosTSPK::ENTRADA_E_TSR},
                      RecusaArquivo{"tsr_existe", 1, "a.pdf", "a.pdf.tsr", CodigosTSPK::TSR_EXISTE},
                      RecusaArquivo{"p7d_existe", 2, "a.pdf", "a.pdf.p7d", CodigosTSPK::P7D_EXISTE},
                      RecusaArquivo{"tspk_existe", 0, "a.pdf", "a.pdf.tspk", CodigosTSPK::TSPK_EXISTE}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST_F(TspMotor, TspArquivoTsrMaiusculoECarimbado) {
    // An upper-case ".TSR" is not taken as a response, so it is stamped and gets ".tsr" appended.
    EXPECT_EQ(motor->protocolaArquivo(documento("resposta.TSR").string()), CodigosTSPK::CONCEDIDO);
    EXPECT_TRUE(fs::exists(saida() / "resposta.TSR.tsr"));
}

// ---- answers that must fail, leaving no file ----------------------------------------------------

struct RespostaRuim {
    const char* nome;
    const char* transporte;
    // Runs after usar and before stamping, on the fixture cast down to TspRespostasRuins.
    std::function<void(TspMotor&)> prepara;  // sets the responder or the engine
    int esperado;
};
// Names the case in test listings.
void PrintTo(const RespostaRuim& c, std::ostream* os) { *os << c.nome; }

class TspRespostasRuins : public TspMotor, public ::testing::WithParamInterface<RespostaRuim> {
public:
    // Exposes the fixture's protected members so that the lambdas built by the free function
    // respostasRuins can reach them.
    LoopbackTsa& autoridade() { return *tsa; }
    Protocolador& engine() { return *motor; }
    fs::path trabalho() { return pasta; }
};

std::vector<RespostaRuim> respostasRuins() {
    // Wraps a function of (fixture, request) into a prepara that installs it as the responder. It
    // captures the fixture by reference, which holds for the test's lifetime.
    auto responder = [](std::function<TsaAnswer(TspRespostasRuins&, const TsaRequest&)> f) {
        return [f](TspMotor& m) {
            auto& t = static_cast<TspRespostasRuins&>(m);
            t.autoridade().setResponder([f, &t](const TsaRequest& r) { return f(t, r); });
        };
    };
    // The engine's query is turned into RFC form before the loopback authority signs a reply to
    // it.
    const auto replyDe = [](TspRespostasRuins& t, const Bytes& consulta) {
        return t.autoridade().reply(LoopbackTsa::toRfcQuery(consulta));
    };
    // Shared by every copy of the lambdas. Once nonce_repetido stores a reply, that same reply
    // answers its memory stamp too.
    auto guardada = std::make_shared<Bytes>();
    return {
        {"imprint_diferente", "http",
         responder([=](auto& t, const TsaRequest& r) {
             return TsaAnswer::reply(replyDe(t, orv::tspk::testing::alterImprint(r.query)));
         }),
         CodigosTSPK::HASH_DIFERENTE},
        {"nonce_repetido", "tcp",
         responder([=](auto& t, const TsaRequest& r) {
             // The answer to an earlier request of the same document, replayed.
             if (guardada->empty()) {
                 Bytes outra = r.query;
                 outra[outra.size() - 4] ^= 0x55;  // another nonce (the byte before certReq TRUE)
                 *guardada = replyDe(t, outra);
             }
             return TsaAnswer::reply(*guardada);
         }),
         CodigosTSPK::NONCE_DIFERENTE},
        {"imprint_e_nonce_diferentes", "http",
         responder([=](auto& t, const TsaRequest& r) {
             // Both the imprint and the nonce differ, yet the expected code is NONCE_DIFERENTE:
             // the nonce mismatch is the one reported.
             Bytes outra = orv::tspk::testing::alterImprint(r.query);
             outra[outra.size() - 4] ^= 0x55;
             return TsaAnswer::reply(replyDe(t, outra));
         }),
         CodigosTSPK::NONCE_DIFERENTE},
        {"politica_recusada_rfc", "https",
         [](TspMotor& m) { static_cast<TspRespostasRuins&>(m).engine().setPoliticaRequisicao("1.2.3.4"); },
         CodigosTSPK::RECUSA_UNACCEPTED_POLICY},
        {"algoritmo_recusado_rfc", "tcp",
         [](TspMotor& m) {
             auto& t = static_cast<TspRespostasRuins&>(m);
             t.autoridade().setResponder([&t](const TsaRequest& r) {
                 auto o = TsaOptions::defaults(pki(""));
                 // The authority accepts only SHA-512, so the engine's default algorithm is
                 // refused with badAlg.
                 o.digests = "sha512";
                 return TsaAnswer::reply(t.autoridade().reply(LoopbackTsa::toRfcQuery(r.query), o));
             });
         },
         CodigosTSPK::RECUSA_BAD_ALG},
        {"recusa_do_par", "http",
         responder([](auto&, const TsaRequest&) {
             // Status 2 with the single digit '5' must read as failInfo bit 5, badDataFormat.
             return TsaAnswer::reply(orv::tspk::testing::refusalPeerForm(2, Bytes{'5'}));
         }),
         CodigosTSPK::RECUSA_BAD_DATA_FORMAT},
        {"recusa_formato_fixo", "tcp",
         responder([](auto& t, const TsaRequest&) {
             TsaSigner::FixedLayout f;
             f.status = 2;
             // failInfo 17 is addInfoNotAvailable, which the expected code pins.
             f.failure = 17;
             f.imprint = Bytes(20, 1);
             return TsaAnswer::reply(TsaSigner(pki(""), t.trabalho() / "fixo").fixedLayout(f));
         }),
         CodigosTSPK::RECUSA_ADD_INFO_NOT_AVAILABLE},
        {"sem_certificado_no_token", "http",
         [](TspMotor& m) { static_cast<TspRespostasRuins&>(m).engine().incluirCertificado(0); },
         CodigosTSPK::ASSINATURA_INVALIDA},
        {"http_500", "http", responder([](auto&, const TsaRequest&) { return TsaAnswer::status(500); }),
         CodigosTSPK::HTTP_500},
        {"lixo", "http", responder([](auto&, const TsaRequest&) { return TsaAnswer::reply(Bytes(300, 0x30)); }),
         CodigosTSPK::RESPOSTA_MALFORMADA},
        {"resposta_vazia_tcp", "tcp", responder([](auto&, const TsaRequest&) { return TsaAnswer::reply({}); }),
         CodigosTSPK::RESPOSTA_MALFORMADA},
        {"silencio_tcp", "tcp", responder([](auto&, const TsaRequest&) { return TsaAnswer::silent(); }),
         CodigosTSPK::TCP_RECEBIMENTO_FALHOU},
        {"silencio_http", "http", responder([](auto&, const TsaRequest&) { return TsaAnswer::silent(); }),
         CodigosTSPK::HTTP_ENVIO_FALHOU},
        {"fecha_cedo_https", "https", responder([](auto&, const TsaRequest&) { return TsaAnswer::close(); }),
         CodigosTSPK::HTTP_ENVIO_FALHOU},
        {"chunked", "http",
         responder([=](auto& t, const TsaRequest& r) {
             TsaAnswer a = TsaAnswer::reply(replyDe(t, r.query));
             // Chunked framing carries no Content-Length, which the engine reports as
             // HTTP_SEM_TAMANHO.
             a.httpFraming = orv::net::testing::Response::Framing::Chunked;
             a.chunkSize = 100;
             return a;
         }),
         CodigosTSPK::HTTP_SEM_TAMANHO},
    };
}

// Each bad answer is tried on a file stamp and on a memory stamp. Both must give the same code
// within 5 seconds and leave no file, output name or in-memory result.
TEST_P(TspRespostasRuins, CodigoSemArquivo) {
    usar(GetParam().transporte);
    GetParam().prepara(*this);
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(motor->protocolaArquivo(documento().string()), GetParam().esperado);
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, 5s);
    EXPECT_FALSE(fs::exists(saida() / "contrato.pdf.tsr"));
    EXPECT_EQ(motor->getNomeArqSaida(), "");
    EXPECT_EQ(motor->protocolaMemoria("abc", 3), GetParam().esperado);
    EXPECT_EQ(motor->getMemoriaProtocolada(), "");
}

INSTANTIATE_TEST_SUITE_P(TspCasos, TspRespostasRuins, ::testing::ValuesIn(respostasRuins()),
                         [](const auto& i) { return std::string(i.param.nome); });

// ---- the authority certificate ----------------------------------------------------------------

TEST_F(TspMotor, TspMostrarCertificadoDaAutoridade) {
    ASSERT_EQ(motor->protocolaArquivo(documento().string()), CodigosTSPK::CONCEDIDO);
    // With no viewer set, showing gives CERTIFICADO_NAO_MOSTRADO. The installed viewer must
    // receive the authority's certificate. It is reset at the end so later tests start with none.
    orv::certlib::Certificate::setVisualizador({});
    EXPECT_EQ(motor->mostrarCertificadoTSA(), CodigosTSPK::CERTIFICADO_NAO_MOSTRADO);
    std::string mostrado;
    orv::certlib::Certificate::setVisualizador(
        [&](const orv::crypt::CertificateContext& c, const std::string&) { mostrado = c.thumbprint(); });
    EXPECT_EQ(motor->mostrarCertificadoTSA(), CodigosTSPK::SUCESSO);
    orv::certlib::Certificate::setVisualizador({});
    EXPECT_EQ(mostrado, thumbprint("tsa"));
}

TEST_F(TspMotor, TspExtensaoPrivadaDoToken) {
    // A token that is kept must come from a trusted authority at its time.
    intermediariaEmCA();
    responderComToken("tsa", [](TstInfoFields& f) {
        f.genTime = "20250616123456Z";
        // One Extension, {OID, OCTET STRING}, inside the SEQUENCE under [1]. It has no critical
        // BOOLEAN, so criticality reads "não".
        Bytes e = orv::tspk::testing::derConcat(
            {orv::tspk::testing::derOid("1.3.6.1.4.1.13579.2.2.0"),
             orv::tspk::testing::derTlv(0x04, Bytes{'A', 'L', 'V', 'A', 'R', 'A', ' ', '1', '2', '3'})});
        f.extensions = orv::tspk::testing::derTlv(0xA1, orv::tspk::testing::derTlv(0x30, e));
    });
    ASSERT_EQ(motor->protocolaArquivo(documento().string()), CodigosTSPK::CONCEDIDO);
    EXPECT_EQ(motor->getOIDExtensaoAlvara(), "1.3.6.1.4.1.13579.2.2.0");
    EXPECT_EQ(motor->getValorExtensaoAlvara(), "ALVARA 123");
    EXPECT_EQ(motor->getCriticaExtensaoAlvara(), "não");
}

// The fixed-layout form carries a 20-byte imprint: it answers SHA-1 requests.
TEST_F(TspMotor, TspFormatoFixoPeloMotor) {
    // Kept only from a trusted authority, at a time its certificate covers.
    intermediariaEmCA();
    // Each answer echoes the query's imprint and nonce in the fixed layout. Dereferencing
    // campos.nonce relies on the engine's query carrying a nonce.
    tsa->setResponder([this](const TsaRequest& r) {
        const auto campos = orv::tspk::testing::answering(LoopbackTsa::toRfcQuery(r.query));
        TsaSigner::FixedLayout f;
        f.genTime = "20250616123456Z";
        f.imprint = campos.imprint;
        // A SHA-1 hash already has 20 bytes. After setAlgoritmo(256), the 32-byte SHA-256 hash is
        // cut to 20, which gives HASH_DIFERENTE below and no file.
        f.imprint.resize(20);
        std::uint32_t n = 0;
        // Folds the nonce content big-endian; any bytes beyond four keep only the low 32 bits.
        for (auto b : *campos.nonce) n = (n << 8) | b;
        f.nonce = static_cast<std::int32_t>(n);
        f.serial = 77;
        return TsaAnswer::reply(TsaSigner(pki(""), pasta / "fixo").fixedLayout(f));
    });
    ASSERT_EQ(motor->protocolaArquivo(documento().string()), CodigosTSPK::CONCEDIDO);
    EXPECT_EQ(motor->getNumeroSerieRecibo(), "77");
    EXPECT_EQ(motor->getDataRecibo(), "20250616123456Z");
    motor->setAlgoritmo(256);
    EXPECT_EQ(motor->protocolaArquivo(documento("outro.pdf").string()), CodigosTSPK::HASH_DIFERENTE);
    EXPECT_FALSE(fs::exists(saida() / "outro.pdf.tsr"));
}

// ---- authenticated requests ----------------------------------------------------------------------

TEST_F(TspMotor, TspRequisicaoAutenticadaChegaAssinadaEComExtensoes) {
    // The personal certificate is imported so the engine can find it by thumbprint and sign the
    // requests.
    importarPessoal("ee-person");
    motor->setCertificadoAutenticacao(thumbprint("ee-person"));
    motor->setReqAutenticada(1);
    for (const char* transporte : {"https", "tcp"}) {
        usar(transporte);
        ASSERT_EQ(motor->protocolaMemoria("abc", 3), CodigosTSPK::CONCEDIDO) << transporte;
        const auto pedido = tsa->requests().back();
        EXPECT_TRUE(pedido.authenticated);
        EXPECT_NE(pedido.signerSubject.find("FULANO DE TAL DA SILVA"), std::string::npos) << pedido.signerSubject;
        // The query must carry the hex of this OID element, the extension the authenticated
        // request adds.
        EXPECT_NE(emHex(pedido.query).find("060A2B06010401EA0B02030004"), std::string::npos);
    }
    motor->setCertificadoAutenticacao("");
    // With no authentication certificate, the engine refuses before sending anything, so the count
    // stays at the two from the loop.
    EXPECT_EQ(motor->protocolaMemoria("abc", 3), CodigosTSPK::CERTIFICADO_AUTENTICACAO_AUSENTE);
    EXPECT_EQ(tsa->requestCount(), 2u);
}

// The token's whole serial number, not its last four bytes.
class TspSerialLongo : public TspMotor {
protected:
    static TsaOptions opcoes() {
        auto o = TsaOptions::defaults(pki(""));
        // An eight-byte serial, so reading only its last four bytes would give a different
        // decimal.
        o.firstSerial = "3FD492FFA57D2700";  // the first token is this plus one
        return o;
    }
    TspSerialLongo() : TspMotor(opcoes()) {}
};

TEST_F(TspSerialLongo, TheWholeSerialNumberIsRead) {
    ASSERT_EQ(motor->protocolaArquivo(documento().string()), CodigosTSPK::CONCEDIDO);
    // The decimal of all eight bytes of 0x3FD492FFA57D2701.
    EXPECT_EQ(motor->getNumeroSerieRecibo(), "4599462746142877441");
}

}  // namespace
}  // namespace orv::tspk::test
