// Every public header compiles on its own.
#include "platform/crypt/Bytes.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/ChainEngine.h"
#include "platform/crypt/ChainParameters.h"
#include "platform/crypt/ChainResult.h"
#include "platform/crypt/CrlContext.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/DefaultPrompt.h"
#include "platform/crypt/DigestAlgorithm.h"
#include "platform/crypt/DistinguishedName.h"
#include "platform/crypt/ExtensionDecoder.h"
#include "platform/crypt/ExtensionValues.h"
#include "platform/crypt/KeyProvider.h"
#include "platform/crypt/KeyProviderLink.h"
#include "platform/crypt/Pkcs11KeyProvider.h"
#include "platform/crypt/Pkcs12Importer.h"
#include "platform/crypt/PrivateKey.h"
#include "platform/crypt/PropertyBag.h"
#include "platform/crypt/Secret.h"
#include "platform/crypt/StoreScope.h"
#include "platform/crypt/TokenErrorTable.h"
#include "platform/crypt/TrustGate.h"
#include "platform/crypt/TrustStatus.h"
#include "platform/crypt/VerifyErrorTable.h"

namespace orv::crypt {
// The compiler checks these, so mapVerifyError and the table must stay usable in constant
// expressions, and a revoked certificate must keep mapping to the Revoked element bit.
static_assert(mapVerifyError(X509_V_ERR_CERT_REVOKED).elementBits == trust::Revoked);
// If the array's declared size exceeds its listed entries, the tail is zero-filled and back() no
// longer holds the last listed error, so a wrong size fails the build.
static_assert(verifyErrorTable.back().verifyError == X509_V_ERR_UNHANDLED_CRITICAL_CRL_EXTENSION,
              "table size must match its entries");
// The same size check for the token table: its last listed entry must be the one at back().
static_assert(tokenErrorTable.back().returnValue == 0x190 /* CKR_CRYPTOKI_NOT_INITIALIZED */,
              "table size must match its entries");
// A wrong PIN maps to BadPassphrase, the same code decodeKey throws for a wrong file-key
// passphrase, so callers handle both kinds of key alike.
static_assert(tokenErrorCode(0xA0 /* CKR_PIN_INCORRECT */) == CryptErrc::BadPassphrase);
}  // namespace orv::crypt
