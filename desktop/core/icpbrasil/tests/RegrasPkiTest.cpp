// One table per rule of the ICP-Brasil checker: each row a certificate of the
// ICP-Brasil test PKI, read through the real signing server, with the level
// and messages the rule must give (level 0 and no message: no finding).

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "ArvoreIcp.h"
#include "desktop/core/icpbrasil/RegrasICPBrasil.h"
#include "desktop/core/texts/TextoIdioma.h"

namespace orv::desktop::testes {
namespace {

// Every certificate of the ICP test PKI in "MY" (without keys), once for all tables.
class ArvoreCompartilhada {
public:
    // Built on the first call only, as a function-local static, and the same ArvoreIcp is returned
    // ever after; each test calls it before loading a certificate so that every table sees the
    // same stores.
    static ArvoreIcp& obter() {
        static ArvoreCompartilhada a;
        return *a.arvore_;
    }

private:
    // Takes each manifest line's text before the first tab as the stem; a line without a tab gives
    // npos to substr, so the whole line is the stem. Stems in jaNasLojas are not handed to
    // adicionarPessoal; every other stem is, once per line.
    ArvoreCompartilhada() : arvore_(std::make_unique<ArvoreIcp>()) {
        std::ifstream in(icp("manifest.tsv"));
        for (std::string linha; std::getline(in, linha);) {
            const std::string stem = linha.substr(0, linha.find('\t'));
            static const std::set<std::string> jaNasLojas = {"icp-root", "icp-ac", "icp-ac-1024", "icp-ac-curta",
                                                            "icp-a1-valido", "outra-raiz"};
            if (!jaNasLojas.count(stem)) arvore_->adicionarPessoal(stem);
        }
    }
    // Owned by the static instance, so the tree lives until the program ends.
    std::unique_ptr<ArvoreIcp> arvore_;
};

using Regra = std::function<regras::Resultado(TOrvCertificado&)>;

// Keys are the names the Caso rows use in `regra`; at() throws std::out_of_range for a misspelt
// name, which fails that row. Every rule takes the certificate except emissorICPBrasil, which is
// given only isRaizICPBrasil's answer.
const std::map<std::string, Regra>& regrasPorNome() {
    static const std::map<std::string, Regra> r = {
        {"validadePorTipo", [](TOrvCertificado& c) { return regras::validadePorTipo(c); }},
        {"cpf", [](TOrvCertificado& c) { return regras::cpf(c); }},
        {"cnpj", [](TOrvCertificado& c) { return regras::cnpj(c); }},
        {"tamanhoChave", [](TOrvCertificado& c) { return regras::tamanhoChave(c); }},
        {"caracteresAssunto", [](TOrvCertificado& c) { return regras::caracteresAssunto(c); }},
        {"nomesAlternativos", [](TOrvCertificado& c) { return regras::nomesAlternativos(c); }},
        {"emissorICPBrasil", [](TOrvCertificado& c) { return regras::emissorICPBrasil(c.isRaizICPBrasil()); }},
        {"restricaoCaminho", [](TOrvCertificado& c) { return regras::restricaoCaminho(c); }},
        {"usoChave", [](TOrvCertificado& c) { return regras::usoChave(c); }},
        {"usoExtendido", [](TOrvCertificado& c) { return regras::usoExtendido(c); }},
        {"certificadoSigilo", [](TOrvCertificado& c) { return regras::certificadoSigilo(c); }},
        {"flagAC", [](TOrvCertificado& c) { return regras::flagAC(c); }},
        {"usoChaveRestricoesBasicas", [](TOrvCertificado& c) { return regras::usoChaveRestricoesBasicas(c); }},
    };
    return r;
}

struct Caso {
    const char* regra;
    const char* stem;
    // 0 means the rule must return an empty Resultado; the messages are then not checked.
    int nivel;                           // 0 no finding, 1 error, 2 warning
    std::vector<std::string> mensagens;  // Portuguese
};
// Lets gtest show a failing row as "rule/stem" instead of a byte dump.
void PrintTo(const Caso& c, std::ostream* os) { *os << c.regra << "/" << c.stem; }

class RegraNaPki : public ::testing::TestWithParam<Caso> {
protected:
    // IdiomaAtual is global; language 1 makes the expected texts below match what the rules
    // produce.
    void SetUp() override { orv::idioma::IdiomaAtual = 1; }
};

TEST_P(RegraNaPki, GivesTheLevelAndMessages) {
    ArvoreCompartilhada::obter();
    const Caso& caso = GetParam();
    // Every certificate is read under a catalogue naming only icp-root, so certificates under that
    // root count as ICP-Brasil for the rules that depend on it.
    TOrvCertificado cert(thumbprintIcp(caso.stem),
                         ContextoCom::comCatalogo(CatalogoRaizes({thumbprintIcp("icp-root")}, "")));
    // The identifier must be the thumbprint that was asked for; otherwise the row stops here with
    // "not loaded from the stores".
    ASSERT_EQ(cert.getIdCertificado(), thumbprintIcp(caso.stem)) << "not loaded from the stores";
    const regras::Resultado r = regrasPorNome().at(caso.regra)(cert);
    if (caso.nivel == 0) {
        // When a no-finding row fails, the first error message is streamed to show what the rule
        // found.
        EXPECT_FALSE(r.has_value()) << (r && !r->getMensagensErro().empty() ? r->getMensagensErro()[0] : "");
        return;
    }
    ASSERT_TRUE(r.has_value());
    // Compares the raw level with the row's number: 1 for an error, 2 for a warning.
    EXPECT_EQ(r->getNivel(), caso.nivel);
    EXPECT_EQ(r->getMensagensErro(), caso.mensagens);
}

// gtest names must be identifiers, so each non-alphanumeric character becomes '_':
// "validade-a1-365" becomes "validade_a1_365". Stems must therefore stay distinct within one
// table. The cast to unsigned char keeps isalnum defined for bytes above 127.
std::string nomeCaso(const ::testing::TestParamInfo<Caso>& i) {
    std::string n = i.param.stem;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

// Each use instantiates RegraNaPki once more under its own prefix, named by nomeCaso.
#define TABELA(nome, ...) \
    INSTANTIATE_TEST_SUITE_P(nome, RegraNaPki, ::testing::Values(__VA_ARGS__), nomeCaso)

const std::string kA1 = "Certificados do tipo A1 só podem ter 1 ano de validade";
const std::string kA2 = "Certificados do tipo A2 só podem ter 2 anos de validade";
const std::string kA34 = "Certificados do tipo A3 ou A4 só podem ter 3 anos de validade";
// icp-a1-valido, which passes every other table here, is expected to break the A1 validity rule.
TABELA(ValidadePorTipo, Caso{"validadePorTipo", "validade-a1-365", 0, {}},
       Caso{"validadePorTipo", "validade-a1-731", 1, {kA1}}, Caso{"validadePorTipo", "validade-a2-731", 0, {}},
       Caso{"validadePorTipo", "validade-a2-1095", 0, {}}, Caso{"validadePorTipo", "validade-a2-1096", 1, {kA2}},
       Caso{"validadePorTipo", "validade-a3-1096", 0, {}}, Caso{"validadePorTipo", "validade-a3-1461", 1, {kA34}},
       Caso{"validadePorTipo", "validade-a4-1461", 1, {kA34}}, Caso{"validadePorTipo", "validade-s1-1826", 0, {}},
       Caso{"validadePorTipo", "icp-t3-conforme", 0, {}}, Caso{"validadePorTipo", "icp-a1-valido", 1, {kA1}});

const std::string kCpf = "Certificado possui CPF inválido";
// A missing CPF has its own message; wrong digits, a repeated number and letters all share kCpf.
TABELA(Cpf, Caso{"cpf", "icp-a1-valido", 0, {}}, Caso{"cpf", "cpf-digito", 1, {kCpf}},
       Caso{"cpf", "cpf-repetido", 1, {kCpf}}, Caso{"cpf", "cpf-letras", 1, {kCpf}},
       Caso{"cpf", "cpf-ausente", 1, {"Certificado não possui CPF em sua estrutura"}});

const std::string kCnpj = "Certificado possui CNPJ inválido";
// A formatted CNPJ passes when its digits are right. icp-a1-valido carries no CNPJ and gets the
// absence message.
TABELA(Cnpj, Caso{"cnpj", "cnpj-valido", 0, {}}, Caso{"cnpj", "cnpj-formatado", 0, {}},
       Caso{"cnpj", "cnpj-formatado-errado", 1, {kCnpj}}, Caso{"cnpj", "cnpj-digito", 1, {kCnpj}},
       Caso{"cnpj", "cnpj-repetido", 1, {kCnpj}}, Caso{"cnpj", "cnpj-curto", 1, {kCnpj}},
       Caso{"cnpj", "icp-a1-valido", 1, {"Certificado não possui CNPJ em sua estrutura"}});

// The key-size minimum differs by certificate: chave-1024 passes with the 1024-bit message as its
// floor, while the authority icp-ac-1024 is held to 2048.
TABELA(TamanhoChave, Caso{"tamanhoChave", "icp-a1-valido", 0, {}}, Caso{"tamanhoChave", "chave-1024", 0, {}},
       Caso{"tamanhoChave", "chave-512", 1, {"Certificado possui o tamanho da chave menor que 1024 bits"}},
       Caso{"tamanhoChave", "icp-ac", 0, {}},
       Caso{"tamanhoChave", "icp-ac-1024", 1, {"Certificado possui o tamanho da chave menor que 2048 bits"}});

const std::string kAssunto = "Certificado possui caracteres inválidos no campo \"Sujeito\"";
// Both an ampersand and an accented letter in the subject give the same finding.
TABELA(CaracteresAssunto, Caso{"caracteresAssunto", "icp-a1-valido", 0, {}},
       Caso{"caracteresAssunto", "validade-a2-731", 0, {}},
       Caso{"caracteresAssunto", "assunto-ampersand", 1, {kAssunto}},
       Caso{"caracteresAssunto", "assunto-acento", 1, {kAssunto}});

TABELA(NomesAlternativos, Caso{"nomesAlternativos", "icp-a1-valido", 0, {}},
       Caso{"nomesAlternativos", "cnpj-valido", 0, {}}, Caso{"nomesAlternativos", "san-icp-4", 0, {}},
       Caso{"nomesAlternativos", "san-upn", 1,
            {"Certificado possui atributos em seu \"Subject Alternative Name\" não permitidos pela ICP-Brasil"}});

// The only rule in these tables whose finding is a warning (level 2) rather than an error.
TABELA(EmissorICPBrasil, Caso{"emissorICPBrasil", "icp-a1-valido", 0, {}},
       Caso{"emissorICPBrasil", "icp-ac", 0, {}},
       Caso{"emissorICPBrasil", "outra-ee", 2, {"Certificado não é emitido por uma AC ICP-Brasil"}});

TABELA(RestricaoCaminho, Caso{"restricaoCaminho", "icp-a1-valido", 0, {}}, Caso{"restricaoCaminho", "icp-ac", 0, {}},
       Caso{"restricaoCaminho", "restricao-caminho", 1,
            {"Certificados de entidade final não deve possuir restrições de caminho"}});

// The end of validity against the issuer's, in whole years from a given
// moment: validade-maior-emissor ends five months after its issuer
// (2050-01-01), validade-menor-emissor seven months before. Five months are
// found only where they cross a whole year from that moment. After both ends
// the years are counted with their sign: a certificate that outlived its
// issuer is still found, and an old, properly nested signer (icp-a1-valido
// ends a year before icp-ac) still passes, as a time-stamped signature
// judged years later must.
struct CasoEmissor {
    // Row label, also used as the gtest name, so it must be an identifier and unique.
    const char* nome;
    const char* stem;
    // A time text for FileTime::fromText; the rows use day/month/year. With the ends given above,
    // from 1 Feb 2026 the issuer's end is 23 whole years away and the certificate's 24, so it is
    // found; from 1 Jul 2026 both are 23, so it is not.
    const char* agora;
    bool achado;
};
void PrintTo(const CasoEmissor& c, std::ostream* os) { *os << c.nome; }
class ValidadeEmissor : public ::testing::TestWithParam<CasoEmissor> {};
TEST_P(ValidadeEmissor, ComparesWholeYearsFromNow) {
    orv::idioma::IdiomaAtual = 1;
    ArvoreCompartilhada::obter();
    const CasoEmissor& caso = GetParam();
    TOrvCertificado cert(thumbprintIcp(caso.stem),
                         ContextoCom::comCatalogo(CatalogoRaizes({thumbprintIcp("icp-root")}, "")));
    const auto agora = orv::os::FileTime::fromText(caso.agora);
    // A text that does not parse stops the row here instead of judging against no moment.
    ASSERT_TRUE(agora.has_value());
    // The moment is passed in, so these rows never depend on the clock.
    const regras::Resultado r = regras::validadeEmissor(cert, *agora);
    if (!caso.achado) {
        EXPECT_FALSE(r.has_value());
        return;
    }
    ASSERT_TRUE(r.has_value());
    // Any finding of this rule must be an error, never a warning.
    EXPECT_EQ(r->getNivel(), ncErro);
    EXPECT_EQ(r->getMensagensErro(), std::vector<std::string>{"Certificado possui validade maior que a de seu emissor"});
}
INSTANTIATE_TEST_SUITE_P(
    Tabela, ValidadeEmissor,
    ::testing::Values(CasoEmissor{"ConformingSigner", "icp-a1-valido", "01/02/2026 00:00:00", false},
                      CasoEmissor{"AuthorityUnderRoot", "icp-ac", "01/02/2026 00:00:00", false},
                      CasoEmissor{"OlderThanIssuer", "validade-menor-emissor", "01/02/2026 00:00:00", false},
                      CasoEmissor{"LongerAcrossAWholeYear", "validade-maior-emissor", "01/02/2026 00:00:00", true},
                      CasoEmissor{"LongerWithinTheSameWholeYear", "validade-maior-emissor", "01/07/2026 00:00:00", false},
                      CasoEmissor{"LongerAfterBothEnds", "validade-maior-emissor", "01/03/2060 00:00:00", true},
                      CasoEmissor{"OlderAfterBothEnds", "validade-menor-emissor", "01/01/2061 00:00:00", false},
                      CasoEmissor{"NestedAfterBothEnds", "icp-a1-valido", "01/06/2100 00:00:00", false}),
    [](const ::testing::TestParamInfo<CasoEmissor>& i) { return std::string(i.param.nome); });

const std::string kKu = "Certificado possui problemas na extensão uso da chave";
// A missing key-usage extension has its own message; the wrong-bit rows all share kKu.
TABELA(UsoChave, Caso{"usoChave", "icp-a1-valido", 0, {}},
       Caso{"usoChave", "ku-ausente", 1, {"Certificado não possui a extensão uso da chave"}},
       Caso{"usoChave", "ku-ds", 1, {kKu}}, Caso{"usoChave", "ku-mais-dados", 1, {kKu}},
       Caso{"usoChave", "ku-certsign", 1, {kKu}});

// Messages are compared character for character, so the "\r\n" breaks and the spacing here must
// match the checker's text exactly.
const std::string kSemExtensao =
    "Não foi possível válidar o uso extendido da chave porque a extensão\r\n não foi encontrada";
// eku-nada gives two messages, in this order: the missing key-usage text first, then kSemExtensao.
TABELA(UsoExtendido, Caso{"usoExtendido", "icp-a1-valido", 0, {}},
       Caso{"usoExtendido", "eku-nada", 1,
            {"Certificado não possui a extensão Uso da Chave, está extensão é crítica\r\nconforme o item 7.1.2.6 b do "
             "DOC-ICP-04(ICP-Brasil).",
             kSemExtensao}},
       Caso{"usoExtendido", "eku-sem-ku", 1, {"O certificado somente deve ser utilizado para os propósitos: \r\n"}},
       Caso{"usoExtendido", "eku-ausente", 1, {kSemExtensao}},
       Caso{"usoExtendido", "eku-server-ds-ka", 0, {}},
       Caso{"usoExtendido", "eku-server-nr", 1,
            {"Quando o uso extendido for serverAuth o bit digitalSignature,\r\n e os bits keyEncipherment ou "
             "keyAgreement devem estar ativos.\r\nConfome o item 4.2.1.12 da RFC 5280."}},
       Caso{"usoExtendido", "eku-client-nr", 1,
            {"Quando o uso extendido for clientAuth o bit digitalSignature,\r\n e o bit e/ou keyAgreement devem estar "
             "ativos.\r\nConfome o item 4.2.1.12 da RFC 5280."}},
       Caso{"usoExtendido", "eku-code-nr", 1,
            {"Quando o uso extendido for codeSigning o bit digitalSignature deve estar ativo.\r\nConfome o item "
             "4.2.1.12 da RFC 5280."}},
       Caso{"usoExtendido", "eku-email-ds", 1,
            {"Quando o uso extendido for serverAuth o bit digitalSignature, nonRepudiation,\r\n e os bits "
             "keyEncipherment e/ou keyAgreement devem estar ativos.\r\nConfome o item 4.2.1.12 da RFC 5280."}},
       Caso{"usoExtendido", "eku-tsa-ds", 1,
            {"Quando o uso extendido for timeStamping o bit digitalSignature,\r\n e o bit e/ou nonRepudiation devem "
             "estar ativos.\r\nConfome o item 4.2.1.12 da RFC 5280."}},
       Caso{"usoExtendido", "eku-ocsp-ke", 1,
            {"Quando o uso extendido for OCSPSigning o bit digitalSignature,\r\n e/ou o bit nonRepudiation devem estar "
             "ativos.\r\nConfome o item 4.2.1.12 da RFC 5280."}},
       Caso{"usoExtendido", "eku-ocsp-nr", 0, {}});

const std::string kSigilo = "Certificados de Sigilo não devem ser usados para assinatura digital";
// S1 to S3 are found; tipo-s4 is not.
TABELA(CertificadoSigilo, Caso{"certificadoSigilo", "icp-a1-valido", 0, {}},
       Caso{"certificadoSigilo", "validade-s1-1826", 1, {kSigilo}}, Caso{"certificadoSigilo", "tipo-s2", 1, {kSigilo}},
       Caso{"certificadoSigilo", "tipo-s3", 1, {kSigilo}}, Caso{"certificadoSigilo", "tipo-s4", 0, {}});

TABELA(FlagAC, Caso{"flagAC", "icp-a1-valido", 0, {}},
       Caso{"flagAC", "icp-ac", 1,
            {"Certificados de entidade final a restrição \"cA\" não deve estar habilitada em suas Restrições Básicas"}});

// ku-ausente passes here although the usoChave table flags it: each table judges one rule alone.
TABELA(UsoChaveRestricoesBasicas, Caso{"usoChaveRestricoesBasicas", "icp-a1-valido", 0, {}},
       Caso{"usoChaveRestricoesBasicas", "icp-ac", 0, {}}, Caso{"usoChaveRestricoesBasicas", "ku-ausente", 0, {}},
       Caso{"usoChaveRestricoesBasicas", "ku-certsign", 1,
            {"Certificados possui inconsistência entre seu Uso de Chave e suas Restrições Básicas"}});

}  // namespace
}  // namespace orv::desktop::testes
