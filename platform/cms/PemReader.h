#pragma once
// The one reader of PEM text ("-----BEGIN <label>-----", Base64 lines,
// "-----END <label>-----"): certificates, CRLs, keys and armoured signatures
// all come through it, so every caller meets the same edge cases the same way
// and says what went wrong in its own terms (its own error code) from a
// precise fault.
//
// Lines may end in LF or CRLF; spaces and tabs around the marker lines and
// the Base64 lines are ignored, as is any text before, between and after the
// blocks. RFC 1421 header lines ("Proc-Type: ...", ended by an empty line)
// are skipped and reported. Nothing is copied but the label and the decoded
// bytes: `body` points into the text given, which must outlive it.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cms/Bytes.h"

namespace orv::cms {

enum class PemFault {
    None,
    NoPem,          // no BEGIN marker (with a wanted label) in the text
    BadBeginLine,   // a BEGIN marker whose label is not closed by "-----" (on its line, unless markersAnywhere)
    Unterminated,   // a block without its END marker
    LabelMismatch,  // the END marker names another label than its BEGIN marker
    UnwantedLabel,  // the first block carries a label not asked for (OtherLabels::Refuse)
    BadBase64,      // the body is not Base64 (strict: alphabet, padding, whitespace only between characters)
    TooLarge,       // the text is longer than PemOptions::maxText
};

// Short English words for a fault, for messages and logs.
const char* describe(PemFault fault);

struct PemBlock {
    std::string label;
    std::string_view body;  // the Base64 text between the marker lines (headers excluded), as held
    Bytes der;              // the body decoded; empty when PemOptions::decode is false
    bool hasHeaders = false;  // RFC 1421 header lines came before the body (an encrypted traditional key)
};

struct PemOptions {
    // Blocks with other labels are skipped (still read and checked); empty
    // means every label is wanted.
    std::vector<std::string_view> labels;
    enum class OtherLabels { Skip, Refuse } otherLabels = OtherLabels::Skip;
    // The text is refused whole when longer.
    std::size_t maxText = std::size_t{64} << 20;
    // Stop after this many wanted blocks.
    std::size_t maxBlocks = static_cast<std::size_t>(-1);
    // Markers may start anywhere in a line, not only at its start (after
    // spaces): for readers that always found them by a text search.
    bool markersAnywhere = false;
    // Decode the bodies (strictly). A caller with a Base64 rule of its own
    // turns this off and decodes `body` itself.
    bool decode = true;
};

struct PemResult {
    PemFault fault = PemFault::None;
    // The wanted blocks read before the fault (all of them without one).
    std::vector<PemBlock> blocks;
    // Where in the text the fault was found, and the label of the block at
    // fault when it has one.
    std::size_t faultOffset = 0;
    std::string faultLabel;

    bool ok() const { return fault == PemFault::None; }
};

PemResult readPem(std::string_view text, const PemOptions& options = {});

// The strict Base64 decoder the reader uses: the standard alphabet, "=" only
// as the padding of the last group, whitespace (space, tab, CR, LF) allowed
// between characters. False on anything else.
bool decodeBase64Strict(std::string_view text, Bytes& out);

}  // namespace orv::cms
