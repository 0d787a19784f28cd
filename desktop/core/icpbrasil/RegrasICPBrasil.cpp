/*
 * Implements the ICP-Brasil rule functions and the number checks and date arithmetic they share.
 * Each rule reads the certificate wrapper and returns either no result or a status built by achado
 * with one level and one message. usoExtendido may gather several messages, and status() always
 * builds a full verdict from a path element's chain error bits, path-check flags and revocation
 * state. Date rules parse the server's text dates through data(), which throws ErroDesktop, and
 * count whole days through diasEntre before dividing by 365.25. The CPF and CNPJ checks strip
 * punctuation and verify both modulo-11 check digits.
 */
#include "desktop/core/icpbrasil/RegrasICPBrasil.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/core/wrappers/ExcecaoDesktop.h"
#include "platform/os/FileTime.h"
#include "signing-server/interfaces/CodigosAssinador.h"

namespace orv::desktop::regras {

using orv::idioma::texto;
using orv::idioma::TTextoIdioma;
namespace codigos = orv::signing::status;

namespace {

// Wraps one finding: a fresh status raised to nivel, with mensagem as its only error line.
TCertificadoStatus achado(TNivelConformidade nivel, std::string mensagem) {
    TCertificadoStatus s;
    s.atualizarNivel(nivel);
    s.adicionarErro(std::move(mensagem));
    return s;
}

// The CryptoAPI trust error bits of a path element and their messages.
struct BitMensagem {
    std::uint32_t bit;
    const TTextoIdioma& mensagem;
};
// Each set bit in an element's chain error value adds its own message, so several bits give
// several messages in table order.
const BitMensagem kErrosCadeia[] = {
    {0x1, orv::idioma::txtICPErroTempoInvalido},
    {0x2, orv::idioma::txtICPErroTempoAninhado},
    {0x4, orv::idioma::txtICPErroRevogado},
    {0x8, orv::idioma::txtICPErroAssinaturaInvalida},
    {0x10, orv::idioma::txtICPErroUsoInvalido},
    {0x20, orv::idioma::txtICPErroRaizNaoConfiavel},
    {0x40, orv::idioma::txtICPErroRevogacaoDesconhecida},
    {0x80, orv::idioma::txtICPErroCadeiaCiclica},
    {0x100, orv::idioma::txtICPErroExtensaoInvalida},
    {0x200, orv::idioma::txtICPErroPoliticaInvalida},
    {0x400, orv::idioma::txtICPErroRestricoesBasicas},
    {0x800, orv::idioma::txtICPErroNomeInvalido},
    {0x1000, orv::idioma::txtICPErroNomeNaoSuportado},
    {0x2000, orv::idioma::txtICPErroNomeNaoDefinido},
    {0x4000, orv::idioma::txtICPErroNomeNaoPermitido},
    {0x8000, orv::idioma::txtICPErroNomeExcluido},
    {0x1000000, orv::idioma::txtICPErroLCRNaoInstalada},
    {0x2000000, orv::idioma::txtICPErroPoliticaNaoEmitida},
};
// The flags of the path check's answer.
const BitMensagem kFlagsCaminho[] = {
    {0x10000, orv::idioma::txtICPCaminhoIncompleto},
    {0x20000, orv::idioma::txtICPCTLTempoInvalido},
    {0x40000, orv::idioma::txtICPCTLAssinaturaInvalida},
    {0x80000, orv::idioma::txtICPCTLUsoInvalido},
};

// Parses the whole text as a decimal number. Empty text gives 0, and text that is not entirely a
// number gives -1; both end in the default. For example "4" gives the replaced-certificate text,
// while "4 " or "7" give the unspecified one.
const char* motivoRevogacao(const std::string& motivo) {
    int n = 0;
    if (!motivo.empty()) {
        const auto r = std::from_chars(motivo.data(), motivo.data() + motivo.size(), n);
        if (r.ec != std::errc() || r.ptr != motivo.data() + motivo.size()) n = -1;
    }
    switch (n) {
        case 1: return "Compromisso da chave";
        case 2: return "Compromisso da Autoridade Certificadora";
        case 3: return "Mudança de filiação";
        case 4: return "Certificado substituído";
        case 5: return "Cessação de operação";
        case 6: return "Certificado suspenso";
        case 8: return "Removido da CRL";
        case 9:
        case 10: return "Remoção de privilégio";
        default: return "Não especificado";
    }
}

bool digito(char c) { return c >= '0' && c <= '9'; }

// Takes a copy because it removes the first two dots and the first hyphen, so 111.444.777-35
// becomes 11144477735. A run of eleven equal digits always satisfies both check digits, which is
// why it is rejected first.
bool cpfValido(std::string v) {
    for (char alvo : {'.', '.', '-'}) {
        const std::size_t p = v.find(alvo);
        if (p != std::string::npos) v.erase(p, 1);
    }
    if (v.size() < 11) return false;
    if (v.find_first_not_of(v[0]) == std::string::npos) return false;
    for (int i = 0; i < 11; ++i)
        if (!digito(v[i])) return false;
    for (int n = 9; n <= 10; ++n) {  // the check digit at position n, over the n digits before it
        int s = 0;
        // Weights run from n+1 down to 2. For 11144477735 the first pass sums 162, 162 % 11 = 8,
        // digit 11 - 8 = 3; the second sums 204, remainder 6, digit 5; both match.
        for (int i = 0; i < n; ++i) s += (v[i] - '0') * (n + 1 - i);
        const int r = s % 11;
        // Remainders 0 and 1 give check digit 0.
        const int dv = r < 2 ? 0 : 11 - r;
        if (dv != v[n] - '0') return false;
    }
    return true;
}

// Accepts either 18 characters with the punctuation at fixed places or 14 bare characters; any
// other length is rejected. 11.222.333/0001-81 reduces to 11222333000181.
bool cnpjValido(const std::string& v) {
    std::string d;
    if (v.size() == 18) {
        if (v[2] != '.' || v[6] != '.' || v[10] != '/' || v[15] != '-') return false;
        d = v.substr(0, 2) + v.substr(3, 3) + v.substr(7, 3) + v.substr(11, 4) + v.substr(16, 2);
    } else if (v.size() == 14) {
        d = v;
    } else {
        return false;
    }
    for (char c : d)
        if (!digito(c)) return false;
    static const int kPesos1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int kPesos2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    // When s % 11 is 0 or 1, r is 11 or 10, which counts as 0. For 11222333000181 the first sum is
    // 102, giving 11 - 3 = 8, and the second is 120, giving 11 - 10 = 1; both match the last two
    // digits.
    auto dv = [&](const int* pesos, int n) {
        int s = 0;
        for (int i = 0; i < n; ++i) s += (d[i] - '0') * pesos[i];
        const int r = 11 - s % 11;
        return r > 9 ? 0 : r;
    };
    if (dv(kPesos1, 12) != d[12] - '0' || dv(kPesos2, 13) != d[13] - '0') return false;
    // Checked after the check digits: a run of one repeated digit is rejected whatever its check
    // digits say.
    return d.find_first_not_of(d[0]) != std::string::npos;
}

// Only ASCII letters, digits and the listed punctuation pass. Any byte at or above 0x80, such as
// part of an accented letter in UTF-8, is rejected.
bool caractereAssuntoPermitido(unsigned char c) {
    if (digito(static_cast<char>(c)) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    static constexpr std::string_view kOutros = " \x1b!\"#$()*+,-./:;=?@\\";
    return kOutros.find(static_cast<char>(c)) != std::string_view::npos;
}

// An unreadable date throws instead of giving a default, so the calling rule fails rather than
// judging with a wrong date.
orv::os::FileTime data(const std::string& texto) {
    const auto t = orv::os::FileTime::fromText(texto);
    if (!t) throw ErroDesktop("a date the server wrote cannot be read: \"" + texto + "\"");
    return *t;
}

}  // namespace

namespace {
// One day in FileTime ticks, counting ten million ticks per second as this constant does.
constexpr std::uint64_t kTicksPorDia = 86400ull * 10000000ull;

// Whole days from a to b, negative when b is earlier; truncated toward zero.
std::int64_t diasEntre(const orv::os::FileTime& a, const orv::os::FileTime& b) {
    // Subtracts the smaller unsigned tick count from the larger, so the difference cannot wrap,
    // and applies the sign afterwards.
    const std::uint64_t x = a.ticks(), y = b.ticks();
    return y >= x ? static_cast<std::int64_t>((y - x) / kTicksPorDia)
                  : -static_cast<std::int64_t>((x - y) / kTicksPorDia);
}
}  // namespace

// Direction is ignored: the absolute day count is divided by 365.25 and truncated. 1096 days give
// 3.0007, so 3; 1095 days give 2.998, so 2.
int anosInteiros(const std::string& de, const std::string& ate) {
    const std::int64_t dias = diasEntre(data(de), data(ate));
    return static_cast<int>(static_cast<double>(dias < 0 ? -dias : dias) / 365.25);
}

int anosAte(const orv::os::FileTime& agora, const std::string& ate) {
    // Keeps the sign and truncates toward zero: 400 days ahead gives 1, 400 days past gives -1,
    // and 300 days either way gives 0.
    return static_cast<int>(static_cast<double>(diasEntre(agora, data(ate))) / 365.25);
}

// Builds one path element's verdict in four steps: chain error bits, path-check flags, the state
// of its revocation data, then revocation itself. An information line is added only when there are
// no chain error bits.
TCertificadoStatus status(TOrvCertificadoCadeia& elemento) {
    TCertificadoStatus s;
    s.setCertificado(&elemento);
    const auto erros = static_cast<std::uint32_t>(elemento.getErroCadeia());
    if (erros == 0) s.adicionarInformacao(texto(orv::idioma::txtICPCertificadoValido));
    for (const BitMensagem& b : kErrosCadeia)
        if (erros & b.bit) {
            s.atualizarNivel(ncErro);
            s.adicionarErro(texto(b.mensagem));
        }

    // A non-negative answer is used directly as a bit mask against kFlagsCaminho.
    const int caminho = elemento.verificarCadeiaCertificacao();
    // A negative answer: the server could not build the path at all.
    const std::uint32_t flags = caminho < 0 ? 0xF0000u : static_cast<std::uint32_t>(caminho);
    // 0xF0000 is all four bits of kFlagsCaminho, so a path that could not be built reports every
    // one of those messages.
    for (const BitMensagem& b : kFlagsCaminho)
        if (flags & b.bit) {
            s.atualizarNivel(ncErro);
            s.adicionarErro(texto(b.mensagem));
        }

    const int estado = elemento.status();
    const TTextoIdioma* detalhe = nullptr;
    // The four revocation-data states raise the level only to a warning, which leaves an existing
    // error in place. Their two lines are added only when the element had no chain error bits.
    switch (estado) {
        case codigos::ERRO_EMISSOR_NAO_ENCONTRADO: detalhe = &orv::idioma::txtICPEmissorNaoCarregado; break;
        case codigos::LCR_AINDA_NAO_VALIDA: detalhe = &orv::idioma::txtICPLCRAindaNaoValida; break;
        case codigos::LCR_EXPIRADA: detalhe = &orv::idioma::txtICPLCRExpirada; break;
        case codigos::LCR_NAO_INSTALADA: detalhe = &orv::idioma::txtICPLCRAusente; break;
        default: break;
    }
    if (detalhe) {
        s.atualizarNivel(ncAlerta);
        if (erros == 0) {
            s.adicionarErro(texto(orv::idioma::txtICPRevogacaoIndeterminada));
            s.adicionarErro(texto(*detalhe));
        }
    } else if (estado == codigos::CERTIFICADO_REVOGADO) {
        s.atualizarNivel(ncErro);
        // A revoked root says nothing more: there is nobody above it to revoke it.
        if (!(elemento.getStatusCadeia() & 0x8)) {
            s.adicionarErro("Este certificado está revogado.");
            s.adicionarErro("Data de Revogação: " + elemento.getDataRevogacao());
            s.adicionarErro(std::string("Motivo de Revogação: ") + motivoRevogacao(elemento.getMotivoRevogacao()));
        }
    }
    return s;
}

// Types other than A1 to A4 give no finding. The limit is compared with whole years from
// anosInteiros, so an A3 valid for 1096 days (3 whole years) passes, while an A1 valid for 731
// days (2) fails.
Resultado validadePorTipo(const TOrvCertificado& c) {
    const std::string tipo = c.getTipoICPBrasil();
    int limite = 0;
    const char* mensagem = nullptr;
    if (tipo == "A1") {
        limite = 1;
        mensagem = "Certificados do tipo A1 só podem ter 1 ano de validade";
    } else if (tipo == "A2") {
        limite = 2;
        mensagem = "Certificados do tipo A2 só podem ter 2 anos de validade";
    } else if (tipo == "A3" || tipo == "A4") {
        limite = 3;
        mensagem = "Certificados do tipo A3 ou A4 só podem ter 3 anos de validade";
    } else {
        return std::nullopt;
    }
    if (anosInteiros(c.getDataInicio(), c.getDataTermino()) > limite) return achado(ncErro, mensagem);
    return std::nullopt;
}

// An empty CPF is a finding in itself; regrasAssinante calls this rule only when a CPF is present.
Resultado cpf(const TOrvCertificado& c) {
    const std::string v = c.getCPF();
    if (v.empty()) return achado(ncErro, "Certificado não possui CPF em sua estrutura");
    if (!cpfValido(v)) return achado(ncErro, "Certificado possui CPF inválido");
    return std::nullopt;
}

Resultado cnpj(const TOrvCertificado& c) {
    const std::string v = c.getCNPJ();
    if (v.empty()) return achado(ncErro, "Certificado não possui CNPJ em sua estrutura");
    if (!cnpjValido(v)) return achado(ncErro, "Certificado possui CNPJ inválido");
    return std::nullopt;
}

// A certificate marked as an authority needs at least 2048 bits and any other at least 1024, so
// 1536 bits fail for the former and pass for the latter.
Resultado tamanhoChave(const TOrvCertificado& c) {
    const int bits = c.getTamanhoChave();
    if (c.isAC()) {
        if (bits < 2048) return achado(ncErro, "Certificado possui o tamanho da chave menor que 2048 bits");
    } else if (bits < 1024) {
        return achado(ncErro, "Certificado possui o tamanho da chave menor que 1024 bits");
    }
    return std::nullopt;
}

// CR and LF are dropped anywhere, then spaces are trimmed at both ends only, so inner spaces stay
// and are allowed. An empty or all-space subject is reported as missing.
Resultado caracteresAssunto(const TOrvCertificado& c) {
    std::string assunto;
    for (char ch : c.getAssunto())
        if (ch != '\n' && ch != '\r') assunto += ch;
    const std::size_t ini = assunto.find_first_not_of(' ');
    if (ini == std::string::npos) return achado(ncErro, "Certificado não possui campo \"Sujeito\"");
    assunto = assunto.substr(ini, assunto.find_last_not_of(' ') - ini + 1);
    for (unsigned char ch : assunto)
        if (!caractereAssuntoPermitido(ch))
            return achado(ncErro, "Certificado possui caracteres inválidos no campo \"Sujeito\"");
    return std::nullopt;
}

// Each OID is tested by substring, so any OID containing either prefix passes, for example
// 2.16.76.1.3.1. The first other OID ends the loop with one finding, and a count of zero gives no
// finding.
Resultado nomesAlternativos(const TOrvCertificado& c) {
    const int n = c.getCountOIDSubjectAlternativeName();
    for (int i = 0; i < n; ++i) {
        const std::string oid = c.getOIDSubjectAlternativeName(i);
        if (oid.find("2.16.76.1.3") == std::string::npos && oid.find("2.16.76.1.4") == std::string::npos)
            return achado(ncErro,
                          "Certificado possui atributos em seu \"Subject Alternative Name\" não permitidos pela ICP-Brasil");
    }
    return std::nullopt;
}

// A certificate that does not end at an ICP-Brasil root only gets a warning.
Resultado emissorICPBrasil(bool raizICPBrasil) {
    if (!raizICPBrasil) return achado(ncAlerta, "Certificado não é emitido por uma AC ICP-Brasil");
    return std::nullopt;
}

Resultado restricaoCaminho(const TOrvCertificado& c) {
    if (!c.isAC() && c.isRestricaoCaminho())
        return achado(ncErro, "Certificados de entidade final não deve possuir restrições de caminho");
    return std::nullopt;
}

// Finds the certificate in its own chain by id and compares it with the next element; if it is the
// last element or is not found, there is no finding. With the issuer ending 2 whole years from
// agora and the certificate 3, 2 < 3 is an error; with both past, -3 against -2 is also an error.
Resultado validadeEmissor(TOrvCertificado& c, const orv::os::FileTime& agora) {
    const std::string id = c.getIdCertificado();
    const auto& cadeia = c.getCadeia();
    for (std::size_t i = 0; i + 1 < cadeia.size(); ++i) {
        if (cadeia[i]->getIdCertificado() != id) continue;
        if (anosAte(agora, cadeia[i + 1]->getDataTermino()) < anosAte(agora, c.getDataTermino()))
            return achado(ncErro, "Certificado possui validade maior que a de seu emissor");
        return std::nullopt;
    }
    return std::nullopt;
}

// A missing extension (zero count or no object) is one finding. Otherwise assinaturaDigital,
// naoRepudio and codificacaoChaves must all be set, and codificacaoDados, trocaChaves,
// assinaturaCertificado and assinaturaLCR must all be clear.
Resultado usoChave(const TOrvCertificado& c) {
    const TOrvUsoChave* u = c.getUsoChave();
    if (c.getCountUsoChaves() == 0 || !u) return achado(ncErro, "Certificado não possui a extensão uso da chave");
    if (!(u->assinaturaDigital && u->naoRepudio && u->codificacaoChaves) || u->codificacaoDados || u->trocaChaves ||
        u->assinaturaCertificado || u->assinaturaLCR)
        return achado(ncErro, "Certificado possui problemas na extensão uso da chave");
    return std::nullopt;
}

// Collects every finding in one status instead of stopping at the first. The four branches cover
// which of the two extensions exist; when both do, each extended purpose present is checked
// against the key-usage bits it needs.
Resultado usoExtendido(const TOrvCertificado& c) {
    const TOrvUsoExtendido* e = c.getUsoExtendido();
    const TOrvUsoChave* u = c.getUsoChave();
    TCertificadoStatus s;
    auto erro = [&s](const TTextoIdioma& m) {
        s.atualizarNivel(ncErro);
        s.adicionarErro(texto(m));
    };
    if (!e && !u) {
        erro(orv::idioma::txtICPSemUsoChave);
        erro(orv::idioma::txtICPUsoExtendidoAusente);
    } else if (e && !u) {
        erro(orv::idioma::txtICPSomentePropositos);
    } else if (!e && u) {
        erro(orv::idioma::txtICPUsoExtendidoAusente);
    } else {
        if (e->autenticacaoServidor && (!u->assinaturaDigital || (!u->codificacaoChaves && !u->trocaChaves)))
            erro(orv::idioma::txtICPUsoServerAuth);
        if (e->autenticacaoCliente && !u->assinaturaDigital) erro(orv::idioma::txtICPUsoClientAuth);
        if (e->assinaturaCodigo && !u->assinaturaDigital) erro(orv::idioma::txtICPUsoCodeSigning);
        if (e->emailSeguro && (!u->assinaturaDigital || !u->naoRepudio)) erro(orv::idioma::txtICPUsoEmailProtection);
        if (e->carimboTempo && (!u->assinaturaDigital || !u->naoRepudio)) erro(orv::idioma::txtICPUsoTimeStamping);
        if (e->assinaturaOCSP && !u->assinaturaDigital && !u->naoRepudio) erro(orv::idioma::txtICPUsoOCSPSigning);
    }
    // No error lines means no finding, even though s was built.
    if (s.getMensagensErro().empty()) return std::nullopt;
    return s;
}

// Only S1, S2 and S3 are refused; any other type gives no finding.
Resultado certificadoSigilo(const TOrvCertificado& c) {
    const std::string tipo = c.getTipoICPBrasil();
    if (tipo == "S1" || tipo == "S2" || tipo == "S3")
        return achado(ncErro, "Certificados de Sigilo não devem ser usados para assinatura digital");
    return std::nullopt;
}

// Any certificate marked as an authority fails; regrasAssinante applies this rule to the signer
// only.
Resultado flagAC(const TOrvCertificado& c) {
    if (c.isAC())
        return achado(ncErro,
                      "Certificados de entidade final a restrição \"cA\" não deve estar habilitada em suas Restrições Básicas");
    return std::nullopt;
}

// Fails only when key usage exists, allows certificate signing, and the certificate is not marked
// as an authority; a missing extension gives no finding.
Resultado usoChaveRestricoesBasicas(const TOrvCertificado& c) {
    const TOrvUsoChave* u = c.getUsoChave();
    if (u && u->assinaturaCertificado && !c.isAC())
        return achado(ncErro, "Certificados possui inconsistência entre seu Uso de Chave e suas Restrições Básicas");
    return std::nullopt;
}

}  // namespace orv::desktop::regras
