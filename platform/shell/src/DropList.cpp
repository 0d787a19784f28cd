/*
 * Lays out and reads the drop list: BuildDropList sizes one block for an 8-byte header plus every
 * path and its terminator, writes the marker and count, then copies the paths in. DragQueryFile
 * takes the block's real size from MemorySize, checks the marker, and walks the texts one by one
 * with a search bounded by that size. A list that lacks a terminator or holds fewer texts than its
 * count gives 0 rather than a read past the block.
 */
#include "platform/shell/DropList.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace orv::shell {

namespace {

// "ORVD" then the count, both little-endian 32-bit; then the texts.
constexpr std::uint32_t kMarca = 0x4456524F;
// Marker at offset 0, count at offset 4, first text at offset 8.
constexpr std::size_t kCabecalho = 8;

// Byte by byte, so host byte order and alignment do not matter: bytes 03 00 00 00 give 3.
std::uint32_t ler32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void escrever32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

// Example: {"/a", ""} needs 8 + 3 + 1 = 12 bytes.
MemoryBlock BuildDropList(const std::vector<std::string>& paths) {
    std::size_t total = kCabecalho;
    for (const std::string& p : paths) {
        // Checked before allocating, so a throw leaves no block behind.
        if (p.find('\0') != std::string::npos) throw std::invalid_argument("a path holds a NUL");
        total += p.size() + 1;
    }
    // Keeps the count within 32 bits and below DRAG_QUERY_COUNT, so a stored count cannot read as
    // the count query.
    if (paths.size() > 0xFFFFFFF0u) throw std::invalid_argument("too many paths");
    MemoryBlock bloco = AllocateMemory(total);
    if (!bloco) return nullptr;
    auto* b = static_cast<unsigned char*>(bloco);
    escrever32(b, kMarca);
    escrever32(b + 4, static_cast<std::uint32_t>(paths.size()));
    std::size_t pos = kCabecalho;
    for (const std::string& p : paths) {
        std::memcpy(b + pos, p.data(), p.size());
        // Relies on AllocateMemory returning zeroed memory; no byte is written for the terminator.
        pos += p.size() + 1;  // the terminator is already zero
    }
    return bloco;
}

UINT DragQueryFile(const void* dropList, UINT index, char* buffer, UINT size) {
    if (!dropList) return 0;
    const auto* b = static_cast<const unsigned char*>(dropList);
    // The bound comes from the block's own size, never from the count inside it.
    const std::size_t tamanho = MemorySize(const_cast<void*>(dropList));
    if (tamanho < kCabecalho || ler32(b) != kMarca) return 0;
    const std::uint32_t quantidade = ler32(b + 4);
    if (index == DRAG_QUERY_COUNT) return quantidade;
    if (index >= quantidade) return 0;
    std::size_t pos = kCabecalho;
    for (UINT i = 0;; ++i) {
        // A block of exactly 8 bytes with a nonzero count searches 0 bytes and returns 0 here.
        const void* fim = std::memchr(b + pos, 0, tamanho - pos);
        if (!fim) return 0;  // a text without its terminator: not a list
        const std::size_t comprimento = static_cast<const unsigned char*>(fim) - (b + pos);
        if (i == index) {
            if (comprimento > 0xFFFFFFFEu) return 0;
            if (!buffer) return static_cast<UINT>(comprimento);
            // A size of 0 leaves no room even for the terminator, so nothing is written.
            if (size == 0) return 0;
            // Example: a 10-byte path with size 4 copies 3 bytes, puts the terminator at buffer[3]
            // and returns 3.
            const std::size_t copia = comprimento < size - 1 ? comprimento : size - 1;
            std::memcpy(buffer, b + pos, copia);
            buffer[copia] = '\0';
            return static_cast<UINT>(copia);
        }
        pos += comprimento + 1;
        // Reaching the end before `index` means the count claims more texts than the block holds.
        if (pos >= tamanho) return 0;
    }
}

}  // namespace orv::shell
