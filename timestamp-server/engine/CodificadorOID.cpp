/*
 * Turns dotted OID text into the hexadecimal DER content bytes of an OBJECT IDENTIFIER. oidParaDER
 * splits the text at each dot and reads each piece with lerArco. It joins the first two arcs as 40
 * × first + second, and base128 appends that value and every later arc as 7-bit groups. The
 * finished byte vector goes to binarioParaHex.
 */
#include "timestamp-server/engine/CodificadorOID.h"

#include <climits>
#include <cstdint>
#include <vector>

#include "certificate-library/Codificacao.h"

namespace orv::tspk {

namespace {

// atoi over one arc: blanks, an optional sign, then digits; no digit gives 0.
// Saturates instead of overflowing, and keeps the 32-bit value the C code
// would have stored.
std::uint32_t lerArco(std::string_view arco) {
    std::size_t i = 0;
    while (i < arco.size() && (arco[i] == ' ' || (arco[i] >= '\t' && arco[i] <= '\r'))) ++i;
    bool negativo = false;
    if (i < arco.size() && (arco[i] == '+' || arco[i] == '-')) negativo = arco[i++] == '-';
    std::int64_t v = 0;
    for (; i < arco.size() && arco[i] >= '0' && arco[i] <= '9'; ++i) {
        v = v * 10 + (arco[i] - '0');
        // Clamping at each digit keeps v inside int range, so "99999999999" ends as 2147483647
        // instead of overflowing.
        if (v > INT_MAX) v = INT_MAX;
    }
    // A negative arc wraps through int32 to uint32, so "-1" becomes 0xFFFFFFFF.
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(negativo ? -v : v));
}

void base128(std::uint64_t valor, std::vector<std::uint8_t>& saida) {
    // Ten 7-bit groups cover all 64 bits of the value.
    std::uint8_t grupos[10];
    int n = 0;
    // The do-while writes one 00 byte for a value of 0.
    do {
        grupos[n++] = static_cast<std::uint8_t>(valor & 0x7F);
        valor >>= 7;
    } while (valor != 0);
    while (n > 0) {
        --n;
        // Groups are gathered least significant first and written in reverse. 13579 = 106 × 128 +
        // 11 gives groups 0B and 6A, written as EA 0B.
        saida.push_back(static_cast<std::uint8_t>(grupos[n] | (n > 0 ? 0x80 : 0x00)));
    }
}

}  // namespace

std::string CodificadorOID::oidParaDER(std::string_view oid) {
    std::vector<std::uint32_t> arcos;
    std::size_t inicio = 0;
    for (;;) {
        const std::size_t ponto = oid.find('.', inicio);
        // A length of npos takes the rest of the text. An empty OID yields one arc, 0.
        arcos.push_back(lerArco(oid.substr(inicio, ponto == std::string_view::npos ? oid.npos : ponto - inicio)));
        if (ponto == std::string_view::npos) break;
        inicio = ponto + 1;
    }
    while (arcos.size() < 2) arcos.push_back(0);

    std::vector<std::uint8_t> der;
    // The sum is taken in 64 bits because 40 × 0xFFFFFFFF + 0xFFFFFFFF does not fit in 32.
    base128(std::uint64_t{40} * arcos[0] + arcos[1], der);
    for (std::size_t i = 2; i < arcos.size(); ++i) base128(arcos[i], der);
    return orv::certlib::binarioParaHex(der);
}

}  // namespace orv::tspk
