// libFuzzer target: distinguished names and the CRL issuer record built
// from them.
#include <cstddef>
#include <cstdint>

#include "certificate-library/EmissorCRL.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/DistinguishedName.h"

// Each input is parsed as the DER of a distinguished name. A CryptError from the parse or from any
// later step ends that input quietly; every path that reaches the end returns 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orv::crypt;
    try {
        auto n = DistinguishedName::fromDer(ByteView(data, size));
        // Each of the three string forms is rendered with CR-LF separators in reversed order, and
        // X500 is rendered once more with default flags.
        for (auto tipo : {NameStringType::Simple, NameStringType::Oid, NameStringType::X500})
            (void)n.toString(tipo, NameStringFlags{.separator = NameStringFlags::Separator::CrLf, .reverse = true});
        (void)n.toString(NameStringType::X500);
        (void)n.values("2.5.4.3");
        (void)n.equalsCanonical(n);
        // The CRL issuer record is built from the name that was just parsed.
        orv::certlib::EmissorCRL e(n);
        (void)e.getNome();
    } catch (const CryptError&) {
    }
    return 0;
}
