#include "platform/cms/PemReader.h"

#include <algorithm>
#include <array>

namespace orv::cms {

namespace {

constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kEnd = "-----END ";
constexpr std::string_view kDashes = "-----";

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isSpace(char c) { return isBlank(c) || c == '\r' || c == '\n'; }

constexpr std::array<signed char, 256> kBase64Value = [] {
    std::array<signed char, 256> t{};
    t.fill(-1);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    return t;
}();

// One line of the text: [start, end) without its LF (nor the CR before it);
// `next` is where the following line starts.
struct Line {
    std::size_t start = 0, end = 0, next = 0;
};

Line lineAt(std::string_view text, std::size_t pos) {
    Line l;
    l.start = pos;
    const std::size_t lf = text.find('\n', pos);
    l.next = lf == std::string_view::npos ? text.size() : lf + 1;
    l.end = lf == std::string_view::npos ? text.size() : lf;
    return l;
}

// The line without the spaces, tabs and CR around it.
std::string_view trimmed(std::string_view text, const Line& l) {
    std::size_t a = l.start, b = l.end;
    while (a < b && isBlank(text[a])) ++a;
    while (b > a && (isBlank(text[b - 1]) || text[b - 1] == '\r')) --b;
    return text.substr(a, b - a);
}

// Where the next line starting with `marker` (after blanks) begins its
// marker, at or after `pos`; npos when none.
std::size_t findMarkerLine(std::string_view text, std::size_t pos, std::string_view marker) {
    while (pos < text.size()) {
        const Line l = lineAt(text, pos);
        std::size_t a = l.start;
        while (a < l.end && isBlank(text[a])) ++a;
        if (text.substr(a, l.end - a).starts_with(marker)) return a;
        pos = l.next;
    }
    return std::string_view::npos;
}

struct Reader {
    std::string_view text;
    const PemOptions& options;
    PemResult result;

    void fail(PemFault fault, std::size_t at) {
        result.fault = fault;
        result.faultOffset = at;
    }

    bool wanted(std::string_view label) const {
        return options.labels.empty() ||
               std::find(options.labels.begin(), options.labels.end(), label) != options.labels.end();
    }

    // The BEGIN marker at `begin`: its label and where the body starts.
    // False (with the fault set) when the label is not closed on its line.
    bool readBeginMarker(std::size_t begin, std::string_view& label, std::size_t& bodyStart) {
        const std::size_t labelStart = begin + kBegin.size();
        if (options.markersAnywhere) {
            const std::size_t close = text.find(kDashes, labelStart);
            if (close == std::string_view::npos) return fail(PemFault::BadBeginLine, begin), false;
            label = text.substr(labelStart, close - labelStart);
            bodyStart = close + kDashes.size();
            return true;
        }
        const Line l = lineAt(text, begin);
        const std::string_view line = trimmed(text, Line{begin, l.end, l.next});
        if (line.size() < kBegin.size() + kDashes.size() || !line.ends_with(kDashes))
            return fail(PemFault::BadBeginLine, begin), false;
        label = line.substr(kBegin.size(), line.size() - kBegin.size() - kDashes.size());
        bodyStart = l.next;
        return true;
    }

    // The END marker of `label` after `bodyStart`: where the body ends and
    // where reading goes on. False (with the fault set) when there is none.
    bool readEndMarker(std::size_t begin, std::string_view label, std::size_t bodyStart, std::size_t& bodyEnd,
                       std::size_t& after) {
        const std::string endMarker = std::string(kEnd).append(label).append(kDashes);
        if (options.markersAnywhere) {
            bodyEnd = text.find(endMarker, bodyStart);
            if (bodyEnd == std::string_view::npos) return fail(PemFault::Unterminated, begin), false;
            after = bodyEnd + endMarker.size();
            return true;
        }
        for (std::size_t pos = bodyStart; pos < text.size();) {
            const Line l = lineAt(text, pos);
            const std::string_view line = trimmed(text, l);
            if (line.starts_with(kBegin)) break;
            if (line.starts_with(kEnd)) {
                if (line != endMarker) return fail(PemFault::LabelMismatch, l.start), false;
                bodyEnd = l.start;
                after = l.next;
                return true;
            }
            pos = l.next;
        }
        return fail(PemFault::Unterminated, begin), false;
    }

    // RFC 1421 headers: when the first line of the body holds a colon, the
    // lines up to the first empty one. False when no empty line ends them.
    bool skipHeaders(PemBlock& block) {
        const std::string_view body = block.body;
        const std::size_t firstLf = body.find('\n');
        const std::string_view first = body.substr(0, firstLf);
        if (first.find(':') == std::string_view::npos) return true;
        block.hasHeaders = true;
        for (std::size_t pos = 0; pos < body.size();) {
            const Line l = lineAt(body, pos);
            if (trimmed(body, l).empty()) {
                block.body = body.substr(l.next);
                return true;
            }
            pos = l.next;
        }
        return false;
    }

    void run() {
        if (text.size() > options.maxText) return fail(PemFault::TooLarge, options.maxText);
        std::size_t pos = 0;
        while (result.blocks.size() < options.maxBlocks) {
            const std::size_t begin =
                options.markersAnywhere ? text.find(kBegin, pos) : findMarkerLine(text, pos, kBegin);
            if (begin == std::string_view::npos) break;
            std::string_view label;
            std::size_t bodyStart = 0, bodyEnd = 0, after = 0;
            if (!readBeginMarker(begin, label, bodyStart)) return;
            result.faultLabel = std::string(label);  // kept only when a fault follows
            const bool keep = wanted(label);
            if (!keep && options.otherLabels == PemOptions::OtherLabels::Refuse)
                return fail(PemFault::UnwantedLabel, begin);
            if (!readEndMarker(begin, label, bodyStart, bodyEnd, after)) return;
            PemBlock block;
            block.label = std::string(label);
            block.body = text.substr(bodyStart, bodyEnd - bodyStart);
            if (!skipHeaders(block)) return fail(PemFault::BadBase64, bodyStart);
            if (options.decode && !decodeBase64Strict(block.body, block.der)) return fail(PemFault::BadBase64, bodyStart);
            if (keep) result.blocks.push_back(std::move(block));
            result.faultLabel.clear();
            pos = after;
        }
        if (result.blocks.empty()) fail(PemFault::NoPem, text.size());
    }
};

}  // namespace

const char* describe(PemFault fault) {
    switch (fault) {
    case PemFault::None: return "no fault";
    case PemFault::NoPem: return "no PEM block";
    case PemFault::BadBeginLine: return "a PEM BEGIN line is not closed";
    case PemFault::Unterminated: return "a PEM block is not terminated";
    case PemFault::LabelMismatch: return "a PEM END line names another label";
    case PemFault::UnwantedLabel: return "a PEM block of another kind";
    case PemFault::BadBase64: return "a PEM block is not Base64";
    case PemFault::TooLarge: return "the PEM text is too large";
    }
    return "unknown PEM fault";
}

bool decodeBase64Strict(std::string_view text, Bytes& out) {
    out.clear();
    out.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    int inGroup = 0;    // characters of the current group of four, padding included
    int padding = 0;    // "=" seen; only padding and whitespace may follow the first
    for (const char c : text) {
        if (isSpace(c)) continue;
        if (c == '=') {
            if (inGroup < 2 || ++padding > 2) return false;
            ++inGroup;
        } else {
            const int v = kBase64Value[static_cast<unsigned char>(c)];
            if (v < 0 || padding > 0) return false;
            group = (group << 6) | static_cast<std::uint32_t>(v);
            ++inGroup;
        }
        if (inGroup == 4) {
            group <<= 6 * padding;
            out.push_back(static_cast<std::uint8_t>(group >> 16));
            if (padding < 2) out.push_back(static_cast<std::uint8_t>(group >> 8));
            if (padding < 1) out.push_back(static_cast<std::uint8_t>(group));
            group = 0;
            inGroup = 0;
            if (padding) padding = 3;  // the text must end here (whitespace aside)
        }
    }
    return inGroup == 0;
}

PemResult readPem(std::string_view text, const PemOptions& options) {
    Reader reader{text, options, {}};
    reader.run();
    return std::move(reader.result);
}

}  // namespace orv::cms
