// libFuzzer target over the SignedData reader: decoding any bytes must end
// in a message or a CmsError, and a decoded message must read, verify and
// encode again without a crash, and decode again from its own encoding.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/cms/CmsError.h"
#include "platform/cms/SignedDataMessage.h"

using namespace orv::cms;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SignedDataMessage m = [&] {
        try {
            return std::optional<SignedDataMessage>(SignedDataMessage::decode(ByteView(data, size)));
        } catch (const CmsError&) {
            return std::optional<SignedDataMessage>();
        }
    }().value_or(SignedDataMessage::createDetached());

    (void)m.content();
    for (std::size_t i = 0; i < m.certificateCount(); ++i) (void)m.isX509Certificate(i);
    for (std::size_t i = 0; i < m.crlCount(); ++i) (void)m.crl(i);
    for (std::size_t i = 0; i < m.signerCount(); ++i) {
        const SignerInfo& s = m.signer(i);
        (void)s.signedAttributesForSignature();
        (void)s.signingTime();
        (void)m.findSignerCertificate(i);
        (void)m.verifySigner(i);
    }
    const Bytes encoded = m.encode();
    if (encoded.size() != m.encodedSize()) std::abort();
    // What we write must read back, with the same signers and certificates.
    try {
        const SignedDataMessage again = SignedDataMessage::decode(ByteView(encoded));
        if (again.signerCount() != m.signerCount() || again.certificateCount() != m.certificateCount() ||
            again.crlCount() != m.crlCount() || again.content() != m.content())
            std::abort();
        for (std::size_t i = 0; i < m.signerCount(); ++i) {
            const ByteView a = again.signer(i).encoded(), b = m.signer(i).encoded();
            if (a.size() != b.size() || !std::equal(a.begin(), a.end(), b.begin())) std::abort();
        }
    } catch (const CmsError&) {
        std::abort();
    }
    return 0;
}
