// Response parsing: refusals in both forms, granted responses, the TSTInfo
// walk, the fixed-layout form, detached signatures, and hostile bytes. Tokens
// are signed by `openssl cms` (or `openssl ts -reply`) under the test PKI.

#include <memory>
#include <random>

#include "timestamp-server/engine/CodigosTSPK.h"
#include "timestamp-server/engine/Recibo.h"
#include "timestamp-server/testing/LoopbackTsa.h"
#include "timestamp-server/testing/TsaScripts.h"
#include "timestamp-server/tests/TspTestSupport.h"

namespace orv::tspk::test {
namespace {

using orv::tspk::testing::derConcat;
using orv::tspk::testing::derOid;
using orv::tspk::testing::derTlv;
using orv::tspk::testing::TsaSigner;
using orv::tspk::testing::TstInfoFields;

// Verifies as output kind 1 with no document and the last flag set, the way most tests below call
// it.
int verificar(Recibo& recibo, const Bytes& resposta) { return recibo.verificar(resposta, 1, {}, true); }

// ---- refusals ------------------------------------------------------------------------

struct Recusa {
    std::string nome;
    Bytes resposta;
    int esperado;
    int falha;  // failure number kept, -1 when none
};
// Names the case in test listings.
void PrintTo(const Recusa& c, std::ostream* os) { *os << c.nome; }

// digitos are the failure number as ASCII characters, so {'1', '7'} is failure 17; naoUsados is
// passed through as it stands, 7 by default.
Bytes par(int status, std::initializer_list<std::uint8_t> digitos, std::uint8_t naoUsados = 7) {
    return orv::tspk::testing::refusalPeerForm(status, Bytes(digitos), naoUsados);
}
// The RFC 3161 form: the failure given as a bit number, with an optional status text.
Bytes rfc(int status, int bit, std::optional<std::string> texto = std::nullopt) {
    return orv::tspk::testing::refusalRfcForm(status, bit, texto);
}

std::vector<Recusa> recusas() {
    // The first two cases are written out byte by byte: the last byte 0x35 is the ASCII digit '5'
    // and reads as failure 5, while a space in that place reads as failure 0, the bad-algorithm
    // code. Numbers with no refusal code, such as 9 in the peer form or bits 1 and 3 in the RFC
    // form, are still kept as the failure but give RESPOSTA_MALFORMADA. Status 2 with no failure
    // bits, status 6, status 0x80 (a negative one-byte INTEGER) and status 0 with no token keep no
    // failure number (-1).
    std::vector<Recusa> v = {
        // The peer's ASCII-digit form.
        {"par_exemplo_5", {0x30, 0x09, 0x30, 0x07, 0x02, 0x01, 0x02, 0x03, 0x02, 0x07, 0x35},
         CodigosTSPK::RECUSA_BAD_DATA_FORMAT, 5},
        {"par_exemplo_espaco", {0x30, 0x09, 0x30, 0x07, 0x02, 0x01, 0x02, 0x03, 0x02, 0x07, 0x20},
         CodigosTSPK::RECUSA_BAD_ALG, 0},
        {"par_17_dois_digitos", par(3, {'1', '7'}), CodigosTSPK::RECUSA_ADD_INFO_NOT_AVAILABLE, 17},
        {"par_2", par(2, {'2'}), CodigosTSPK::RECUSA_BAD_REQUEST, 2},
        {"par_14", par(4, {'1', '4'}), CodigosTSPK::RECUSA_TIME_NOT_AVAILABLE, 14},
        {"par_15", par(2, {'1', '5'}), CodigosTSPK::RECUSA_UNACCEPTED_POLICY, 15},
        {"par_16", par(5, {'1', '6'}), CodigosTSPK::RECUSA_UNACCEPTED_EXTENSION, 16},
        {"par_25", par(2, {'2', '5'}), CodigosTSPK::RECUSA_SYSTEM_FAILURE, 25},
        {"par_fora_da_tabela", par(2, {'9'}), CodigosTSPK::RESPOSTA_MALFORMADA, 9},
        // RFC 3161 form, with and without a status text.
        {"rfc_sem_texto_bit_desconhecido", rfc(2, 1), CodigosTSPK::RESPOSTA_MALFORMADA, 1},
        {"rfc_com_texto_bit_desconhecido", rfc(2, 3, "x"), CodigosTSPK::RESPOSTA_MALFORMADA, 3},
        // Not refusals that can be read.
        {"status_2_sem_falha", orv::tspk::testing::timeStampResp(orv::tspk::testing::statusInfo(2), {}),
         CodigosTSPK::RESPOSTA_MALFORMADA, -1},
        {"status_2_so_texto", orv::tspk::testing::timeStampResp(orv::tspk::testing::statusInfo(2, "recusado"), {}),
         CodigosTSPK::RESPOSTA_MALFORMADA, -1},
        {"status_6", rfc(6, 5), CodigosTSPK::RESPOSTA_MALFORMADA, -1},
        {"status_negativo", rfc(0x80, 5), CodigosTSPK::RESPOSTA_MALFORMADA, -1},
        {"granted_sem_token", orv::tspk::testing::timeStampResp(orv::tspk::testing::statusInfo(0), {}),
         CodigosTSPK::RESPOSTA_MALFORMADA, -1},
    };
    // Each known failure bit with its refusal code; every bit is also tried with a status text,
    // adding 16 cases to the list above.
    const std::pair<int, int> bits[] = {{0, CodigosTSPK::RECUSA_BAD_ALG},
                                        {2, CodigosTSPK::RECUSA_BAD_REQUEST},
                                        {5, CodigosTSPK::RECUSA_BAD_DATA_FORMAT},
                                        {14, CodigosTSPK::RECUSA_TIME_NOT_AVAILABLE},
                                        {15, CodigosTSPK::RECUSA_UNACCEPTED_POLICY},
                                        {16, CodigosTSPK::RECUSA_UNACCEPTED_EXTENSION},
                                        {17, CodigosTSPK::RECUSA_ADD_INFO_NOT_AVAILABLE},
                                        {25, CodigosTSPK::RECUSA_SYSTEM_FAILURE}};
    for (const auto& [bit, codigo] : bits) {
        v.push_back({"rfc_bit_" + std::to_string(bit), rfc(2, bit), codigo, bit});
        v.push_back({"rfc_texto_bit_" + std::to_string(bit), rfc(2, bit, "Requested policy is not supported."), codigo, bit});
    }
    return v;
}

class TspRecusas : public TspTeste, public ::testing::WithParamInterface<Recusa> {};

TEST_P(TspRecusas, CodigoDaFalha) {
    Recibo recibo(0);
    EXPECT_EQ(verificar(recibo, GetParam().resposta), GetParam().esperado);
    EXPECT_EQ(recibo.getFalha(), GetParam().falha);
    // A refusal keeps no certificate and no token bytes.
    EXPECT_EQ(recibo.certificado(), nullptr);
    EXPECT_TRUE(recibo.resposta().token.bytes.empty());
}

INSTANTIATE_TEST_SUITE_P(TspTabela, TspRecusas, ::testing::ValuesIn(recusas()),
                         [](const auto& i) { return i.param.nome; });

// ---- granted responses, tokens and the authority certificate -----------------------------

class TspRespostaAssinada : public TspTeste {
protected:
    // Signs the built TSTInfo under the test PKI as the named subject, with scratch files under
    // pasta/assinador; when comCertificado is false, the signer's certificate is left out of the
    // token.
    Bytes token(const TstInfoFields& f, const std::string& assinante = "tsa", bool comCertificado = true) {
        return TsaSigner(pki(""), pasta / "assinador", assinante).token(orv::tspk::testing::tstInfo(f), comCertificado);
    }
    // Wraps that token in a response with the given status and optional status text.
    Bytes resposta(const TstInfoFields& f, int status = 0, std::optional<std::string> texto = std::nullopt,
                   const std::string& assinante = "tsa", bool comCertificado = true) {
        return orv::tspk::testing::timeStampResp(orv::tspk::testing::statusInfo(status, texto),
                                                 token(f, assinante, comCertificado));
    }
};

TEST_F(TspRespostaAssinada, TspConcedidaComESemTextoEComModificacoes) {
    TstInfoFields f;
    // Argument 1 makes each Recibo also demand the timeStamping use from the tsa certificate.
    Recibo r0(1), r1(1), r2(1);
    EXPECT_EQ(verificar(r0, resposta(f)), CodigosTSPK::SUCESSO);
    EXPECT_EQ(verificar(r1, resposta(f, 0, "Operation Okay")), CodigosTSPK::SUCESSO);
    // Status 1 still yields a parsed token, but with its own success code.
    EXPECT_EQ(verificar(r2, resposta(f, 1)), CodigosTSPK::SUCESSO_COM_MODIFICACOES);
    EXPECT_EQ(r2.resposta().info.imprint, f.imprint);
    ASSERT_NE(r0.certificado(), nullptr);
    // The certificate kept is the tsa one, identified by its thumbprint.
    EXPECT_EQ(r0.certificado()->getIdCertificado(), thumbprint("tsa"));
}

TEST_F(TspRespostaAssinada, TspTokenSemCertificadoDoAssinante) {
    Recibo recibo(0);
    // With no signer certificate in the token, the signature cannot be checked, and no certificate
    // is kept.
    EXPECT_EQ(verificar(recibo, resposta({}, 0, std::nullopt, "tsa", false)), CodigosTSPK::ASSINATURA_INVALIDA);
    EXPECT_EQ(recibo.certificado(), nullptr);
}

// The subject that signs the token, the Recibo constructor argument, and the code expected.
struct Finalidade {
    const char* assinante;
    int verifica;
    int esperado;
};

void PrintTo(const Finalidade& f, std::ostream* os) { *os << f.assinante << "/" << f.verifica; }

class TspUsoCarimbo : public TspRespostaAssinada, public ::testing::WithParamInterface<Finalidade> {};

// The authority certificate must carry id-kp-timeStamping when the engine asks;
// a certificate without the extension at all is refused the same way.
TEST_P(TspUsoCarimbo, ConformeOIndicador) {
    Recibo recibo(GetParam().verifica);
    EXPECT_EQ(verificar(recibo, resposta({}, 0, std::nullopt, GetParam().assinante)), GetParam().esperado);
}

INSTANTIATE_TEST_SUITE_P(TspAssinantes, TspUsoCarimbo,
                         ::testing::Values(Finalidade{"tsa", 1, CodigosTSPK::SUCESSO},
                                           Finalidade{"ee-person", 1, CodigosTSPK::SEM_USO_CARIMBO},
                                           Finalidade{"ee-noext", 1, CodigosTSPK::SEM_USO_CARIMBO},
                                           Finalidade{"ee-person", 0, CodigosTSPK::SUCESSO},
                                           Finalidade{"ee-noext", 0, CodigosTSPK::SUCESSO}));

// ---- the TSTInfo walk --------------------------------------------------------------------

struct Campo {
    const char* nome;
    // ajuste changes the default fields before signing; confere, when not null, inspects the
    // parsed info afterwards.
    std::function<void(TstInfoFields&)> ajuste;
    int esperado;
    std::function<void(const InfoRecibo&)> confere;
};
// Names the case in test listings.
void PrintTo(const Campo& c, std::ostream* os) { *os << c.nome; }

// Builds an Accuracy SEQUENCE whose three parts are each optional: seconds as a one-byte INTEGER,
// milliseconds under tag 0x80 as two big-endian bytes (500 goes in as 01 F4), and microseconds
// under 0x81 as one byte. Only the low byte of s and us is written, so those must fit in 0 to 255.
Bytes precisao(std::optional<int> s, std::optional<int> ms, std::optional<int> us) {
    Bytes c;
    if (s) c = derConcat({c, derTlv(0x02, Bytes{static_cast<std::uint8_t>(*s)})});
    if (ms) c = derConcat({c, derTlv(0x80, Bytes{static_cast<std::uint8_t>(*ms >> 8), static_cast<std::uint8_t>(*ms)})});
    if (us) c = derConcat({c, derTlv(0x81, Bytes{static_cast<std::uint8_t>(*us)})});
    return derTlv(0x30, c);
}

// Builds the [1] extensions field with one Extension: the OID, BOOLEAN TRUE only when critica,
// then the value in an OCTET STRING.
Bytes extensao(const std::string& oid, const Bytes& valor, bool critica = false) {
    Bytes e = derOid(oid);
    if (critica) e = derConcat({e, Bytes{0x01, 0x01, 0xFF}});
    e = derConcat({e, derTlv(0x04, valor)});
    return derTlv(0xA1, derTlv(0x30, e));
}

std::vector<Campo> campos() {
    auto ok = CodigosTSPK::SUCESSO;
    auto mal = CodigosTSPK::RESPOSTA_MALFORMADA;
    // Each case changes one field of the defaults. numeroSerie and nonce keep the last four bytes,
    // and nonce reads them as signed, so FF FF FF FE gives -2. Serials are accepted up to 20
    // significant bytes, plus a zero sign byte; nonces are accepted up to 20 bytes. The TSA name
    // is accepted as a directoryName but makes the response malformed as a DNS name. A TSTInfo
    // version other than 1 is refused, and algorithm parameters without NULL are accepted.
    return {
        {"padrao", [](auto&) {}, ok,
         [](const InfoRecibo& i) {
             EXPECT_EQ(i.versao, 1);
             EXPECT_EQ(i.politica.value_or(""), "1.3.6.1.4.1.13579.2.1.0");
             EXPECT_EQ(i.dataGeracao.value_or(""), "20100616123456Z");
             EXPECT_EQ(i.nonce, 0x01020304);
             EXPECT_EQ(i.numeroSerie, 1u);
             EXPECT_EQ(i.ordering, 1);  // absent reads as 1
             EXPECT_FALSE(i.precisao);
             EXPECT_FALSE(i.extensao);
         }},
        {"serial_8_bytes", [](auto& f) { f.serial = {1, 2, 3, 4, 5, 6, 7, 8}; }, ok,
         [](const InfoRecibo& i) { EXPECT_EQ(i.numeroSerie, 84281096u); }},
        // Serial numbers up to 160 bits are read whole; a zero sign byte in
        // front of a value whose top bit is set is not counted.
        {"serial_9_bytes", [](auto& f) { f.serial = Bytes(9, 1); }, ok,
         [](const InfoRecibo& i) {
             // serialBytes keeps every byte, while numeroSerie keeps the last four.
             EXPECT_EQ(i.serialBytes, Bytes(9, 1));
             EXPECT_EQ(i.numeroSerie, 0x01010101u);
         }},
        {"serial_64_bits_with_sign_byte",
         [](auto& f) { f.serial = Bytes{0x00, 0xBF, 0xD4, 0x92, 0xFF, 0xA5, 0x7D, 0x27, 0x01}; }, ok,
         [](const InfoRecibo& i) { EXPECT_EQ(i.serialBytes.size(), 9u); }},
        {"serial_20_bytes", [](auto& f) { f.serial = Bytes(20, 0x7F); }, ok,
         [](const InfoRecibo& i) { EXPECT_EQ(i.serialBytes, Bytes(20, 0x7F)); }},
        {"serial_160_bits_with_sign_byte",
         [](auto& f) {
             // A zero sign byte in front of 20 bytes of 0xFF, whose top bit is set: exactly 160
             // bits, accepted.
             f.serial = Bytes(21, 0xFF);
             f.serial[0] = 0x00;
         },
         ok, [](const InfoRecibo& i) { EXPECT_EQ(i.serialBytes.size(), 21u); }},
        {"serial_21_bytes", [](auto& f) { f.serial = Bytes(21, 0x7F); }, CodigosTSPK::SERIAL_LONGO, nullptr},
        {"serial_161_bits_behind_a_zero_byte",
         [](auto& f) {
             // A zero byte, then 21 significant bytes starting with 01: one bit past 160, so
             // SERIAL_LONGO.
             f.serial = Bytes(22, 0xFF);
             f.serial[0] = 0x00;
             f.serial[1] = 0x01;
         },
         CodigosTSPK::SERIAL_LONGO, nullptr},
        {"nonce_8_bytes", [](auto& f) { f.nonce = Bytes{0x7F, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFE}; }, ok,
         [](const InfoRecibo& i) { EXPECT_EQ(i.nonce, -2); }},
        // A stored token has no request to compare with: an absent nonce, or
        // one of up to 20 bytes (openssl ts -query writes 8, 9 with a sign
        // byte), is read; the engine compares a fresh response's with its own.
        {"nonce_9_bytes", [](auto& f) { f.nonce = Bytes(9, 1); }, ok,
         [](const InfoRecibo& i) {
             // The nine bytes are kept whole in nonceBytes, while nonce holds the last four,
             // 0x01010101.
             EXPECT_TRUE(i.temNonce);
             EXPECT_EQ(i.nonce, 0x01010101);
             EXPECT_EQ(i.nonceBytes, Bytes(9, 1));
         }},
        {"nonce_20_bytes", [](auto& f) { f.nonce = Bytes(20, 2); }, ok, nullptr},
        {"nonce_21_bytes", [](auto& f) { f.nonce = Bytes(21, 2); }, CodigosTSPK::NONCE_LONGO, nullptr},
        {"sem_nonce", [](auto& f) { f.nonce.reset(); }, ok,
         [](const InfoRecibo& i) {
             // An absent nonce reads as -1, with temNonce false.
             EXPECT_FALSE(i.temNonce);
             EXPECT_EQ(i.nonce, -1);
         }},
        {"algoritmo_do_imprint", [](auto& f) { f.hashOid = "2.16.840.1.101.3.4.2.3"; }, ok,
         [](const InfoRecibo& i) { EXPECT_EQ(i.algoritmoImprint, "2.16.840.1.101.3.4.2.3"); }},
        {"versao_2", [](auto& f) { f.version = 2; }, CodigosTSPK::VERSAO_TSTINFO, nullptr},
        {"ordering_falso", [](auto& f) { f.ordering = false; }, ok,
         [](const InfoRecibo& i) { EXPECT_EQ(i.ordering, 0); }},
        {"ordering_verdadeiro", [](auto& f) { f.ordering = true; }, ok,
         [](const InfoRecibo& i) { EXPECT_EQ(i.ordering, 1); }},
        {"precisao_completa", [](auto& f) { f.accuracy = precisao(1, 500, 100); }, ok,
         [](const InfoRecibo& i) {
             ASSERT_TRUE(i.precisao);
             EXPECT_EQ(i.precisao->segundos, 1);
             EXPECT_EQ(i.precisao->milisegundos, 500);
             EXPECT_EQ(i.precisao->microsegundos, 100);
         }},
        {"precisao_so_micros", [](auto& f) { f.accuracy = precisao(std::nullopt, std::nullopt, 7); }, ok,
         [](const InfoRecibo& i) {
             ASSERT_TRUE(i.precisao);
             // Absent seconds read as 0.
             EXPECT_EQ(i.precisao->segundos, 0);
             EXPECT_EQ(i.precisao->microsegundos, 7);
         }},
        {"tsa_nome_diretorio",
         [](auto& f) { f.tsa = derTlv(0xA0, derTlv(0xA4, derTlv(0x30, derTlv(0x31, derTlv(0x30, derConcat({derOid("2.5.4.3"), derTlv(0x0C, Bytes{'T'})})))))); },
         ok, nullptr},
        {"tsa_nome_dns", [](auto& f) { f.tsa = derTlv(0xA0, derTlv(0x82, Bytes{'t', 's', 'a'})); }, mal, nullptr},
        {"extensao_privada_220", [](auto& f) { f.extensions = extensao("1.3.6.1.4.1.13579.2.2.0", {'A', 'L', 'V'}); },
         ok,
         [](const InfoRecibo& i) {
             // Only the private 2.2.0 and 2.2.1 extensions are kept in extensao. Another OID is
             // passed over without being kept, and a critical private one makes the response
             // malformed.
             ASSERT_TRUE(i.extensao);
             EXPECT_EQ(i.extensao->oid, "1.3.6.1.4.1.13579.2.2.0");
             EXPECT_EQ(i.extensao->valor, (Bytes{'A', 'L', 'V'}));
             EXPECT_FALSE(i.extensao->critica);
         }},
        {"extensao_privada_221", [](auto& f) { f.extensions = extensao("1.3.6.1.4.1.13579.2.2.1", {'1'}); }, ok,
         [](const InfoRecibo& i) { ASSERT_TRUE(i.extensao); }},
        {"extensao_outra", [](auto& f) { f.extensions = extensao("1.2.3.4", {'x'}); }, ok,
         [](const InfoRecibo& i) { EXPECT_FALSE(i.extensao); }},
        {"extensao_critica", [](auto& f) { f.extensions = extensao("1.3.6.1.4.1.13579.2.2.0", {'x'}, true); }, mal,
         nullptr},
        {"algoritmo_sem_null", [](auto& f) { f.hashNullParameters = false; }, ok, nullptr},
        {"data_com_fracao", [](auto& f) { f.genTime = "20100616123456.789Z"; }, ok,
         [](const InfoRecibo& i) { EXPECT_EQ(i.dataGeracao.value_or(""), "20100616123456.789Z"); }},
    };
}

class TspTstInfo : public TspRespostaAssinada, public ::testing::WithParamInterface<Campo> {};

// Each case starts from the default fields, applies its change, then signs and verifies with
// Recibo(0).
TEST_P(TspTstInfo, Percurso) {
    TstInfoFields f;
    GetParam().ajuste(f);
    Recibo recibo(0);
    EXPECT_EQ(verificar(recibo, resposta(f)), GetParam().esperado);
    if (GetParam().confere) GetParam().confere(recibo.resposta().info);
}

INSTANTIATE_TEST_SUITE_P(TspCampos, TspTstInfo, ::testing::ValuesIn(campos()),
                         [](const auto& i) { return std::string(i.param.nome); });

// ---- the fixed-layout form -----------------------------------------------------------------

class TspFormatoFixo : public TspTeste {
protected:
    // Each call makes a new signer for quem, with scratch files under pasta/fixo.
    TsaSigner assinador(const std::string& quem = "tsa") { return TsaSigner(pki(""), pasta / "fixo", quem); }
    // Fields shared by the fixed-layout cases; 0xC0FFEE and the 0x5A imprint are easy to pick out
    // when checking.
    TsaSigner::FixedLayout campos() {
        TsaSigner::FixedLayout f;
        f.serial = 0xC0FFEE;
        f.imprint = Bytes(20, 0x5A);
        f.nonce = 0x01020304;
        return f;
    }
};

TEST_F(TspFormatoFixo, TspConcedidaComCampos) {
    Recibo recibo(1);
    EXPECT_EQ(verificar(recibo, assinador().fixedLayout(campos())), CodigosTSPK::SUCESSO);
    const auto& i = recibo.resposta().info;
    // A granted response reports status 0 and no failure (-1).
    EXPECT_EQ(recibo.getStatus(), 0);
    EXPECT_EQ(recibo.getFalha(), -1);
    EXPECT_EQ(i.dataGeracao.value_or(""), "20100616123456Z");
    EXPECT_EQ(i.versao, 1);
    EXPECT_EQ(i.numeroSerie, 0xC0FFEEu);
    EXPECT_EQ(i.imprint, Bytes(20, 0x5A));
    EXPECT_EQ(i.tamanhoImprint, 20);
    EXPECT_EQ(i.nonce, 0x01020304);
    ASSERT_NE(recibo.certificado(), nullptr);
}

// A refusal in the fixed layout is a refusal, never a success.
TEST_F(TspFormatoFixo, TspRecusaViraCodigoDeRecusa) {
    auto f = campos();
    // Status 2 with failure 5 maps to the same code that failure 5 gets in the other forms, and
    // both numbers are kept.
    f.status = 2;
    f.failure = 5;
    Recibo recibo(0);
    EXPECT_EQ(verificar(recibo, assinador().fixedLayout(f)), CodigosTSPK::RECUSA_BAD_DATA_FORMAT);
    EXPECT_EQ(recibo.getStatus(), 2);
    EXPECT_EQ(recibo.getFalha(), 5);
    // Failure 9 has no code here either, as in the peer form.
    f.failure = 9;
    Recibo outro(0);
    EXPECT_EQ(verificar(outro, assinador().fixedLayout(f)), CodigosTSPK::RESPOSTA_MALFORMADA);
}

TEST_F(TspFormatoFixo, TspBytesAlteradosOuFaltando) {
    const Bytes boa = assinador().fixedLayout(campos());
    // Byte 60 lies in the signed fields, so flipping one bit breaks the signature. Bytes 196 to
    // 199 are read as a little-endian length: 41 1F 00 00 is 0x1F41 = 8001, 0x80 in byte 199 makes
    // the value negative as a signed 32-bit number, and four zeros make it zero. resize(200) keeps
    // only the bytes up to and including that field.
    struct Caso {
        const char* nome;
        std::function<void(Bytes&)> altera;
        int esperado;
    } casos[] = {
        {"um_byte_a_menos", [](Bytes& b) { b.pop_back(); }, CodigosTSPK::RESPOSTA_MALFORMADA},
        {"so_o_cabecalho", [](Bytes& b) { b.resize(200); }, CodigosTSPK::RESPOSTA_MALFORMADA},
        {"campo_assinado_mudado", [](Bytes& b) { b[60] ^= 0x01; }, CodigosTSPK::ASSINATURA_INVALIDA},
        {"tamanho_8001", [](Bytes& b) { b[196] = 0x41; b[197] = 0x1F; b[198] = 0; b[199] = 0; },
         CodigosTSPK::ASSINATURA_INVALIDA},
        {"tamanho_negativo", [](Bytes& b) { b[199] = 0x80; }, CodigosTSPK::ASSINATURA_INVALIDA},
        {"tamanho_zero", [](Bytes& b) { b[196] = b[197] = b[198] = b[199] = 0; }, CodigosTSPK::ASSINATURA_INVALIDA},
    };
    for (const auto& c : casos) {
        Bytes b = boa;
        c.altera(b);
        Recibo recibo(0);
        // Printing the case name shows which change went wrong.
        EXPECT_EQ(verificar(recibo, b), c.esperado) << c.nome;
    }
}

TEST_F(TspFormatoFixo, TspUsoCarimboTambemNesteFormato) {
    // The same ee-person token is checked once with the timeStamping demand and once without it.
    Recibo exige(1), naoExige(0);
    const Bytes b = assinador("ee-person").fixedLayout(campos());
    EXPECT_EQ(verificar(exige, b), CodigosTSPK::SEM_USO_CARIMBO);
    EXPECT_EQ(verificar(naoExige, b), CodigosTSPK::SUCESSO);
}

// ---- detached signatures (output kind 2) ----------------------------------------------------

TEST_F(TspTeste, TspAssinaturaDestacadaConfereComODocumento) {
    const Bytes documento{'c', 'o', 'n', 't', 'r', 'a', 't', 'o'};
    TsaSigner assinador(pki(""), pasta / "destacada");
    const Bytes p7d = assinador.detached(documento);
    Recibo certo(1), outro(1), ligado(1);
    // Output kind 2 takes the document and the last flag false; the signature must match this
    // document.
    EXPECT_EQ(certo.verificar(p7d, 2, documento, false), CodigosTSPK::SUCESSO);
    // The same signature over a different document is refused.
    EXPECT_EQ(outro.verificar(p7d, 2, Bytes{'o', 'u', 't', 'r', 'o'}, false), CodigosTSPK::ASSINATURA_INVALIDA);
    // A token with content inside is not a detached signature.
    const Bytes anexada = assinador.token(documento);
    // A token with the content inside is refused under kind 2, even when the document matches.
    EXPECT_EQ(ligado.verificar(anexada, 2, documento, false), CodigosTSPK::ASSINATURA_INVALIDA);
}

// ---- hostile bytes -----------------------------------------------------------------------

class TspBytesHostis : public TspTeste {
protected:
    Bytes respostaReal() {
        // Starts an in-process TSA with the test PKI's default options, then returns its reply to
        // one request.
        orv::tspk::testing::LoopbackTsa tsa(orv::tspk::testing::TsaOptions::defaults(pki("")));
        // The sha1 golden layout with digest bytes 01 through 14, the default policy, nonce 07 5B
        // CD 15 and certReq true.
        const Bytes consulta = deHex(
            "303B0201013021300906052B0E03021A050004140102030405060708090A0B0C0D0E0F1011121314060A2B06010401EA0B020100"
            "0204075BCD150101FF");
        return tsa.reply(consulta);
    }
};

// Every cut of a real response, and the response with bytes after it, is refused.
TEST_F(TspBytesHostis, TspTruncadasESobrando) {
    const Bytes boa = respostaReal();
    {
        Recibo recibo(0);
        // The whole response must pass first, so each failure below comes from the cut alone.
        ASSERT_EQ(verificar(recibo, boa), CodigosTSPK::SUCESSO);
    }
    // n runs from 0 to size − 1, so every proper prefix is tried, the empty one included.
    for (std::size_t n = 0; n < boa.size(); ++n) {
        // An exact-size copy, so that a read past the end is caught by the sanitizers.
        const auto corte = std::make_unique<std::uint8_t[]>(n + 1);
        std::copy(boa.begin(), boa.begin() + static_cast<std::ptrdiff_t>(n), corte.get());
        Recibo recibo(0);
        const int r = recibo.verificar(std::span<const std::uint8_t>(corte.get(), n), 1, {}, true);
        // Every failure code is negative, so a cut must never count as success.
        ASSERT_LT(r, 0) << "cut at " << n;
    }
    // One zero byte, 100 bytes that each look like a SEQUENCE tag, and 9000 zeros.
    for (const Bytes& sobra : {Bytes{0x00}, Bytes(100, 0x30), Bytes(9000, 0x00)}) {
        Bytes b = boa;
        b.insert(b.end(), sobra.begin(), sobra.end());
        Recibo recibo(0);
        EXPECT_LT(verificar(recibo, b), 0) << sobra.size();
    }
}

// Every cut of a real TSTInfo is walked inside its bytes; a cut through a
// required field is malformed.
TEST_F(TspBytesHostis, TspTstInfoCortado) {
    Recibo recibo(0);
    ASSERT_EQ(verificar(recibo, respostaReal()), CodigosTSPK::SUCESSO);
    // tstInfo keeps the raw TSTInfo bytes of the verified response.
    const Bytes tst = recibo.resposta().info.tstInfo;
    ASSERT_FALSE(tst.empty());
    for (std::size_t n = 0; n < tst.size(); ++n) {
        const auto corte = std::make_unique<std::uint8_t[]>(n + 1);
        std::copy(tst.begin(), tst.begin() + static_cast<std::ptrdiff_t>(n), corte.get());
        InfoRecibo info;
        // decodificarTstInfo is called directly, so each cut reaches the field walk without a
        // signature check in front of it.
        const int r = Recibo::decodificarTstInfo(std::span<const std::uint8_t>(corte.get(), n), info);
        // A cut that still holds every required field may decode with SUCESSO.
        EXPECT_TRUE(r == CodigosTSPK::SUCESSO || r == CodigosTSPK::RESPOSTA_MALFORMADA || r == CodigosTSPK::SEM_TSTINFO)
            << n << ": " << r;
        // The imprint read can never be longer than the bytes given.
        EXPECT_LE(info.imprint.size(), n);
    }
}

TEST_F(TspBytesHostis, TspLixoEComprimentosImpossiveis) {
    // A fixed seed makes every run see the same bytes.
    std::mt19937 gerador(20240601);
    for (std::size_t tamanho : {0u, 1u, 2u, 5u, 64u, 1000u, 8199u, 8200u, 9000u}) {
        for (int i = 0; i < 20; ++i) {
            Bytes b(tamanho);
            for (auto& x : b) x = static_cast<std::uint8_t>(gerador());
            // For even i the first byte is set to 0x30, so parsing gets past the outer tag into
            // the lengths.
            if (!b.empty() && i % 2 == 0) b[0] = 0x30;
            Recibo recibo(0);
            EXPECT_LT(verificar(recibo, b), 0);
            Recibo destacado(0);
            // The same garbage is also checked as output kind 2, with itself as the document.
            EXPECT_LT(destacado.verificar(b, 2, b, false), 0);
        }
    }
    // Hand-made lengths: five length bytes, indefinite length, a length far past the data, and an
    // inner length running past its outer SEQUENCE.
    const Bytes casos[] = {
        {0x30, 0x85, 0x00, 0x00, 0x00, 0x00, 0x03, 0x30, 0x01, 0x02},  // five length bytes
        {0x30, 0x80, 0x30, 0x03, 0x02, 0x01, 0x00, 0x00, 0x00},        // indefinite length
        {0x30, 0x84, 0x7F, 0xFF, 0xFF, 0xFF, 0x30},                    // a length far past the data
        {0x30, 0x05, 0x30, 0x83, 0x00, 0x00, 0x10},
    };
    for (const auto& b : casos) {
        Recibo recibo(0);
        // These must give the malformed code exactly, not just any failure.
        EXPECT_EQ(verificar(recibo, b), CodigosTSPK::RESPOSTA_MALFORMADA) << emHex(b);
    }
}

}  // namespace
}  // namespace orv::tspk::test
