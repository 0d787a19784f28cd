#include "signing-server/engine/AtributosAssinados.h"

#include "platform/cms/DerWriter.h"
#include "platform/com/Bstr.h"

namespace orv::signing {

std::vector<std::uint8_t> utf16leDeUtf8(std::string_view utf8) {
    const std::u16string unidades = orv::com::utf16FromUtf8(utf8);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(unidades.size() * 2);
    for (char16_t u : unidades) {
        bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return bytes;
}

namespace {
orv::cms::Attribute atributoTexto(std::string_view oid, std::string_view texto) {
    const std::vector<std::uint8_t> valor = utf16leDeUtf8(texto);
    return orv::cms::Attribute::make(oid, {orv::cms::der::octetString(orv::cms::ByteView(valor))});
}
}  // namespace

orv::cms::Attribute atributoNomeDocumento(std::string_view nomeUtf8) {
    return atributoTexto(OID_NOME_DOCUMENTO, nomeUtf8);
}

orv::cms::Attribute atributoDescricaoDocumento(std::string_view descricaoUtf8) {
    return atributoTexto(OID_DESCRICAO_DOCUMENTO, descricaoUtf8);
}

}  // namespace orv::signing
