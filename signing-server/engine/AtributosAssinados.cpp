/*
 * Builds the document name and description attributes through one helper that wraps the text in a
 * single OCTET STRING value.
 */
#include "signing-server/engine/AtributosAssinados.h"

#include "platform/cms/DerWriter.h"
#include "platform/com/Bstr.h"

namespace orv::signing {

namespace {
orv::cms::Attribute atributoTexto(std::string_view oid, std::string_view texto) {
    // UTF-8 becomes UTF-16LE bytes here; valor outlives the ByteView that octetString reads.
    const std::vector<std::uint8_t> valor = orv::com::utf16leFromUtf8(texto);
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
