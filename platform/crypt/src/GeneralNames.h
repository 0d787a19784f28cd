#pragma once
// GeneralName decoding shared by the extension decoders. Private.

#include <vector>

#include "Der.h"
#include "platform/crypt/ExtensionValues.h"

namespace orv::crypt::der {

GeneralName generalName(const Tlv& tlv);
// The content of a GeneralNames SEQUENCE (or of an IMPLICIT [n] holding one).
std::vector<GeneralName> generalNames(ByteView content);

}  // namespace orv::crypt::der
