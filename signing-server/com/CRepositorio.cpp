/*
 * Wraps one store engine (motor_) and a list of its certificates' SHA-1 thumbprints in hex
 * (hashes_). inicialize first finalizes, then builds the engine and the list in locals and commits
 * both only at the end, so a throw leaves the object finalized. Index-based getters read only the
 * list; getCertificadoBase64 goes back to the store to find the certificate by that thumbprint.
 * Adding certificates goes straight to the engine and leaves the list unchanged, so counts and
 * indices stay those of the moment the store was opened.
 */
#include "signing-server/com/CRepositorio.h"

#include <cstdint>
#include <optional>

#include "certificate-library/CartaoLeitora.h"
#include "certificate-library/Certificate.h"
#include "certificate-library/com/RepositorioCom.h"
#include "certificate-library/Codificacao.h"
#include "platform/crypt/Bytes.h"
#include "platform/com/Guarded.h"
#include "signing-server/com/CCertificado.h"
#include "signing-server/engine/CodigosStatus.h"

namespace orv::signing::com {

namespace certlib = orv::certlib;

namespace {

constexpr int kNaoInicializado = status::ERRO_NAO_INICIALIZADO;

}  // namespace

// Clears both members: every -30031 check tests motor_, and every index lookup uses hashes_.
HRESULT CRepositorio::finalize() {
    hashes_.clear();
    motor_.reset();
    return orv::com::S_OK;
}

HRESULT CRepositorio::inicialize(BSTR local, INT armazenamento) {
    // The previous store is always dropped first, so an empty name or an unknown location leaves
    // the object uninitialised rather than keeping the old store.
    finalize();
    return orv::com::guarded(
        [&] {
            const std::string nome = textoDe(local);
            if (nome.empty()) return orv::com::S_OK;
            // Maps the client's number to a store location; an unmapped value gives nullopt.
            const std::optional<std::uint32_t> localizacao = certlib::com::localizacaoDoArmazenamento(armazenamento);
            if (!localizacao) return orv::com::S_OK;  // no other location: the object stays uninitialised
            auto motor = std::make_unique<certlib::RepositorioCertificados>(nome, *localizacao);
            // A store that cannot be opened gives an empty list; the object
            // still counts as initialised.
            std::vector<std::string> hashes;
            // A null store means it could not be opened; the loop is skipped and the list stays
            // empty.
            if (const orv::crypt::CertificateStore* loja = motor->getArmazenamento()) {
                // Each entry is the hex form of a certificate's SHA-1, in the order the store
                // lists them.
                for (const auto& certificado : loja->certificates())
                    hashes.push_back(certlib::binarioParaHex(certificado.sha1()));
            }
            hashes_ = std::move(hashes);
            motor_ = std::move(motor);
            return orv::com::S_OK;
        },
        [this](std::exception_ptr) noexcept { return finalize(); });
}

HRESULT CRepositorio::adicionar(BSTR certificadoArg, INT FLAG, INT* retorno) {
    return comStatus(retorno, [&]() -> int {
        if (!motor_) return kNaoInicializado;
        // The list of thumbprints is not refreshed.
        return motor_->adicionar(textoDe(certificadoArg), FLAG);
    });
}

HRESULT CRepositorio::adicionarDoArquivo(BSTR arquivo, INT* retorno) {
    return comStatus(retorno, [&]() -> int {
        if (!motor_) return kNaoInicializado;
        return motor_->adicionarDoArquivo(textoDe(arquivo));
    });
}

const std::string* CRepositorio::hashEm(INT i) const { return certlib::com::hashNaPosicao(hashes_, i); }

HRESULT CRepositorio::getCertificado(INT iArg, ICertificado** certificadoArg) {
    return certlib::com::certificadoDoHash(hashEm(iArg), certificadoArg, &criarCertificado);
}

HRESULT CRepositorio::getCountCertificados(INT* retorno) {
    // Counts the list, which is empty while uninitialised, so this gives 0 with no motor_ check.
    return comStatus(retorno, [this]() -> int { return static_cast<int>(hashes_.size()); });
}

HRESULT CRepositorio::getCertificadoBase64(INT iArg, BSTR* strCertBase64) {
    return comTexto(strCertBase64, [&]() -> std::string {
        const std::string* hash = hashEm(iArg);
        // An index out of range, no engine and an unopened store all give an empty text.
        if (!hash || !motor_ || !motor_->getArmazenamento()) return {};
        // The stored hex is turned back into SHA-1 bytes; hex that does not parse gives an empty
        // text.
        const auto sha1 = orv::crypt::sha1FromHex(*hash);
        if (!sha1) return {};
        // A certificate removed from the store since inicialize is not found and gives an empty
        // text.
        const auto certificado = motor_->getArmazenamento()->findBySha1(*sha1);
        if (!certificado) return {};
        return certlib::codificarBase64(certificado->der());
    });
}

HRESULT CRepositorio::existeCartaoLeitora(orv::com::LONG* retorno) {
    return comStatus(retorno, [this]() -> int {
        if (!motor_) return kNaoInicializado;
        // The test does not use the store; it is only gated on initialisation.
        return certlib::existeCartaoLeitora();
    });
}

}  // namespace orv::signing::com
