/*
 * Implements both usage classes from two lookup tables. Each row pairs a server value with its
 * label line and a pointer to the flag member. `adicionar` scans its table for an exact string
 * match, appends that row's line and sets its flag. `getTexto` joins the collected lines.
 */
#include "desktop/core/wrappers/TOrvUsoChave.h"
#include "desktop/core/wrappers/TOrvUsoExtendido.h"

namespace orv::desktop {

namespace {

struct UsoChave {
    const char* valor;
    const char* linha;
    // A pointer to member lets one table row set any of the flags through `this->*flag`.
    bool TOrvUsoChave::*flag;
};
constexpr UsoChave kUsosChave[] = {
    {"128", "Assinatura Digital(128)", &TOrvUsoChave::assinaturaDigital},
    {"64", "Não Repúdio(64)", &TOrvUsoChave::naoRepudio},
    {"32", "Codificação de Chaves(32)", &TOrvUsoChave::codificacaoChaves},
    {"16", "Codificação de Dados(16)", &TOrvUsoChave::codificacaoDados},
    {"8", "Troca de Chaves(8)", &TOrvUsoChave::trocaChaves},
    {"4", "Assinatura de Certificado(4)", &TOrvUsoChave::assinaturaCertificado},
    {"2", "Assinatura de Lista de Certificados Revogados(2)", &TOrvUsoChave::assinaturaLCR},
};

struct UsoExtendido {
    const char* oid;
    const char* linha;
    bool TOrvUsoExtendido::*flag;
};
constexpr UsoExtendido kUsosExtendidos[] = {
    {"1.3.6.1.5.5.7.3.1", "Autenticação de Servidor(1.3.6.1.5.5.7.3.1)", &TOrvUsoExtendido::autenticacaoServidor},
    {"1.3.6.1.5.5.7.3.2", "Autenticação de Cliente(1.3.6.1.5.5.7.3.2)", &TOrvUsoExtendido::autenticacaoCliente},
    {"1.3.6.1.5.5.7.3.3", "Assinatura de Código(1.3.6.1.5.5.7.3.3)", &TOrvUsoExtendido::assinaturaCodigo},
    {"1.3.6.1.5.5.7.3.4", "Email Seguro(1.3.6.1.5.5.7.3.4)", &TOrvUsoExtendido::emailSeguro},
    {"1.3.6.1.5.5.7.3.8", "Carimbo do Tempo(1.3.6.1.5.5.7.3.8)", &TOrvUsoExtendido::carimboTempo},
    {"1.3.6.1.5.5.7.3.9", "Assinatura de requisição OCSP(1.3.6.1.5.5.7.3.9)", &TOrvUsoExtendido::assinaturaOCSP},
};

// Example: {"X", "Y"} gives "\r\nX\r\nY"; no lines give "".
std::string linhasComCrLf(const std::vector<std::string>& linhas) {
    std::string t;
    for (const std::string& l : linhas) t += "\r\n" + l;
    return t;
}

}  // namespace

void TOrvUsoChave::adicionar(const std::string& valor) {
    for (const UsoChave& u : kUsosChave)
        if (valor == u.valor) {
            linhas_.emplace_back(u.linha);
            this->*u.flag = true;
            return;
        }
}

std::string TOrvUsoChave::getTexto() const { return linhasComCrLf(linhas_); }

void TOrvUsoExtendido::adicionar(const std::string& oid) {
    // OIDs compare as exact strings, and a repeated OID appends a repeated line.
    for (const UsoExtendido& u : kUsosExtendidos)
        if (oid == u.oid) {
            linhas_.emplace_back(u.linha);
            this->*u.flag = true;
            return;
        }
}

std::string TOrvUsoExtendido::getTexto() const { return linhasComCrLf(linhas_); }

}  // namespace orv::desktop
