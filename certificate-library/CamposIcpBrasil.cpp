#include "certificate-library/CamposIcpBrasil.h"

#include <array>
#include <cstddef>

#include "platform/cms/CmsError.h"
#include "platform/cms/DerReader.h"

namespace orv::certlib {

namespace {

struct Corte {
    CamposIcpBrasil::Campo campo;
    std::size_t inicio;
    std::size_t tamanho;  // npos: to the end
};

constexpr std::size_t kTudo = std::string_view::npos;

struct Layout {
    std::string_view oid;
    // The long (51-character) layout applies to contents longer than this;
    // kTudo: one layout only.
    std::size_t limiteLongo;
    std::array<Corte, 5> curto;
    std::array<Corte, 5> longo;
    std::size_t quantidade;
};

using C = CamposIcpBrasil;

// Birth date, CPF, NIS, RG and issuing body of a person (.3.1) or of a
// company's responsible person (.3.4): an RG of 15 characters in the long
// layout, of 11 in the short one.
constexpr std::array<Corte, 5> kPessoaCurto{{
    {C::DataNascimentoTitular, 0, 8}, {C::CPF, 8, 11}, {C::NIS, 19, 11},
    {C::RG, 30, 11}, {C::OrgaoExpedidor, 41, 6}}};
constexpr std::array<Corte, 5> kPessoaLongo{{
    {C::DataNascimentoTitular, 0, 8}, {C::CPF, 8, 11}, {C::NIS, 19, 11},
    {C::RG, 30, 15}, {C::OrgaoExpedidor, 45, 6}}};

constexpr std::array<Layout, 7> kLayouts{{
    {"2.16.76.1.3.1", 47, kPessoaCurto, kPessoaLongo, 5},
    {"2.16.76.1.3.4", 47, kPessoaCurto, kPessoaLongo, 5},
    {"2.16.76.1.3.6", kTudo, {{{C::CEIPF, 0, 12}}}, {}, 1},
    {"2.16.76.1.3.7", kTudo, {{{C::CEIPJ, 0, 12}}}, {}, 1},
    {"2.16.76.1.3.2", kTudo, {{{C::NomeResponsavel, 0, kTudo}}}, {}, 1},
    {"2.16.76.1.3.3", kTudo, {{{C::CNPJ, 0, kTudo}}}, {}, 1},
    {"2.16.76.1.3.5", kTudo,
     {{{C::TituloEleitor, 0, 12}, {C::ZonaEleitoral, 12, 3}, {C::SecaoEleitoral, 15, 4},
       {C::MunicipioUF, 19, 22}}},
     {}, 4},
}};

bool utf8Valido(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n;
    }
    return true;
}

// The fields hold 8-bit text; bytes that are not UTF-8 are read as Latin-1,
// the way the Windows code page showed them, so the text stays valid UTF-8.
std::string comoUtf8(std::string_view s) {
    if (utf8Valido(s)) return std::string(s);
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x80) out.push_back(static_cast<char>(c));
        else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> CamposIcpBrasil::conteudoTexto(std::span<const std::uint8_t> v) {
    try {
        // The first element; bytes after it are not looked at.
        const orv::cms::Tlv t = orv::cms::DerReader(v).peek();
        if (!t.is(4) && !t.is(19) && !t.is(12)) return std::nullopt;
        // Four length octets already exceed any value a certificate holds.
        if (t.element.size() - t.content.size() > 6) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(t.content.data()), t.content.size());
    } catch (const orv::cms::CmsError&) {
        return std::nullopt;
    }
}

bool CamposIcpBrasil::aplicar(std::string_view oid, std::span<const std::uint8_t> valorDer) {
    const auto conteudo = conteudoTexto(valorDer);
    if (!conteudo) return false;
    return aplicarConteudo(oid, *conteudo);
}

bool CamposIcpBrasil::aplicarConteudo(std::string_view oid, std::string_view conteudo) {
    for (const auto& layout : kLayouts) {
        if (layout.oid != oid) continue;
        const bool longo = layout.limiteLongo != kTudo && conteudo.size() > layout.limiteLongo;
        const auto& cortes = longo ? layout.longo : layout.curto;
        for (std::size_t i = 0; i < layout.quantidade; ++i) {
            const Corte& c = cortes[i];
            // A field that starts past the end of a short value is empty; one
            // that runs past the end is cut there.
            campos_[c.campo] = c.inicio < conteudo.size()
                                   ? comoUtf8(conteudo.substr(c.inicio, c.tamanho))
                                   : std::string();
        }
        return true;
    }
    return false;
}

void CamposIcpBrasil::limpar() {
    for (auto& c : campos_) c.clear();
}

}  // namespace orv::certlib
