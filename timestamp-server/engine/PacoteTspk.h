#pragma once
// PacoteTspk: the .tspk package, a document bound to its time-stamp response.
//
// Layout: the 9 bytes "OrvTSPK##", then a ZIP archive written stand-alone
// with exactly two entries, in this order: the document under its own name
// (no folder) and the response under that name followed by ".tsr". Readers
// compare only the first 7 bytes ("OrvTSPK") and read the archive from byte
// 9 on, as it was written.
//
// A package is outside data. Extraction takes only entry names that are one
// safe file name, also after the hexadecimal-name decoding; files are created
// exclusively in a folder the caller made for the purpose; entry sizes are
// counted as they inflate and capped. Anything else is not a package.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orv::tspk {

class PacoteTspk {
public:
    static constexpr std::string_view MAGICA = "OrvTSPK##";
    static constexpr std::size_t TAMANHO_MAGICA = 9;
    static constexpr std::size_t TAMANHO_MAGICA_CONFERIDA = 7;
    // The suite handles documents with signed 32-bit lengths.
    static constexpr std::uint64_t LIMITE_DOCUMENTO = 0x7FFFFFFF;
    // A response is a few kilobytes; a megabyte leaves room for long chains.
    static constexpr std::uint64_t LIMITE_RESPOSTA = 1u << 20;

    // Writes `pacote` from the document's name (base name and extension) and
    // bytes and the response bytes, never over an existing name. 50001;
    // -50015 the package name exists; -50011 the archive cannot be made (also:
    // a document name that a reader would refuse); -50022 no temporary
    // folder; -50018 a file cannot be written; -50101. Nothing is left behind
    // on failure.
    static int gravarPacote(const std::string& pacote, const std::string& nomeDocumento,
                            std::span<const std::uint8_t> documento, std::span<const std::uint8_t> resposta);

    // True when a document of this name (base name and extension) can be
    // packed: readers take only one safe file name per entry.
    static bool nomeAceito(const std::string& nomeDocumento);

    // 50001; -50017 not a package (fewer than 9 bytes or another beginning);
    // -50018 cannot be opened.
    static int lerCabecalhoTSPK(const std::string& pacote);

    // Extracts the two entries into `pasta` (a folder ending in "/", made
    // for this extraction) and gives the names they were written under.
    // 50001; -50012 not exactly two entries; -50017 not a package (no
    // readable archive behind the prefix, an unsafe or duplicate entry name,
    // an entry over its limit or failing its check); -50018. On failure no
    // extracted file is left.
    static int extrairTSPK(const std::string& pacote, const std::string& pasta, std::string& nomeDocumento,
                           std::string& nomeResposta);
};

}  // namespace orv::tspk
