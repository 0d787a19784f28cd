// Time stamps and packages that end, stay bounded and never keep a worthless
// token: hostile loopback authorities (untrusted, without the purpose,
// nonces that are not ours, refusals for every output kind, drips and
// stalls), tokens kept by other programs and checked later, the detached
// signature of output kind 2 from end to end, crafted packages (a bomb, a
// traversal, extra entries) with the peak memory measured, and FIFO and
// empty inputs. openssl checks what is written.

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/crypt/CertificateStore.h"
#include "platform/zip/ZipArchive.h"
#include "timestamp-server/tests/TspMotorSupport.h"

namespace orv::tspk::test {
namespace {

using namespace std::chrono_literals;
using orv::tspk::testing::TstInfoFields;
namespace scripts = orv::tspk::testing;

using Relogio = std::chrono::steady_clock;

std::vector<std::string> arquivosEm(const fs::path& pasta) {
    std::vector<std::string> nomes;
    for (const auto& e : fs::directory_iterator(pasta)) nomes.push_back(e.path().filename().string());
    std::sort(nomes.begin(), nomes.end());
    return nomes;
}

// Runs `operacao` in a child process and measures, there, how far its
// resident memory rose above what it held when the operation began (the
// peak is reset first through /proc/self/clear_refs). Gives the operation's
// result and that rise in KiB.
struct Medida {
    int resultado = 0;
    long subidaKib = -1;
};

long campoStatus(const char* nome) {
    std::ifstream in("/proc/self/status");
    std::string linha;
    while (std::getline(in, linha))
        if (linha.rfind(nome, 0) == 0) return std::stol(linha.substr(std::strlen(nome)));
    return -1;
}

Medida medirNoFilho(const std::function<int()>& operacao) {
    int canal[2];
    if (::pipe(canal) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(canal[0]);
        { std::ofstream("/proc/self/clear_refs") << "5"; }  // the peak starts again from now
        const long antes = campoStatus("VmRSS:");
        const int r = operacao();
        const long pico = campoStatus("VmHWM:");
        const long dados[2] = {r, pico - antes};
        (void)!::write(canal[1], dados, sizeof dados);
        ::_exit(0);
    }
    ::close(canal[1]);
    long dados[2] = {0, -1};
    const bool lido = ::read(canal[0], dados, sizeof dados) == static_cast<ssize_t>(sizeof dados);
    ::close(canal[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!lido) return {};
    return {static_cast<int>(dados[0]), dados[1]};
}

// ---- hostile authorities -------------------------------------------------------------------

struct Hostil {
    const char* nome;
    int tipoSaida;
    std::string transporte;
    int verificaUso;
    // Installs the authority's misbehaviour.
    std::function<void(TspMotor&, LoopbackTsa&, const fs::path& pasta)> montar;
    int esperado;
    std::chrono::seconds limite;
};
void PrintTo(const Hostil& c, std::ostream* os) { *os << c.nome; }

class TspAutoridadeHostil : public TspMotor, public ::testing::WithParamInterface<Hostil> {};

// Signed by `assinante` for the query, with the TSTInfo adjusted.
auto tokenDe(const std::string& assinante, std::function<void(TstInfoFields&)> ajuste = nullptr) {
    return [assinante, ajuste](TspMotor&, LoopbackTsa& tsa, const fs::path& pasta) {
        tsa.setResponder([assinante, ajuste, pasta](const TsaRequest& r) {
            auto campos = scripts::answering(LoopbackTsa::toRfcQuery(r.query));
            if (ajuste) ajuste(campos);
            TsaSigner assinador(pki(""), pasta / "assinador", assinante);
            return TsaAnswer::reply(
                scripts::timeStampResp(scripts::statusInfo(0), assinador.token(scripts::tstInfo(campos))));
        });
    };
}

auto destacadaDe(const std::string& assinante) {
    return [assinante](TspMotor&, LoopbackTsa& tsa, const fs::path& pasta) {
        tsa.setResponder([assinante, pasta](const TsaRequest&) {
            TsaSigner assinador(pki(""), pasta / "assinador", assinante);
            return TsaAnswer::reply(assinador.detached(Bytes{'d', 'o', 'c'}));
        });
    };
}

auto responder(TsaAnswer resposta) {
    return [resposta](TspMotor&, LoopbackTsa& tsa, const fs::path&) {
        tsa.setResponder([resposta](const TsaRequest&) { return resposta; });
    };
}

TEST_P(TspAutoridadeHostil, CodigoEsperadoNadaGravadoEmTempoLimitado) {
    const auto& c = GetParam();
    intermediariaEmCA();
    usar(c.transporte);
    motor->setTipoArqSaida(c.tipoSaida);
    motor->setAlgoritmo(256);
    motor->setVerificaOIDTimestamp(c.verificaUso);
    c.montar(*this, *tsa, pasta);
    const fs::path doc = documento("doc.txt", "doc");
    const auto antes = arquivosEm(saida());
    const auto inicio = Relogio::now();
    EXPECT_EQ(motor->protocolaArquivo(doc.string()), c.esperado);
    EXPECT_LT(Relogio::now() - inicio, c.limite);
    EXPECT_EQ(arquivosEm(saida()), antes) << "nothing written";
    tsa->stop();
}

std::vector<Hostil> hostis() {
    const Bytes nove = {0x00, 0x9A, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    return {
        {"naoConfiavelTsr", 1, "http", 0, tokenDe("ee-unrelated"), CodigosTSPK::AUTORIDADE_NAO_CONFIAVEL, 20s},
        {"naoConfiavelPacote", 0, "http", 0, tokenDe("ee-unrelated"), CodigosTSPK::AUTORIDADE_NAO_CONFIAVEL, 20s},
        {"naoConfiavelP7d", 2, "http", 0, destacadaDe("ee-unrelated"), CodigosTSPK::AUTORIDADE_NAO_CONFIAVEL, 20s},
        {"naoConfiavelTcp", 1, "tcp", 0, tokenDe("ee-unrelated"), CodigosTSPK::AUTORIDADE_NAO_CONFIAVEL, 20s},
        {"semFinalidadeVerificando", 1, "http", 1, tokenDe("ee-person"), CodigosTSPK::SEM_USO_CARIMBO, 20s},
        {"semFinalidadeSemVerificar", 1, "http", 0, tokenDe("ee-person"), CodigosTSPK::AUTORIDADE_NAO_CONFIAVEL, 20s},
        {"semFinalidadeP7d", 2, "http", 1, destacadaDe("ee-person"), CodigosTSPK::SEM_USO_CARIMBO, 20s},
        {"semNonce", 1, "http", 0, tokenDe("tsa", [](TstInfoFields& f) { f.nonce.reset(); }),
         CodigosTSPK::NONCE_DIFERENTE, 20s},
        {"nonceDeNoveBytes", 1, "http", 0, tokenDe("tsa", [nove](TstInfoFields& f) { f.nonce = nove; }),
         CodigosTSPK::NONCE_DIFERENTE, 20s},
        {"recusaPacote", 0, "http", 0, responder(TsaAnswer::reply(scripts::refusalRfcForm(2, 15))),
         CodigosTSPK::RECUSA_UNACCEPTED_POLICY, 20s},
        {"recusaTsr", 1, "tcp", 0, responder(TsaAnswer::reply(scripts::refusalRfcForm(2, 15))),
         CodigosTSPK::RECUSA_UNACCEPTED_POLICY, 20s},
        {"recusaP7d", 2, "http", 0, responder(TsaAnswer::reply(scripts::refusalRfcForm(2, 15, "policy"))),
         CodigosTSPK::RECUSA_UNACCEPTED_POLICY, 20s},
        {"recusaP7dFormaDoPar", 2, "tcp", 0, responder(TsaAnswer::reply(scripts::refusalPeerForm(3, {'1', '4'}))),
         CodigosTSPK::RECUSA_TIME_NOT_AVAILABLE, 20s},
        // Receive time-out 800 ms: the overall deadline is 3.2 s, however the bytes drip.
        {"gotejaHttp", 1, "http", 0, responder(TsaAnswer::drip(300ms)), CodigosTSPK::HTTP_LEITURA_FALHOU, 15s},
        {"gotejaTcp", 1, "tcp", 0, responder(TsaAnswer::drip(300ms)), CodigosTSPK::TCP_RECEBIMENTO_FALHOU, 15s},
        {"paradoHttp", 1, "http", 0, responder(TsaAnswer::silent()), CodigosTSPK::HTTP_ENVIO_FALHOU, 15s},
        {"paradoTcp", 0, "tcp", 0, responder(TsaAnswer::silent()), CodigosTSPK::TCP_RECEBIMENTO_FALHOU, 15s},
    };
}

INSTANTIATE_TEST_SUITE_P(TspHostis, TspAutoridadeHostil, ::testing::ValuesIn(hostis()),
                         [](const auto& i) { return std::string(i.param.nome); });

// ---- an authority that crawls --------------------------------------------------------------
// A byte every 2 s with a receive time-out of 3 s: the line is never silent
// for a whole time-out, so only the rate floor ends the request; it does so
// within twice the time-out, with the code a time-out always gave.

struct Gotejamento {
    const char* transporte;
    int esperado;
};
void PrintTo(const Gotejamento& c, std::ostream* os) { *os << c.transporte; }

class TspAutoridadeGoteja : public TspMotor, public ::testing::WithParamInterface<Gotejamento> {};

TEST_P(TspAutoridadeGoteja, TerminaEmDoisTemposLimite) {
    using namespace std::chrono_literals;
    intermediariaEmCA();
    usar(GetParam().transporte);
    motor->setTempoLimiteTcp(3s);
    motor->setTempoLimiteHttp(3s);
    motor->setAlgoritmo(256);
    tsa->setResponder([](const TsaRequest&) { return TsaAnswer::drip(2s); });
    const fs::path doc = documento("doc.txt", "doc");
    const auto inicio = Relogio::now();
    EXPECT_EQ(motor->protocolaArquivo(doc.string()), GetParam().esperado);
    const auto levou = Relogio::now() - inicio;
    std::printf("%s: a byte every 2 s ended the request after %.1f s (receive time-out 3 s)\n",
                GetParam().transporte, std::chrono::duration<double>(levou).count());
    EXPECT_LT(levou, 6s);
    tsa->stop();
}

INSTANTIATE_TEST_SUITE_P(TspGoteja, TspAutoridadeGoteja,
                         ::testing::Values(Gotejamento{"http", CodigosTSPK::HTTP_LEITURA_FALHOU},
                                           Gotejamento{"tcp", CodigosTSPK::TCP_RECEBIMENTO_FALHOU}),
                         [](const auto& i) { return std::string(i.param.transporte); });

// ---- tokens kept by other programs, checked later ----------------------------------------------

struct Guardado {
    const char* nome;
    std::optional<Bytes> nonce;  // INTEGER content of the query's nonce; nullopt: none
    std::string algoritmoOid;
    std::string algoritmoOpenssl;
    int esperado;
};
void PrintTo(const Guardado& c, std::ostream* os) { *os << c.nome; }

class TspTokenGuardado : public TspMotor, public ::testing::WithParamInterface<Guardado> {};

// A response that `openssl ts -reply` made for a query of another program,
// kept as a .tsr and checked later: the document is digested with the
// algorithm the token names, and a nonce of any length up to 20 bytes, or
// none, is accepted.
TEST_P(TspTokenGuardado, VerificadoComOAlgoritmoDoToken) {
    const auto& c = GetParam();
    const fs::path doc = documento("guardado.txt", "documento guardado\n");
    const auto dgst = openssl({"dgst", "-" + c.algoritmoOpenssl, "-r", doc.filename().string()});
    ASSERT_EQ(dgst.codigo, 0) << dgst.texto;
    const Bytes digest = deHex(dgst.texto.substr(0, dgst.texto.find(' ')));
    Bytes corpo = scripts::derConcat(
        {scripts::derInteger(1),
         scripts::derTlv(0x30, scripts::derConcat({scripts::derTlv(0x30, scripts::derConcat({scripts::derOid(c.algoritmoOid),
                                                                                            Bytes{0x05, 0x00}})),
                                                   scripts::derTlv(0x04, digest)}))});
    if (c.nonce) corpo = scripts::derConcat({corpo, scripts::derTlv(0x02, *c.nonce)});
    corpo = scripts::derConcat({corpo, Bytes{0x01, 0x01, 0xFF}});
    TsaOptions opcoes = TsaOptions::defaults(pki(""));
    opcoes.digests = "sha1, sha224, sha256, sha384, sha512";
    const Bytes resposta = tsa->reply(scripts::derTlv(0x30, corpo), opcoes);
    const fs::path tsr = arquivo("guardado.txt.tsr", resposta);
    // openssl accepts what it made (the nonce is not compared without the query).
    const auto v = openssl({"ts", "-verify", "-in", tsr.filename().string(), "-data", doc.filename().string(),
                            "-CAfile", pki("root-ca.pem").string(), "-untrusted", pki("chain.pem").string()});
    EXPECT_EQ(v.codigo, 0) << v.texto;
    // The engine's own setting for new requests plays no part.
    motor->setAlgoritmo(1);
    EXPECT_EQ(motor->verificaTSR(tsr.string(), doc.string()), c.esperado);
    EXPECT_EQ(motor->verificaProtocolacaoMemoria(emHex(resposta), static_cast<std::int32_t>(emHex(resposta).size()),
                                                 "documento guardado\n", 19),
              c.esperado);
}

std::vector<Guardado> guardados() {
    const std::string sha256 = "2.16.840.1.101.3.4.2.1";
    Bytes nove(9, 0x5A);
    nove[0] = 0x00;
    nove[1] = 0x9B;
    return {
        {"semNonce", std::nullopt, sha256, "sha256", CodigosTSPK::VALIDO_CONFERE},
        {"nonceDeNoveBytes", nove, sha256, "sha256", CodigosTSPK::VALIDO_CONFERE},
        {"nonceDeVinteBytes", Bytes(20, 0x21), sha256, "sha256", CodigosTSPK::VALIDO_CONFERE},
        {"nonceDeVinteEUmBytes", Bytes(21, 0x21), sha256, "sha256", CodigosTSPK::NONCE_LONGO},
        {"sha1", Bytes{0x01}, "1.3.14.3.2.26", "sha1", CodigosTSPK::VALIDO_CONFERE},
        {"sha224", Bytes{0x01}, "2.16.840.1.101.3.4.2.4", "sha224", CodigosTSPK::VALIDO_CONFERE},
        {"sha512", Bytes{0x01}, "2.16.840.1.101.3.4.2.3", "sha512", CodigosTSPK::VALIDO_CONFERE},
        {"sha384", Bytes{0x01}, "2.16.840.1.101.3.4.2.2", "sha384", CodigosTSPK::ALGORITMO_IMPRINT_DESCONHECIDO},
    };
}

INSTANTIATE_TEST_SUITE_P(TspGuardados, TspTokenGuardado, ::testing::ValuesIn(guardados()),
                         [](const auto& i) { return std::string(i.param.nome); });

// A SHA-256 .tsr the suite made verifies whatever the engine's algorithm is set to.
TEST_F(TspMotor, TspTsrSha256VerificadoComAlgoritmoPadrao) {
    motor->setAlgoritmo(256);
    const fs::path doc = documento();
    ASSERT_EQ(motor->protocolaArquivo(doc.string()), CodigosTSPK::CONCEDIDO);
    Protocolador outro;
    EXPECT_EQ(outro.getAlgoritmo(), 1);
    EXPECT_EQ(outro.verificaTSR((saida() / "contrato.pdf.tsr").string(), doc.string()), CodigosTSPK::VALIDO_CONFERE);
    const auto v = verificarComOpenssl(lerBytes(saida() / "contrato.pdf.tsr"), ultimaConsulta());
    EXPECT_EQ(v.codigo, 0) << v.texto;
}

// ---- output kind 2 from end to end ------------------------------------------------------------

struct Destacada {
    const char* nome;
    std::string transporte;
    int algoritmo;
};
void PrintTo(const Destacada& c, std::ostream* os) { *os << c.nome; }

class TspP7dPontaAPonta : public TspMotor, public ::testing::WithParamInterface<Destacada> {};

// The test authority answers the private extension with its detached
// signature over the imprint; the .p7d verifies with openssl against the document.
TEST_P(TspP7dPontaAPonta, GravadoVerificadoPeloOpenssl) {
    usar(GetParam().transporte);
    motor->setTipoArqSaida(2);
    motor->setAlgoritmo(GetParam().algoritmo);
    const fs::path doc = documento("peticao.pdf", "peticao inicial\n");
    ASSERT_EQ(motor->protocolaArquivo(doc.string()), CodigosTSPK::CONCEDIDO);
    const fs::path p7d = saida() / "peticao.pdf.p7d";
    ASSERT_TRUE(fs::exists(p7d));
    const auto v = openssl({"cms", "-verify", "-binary", "-inform", "DER", "-in", p7d.string(), "-content",
                            doc.filename().string(), "-CAfile", pki("root-ca.pem").string(), "-purpose", "any",
                            "-out", "/dev/null"});
    EXPECT_EQ(v.codigo, 0) << v.texto;
    EXPECT_EQ(motor->verificaTSR(p7d.string(), doc.string()), CodigosTSPK::VALIDO_CONFERE);
    EXPECT_EQ(motor->verificaTSR(p7d.string(), documento("outra.pdf", "outra").string()),
              CodigosTSPK::ASSINATURA_INVALIDA);

    // protocolaHash writes the same form, checked against the digest it sent.
    Bytes hash;
    ServicoHash::criarHashAlgoritmo(lerBytes(doc), hash, GetParam().algoritmo);
    ASSERT_EQ(motor->protocolaHash(emHex(hash)), CodigosTSPK::CONCEDIDO);
    const auto h = openssl({"cms", "-verify", "-binary", "-inform", "DER", "-in",
                            (saida() / (emHex(hash) + ".p7d")).string(), "-content", doc.filename().string(),
                            "-CAfile", pki("root-ca.pem").string(), "-purpose", "any", "-out", "/dev/null"});
    EXPECT_EQ(h.codigo, 0) << h.texto;
}

INSTANTIATE_TEST_SUITE_P(TspDestacadas, TspP7dPontaAPonta,
                         ::testing::Values(Destacada{"httpSha256", "http", 256}, Destacada{"tcpSha1", "tcp", 1},
                                           Destacada{"httpsSha512", "https", 512}),
                         [](const auto& i) { return std::string(i.param.nome); });

// ---- crafted packages ------------------------------------------------------------------------

struct Criado {
    const char* nome;
    // Writes the package at the path given, in `pasta`.
    std::function<void(TspMotor&, const fs::path& pacote, const fs::path& pasta)> fazer;
    int operacao;
    int esperado;
    long maximoKib;  // the rise of resident memory allowed; 0: not measured
};
void PrintTo(const Criado& c, std::ostream* os) { *os << c.nome; }

class TspPacoteCriado : public TspMotor, public ::testing::WithParamInterface<Criado> {
public:
    fs::path trabalho() { return pasta; }
};

void empacotar(const fs::path& pacote, const std::vector<std::pair<std::string, fs::path>>& entradas) {
    const fs::path zip = pacote.string() + ".zip";
    {
        orv::zip::ZipWriter w(zip.string());
        for (const auto& [nome, origem] : entradas) w.addFile(nome, origem.string());
        w.close();
    }
    Bytes bytes = {'O', 'r', 'v', 'T', 'S', 'P', 'K', '#', '#'};
    const Bytes corpo = lerBytes(zip);
    bytes.insert(bytes.end(), corpo.begin(), corpo.end());
    gravarBytes(pacote, bytes);
    fs::remove(zip);
}

// A file of `tamanho` zero bytes that takes no room until written.
fs::path zeros(const fs::path& p, std::uint64_t tamanho) {
    std::ofstream(p).close();
    fs::resize_file(p, tamanho);
    return p;
}

TEST_P(TspPacoteCriado, RecusadoOuLimitadoSemSobras) {
    const auto& c = GetParam();
    intermediariaEmCA();
    // A genuine response for a small document, to put beside crafted entries.
    const fs::path pequeno = documento("pequeno.txt", "pequeno\n");
    motor->setTipoArqSaida(1);
    ASSERT_EQ(motor->protocolaArquivo(pequeno.string()), CodigosTSPK::CONCEDIDO);
    fs::rename(saida() / "pequeno.txt.tsr", pasta / "pequeno.txt.tsr");

    const fs::path pacote = pasta / "criado.tspk";
    c.fazer(*this, pacote, pasta);
    motor->setOperacao(c.operacao);
    const auto antesSaida = arquivosEm(saida());
    const auto antesPasta = arquivosEm(pasta);
    const auto inicio = Relogio::now();
    if (c.maximoKib > 0) {
        const Medida m = medirNoFilho([&] { return motor->verificaTSPK(pacote.string()); });
        EXPECT_EQ(m.resultado, c.esperado);
        ASSERT_GE(m.subidaKib, 0) << "measured in the child";
        EXPECT_LT(m.subidaKib, c.maximoKib) << "peak resident memory rose by " << m.subidaKib << " KiB";
        std::cout << "[ memory   ] " << c.nome << ": peak resident memory rose by " << m.subidaKib << " KiB\n";
    } else {
        EXPECT_EQ(motor->verificaTSPK(pacote.string()), c.esperado);
    }
    EXPECT_LT(Relogio::now() - inicio, 120s);
    // No temporary folder and no partial output stay behind; a refused
    // package copies nothing out.
    if (c.esperado == CodigosTSPK::NAO_E_PACOTE || c.esperado == CodigosTSPK::PACOTE_SEM_DUAS_ENTRADAS) {
        EXPECT_EQ(arquivosEm(saida()), antesSaida);
    }
    EXPECT_EQ(arquivosEm(pasta), antesPasta);
    if (c.operacao == 1 && fs::exists(saida() / "criado")) {
        // The copy went whole through its small buffer.
        EXPECT_EQ(fs::file_size(saida() / "criado"), std::uintmax_t{256} << 20);
        fs::remove(saida() / "criado");
    }
}

std::vector<Criado> criados() {
    return {
        // 256 MiB of zeros inflate from a package of a few hundred KiB; the
        // document is streamed to its file, digested and copied out through
        // small buffers. The response belongs to another document.
        {"bomba",
         [](TspMotor&, const fs::path& pacote, const fs::path& pasta) {
             empacotar(pacote, {{"bomba.bin", zeros(pasta / "bomba.src", 256u << 20)},
                                {"bomba.bin.tsr", pasta / "pequeno.txt.tsr"}});
             fs::remove(pasta / "bomba.src");
         },
         1, CodigosTSPK::HASH_DIFERENTE, 64 * 1024},  // the document is still copied out, as asked
        // A response entry far above the response cap is refused as it inflates.
        {"respostaBomba",
         [](TspMotor&, const fs::path& pacote, const fs::path& pasta) {
             empacotar(pacote, {{"d.txt", pasta / "pequeno.txt"}, {"d.txt.tsr", zeros(pasta / "r.src", 8u << 20)}});
             fs::remove(pasta / "r.src");
         },
         3, CodigosTSPK::NAO_E_PACOTE, 64 * 1024},
        {"travessia",
         [](TspMotor&, const fs::path& pacote, const fs::path& pasta) {
             empacotar(pacote, {{"../../x.txt", pasta / "pequeno.txt"}, {"../../x.txt.tsr", pasta / "pequeno.txt.tsr"}});
         },
         3, CodigosTSPK::NAO_E_PACOTE, 0},
        {"entradasAMais",
         [](TspMotor&, const fs::path& pacote, const fs::path& pasta) {
             empacotar(pacote, {{"pequeno.txt", pasta / "pequeno.txt"},
                                {"pequeno.txt.tsr", pasta / "pequeno.txt.tsr"},
                                {"extra.sh", pasta / "pequeno.txt"}});
         },
         3, CodigosTSPK::PACOTE_SEM_DUAS_ENTRADAS, 0},
        // A genuine package: verified and copied out (the baseline of the table).
        {"genuino",
         [](TspMotor&, const fs::path& pacote, const fs::path& pasta) {
             empacotar(pacote, {{"pequeno.txt", pasta / "pequeno.txt"}, {"pequeno.txt.tsr", pasta / "pequeno.txt.tsr"}});
         },
         3, CodigosTSPK::VALIDO_CONFERE, 0},
    };
}

INSTANTIATE_TEST_SUITE_P(TspCriados, TspPacoteCriado, ::testing::ValuesIn(criados()),
                         [](const auto& i) { return std::string(i.param.nome); });

// With operation 3, a response target that may not be overwritten leaves no
// copied document behind either.
TEST_F(TspMotor, TspPacoteFalhaNaSegundaCopiaRemoveAPrimeira) {
    motor->setTipoArqSaida(0);
    const fs::path doc = documento("par.txt", "par\n");
    ASSERT_EQ(motor->protocolaArquivo(doc.string()), CodigosTSPK::CONCEDIDO);
    const fs::path pacote = saida() / "par.txt.tspk";
    gravarTexto(saida() / "par.txt.tsr", "outro");
    motor->setOperacao(3);
    EXPECT_EQ(motor->verificaTSPK(pacote.string()), CodigosTSPK::TSR_EXISTE);
    EXPECT_FALSE(fs::exists(saida() / "par.txt"));
    EXPECT_EQ(lerBytes(saida() / "par.txt.tsr"), (Bytes{'o', 'u', 't', 'r', 'o'}));
}

// A copy whose name leads to the package itself (a link, or a hard link)
// never replaces it, whatever the overwrite option says: the run fails and
// the package stays whole.
TEST_F(TspMotor, TspPacoteNuncaSobreOProprioPacote) {
    motor->setTipoArqSaida(0);
    const fs::path doc = documento("laco.txt", "laco\n");
    ASSERT_EQ(motor->protocolaArquivo(doc.string()), CodigosTSPK::CONCEDIDO);
    const fs::path pacote = saida() / "laco.txt.tspk";
    const Bytes antes = lerBytes(pacote);
    motor->setExtrairSobreescrevendo(1);
    for (const bool dura : {false, true}) {
        SCOPED_TRACE(dura ? "hard link" : "symbolic link");
        fs::remove(saida() / "laco.txt");
        if (dura) fs::create_hard_link(pacote, saida() / "laco.txt");
        else fs::create_symlink("laco.txt.tspk", saida() / "laco.txt");
        motor->setOperacao(1);
        EXPECT_EQ(motor->verificaTSPK(pacote.string()), CodigosTSPK::ARQUIVO_NAO_ABRE);
        EXPECT_EQ(lerBytes(pacote), antes);
        EXPECT_EQ(fs::is_symlink(saida() / "laco.txt"), !dura);
    }
    // The response's copy likewise.
    fs::remove(saida() / "laco.txt");
    fs::create_symlink("laco.txt.tspk", saida() / "laco.txt.tsr");
    motor->setOperacao(2);
    EXPECT_EQ(motor->verificaTSPK(pacote.string()), CodigosTSPK::ARQUIVO_NAO_ABRE);
    EXPECT_EQ(lerBytes(pacote), antes);
}

// ---- FIFO and empty inputs ----------------------------------------------------------------------

struct Entrada {
    const char* nome;
    const char* tipo;  // "fifo" or "vazio"
    const char* arquivo;
    std::function<int(Protocolador&, const fs::path& entrada, const fs::path& tsrValido, const fs::path& doc)> operacao;
    int esperado;
};
void PrintTo(const Entrada& c, std::ostream* os) { *os << c.nome; }

class TspEntradaEspecial : public TspMotor, public ::testing::WithParamInterface<Entrada> {};

TEST_P(TspEntradaEspecial, RespondeDeImediato) {
    const auto& c = GetParam();
    const fs::path doc = documento();
    ASSERT_EQ(motor->protocolaArquivo(doc.string()), CodigosTSPK::CONCEDIDO);
    const fs::path tsr = saida() / "contrato.pdf.tsr";
    const fs::path entrada = pasta / c.arquivo;
    if (std::string(c.tipo) == "fifo") {
        ASSERT_EQ(::mkfifo(entrada.c_str(), 0600), 0);
    } else {
        gravarTexto(entrada, "");
    }
    const auto inicio = Relogio::now();
    EXPECT_EQ(c.operacao(*motor, entrada, tsr, doc), c.esperado);
    EXPECT_LT(Relogio::now() - inicio, 10s) << "never waits on the input";
}

std::vector<Entrada> entradas() {
    return {
        {"fifoDocumento", "fifo", "fifo.pdf",
         [](Protocolador& m, const fs::path& e, const fs::path&, const fs::path&) { return m.protocolaArquivo(e.string()); },
         CodigosTSPK::ARQUIVO_INEXISTENTE},
        {"fifoResposta", "fifo", "fifo.tsr",
         [](Protocolador& m, const fs::path& e, const fs::path&, const fs::path& d) {
             return m.verificaTSR(e.string(), d.string());
         },
         CodigosTSPK::ARQUIVO_INEXISTENTE},
        {"fifoDocumentoConferido", "fifo", "fifo.pdf",
         [](Protocolador& m, const fs::path& e, const fs::path& t, const fs::path&) {
             return m.verificaTSR(t.string(), e.string());
         },
         CodigosTSPK::ARQUIVO_NAO_ABRE},
        {"fifoDocumentoTipo2", "fifo", "fifo.pdf",
         [](Protocolador& m, const fs::path& e, const fs::path& t, const fs::path&) {
             m.setTipoArqSaida(2);
             fs::copy_file(t, t.parent_path() / "x.p7d");
             return m.verificaTSR((t.parent_path() / "x.p7d").string(), e.string());
         },
         CodigosTSPK::ARQUIVO_NAO_ABRE},
        {"fifoPacote", "fifo", "fifo.tspk",
         [](Protocolador& m, const fs::path& e, const fs::path&, const fs::path&) { return m.verificaTSPK(e.string()); },
         CodigosTSPK::ARQUIVO_INEXISTENTE},
        {"fifoPkcs7", "fifo", "fifo.p7s",
         [](Protocolador& m, const fs::path& e, const fs::path&, const fs::path&) {
             return m.carimbarArquivoPkcs7(e.string());
         },
         CodigosTSPK::ARQUIVO_INEXISTENTE},
        {"vazioResposta", "vazio", "vazio.tsr",
         [](Protocolador& m, const fs::path& e, const fs::path&, const fs::path& d) {
             return m.verificaTSR(e.string(), d.string());
         },
         CodigosTSPK::RESPOSTA_MALFORMADA},
        {"vazioPacote", "vazio", "vazio.tspk",
         [](Protocolador& m, const fs::path& e, const fs::path&, const fs::path&) { return m.verificaTSPK(e.string()); },
         CodigosTSPK::NAO_E_PACOTE},
        {"vazioPkcs7", "vazio", "vazio.p7s",
         [](Protocolador& m, const fs::path& e, const fs::path&, const fs::path&) {
             return m.carimbarArquivoPkcs7(e.string());
         },
         CodigosTSPK::ENTRADA_VAZIA},
        // An empty document is a document: its digest is stamped.
        {"vazioDocumento", "vazio", "vazio.pdf",
         [](Protocolador& m, const fs::path& e, const fs::path&, const fs::path&) { return m.protocolaArquivo(e.string()); },
         CodigosTSPK::CONCEDIDO},
    };
}

INSTANTIATE_TEST_SUITE_P(TspEntradas, TspEntradaEspecial, ::testing::ValuesIn(entradas()),
                         [](const auto& i) { return std::string(i.param.nome); });

}  // namespace
}  // namespace orv::tspk::test
