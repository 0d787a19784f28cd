/*
 * Writes and reads .tspk packages, each a ZIP holding a document and its time-stamp response (the
 * document name plus the .tsr extension) behind the MAGICA prefix. gravarPacote builds the ZIP in
 * a temporary folder, reads it back, puts the prefix in front and writes the result exclusively.
 * lerCabecalhoTSPK checks the prefix. extrairTSPK runs that check, opens the ZIP past the prefix,
 * decides which entry is the document and extracts both entries into the given folder.
 */
#include "timestamp-server/engine/PacoteTspk.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "certificate-library/Arquivo.h"
#include "certificate-library/Codificacao.h"
#include "platform/os/RegularFile.h"
#include "platform/zip/ZipArchive.h"
#include "timestamp-server/engine/ArquivoSaida.h"
#include "timestamp-server/engine/CodigosTSPK.h"
#include "timestamp-server/engine/ConstantesTSPK.h"
#include "timestamp-server/engine/PastaTemporaria.h"

namespace orv::tspk {

namespace {

// The name an entry is written under: its hexadecimal decoding when the
// name is hexadecimal text and the two names differ in length by more than
// four characters, else the name itself.
std::string nomeGravado(const std::string& nome, std::size_t outroTamanho) {
    // The absolute difference is taken without unsigned underflow. "doc.pdf" (7) against
    // "doc.pdf.tsr" (11) differs by 4, so the name is kept as it is.
    const std::size_t diferenca = nome.size() > outroTamanho ? nome.size() - outroTamanho : outroTamanho - nome.size();
    if (diferenca <= 4) return nome;
    std::vector<std::uint8_t> decodificado;
    // A name that is not valid hexadecimal is kept as it is.
    if (orv::certlib::hexParaBinario(nome, decodificado) < 0) return nome;
    return std::string(decodificado.begin(), decodificado.end());
}

}  // namespace

bool PacoteTspk::nomeAceito(const std::string& nomeDocumento) {
    // Both names are checked because both become ZIP entries.
    return orv::zip::isSafeEntryName(nomeDocumento) &&
           orv::zip::isSafeEntryName(nomeDocumento + std::string(EXTENSAO_TSR));
}

int PacoteTspk::gravarPacote(const std::string& pacote, const std::string& nomeDocumento,
                             std::span<const std::uint8_t> documento, std::span<const std::uint8_t> resposta) {
    // An existing package is refused before any work is done. gravarExclusivo checks again when it
    // writes.
    if (ArquivoSaida::existeNome(pacote)) return CodigosTSPK::TSPK_EXISTE;
    const std::string& entrada = nomeDocumento;
    const std::string entradaResposta = entrada + std::string(EXTENSAO_TSR);
    // A package this server writes must be one it can read back.
    if (!nomeAceito(entrada)) return CodigosTSPK::ARQUIVO_NAO_COMPACTADO;

    PastaTemporaria temporaria;
    if (!temporaria.criar()) return CodigosTSPK::PASTA_TEMPORARIA_FALHOU;
    // The ZIP is written to a file first because the prefix has to go in front of its finished
    // bytes.
    const std::string arquivoZip = temporaria.pasta() + "pacote.zip";
    try {
        orv::zip::ZipWriter zip(arquivoZip);
        zip.addBytes(entrada, documento);
        zip.addBytes(entradaResposta, resposta);
        // close sits inside the try so a failure while finishing the archive is also reported as a
        // code.
        zip.close();
    } catch (const std::bad_alloc&) {
        return CodigosTSPK::SEM_MEMORIA;
    } catch (const std::exception&) {
        return CodigosTSPK::ARQUIVO_NAO_COMPACTADO;
    }

    std::vector<std::uint8_t> bytes;
    int r = ArquivoSaida::lerArquivo(arquivoZip, bytes);
    if (r != CodigosTSPK::SUCESSO) return r;
    try {
        // The whole ZIP is held in memory, and inserting at the front shifts every byte.
        bytes.insert(bytes.begin(), MAGICA.begin(), MAGICA.end());
    } catch (const std::bad_alloc&) {
        return CodigosTSPK::SEM_MEMORIA;
    }
    // An existing file at the target gives TSPK_EXISTE instead of being overwritten.
    return ArquivoSaida::gravarExclusivo(pacote, bytes, CodigosTSPK::TSPK_EXISTE);
}

int PacoteTspk::lerCabecalhoTSPK(const std::string& pacote) {
    // No size limit is set here because only the first TAMANHO_MAGICA bytes are read.
    const orv::os::OpenedFile f = orv::os::openRegularFile(pacote, std::numeric_limits<std::uint64_t>::max());
    if (f.error == orv::os::FileReadError::CannotOpen) return CodigosTSPK::ARQUIVO_NAO_ABRE;
    // A pipe, a device or a folder holds no package.
    if (f.error != orv::os::FileReadError::None) return CodigosTSPK::NAO_E_PACOTE;
    std::array<char, TAMANHO_MAGICA> cabecalho{};
    std::size_t lidos = 0;
    while (lidos < cabecalho.size()) {
        const ssize_t n = ::read(f.fd.get(), cabecalho.data() + lidos, cabecalho.size() - lidos);
        // A read cut by a signal is retried. End of file (0) or an error ends the loop, and a
        // short file is then not a package.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        lidos += static_cast<std::size_t>(n);
    }
    // All TAMANHO_MAGICA bytes must be present, but only the first TAMANHO_MAGICA_CONFERIDA of
    // them are compared.
    if (lidos < cabecalho.size() ||
        std::string_view(cabecalho.data(), TAMANHO_MAGICA_CONFERIDA) != MAGICA.substr(0, TAMANHO_MAGICA_CONFERIDA))
        return CodigosTSPK::NAO_E_PACOTE;
    return CodigosTSPK::SUCESSO;
}

int PacoteTspk::extrairTSPK(const std::string& pacote, const std::string& pasta, std::string& nomeDocumento,
                            std::string& nomeResposta) {
    // Both output names are cleared first, so they stay empty on every failure.
    nomeDocumento.clear();
    nomeResposta.clear();
    int r = lerCabecalhoTSPK(pacote);
    if (r != CodigosTSPK::SUCESSO) return r;

    std::string caminhoDocumento, caminhoResposta;
    try {
        // The archive is read starting after the prefix.
        orv::zip::ZipReader zip(pacote, TAMANHO_MAGICA);
        if (zip.entryCount() != 2) return CodigosTSPK::PACOTE_SEM_DUAS_ENTRADAS;
        const std::string primeiro = zip.entryName(0);
        const std::string segundo = zip.entryName(1);
        // The shorter name is the document's; with equal lengths, the second entry.
        const std::size_t indiceDocumento = primeiro.size() < segundo.size() ? 0 : 1;
        const std::string& entradaDocumento = indiceDocumento == 0 ? primeiro : segundo;
        const std::string& entradaResposta = indiceDocumento == 0 ? segundo : primeiro;
        // Each name is decoded against the other's length. A hexadecimal entry name much longer
        // than its partner is written out under its decoded bytes.
        const std::string documento = nomeGravado(entradaDocumento, entradaResposta.size());
        const std::string resposta = nomeGravado(entradaResposta, entradaDocumento.size());
        // The decoded names are checked again, and equal names are refused because the second
        // extraction would overwrite the first.
        if (!orv::zip::isSafeEntryName(documento) || !orv::zip::isSafeEntryName(resposta) || documento == resposta)
            return CodigosTSPK::NAO_E_PACOTE;

        caminhoDocumento = pasta + documento;
        // Each entry is extracted under its own size limit.
        zip.extract(indiceDocumento, caminhoDocumento, LIMITE_DOCUMENTO);
        caminhoResposta = pasta + resposta;
        try {
            zip.extract(1 - indiceDocumento, caminhoResposta, LIMITE_RESPOSTA);
        } catch (...) {
            ::unlink(caminhoDocumento.c_str());
            throw;
        }
        // The names are reported only after both files exist.
        nomeDocumento = documento;
        nomeResposta = resposta;
        return CodigosTSPK::SUCESSO;
    } catch (const std::bad_alloc&) {
        return CodigosTSPK::SEM_MEMORIA;
    } catch (const std::exception&) {
        // Any other failure from the ZIP reader means the file is not a package.
        return CodigosTSPK::NAO_E_PACOTE;
    }
}

}  // namespace orv::tspk
