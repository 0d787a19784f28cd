/*
 * Reads a four-number version from a note inside a little-endian ELF file. lerVersaoArquivo opens
 * the path only as a regular file, checks the ELF header and loads the section headers. It then
 * finds the section whose name in the section-name table matches kSecaoNotaVersao and walks its
 * notes for one of type kTipoNota, owned by "Orv", that carries four 16-bit values. Any failed
 * read or broken bound gives an empty optional, which textoVersaoArquivo prints as 0.0.0.0.
 */
#include "desktop/ui/principal/VersaoArquivo.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

#include "platform/os/RegularFile.h"

namespace orv::desktop::ui {

namespace {

// Nothing we ship has anywhere near this many sections or notes this large:
// a header claiming more is not one of our files.
constexpr std::uint64_t kMaximoSecoes = 4096;
// Caps the size of the note section, which also bounds the buffer allocated for it.
constexpr std::uint64_t kMaximoNota = 4096;
constexpr std::uint32_t kTipoNota = 1;

// Assembles `bytes` bytes as little-endian, starting from the last byte: {0x34, 0x12} with 2 gives
// 0x1234.
std::uint64_t le(const unsigned char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Reads exactly `tamanho` bytes at an absolute offset. It returns false if offset plus size would
// pass off_t's range, on a read error, or on end of file before all bytes arrive. Short reads
// carry on, and EINTR retries.
bool lerEm(int fd, std::uint64_t deslocamento, void* destino, std::size_t tamanho) {
    if (deslocamento > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) - tamanho) return false;
    auto* p = static_cast<unsigned char*>(destino);
    std::size_t lidos = 0;
    while (lidos < tamanho) {
        const ssize_t n = ::pread(fd, p + lidos, tamanho - lidos, static_cast<off_t>(deslocamento + lidos));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        lidos += static_cast<std::size_t>(n);
    }
    return true;
}

// Keeps three fields of a section header: the name offset into the section-name table, the file
// offset and the size.
struct Secao {
    std::uint32_t nome = 0;
    std::uint64_t deslocamento = 0;
    std::uint64_t tamanho = 0;
};

}  // namespace

std::optional<VersaoArquivo> lerVersaoArquivo(const std::filesystem::path& arquivo) {
    // Only a regular file: a FIFO named as a server must not hang the about box.
    const orv::os::OpenedFile aberto = orv::os::openRegularFile(arquivo.string(), std::numeric_limits<std::uint64_t>::max());
    if (aberto.error != orv::os::FileReadError::None) return std::nullopt;
    const int in = aberto.fd.get();
    unsigned char e[64] = {};
    // 52 bytes is the ELF32 header; a 64-bit file is read again at its full 64 bytes once the
    // class byte is known.
    if (!lerEm(in, 0, e, 52)) return std::nullopt;
    if (std::memcmp(e, "\x7f" "ELF", 4) != 0 || e[5] != 1 /* little-endian */) return std::nullopt;
    // Class byte 2 means 64-bit and 1 means 32-bit; any other value is rejected.
    const bool e64 = e[4] == 2;
    if (!e64 && e[4] != 1) return std::nullopt;
    if (e64 && !lerEm(in, 0, e, 64)) return std::nullopt;

    // The section-header table's offset, entry size, entry count and name-table index sit at
    // different offsets in the two header layouts.
    const std::uint64_t shoff = e64 ? le(e + 0x28, 8) : le(e + 0x20, 4);
    const std::uint64_t shentsize = e64 ? le(e + 0x3A, 2) : le(e + 0x2E, 2);
    const std::uint64_t shnum = e64 ? le(e + 0x3C, 2) : le(e + 0x30, 2);
    const std::uint64_t shstrndx = e64 ? le(e + 0x3E, 2) : le(e + 0x32, 2);
    const std::uint64_t minimo = e64 ? 64 : 40;
    // Entries must be at least as large as the fields read below, and the name-table index must
    // point to an existing entry.
    if (shoff == 0 || shnum == 0 || shnum > kMaximoSecoes || shentsize < minimo || shstrndx >= shnum)
        return std::nullopt;

    std::vector<Secao> secoes(shnum);
    unsigned char s[64];
    for (std::uint64_t i = 0; i < shnum; ++i) {
        // Only the first `minimo` bytes of each entry are read, and stepping by shentsize skips
        // any larger entries correctly.
        if (!lerEm(in, shoff + i * shentsize, s, minimo)) return std::nullopt;
        secoes[i].nome = static_cast<std::uint32_t>(le(s, 4));
        secoes[i].deslocamento = e64 ? le(s + 0x18, 8) : le(s + 0x10, 4);
        secoes[i].tamanho = e64 ? le(s + 0x20, 8) : le(s + 0x14, 4);
    }
    const Secao& nomes = secoes[shstrndx];
    const std::size_t tamanhoNome = sizeof(kSecaoNotaVersao);
    for (const Secao& sec : secoes) {
        // The section's name offset must leave sizeof(kSecaoNotaVersao) bytes inside the name
        // table before those bytes are read and compared one by one.
        if (sec.nome >= nomes.tamanho || nomes.tamanho - sec.nome < tamanhoNome) continue;
        char nome[sizeof(kSecaoNotaVersao)];
        if (!lerEm(in, nomes.deslocamento + sec.nome, nome, tamanhoNome)) continue;
        if (std::memcmp(nome, kSecaoNotaVersao, tamanhoNome) != 0) continue;
        // The first section whose name matches decides the result, so a size outside the bounds
        // ends the search.
        if (sec.tamanho < 20 || sec.tamanho > kMaximoNota) return std::nullopt;
        std::vector<unsigned char> nota(sec.tamanho);
        if (!lerEm(in, sec.deslocamento, nota.data(), nota.size())) return std::nullopt;
        // Walk the notes: namesz, descsz, type, name (padded to 4), desc.
        std::size_t p = 0;
        while (nota.size() - p >= 12) {
            const std::uint64_t namesz = le(&nota[p], 4);
            const std::uint64_t descsz = le(&nota[p + 4], 4);
            const std::uint64_t tipo = le(&nota[p + 8], 4);
            // Name and description are padded to 4 bytes: a namesz of 5 becomes 8, and a namesz of
            // 4 stays 4.
            const std::uint64_t nomePad = (namesz + 3) & ~std::uint64_t{3};
            const std::uint64_t descPad = (descsz + 3) & ~std::uint64_t{3};
            // Both bounds are written as subtractions from the bytes left, so huge sizes in the
            // file cannot wrap an addition.
            if (nomePad > nota.size() - p - 12 || descPad > nota.size() - p - 12 - nomePad) return std::nullopt;
            const unsigned char* nomeNota = &nota[p + 12];
            const unsigned char* desc = nomeNota + nomePad;
            // The 4-byte name comparison includes the terminating zero of "Orv".
            if (tipo == kTipoNota && namesz == 4 && std::memcmp(nomeNota, "Orv", 4) == 0 && descsz == 8) {
                VersaoArquivo v{};
                // Four 16-bit little-endian numbers, in order, taken from the 8-byte description.
                for (int i = 0; i < 4; ++i) v[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(le(desc + 2 * i, 2));
                return v;
            }
            p += 12 + nomePad + descPad;
        }
        // A matching section without the wanted note gives no version; later sections are not
        // searched.
        return std::nullopt;
    }
    return std::nullopt;
}

std::string textoVersaoArquivo(const std::filesystem::path& arquivo) {
    // Any failure becomes 0.0.0.0.
    const VersaoArquivo v = lerVersaoArquivo(arquivo).value_or(VersaoArquivo{0, 0, 0, 0});
    return std::to_string(v[0]) + '.' + std::to_string(v[1]) + '.' + std::to_string(v[2]) + '.' +
           std::to_string(v[3]);
}

}  // namespace orv::desktop::ui
