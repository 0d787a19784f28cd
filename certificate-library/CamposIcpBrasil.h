#pragma once
// The ICP-Brasil fields carried as other-names of a certificate's subject
// alternative name (CPF, RG, birth date, CNPJ, voter title, ...), cut at fixed
// offsets out of each other-name's string value by one table.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orv::certlib {

class CamposIcpBrasil {
public:
    // In the order the certificate keeps them.
    enum Campo {
        CPF = 0, RG, DataNascimentoTitular, NIS, OrgaoExpedidor, CEIPF, CEIPJ, CNPJ,
        NomeResponsavel, TituloEleitor, ZonaEleitoral, SecaoEleitoral, MunicipioUF,
        QUANTIDADE_CAMPOS
    };

    // The content of an other-name value: a DER OCTET STRING (4),
    // PrintableString (19) or UTF8String (12), short or long length form,
    // the length bounded by the bytes held. nullopt for any other tag or a
    // length that runs past the end.
    static std::optional<std::string> conteudoTexto(std::span<const std::uint8_t> valorDer);

    // Sets the fields that other-name `oid` carries from its value's DER.
    // true when `oid` is one of the ICP-Brasil other-names and its value
    // could be read (so its fields were set); false otherwise.
    bool aplicar(std::string_view oid, std::span<const std::uint8_t> valorDer);
    // The same from the content text.
    bool aplicarConteudo(std::string_view oid, std::string_view conteudo);

    const std::string& get(Campo campo) const { return campos_[campo]; }
    void limpar();

private:
    std::string campos_[QUANTIDADE_CAMPOS];
};

}  // namespace orv::certlib
