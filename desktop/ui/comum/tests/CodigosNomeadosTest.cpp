// Every status code a server's interface names reads as a message of its own
// in the three languages, and every code the message tables know is one the
// servers name. The interface headers are read as text, so that a code added
// there without a message (or a message for a number nobody names) fails
// here instead of reaching a person as "FALHA em funções internas".

#include "desktop/ui/comum/MensagensStatus.h"

#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "platform/os/testing/Regex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace orv::desktop::ui {
namespace {

// name -> value of every `constexpr int NAME = VALUE;` of a header, a value
// given as another name of the same header resolved.
std::map<std::string, int> codigosDoCabecalho(const std::string& relativo) {
    std::ifstream f(std::string(ORV_SOURCE_DIR) + "/" + relativo);
    EXPECT_TRUE(f) << relativo;
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string texto = ss.str();
    std::map<std::string, int> codigos;
    const std::regex definicao(R"(constexpr\s+int\s+(\w+)\s*=\s*([-\w]+)\s*;)");
    for (auto it = std::sregex_iterator(texto.begin(), texto.end(), definicao); it != std::sregex_iterator(); ++it) {
        const std::string nome = (*it)[1], valor = (*it)[2];
        if (std::regex_match(valor, std::regex(R"(-?\d+)"))) {
            codigos[nome] = std::stoi(valor);
        } else {
            const auto outro = codigos.find(valor);
            EXPECT_NE(outro, codigos.end()) << nome << " = " << valor;
            if (outro != codigos.end()) codigos[nome] = outro->second;
        }
    }
    return codigos;
}

// The cells of `texto` the data files leave empty on purpose ("en", "es").
std::string vaziosPermitidos(const idioma::TTextoIdioma* texto) {
    for (std::size_t i = 0; i < idioma::QuantidadeTextos; ++i)
        if (idioma::TabelaTextos[i].texto == texto) return idioma::TabelaTextos[i].vaziosPermitidos;
    return {};
}

struct SemTexto {
    const char* nome;
    const char* porque;
};

struct Cabecalho {
    const char* caminho;
    bool carimbo;  // read by getMensagemErroCarimbo, else by getMensagemErroAssinatura
    std::vector<SemTexto> semTexto;
};

void PrintTo(const Cabecalho& c, std::ostream* os) { *os << c.caminho; }

const char* const kSucesso = "a success or a verdict: callers pass failures only";
const char* const kCertificadoTspk =
    "given only by OrvTSPKCom's class Certificado, which the desktop never creates (it reads certificates "
    "through OrvSignerCOM, whose codes have texts)";
const char* const kClienteHttp =
    "OrvClienteHTTP's own: the desktop never creates it, its callers (scripts) read the number";

const Cabecalho kCabecalhos[] = {
    {"signing-server/interfaces/CodigosAssinador.h",
     false,
     {{"SUCESSO", kSucesso},
      {"ERRO_HEX_DOCUMENTO", "memory co-signing only, which the desktop never calls"},
      {"ERRO_BASE64_DOCUMENTO", "memory signing only, which the desktop never calls"},
      {"ERRO_HEX_DOCUMENTO_CURTO", "memory co-signing only, which the desktop never calls"}}},
    {"timestamp-server/interfaces/CodigosTSPK.h",
     true,
     {{"SUCESSO", kSucesso},
      {"SUCESSO_COM_MODIFICACOES", kSucesso},
      {"CONCEDIDO", kSucesso},
      {"CONCEDIDO_COM_MODIFICACOES", kSucesso},
      {"VALIDO_CONFERE", kSucesso},
      {"VALIDO_SEM_DOCUMENTO", kSucesso},
      {"VALIDO_MODIFICADO_CONFERE", kSucesso},
      {"VALIDO_MODIFICADO_SEM_DOCUMENTO", kSucesso},
      {"NAO_DISPONIVEL", "no operation gives it any more"},
      {"CERTIFICADO_NAO_ADICIONADO", "given only by OrvTSPKCom's class Repositorio, which the desktop never creates"},
      {"REGISTRO_NAO_FECHADO", "given only by OrvTSPKCom's class Repositorio, which the desktop never creates"},
      {"PALAVRA_REPOSITORIO_INVALIDA", "given only by OrvTSPKCom's class Repositorio, which the desktop never creates"},
      {"CERTIFICADO_SEM_MEMORIA", kCertificadoTspk},
      {"CERTIFICADO_INDICE_INVALIDO", kCertificadoTspk},
      {"CERTIFICADO_FINALIDADES_ILEGIVEIS", kCertificadoTspk},
      {"CERTIFICADO_USO_CHAVE_ILEGIVEL", kCertificadoTspk},
      {"LCR_DOWNLOAD_CACHE_FALHOU", kCertificadoTspk},
      {"LCR_URL_INVALIDA", kCertificadoTspk},
      {"LCR_TAMANHO_CACHE_ILEGIVEL", kCertificadoTspk},
      {"LCR_DOWNLOAD_FALHOU", kCertificadoTspk},
      {"LCR_CACHE_NAO_ABRE", kCertificadoTspk},
      {"CERTIFICADO_CAMINHO_NAO_CONSTRUIDO", kCertificadoTspk},
      {"CERTIFICADO_USO_EXTENDIDO_ILEGIVEL", kCertificadoTspk},
      {"CERTIFICADO_RESTRICOES_BASICAS_ILEGIVEIS", kCertificadoTspk},
      {"CERTIFICADO_NOME_SUJEITO_FALHOU", kCertificadoTspk},
      {"CERTIFICADO_NOME_EMISSOR_FALHOU", kCertificadoTspk},
      {"CERTIFICADO_DATA_INVALIDA", kCertificadoTspk},
      {"CERTIFICADO_SEM_CAMPO_ICP_BRASIL", kCertificadoTspk},
      {"CERTIFICADO_POLITICAS_ILEGIVEIS", kCertificadoTspk}}},
    // The HTTP client shares its failure numbers (-12xx, -50126) with the
    // time-stamp server's HTTP transport: the same words, the same texts.
    {"web-client/interfaces/CodigosOrvHTTP.h",
     true,
     {{"SUCESSO", kSucesso},
      {"HTTP_SUCESSO", kSucesso},
      {"NADA", "no status at all: the call did nothing"},
      {"HTTP_NAO_AUTORIZADO", "the HTTP status 401 passed on as it is, not a failure code"},
      {"CERTIFICADO_RECUSADO", kClienteHttp},
      {"PIN_INCORRETO", kClienteHttp},
      {"PIN_SEM_PROMPT", kClienteHttp}}},
};

class CodigosNomeados : public ::testing::TestWithParam<Cabecalho> {};

TEST_P(CodigosNomeados, CadaCodigoTemTextoNosTresIdiomas) {
    const Cabecalho& c = GetParam();
    const auto codigos = codigosDoCabecalho(c.caminho);
    ASSERT_GT(codigos.size(), 5u) << "the header no longer reads as expected";
    std::map<std::string, const char*> semTexto;
    for (const SemTexto& s : c.semTexto) {
        EXPECT_TRUE(codigos.count(s.nome)) << s.nome << ": listed without a text but not named in " << c.caminho;
        EXPECT_GT(std::strlen(s.porque), 10u) << s.nome;
        semTexto[s.nome] = s.porque;
    }
    for (const auto& [nome, valor] : codigos) {
        if (semTexto.count(nome)) continue;
        SCOPED_TRACE(nome + " = " + std::to_string(valor));
        const idioma::TTextoIdioma* texto = c.carimbo ? textoStatusCarimbo(valor) : textoStatusAssinatura(valor);
        ASSERT_NE(texto, nullptr) << "no message; give it a text or list it here with the reason";
        const std::string vazios = vaziosPermitidos(texto);
        EXPECT_STRNE((*texto)[1], "");
        // The few cells the stored table left empty are flagged so in the
        // data files; any other empty cell is a missing translation.
        if (vazios.find("en") == std::string::npos) {
            EXPECT_STRNE((*texto)[2], "");
        }
        if (vazios.find("es") == std::string::npos) {
            EXPECT_STRNE((*texto)[3], "");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Interfaces, CodigosNomeados, ::testing::ValuesIn(kCabecalhos));

// The other way round: every code a table knows is a name of its server's
// interface, so no table keys a text by a number nobody defines.
TEST(CodigosNomeadosTabelas, CadaCodigoDasTabelasTemNome) {
    auto valores = [](const char* caminho) {
        std::set<int> v;
        for (const auto& [nome, valor] : codigosDoCabecalho(caminho)) v.insert(valor);
        return v;
    };
    const auto assinador = valores("signing-server/interfaces/CodigosAssinador.h");
    const auto tspk = valores("timestamp-server/interfaces/CodigosTSPK.h");
    for (int codigo : codigosAssinatura()) EXPECT_TRUE(assinador.count(codigo)) << codigo;
    for (int codigo : codigosCertificado()) EXPECT_TRUE(assinador.count(codigo)) << codigo;
    for (int codigo : codigosCarimbo()) EXPECT_TRUE(tspk.count(codigo)) << codigo;
}

}  // namespace
}  // namespace orv::desktop::ui
