/*
 * Checks a bare time-stamp token. verificar wraps verificarInterno so that any exception becomes a
 * code. verificarInterno decodes both hex texts and parses the CMS SignedData. It then verifies
 * signer 0 with the certificate the token carries and decodes the TSTInfo into conteudo_. Last, it
 * asks conferirAutoridade about that signer and compares the imprint with the digest.
 * conferirAutoridade gathers the message's readable X.509 certificates as candidate intermediates
 * and applies the platform trust rule at the generation time, or now when none is given. conteudo_
 * is cleared on each call and filled once the signature verifies, even when a later check fails.
 */
#include "timestamp-server/engine/VerificacaoToken.h"

#include <algorithm>
#include <new>
#include <vector>

#include "certificate-library/Codificacao.h"
#include "platform/cms/SignedDataMessage.h"
#include "platform/crypt/TimeStampAuthority.h"
#include "platform/os/FileTime.h"
#include "timestamp-server/engine/CodigosTSPK.h"
#include "timestamp-server/engine/Recibo.h"
#include "timestamp-server/engine/TextoHexadecimal.h"

namespace orv::tspk {

int VerificacaoToken::conferirAutoridade(const orv::certlib::Certificate* certificado,
                                         std::span<const std::uint8_t> mensagemCms,
                                         const std::optional<std::string>& dataGeracao) {
    constexpr int recusa = CodigosTSPK::AUTORIDADE_NAO_CONFIAVEL;
    try {
        if (!certificado) return recusa;
        std::optional<orv::os::FileTime> momento;  // absent: now
        if (dataGeracao) {
            momento = orv::crypt::readGenerationTime(*dataGeracao);
            // A generation time that cannot be read proves no time.
            if (!momento) return recusa;
        }
        // Stays empty when the message does not decode, and skips each certificate that fails to
        // load, so the trust test still runs, just without intermediates.
        std::vector<orv::crypt::CertificateContext> carregados;
        if (!mensagemCms.empty()) {
            try {
                const auto mensagem = orv::cms::SignedDataMessage::decode(orv::cms::ByteView(mensagemCms));
                for (std::size_t k = 0; k < mensagem.certificateCount(); ++k) {
                    if (!mensagem.isX509Certificate(k)) continue;
                    try {
                        carregados.push_back(orv::crypt::CertificateContext::fromDer(mensagem.certificate(k)));
                    } catch (...) {
                        // an unreadable extra certificate is no intermediate
                    }
                }
            } catch (const std::bad_alloc&) {
                // Running out of memory is not taken for a certificate-less message; the outer
                // handler turns it into a refusal.
                throw;
            } catch (...) {
                // the fixed-layout form carries no certificates to offer
            }
        }
        return orv::crypt::isTrustedTimeStampAuthority(certificado->getContexto(), carregados, momento)
                   ? CodigosTSPK::SUCESSO
                   : recusa;
    } catch (...) {
        // Every exception, out of memory included, becomes a refusal, so the method never throws.
        return recusa;
    }
}

int VerificacaoToken::verificar(const std::string& tokenHex, const std::string& hashHex) {
    try {
        return verificarInterno(tokenHex, hashHex);
    } catch (...) {
        // verificarInterno rethrows std::bad_alloc; it lands here with any other exception as
        // -50707.
        return CodigosTSPK::TOKEN_EXCECAO;
    }
}

int VerificacaoToken::verificarInterno(const std::string& tokenHex, const std::string& hashHex) {
    // Cleared first so that a failed call never leaves an earlier token's TSTInfo readable.
    conteudo_.reset();
    if (tokenHex.empty() || hashHex.empty()) return CodigosTSPK::ENTRADA_VAZIA;
    std::vector<std::uint8_t> token, hash;
    if (decodificarTextoHex(tokenHex, token) != CodigosTSPK::SUCESSO ||
        decodificarTextoHex(hashHex, hash) != CodigosTSPK::SUCESSO)
        return CodigosTSPK::NAO_HEXADECIMAL;

    std::optional<orv::cms::SignedDataMessage> mensagem;
    try {
        mensagem.emplace(orv::cms::SignedDataMessage::decode(orv::cms::ByteView(token)));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return CodigosTSPK::TOKEN_NAO_VERIFICA;
    }
    if (mensagem->signerCount() == 0) return CodigosTSPK::TOKEN_NAO_VERIFICA;
    // The signer certificate must be inside the token: nothing else is looked up.
    const auto indice = mensagem->findSignerCertificate(0);
    if (!indice) return CodigosTSPK::TOKEN_NAO_VERIFICA;
    if (!mensagem->verifySigner(0).ok()) return CodigosTSPK::TOKEN_NAO_VERIFICA;
    std::vector<std::uint8_t> tstInfo;
    try {
        tstInfo = mensagem->content();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return CodigosTSPK::TOKEN_NAO_VERIFICA;
    }

    InfoRecibo info;
    info.ordering = 1;  // an absent ordering reads 1
    // A failed walk may leave info partly filled; it is still stored in conteudo_.
    const int walk = Recibo::decodificarTstInfo(tstInfo, info);
    conteudo_ = info;

    const orv::certlib::Certificate signatario(
        orv::crypt::CertificateContext::fromDer(mensagem->certificate(*indice)));
    // The token's generation time is used only when the walk succeeded; otherwise trust is judged
    // at the present time.
    if (conferirAutoridade(&signatario, token, walk == CodigosTSPK::SUCESSO ? info.dataGeracao : std::nullopt) !=
        CodigosTSPK::SUCESSO)
        return CodigosTSPK::AUTORIDADE_NAO_CONFIAVEL;

    // The digest given must be of the algorithm the token names; one outside
    // the four the engine knows cannot be checked.
    static constexpr const char* conhecidos[] = {"1.3.14.3.2.26", "2.16.840.1.101.3.4.2.4", "2.16.840.1.101.3.4.2.1",
                                                 "2.16.840.1.101.3.4.2.3"};
    // Only a readable TSTInfo is checked for its algorithm; a failed walk falls through to -50704
    // below.
    if (walk == CodigosTSPK::SUCESSO &&
        std::find(std::begin(conhecidos), std::end(conhecidos), info.algoritmoImprint) == std::end(conhecidos))
        return CodigosTSPK::ALGORITMO_IMPRINT_DESCONHECIDO;
    // Sizes are compared before std::equal reads the imprint. For example, a 32-byte SHA-256
    // imprint against a 20-byte digest gives -50704 without reading either.
    if (walk != CodigosTSPK::SUCESSO || info.imprint.empty() || info.imprint.size() != hash.size() ||
        !std::equal(hash.begin(), hash.end(), info.imprint.begin()))
        return CodigosTSPK::TOKEN_IMPRINT_DIFERENTE;
    return CodigosTSPK::SUCESSO;
}

}  // namespace orv::tspk
