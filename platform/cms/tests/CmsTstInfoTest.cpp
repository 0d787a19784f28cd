// The TSTInfo reader both servers share: a TSTInfo assembled here field by
// field, and variants of it, each with the fault or the fields expected.
// (Tokens made by `openssl ts -reply` are read through it in the servers'
// tests.)

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/cms/DerWriter.h"
#include "platform/cms/TstInfo.h"

namespace orv::cms {
namespace {

// `t` wraps content in one DER tag-length-value through `der::tlv`, so every length below is
// computed rather than hand-written.
Bytes t(std::uint8_t tag, const Bytes& content) { return der::tlv(tag, view(content)); }
Bytes bytes(std::initializer_list<std::uint8_t> b) { return Bytes(b); }
// `cat` joins the parts in order; it builds SEQUENCE contents and appends the trailer.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The fields of a TSTInfo, each replaceable by a case.
struct Campos {
    // The defaults form a readable version-1 TSTInfo. Each case replaces fields, and an empty
    // Bytes drops that field from the encoding.
    Bytes version = t(0x02, bytes({1}));
    Bytes policy = der::oid("2.16.76.1.6.1");
    // The imprint is an AlgorithmIdentifier with NULL parameters followed by a 32-byte OCTET
    // STRING of 0xAB.
    Bytes imprint = t(0x30, cat({t(0x30, cat({der::oid("2.16.840.1.101.3.4.2.1"), der::null()})),
                                 t(0x04, Bytes(32, 0xAB))}));
    // The serial is five bytes; `low32` keeps the last four, so 01 02 03 04 05 reads as
    // 0x02030405.
    Bytes serial = t(0x02, bytes({0x01, 0x02, 0x03, 0x04, 0x05}));
    Bytes genTime = t(0x18, Bytes{'2', '0', '2', '6', '0', '1', '0', '1', '1', '2', '0', '0', '0', '0', 'Z'});
    // Accuracy holds seconds as INTEGER 1, millis as [0] 0x01F4 = 500, and micros as [1] 7, which
    // are the values asserted for the complete case.
    Bytes accuracy = t(0x30, cat({t(0x02, bytes({1})), t(0x80, bytes({0x01, 0xF4})), t(0x81, bytes({7}))}));
    Bytes ordering = t(0x01, bytes({0xFF}));
    // The leading 0x00 is a sign byte; the low 32 bits of the six-byte nonce are 0xABCDEF01.
    Bytes nonce = t(0x02, bytes({0x00, 0x89, 0xAB, 0xCD, 0xEF, 0x01}));
    // tsa is [0] holding a directoryName [4] whose Name has one RDN: the commonName OID with the
    // UTF8String "TSA".
    Bytes tsa = t(0xA0, t(0xA4, t(0x30, t(0x31, t(0x30, cat({der::oid("2.5.4.3"), t(0x0C, Bytes{'T', 'S', 'A'})}))))));
    // The single extension has no critical flag, so it is read rather than refused.
    Bytes extensions = t(0xA1, t(0x30, cat({der::oid("1.3.6.1.4.1.13579.2.2.0"), t(0x04, Bytes{'A', 'L', 'V'})})));
    Bytes trailer;  // bytes after the TSTInfo

    // The trailer sits outside the outer SEQUENCE, past its length, so it tests bytes after the
    // TSTInfo.
    Bytes encode() const {
        return cat({t(0x30, cat({version, policy, imprint, serial, genTime, accuracy, ordering, nonce, tsa, extensions})),
                    trailer});
    }
};

// A case: its name, the change applied to the default fields, and the fault the reader must
// report.
struct Caso {
    const char* nome;
    std::function<void(Campos&)> mudar;
    TstInfoFault falta;
};
// Lets gtest print a case by its name rather than as raw object bytes.
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

const Caso kCasos[] = {
    {"complete", [](Campos&) {}, TstInfoFault::None},
    {"no_optional_fields",
     [](Campos& c) { c.accuracy = c.ordering = c.nonce = c.tsa = c.extensions = {}; }, TstInfoFault::None},
    {"bytes_after_it_not_looked_at", [](Campos& c) { c.trailer = bytes({0x05, 0xFF}); }, TstInfoFault::None},
    {"version_2", [](Campos& c) { c.version = t(0x02, bytes({2})); }, TstInfoFault::Version},
    {"version_two_bytes", [](Campos& c) { c.version = t(0x02, bytes({0, 1})); }, TstInfoFault::Malformed},
    {"policy_not_an_oid", [](Campos& c) { c.policy = t(0x04, bytes({1})); }, TstInfoFault::Malformed},
    {"policy_over_100_bytes", [](Campos& c) { c.policy = t(0x06, Bytes(101, 0x01)); }, TstInfoFault::Malformed},
    {"imprint_tag_wrong", [](Campos& c) { c.imprint[0] = 0x31; }, TstInfoFault::Malformed},
    {"serial_20_bytes", [](Campos& c) { c.serial = t(0x02, Bytes(20, 0x11)); }, TstInfoFault::None},
    {"serial_21_bytes", [](Campos& c) { c.serial = t(0x02, Bytes(21, 0x11)); }, TstInfoFault::SerialTooLong},
    // 160 bits with the top bit set: the zero sign byte is not counted.
    {"serial_160_bits_with_sign_byte", [](Campos& c) { c.serial = t(0x02, cat({bytes({0}), Bytes(20, 0xFF)})); },
     TstInfoFault::None},
    {"serial_161_bits_behind_a_zero_byte",
     [](Campos& c) { c.serial = t(0x02, cat({bytes({0, 0x01}), Bytes(20, 0xFF)})); }, TstInfoFault::SerialTooLong},
    {"gentime_missing", [](Campos& c) { c.genTime = {}; }, TstInfoFault::Malformed},
    {"nonce_21_bytes", [](Campos& c) { c.nonce = t(0x02, Bytes(21, 0x22)); }, TstInfoFault::NonceTooLong},
    {"ordering_two_bytes", [](Campos& c) { c.ordering = t(0x01, bytes({0, 0})); }, TstInfoFault::Malformed},
    {"accuracy_value_over_20_bytes", [](Campos& c) { c.accuracy = t(0x30, t(0x02, Bytes(21, 1))); },
     TstInfoFault::Malformed},
    {"tsa_without_directory_name", [](Campos& c) { c.tsa = t(0xA0, t(0xA1, Bytes{})); }, TstInfoFault::Malformed},
    {"critical_extension",
     [](Campos& c) {
         // BOOLEAN TRUE between the OID and the value marks the extension critical; that is
         // expected to read as Malformed.
         c.extensions = t(0xA1, t(0x30, cat({der::oid("1.2.3.4"), t(0x01, bytes({0xFF})), t(0x04, bytes({1}))})));
     },
     TstInfoFault::Malformed},
    {"five_length_octets",
     [](Campos& c) { c.serial = bytes({0x02, 0x85, 0x00, 0x00, 0x00, 0x00, 0x01, 0x2A}); }, TstInfoFault::Malformed},
};

class CmsTstInfo : public ::testing::TestWithParam<Caso> {};

// Applies the case, encodes, and reads. The fault must match; fields are checked only when the
// read succeeds, and the optional ones only for "complete".
TEST_P(CmsTstInfo, FaultOrFields) {
    Campos campos;
    GetParam().mudar(campos);
    const Bytes der = campos.encode();
    const TstInfo info = readTstInfo(view(der));
    EXPECT_EQ(info.fault, GetParam().falta);
    // A version-2 TSTInfo is still reported with its version, not just the fault.
    if (info.fault == TstInfoFault::Version) {
        EXPECT_EQ(info.version, 2);
    }
    if (!info.ok()) return;
    EXPECT_EQ(info.version, 1);
    ASSERT_TRUE(info.imprint && info.imprintAlgorithmOid && info.serial && info.genTime && info.policy);
    EXPECT_EQ(*info.imprint, Bytes(32, 0xAB));
    // The reader gives OID contents without a tag, so they are wrapped in 0x06 again to compare
    // with `der::oid`.
    EXPECT_EQ(der::oid("2.16.840.1.101.3.4.2.1"), t(0x06, *info.imprintAlgorithmOid));
    EXPECT_EQ(*info.genTime, "20260101120000Z");
    EXPECT_EQ(t(0x06, *info.policy), der::oid("2.16.76.1.6.1"));
    // Only "complete" is checked for optional fields; other successful cases may have dropped
    // them.
    if (std::string(GetParam().nome) != "complete") return;
    EXPECT_EQ(low32(*info.serial), 0x02030405u);
    ASSERT_TRUE(info.accuracy);
    EXPECT_EQ(info.accuracy->seconds, 1u);
    EXPECT_EQ(info.accuracy->millis, 500u);
    EXPECT_EQ(info.accuracy->micros, 7u);
    EXPECT_EQ(info.ordering, true);
    ASSERT_TRUE(info.nonce);
    EXPECT_EQ(low32(*info.nonce), 0xABCDEF01u);
    EXPECT_TRUE(info.hasTsa);
    ASSERT_TRUE(info.extension);
    EXPECT_EQ(t(0x06, info.extension->oid), der::oid("1.3.6.1.4.1.13579.2.2.0"));
    EXPECT_EQ(info.extension->value, (Bytes{'A', 'L', 'V'}));
}

// Case names become test names, so each `nome` must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Casos, CmsTstInfo, ::testing::ValuesIn(kCasos),
                         [](const auto& i) { return std::string(i.param.nome); });

// Every cut of a TSTInfo is refused inside its bytes, the fields read before
// the cut kept; an indefinite length is refused too.
TEST(CmsTstInfoBounds, CutsAndIndefiniteLengths) {
    // Every prefix from 0 to size − 1 bytes is tried, including the empty input.
    const Bytes inteiro = Campos().encode();
    for (std::size_t n = 0; n < inteiro.size(); ++n) {
        const Bytes corte(inteiro.begin(), inteiro.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(readTstInfo(view(corte)).fault, TstInfoFault::Malformed) << n;
    }
    // With the optional fields gone, the outer length fits in the single byte at index 1, so
    // replacing it shifts nothing else.
    Campos curto;  // without its optional fields: a short-form outer length
    curto.accuracy = curto.ordering = curto.nonce = curto.tsa = curto.extensions = {};
    Bytes indefinido = curto.encode();
    ASSERT_LT(indefinido[1], 0x80);
    ASSERT_EQ(readTstInfo(view(indefinido)).fault, TstInfoFault::None);
    indefinido[1] = 0x80;  // turned indefinite, closed by end-of-contents octets
    // End-of-contents octets make the bytes complete under BER, so the refusal comes from the
    // indefinite form alone.
    indefinido.insert(indefinido.end(), {0, 0});
    EXPECT_EQ(readTstInfo(view(indefinido)).fault, TstInfoFault::Malformed);
    // The caller's limits hold: eight significant bytes of serial number at most.
    Campos nove;
    nove.serial = t(0x02, Bytes(9, 0x33));
    // Nine bytes of 0x33 have their top bit clear, so all nine are significant and exceed the
    // limit of 8.
    EXPECT_EQ(readTstInfo(view(nove.encode()), {.maxSerialBytes = 8}).fault, TstInfoFault::SerialTooLong);
    // 0x83 has its top bit set and needs the leading zero; 9 bytes are encoded but only 8 count.
    nove.serial = t(0x02, cat({bytes({0}), Bytes(8, 0x83)}));  // 64 bits behind a sign byte
    EXPECT_EQ(readTstInfo(view(nove.encode()), {.maxSerialBytes = 8}).fault, TstInfoFault::None);
}

}  // namespace
}  // namespace orv::cms
