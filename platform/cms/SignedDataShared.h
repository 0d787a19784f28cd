#pragma once
// What the SignedData files share: certificate handles and look-ups, and the
// digest of a content. Internal to platform/cms; not installed.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

#include "platform/cms/Bytes.h"
#include "platform/cms/ContentSource.h"
#include "platform/cms/DigestAlgorithm.h"

namespace orv::cms::detail {

using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;

bool issuerAndSerialOf(ByteView certificate, ByteView& issuer, ByteView& serial);
X509Ptr parseCertificate(ByteView der);
Bytes digestOf(DigestAlgorithm algorithm, const ContentSource& content);

}  // namespace orv::cms::detail
