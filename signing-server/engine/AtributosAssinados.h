#pragma once
// The signed attributes this server writes besides content type, message
// digest and signing time (which the CMS codec adds): the document's name and
// its description. Each is one OCTET STRING holding the text as UTF-16
// little-endian code units without a terminator; the text arrives as UTF-8
// and is converted properly, so that a name such as "Relatório.pdf" reads
// back as written (a byte-by-byte widening would turn every accented letter
// into two wrong characters).

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/cms/SignerInfo.h"

namespace orv::signing {

inline constexpr std::string_view OID_NOME_DOCUMENTO = "1.3.6.1.4.1.311.88.2.1";
inline constexpr std::string_view OID_DESCRICAO_DOCUMENTO = "1.3.6.1.4.1.311.88.2.2";

orv::cms::Attribute atributoNomeDocumento(std::string_view nomeUtf8);
orv::cms::Attribute atributoDescricaoDocumento(std::string_view descricaoUtf8);

}  // namespace orv::signing
