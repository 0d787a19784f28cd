#include "timestamp-server/com/CRepositorio.h"

#include <cstdint>
#include <new>
#include <optional>

#include "certificate-library/Certificate.h"
#include "certificate-library/com/RepositorioCom.h"
#include "certificate-library/RepositorioCertificados.h"
#include "platform/com/Bstr.h"
#include "platform/com/Guarded.h"
#include "timestamp-server/engine/CodigosTSPK.h"
#include "timestamp-server/com/CCertificado.h"

namespace orv::tspk::com {

namespace certlib = orv::certlib;

namespace {

using C = CodigosTSPK;

// A BSTR argument as text (a null BSTR is the empty text).
std::string textoDe(BSTR texto) { return orv::com::utf8FromBstr(texto); }

// Runs `operacao` (which gives a status) into *status; an exception that
// escapes it gives -50101 for memory and `falha` for anything else.
template <class Operacao>
HRESULT comStatus(INT* status, int falha, Operacao&& operacao) noexcept {
    return orv::com::guardedOut(status, std::forward<Operacao>(operacao), falha, static_cast<int>(C::SEM_MEMORIA));
}

}  // namespace

HRESULT CRepositorio::inicialize(BSTR local, INT armazenamento) {
    // Out of memory: the object keeps what it had.
    return orv::com::guarded(
        [&] {
            const std::optional<std::uint32_t> localizacao = certlib::com::localizacaoDoArmazenamento(armazenamento);
            if (!localizacao) return orv::com::S_OK;  // no other location: nothing is made or listed
            // The name is held in 100 wide characters: a longer one is refused
            // before it is converted, never cut to another store's name.
            if (orv::com::SysStringLen(local) > ArmazenamentoCertificados::kMaxNomeLargo) return orv::com::S_OK;
            const std::string nome = textoDe(local);
            if (!ArmazenamentoCertificados::nomeAceito(nome)) return orv::com::S_OK;

            auto motor = std::make_unique<ArmazenamentoCertificados>(nome, *localizacao);
            std::vector<std::string> hashes = motor->listarHashes();
            // Appended after the thumbprints of an earlier inicialize; the list
            // and the engine change together or not at all.
            hashes_.reserve(hashes_.size() + hashes.size());
            hashes_.insert(hashes_.end(), std::make_move_iterator(hashes.begin()), std::make_move_iterator(hashes.end()));
            motor_ = std::move(motor);
            return orv::com::S_OK;
        },
        orv::com::S_OK);
}

HRESULT CRepositorio::finalize() {
    hashes_.clear();
    motor_.reset();
    return orv::com::S_OK;
}

HRESULT CRepositorio::adicionar(BSTR certificado, INT FLAG, INT* retorno) {
    return comStatus(retorno, C::CERTIFICADO_NAO_ADICIONADO, [&]() -> int {
        if (!motor_) return C::OBJETO_NAO_INICIALIZADO;
        // The thumbprint list is not refreshed: it shows the store as it was
        // when inicialize read it.
        return motor_->adicionar(textoDe(certificado), FLAG);
    });
}

HRESULT CRepositorio::adicionarDoArquivo(BSTR arquivo, INT* retorno) {
    return comStatus(retorno, C::ARQUIVO_NAO_ABRE, [&]() -> int {
        return ArmazenamentoCertificados::adicionarDoArquivo(textoDe(arquivo));
    });
}

HRESULT CRepositorio::getCountCertificados(INT* retorno) {
    return comStatus(retorno, 0, [this]() -> int { return static_cast<int>(hashes_.size()); });
}

const std::string* CRepositorio::hashEm(INT i) const { return certlib::com::hashNaPosicao(hashes_, i); }

HRESULT CRepositorio::getCertificado(INT iArg, ICertificado** certificado) {
    return certlib::com::certificadoDoHash(hashEm(iArg), certificado, &criarCertificado);
}

}  // namespace orv::tspk::com
