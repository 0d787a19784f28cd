/*
 * Converts between bytes and text for the library: Base64 in 76-character CR LF lines, hexadecimal
 * in both directions, big-endian bytes to decimal digits, and DER object-identifier content to
 * dotted arcs. Each function makes one pass over its input and keeps nothing between calls. The
 * only shared data are the Base64 alphabet and the reverse table built from it at compile time.
 * Length checks run first and throw std::length_error through recusarSe before any output is
 * built. NumeroDecimal serves only oidParaTexto, which hands an arc over to it once the arc no
 * longer fits 64 bits.
 */
#include "certificate-library/Codificacao.h"

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace orv::certlib {

namespace {

// Index i holds the character for the 6-bit value i. Encoding indexes this table directly, and
// tabelaDecodificacao inverts it.
constexpr char kAlfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Characters per output line. 76 / 4 gives 19 complete groups per line, which is the divisor in
// the size formula of codificarBase64.
constexpr int kLinha = 76;

// Every byte value outside the alphabet maps to -1, including '=', CR and LF. decodificarBase64
// tells those apart by testing the character itself.
constexpr std::array<std::int8_t, 256> tabelaDecodificacao() {
    std::array<std::int8_t, 256> t{};
    for (auto& v : t) v = -1;
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlfabeto[i])] = static_cast<std::int8_t>(i);
    return t;
}
// Built once at compile time, so decoding costs one table lookup per character.
constexpr auto kValor = tabelaDecodificacao();

// Gives -1 for anything that is not a digit of either case. hexParaBinario then handles blanks and
// other characters separately.
int valorHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The single place where oversized input becomes std::length_error. o_que is the exception
// message.
void recusarSe(bool excede, const char* o_que) {
    if (excede) throw std::length_error(o_que);
}

// Decimal text of a number of any size, built in base 10^9 limbs; OIDs may
// carry arcs far wider than 64 bits (2.25 UUID arcs, hostile tokens).
class NumeroDecimal {
public:
    // Zero leaves the limb list empty, which escrever prints as "0".
    explicit NumeroDecimal(std::uint64_t v) {
        while (v) {
            membros_.push_back(static_cast<std::uint32_t>(v % kBase));
            v /= kBase;
        }
    }
    // Computes this * fator + parcela limb by limb. Each limb is below 10^9 and the only factor
    // used is 128, so each product plus carry stays far inside 64 bits. Any carry left over opens
    // new limbs at the top.
    void multiplicarSomar(std::uint32_t fator, std::uint32_t parcela) {
        std::uint64_t vaiUm = parcela;
        for (auto& m : membros_) {
            const std::uint64_t v = static_cast<std::uint64_t>(m) * fator + vaiUm;
            m = static_cast<std::uint32_t>(v % kBase);
            vaiUm = v / kBase;
        }
        while (vaiUm) {
            membros_.push_back(static_cast<std::uint32_t>(vaiUm % kBase));
            vaiUm /= kBase;
        }
    }
    // Only called with values known to be >= n.
    void subtrair(std::uint32_t n) {
        // The borrow starts at the lowest limb and stops as soon as a limb absorbs it.
        std::int64_t emprestimo = n;
        for (auto& m : membros_) {
            std::int64_t v = static_cast<std::int64_t>(m) - emprestimo;
            emprestimo = 0;
            if (v < 0) {
                v += kBase;
                emprestimo = 1;
            }
            m = static_cast<std::uint32_t>(v);
            if (!emprestimo) break;
        }
        while (!membros_.empty() && membros_.back() == 0) membros_.pop_back();
    }
    // The top limb is written bare and each lower limb is padded to nine digits. For example,
    // limbs {5, 1} (least first) give "1" then "000000005", which is 1000000005. This is why
    // subtrair strips zero top limbs: a zero there would print as a leading "0".
    void escrever(std::string& saida) const {
        if (membros_.empty()) {
            saida += '0';
            return;
        }
        saida += std::to_string(membros_.back());
        for (std::size_t i = membros_.size() - 1; i-- > 0;) {
            const std::string parte = std::to_string(membros_[i]);
            saida.append(9 - parte.size(), '0');
            saida += parte;
        }
    }

private:
    static constexpr std::uint64_t kBase = 1'000'000'000;
    std::vector<std::uint32_t> membros_;  // least significant first; empty is zero
};

}  // namespace

std::string codificarBase64(std::span<const std::uint8_t> bytes) {
    const std::uint64_t n = bytes.size();
    // Line ends follow only complete groups: one CR LF per 19 of them.
    const std::uint64_t tamanho = (n + 2) / 3 * 4 + (n / 3) / (kLinha / 4) * 2;
    // Both the input size and the computed text size must fit a signed 32-bit length. Example: 57
    // bytes make 19 groups, so 76 characters plus 2 for CR LF, 78 in all. 58 bytes give 82,
    // because the padded group lands after the line break.
    recusarSe(n > static_cast<std::uint64_t>(INT32_MAX) || tamanho > static_cast<std::uint64_t>(INT32_MAX),
              "Base64 text longer than a signed 32-bit length");
    std::string texto;
    texto.reserve(static_cast<std::size_t>(tamanho));

    std::size_t i = 0;
    int linha = 0;
    // Each complete 3-byte group is packed into 24 bits and split into four 6-bit indexes, high
    // bits first.
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        texto += kAlfabeto[(v >> 18) & 63];
        texto += kAlfabeto[(v >> 12) & 63];
        texto += kAlfabeto[(v >> 6) & 63];
        texto += kAlfabeto[v & 63];
        linha += 4;
        // After 19 groups a CR LF closes the line. The tail group below never adds one, so the
        // text ends with CR LF only when the byte count is a non-zero multiple of 57.
        if (linha == kLinha) {
            texto += "\r\n";
            linha = 0;
        }
    }
    const std::size_t resto = bytes.size() - i;
    if (resto) {
        // One leftover byte gives two characters and "=="; two give three characters and "=". The
        // missing low bits are zero.
        const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (resto == 2 ? std::uint32_t{bytes[i + 1]} << 8 : 0);
        texto += kAlfabeto[(v >> 18) & 63];
        texto += kAlfabeto[(v >> 12) & 63];
        texto += resto == 2 ? kAlfabeto[(v >> 6) & 63] : '=';
        texto += '=';
    }
    return texto;
}

// Example: bytes 01 00 (256). The first pass leaves 00 19 with remainder 6, the second leaves 00
// 02 with 5, and the third gives 2. The digits "652" are then reversed to "256". Zero, or no bytes
// at all, leaves the loop at once and gives "".
std::string binarioParaDecimal(std::span<const std::uint8_t> bytes) {
    // Long division by 10, one decimal digit per pass.
    std::vector<std::uint8_t> resto(bytes.begin(), bytes.end());
    std::string digitos;
    std::size_t inicio = 0;
    for (;;) {
        while (inicio < resto.size() && resto[inicio] == 0) ++inicio;
        if (inicio == resto.size()) break;
        // carry stays below 10, so (carry << 8) | byte stays below 2560.
        unsigned carry = 0;
        for (std::size_t k = inicio; k < resto.size(); ++k) {
            const unsigned atual = (carry << 8) | resto[k];
            resto[k] = static_cast<std::uint8_t>(atual / 10);
            carry = atual % 10;
        }
        digitos.push_back(static_cast<char>('0' + carry));
    }
    return std::string(digitos.rbegin(), digitos.rend());
}

std::vector<std::uint8_t> decodificarBase64(std::string_view texto, bool* caracterInvalido) {
    recusarSe(texto.size() > static_cast<std::size_t>(INT32_MAX), "Base64 text longer than a signed 32-bit length");
    std::vector<std::uint8_t> saida;
    // This is enough for a text of whole groups. Skipped characters only cost spare capacity.
    saida.reserve(texto.size() / 4 * 3 + 3);
    std::uint32_t grupo = 0;
    int noGrupo = 0;
    for (const char c : texto) {
        // '=' ends the data even in the middle of a group. Anything after it is ignored.
        if (c == '=') break;
        const int v = kValor[static_cast<unsigned char>(c)];
        if (v < 0) {
            if (c != '\r' && c != '\n' && caracterInvalido) *caracterInvalido = true;
            continue;
        }
        grupo = (grupo << 6) | static_cast<std::uint32_t>(v);
        if (++noGrupo == 4) {
            saida.push_back(static_cast<std::uint8_t>(grupo >> 16));
            saida.push_back(static_cast<std::uint8_t>(grupo >> 8));
            saida.push_back(static_cast<std::uint8_t>(grupo));
            grupo = 0;
            noGrupo = 0;
        }
    }
    // Three characters hold 18 bits: >>10 and >>2 take the top two bytes and drop 2 padding bits.
    // Two characters hold 12 bits, and >>4 takes one byte. A lone character's 6 bits are dropped.
    if (noGrupo == 3) {
        saida.push_back(static_cast<std::uint8_t>(grupo >> 10));
        saida.push_back(static_cast<std::uint8_t>(grupo >> 2));
    } else if (noGrupo == 2) {
        saida.push_back(static_cast<std::uint8_t>(grupo >> 4));
    }
    return saida;
}

int hexParaBinario(std::string_view texto, std::vector<std::uint8_t>& saida) {
    // The count is returned as an int: refuse what it could not express.
    recusarSe(texto.size() > static_cast<std::size_t>(INT32_MAX), "hexadecimal text longer than a signed 32-bit length");
    saida.clear();
    saida.reserve(texto.size() / 2 + 1);
    std::uint8_t atual = 0;
    int digitos = 0;
    for (const char c : texto) {
        const int v = valorHex(c);
        if (v >= 0) {
            // Nibbles shift in high first, so "AB" gives 0xAB. A single pending digit "C", pushed
            // at a blank or at the end, gives 0x0C.
            atual = static_cast<std::uint8_t>((atual << 4) | v);
            if (++digitos == 2) {
                saida.push_back(atual);
                atual = 0;
                digitos = 0;
            }
        } else if (c == ' ') {
            if (digitos == 1) {
                saida.push_back(atual);
                atual = 0;
                digitos = 0;
            }
        } else {
            if (digitos == 1) saida.push_back(atual);
            return ERRO_HEXADECIMAL;
        }
    }
    if (digitos == 1) saida.push_back(atual);
    // The count equals saida.size(), which the INT32_MAX check above keeps within an int.
    return static_cast<int>(saida.size());
}

std::string binarioParaHex(std::span<const std::uint8_t> bytes) {
    // The output has two characters per byte, so the byte count is limited to half of INT32_MAX.
    recusarSe(bytes.size() > static_cast<std::size_t>(INT32_MAX) / 2,
              "hexadecimal text longer than a signed 32-bit length");
    static constexpr char kDigitos[] = "0123456789ABCDEF";
    std::string texto;
    texto.resize(bytes.size() * 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        texto[2 * i] = kDigitos[bytes[i] >> 4];
        texto[2 * i + 1] = kDigitos[bytes[i] & 15];
    }
    return texto;
}

std::string oidParaTexto(std::span<const std::uint8_t> der) {
    std::string texto;
    std::size_t i = 0;
    bool primeiro = true;
    // Each pass reads one subidentifier in base 128, 7 bits per byte with the high groups first. A
    // set top bit means another byte follows.
    while (i < der.size()) {
        // Common arcs fit 64 bits; wider ones continue in decimal limbs.
        std::uint64_t curto = 0;
        std::optional<NumeroDecimal> longo;
        std::uint8_t b;
        do {
            b = der[i++];
            // Before a shift by 7 would push bits past 64, the value moves into NumeroDecimal and
            // keeps growing there.
            if (!longo && curto >> 57) longo.emplace(curto);
            if (longo) longo->multiplicarSomar(128, b & 0x7F);
            else curto = (curto << 7) | (b & 0x7F);
        } while ((b & 0x80) && i < der.size());
        if (primeiro) {
            primeiro = false;
            // Example 2A 86 48: 0x2A is 42, which picks base 40, so the text starts "1." with arc
            // 2. Then (6 << 7) | 0x48 = 840, giving "1.2.840". A long first value is always above
            // 80, so it takes the "2." branch and the precondition of subtrair holds.
            const std::uint32_t base = longo || curto >= 80 ? 80 : curto >= 40 ? 40 : 0;
            texto += base == 0 ? "0." : base == 40 ? "1." : "2.";
            if (longo) longo->subtrair(base);
            else curto -= base;
        } else {
            texto += '.';
        }
        if (longo) longo->escrever(texto);
        else texto += std::to_string(curto);
    }
    return texto;
}

}  // namespace orv::certlib
