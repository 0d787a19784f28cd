/*
 * Shows one shared time-stamp token through the ICarimbo methods: setCarimbo attaches it, and
 * every getter reads it through comStatus or comTexto, which write the status or text into the
 * out-parameter. Getters that need the token's parsed content go through inteiroDaInfo or
 * textoDaInfo. These check both the token and its InfoCarimbo before the value lambda runs, so no
 * lambda ever sees a missing InfoCarimbo. getCertificadoCarimbadora builds a new Certificado
 * object on each call from the authority's thumbprint.
 */
#include "signing-server/com/CCarimbo.h"

#include "signing-server/com/CCertificado.h"
#include "signing-server/com/ConvencoesCom.h"
#include "signing-server/engine/CodigosStatus.h"

namespace orv::signing::com {

// Replaces any token already held; passing null puts the object back in the state with no token.
int CCarimbo::setCarimbo(std::shared_ptr<const CarimboTempo> carimbo) {
    carimbo_ = std::move(carimbo);
    return status::SUCESSO;
}

template <class Valor>
HRESULT CCarimbo::inteiroDaInfo(INT* resultado, Valor&& valor) noexcept {
    return comStatus(resultado, [&]() -> int {
        // Checking getInfo() before the call is what lets each value lambda take InfoCarimbo by
        // reference.
        if (!carimbo_ || !carimbo_->getInfo()) return status::ERRO_NAO_INICIALIZADO;
        return valor(*carimbo_->getInfo());
    });
}

template <class Valor>
HRESULT CCarimbo::textoDaInfo(BSTR* resultado, Valor&& valor) noexcept {
    return comTexto(resultado, [&]() -> std::string {
        // Same checks as inteiroDaInfo, but the missing case gives an empty text instead of a
        // status.
        if (!carimbo_ || !carimbo_->getInfo()) return std::string();
        return valor(*carimbo_->getInfo());
    });
}

HRESULT CCarimbo::getCertificadoCarimbadora(ICertificado** certificado) {
    return orv::com::guardedObject(certificado, [&] {
        // No token, or no authority certificate, returns S_OK without writing an object.
        if (!carimbo_ || !carimbo_->getCertificado()) return orv::com::S_OK;
        const std::string hash = orv::certlib::Certificate::getHashContexto(carimbo_->getCertificado()->getContexto());
        // Found again by thumbprint: the token's verification put the
        // authority's certificate into "AddressBook".
        ICertificado* objeto = nullptr;
        // When criarCertificado fails, *certificado is not written and the call still succeeds.
        if (orv::com::SUCCEEDED(criarCertificado(
                std::make_unique<orv::certlib::Certificate>(hash, orv::certlib::Certificate::TEXTO_HASH), &objeto)))
            *certificado = objeto;
        return orv::com::S_OK;
    });
}

HRESULT CCarimbo::getStatus(INT* statusArg) {
    // Needs only the token, not its parsed content, so a token without InfoCarimbo still reports
    // its status.
    return comStatus(statusArg, [&] { return carimbo_ ? carimbo_->getStatus() : status::ERRO_NAO_INICIALIZADO; });
}

HRESULT CCarimbo::getDataUTC(BSTR* retorno) {
    return comTexto(retorno, [&] { return carimbo_ ? carimbo_->getDataUTC() : std::string(); });
}

HRESULT CCarimbo::getDataCalculada(BSTR* retorno) {
    return comTexto(retorno, [&] { return carimbo_ ? carimbo_->getDataCalculada() : std::string(); });
}

HRESULT CCarimbo::getVersao(INT* statusArg) {
    return inteiroDaInfo(statusArg, [](const InfoCarimbo& i) { return i.getVersao(); });
}

HRESULT CCarimbo::getTSAHash(BSTR* retorno) {
    return textoDaInfo(retorno, [](const InfoCarimbo& i) { return i.getImprint(); });
}

HRESULT CCarimbo::getNumeroSerial(BSTR* retorno) {
    return textoDaInfo(retorno, [](const InfoCarimbo& i) { return i.getNumeroSerial(); });
}

HRESULT CCarimbo::getPolitica(BSTR* retorno) {
    return textoDaInfo(retorno, [](const InfoCarimbo& i) { return i.getPolitica(); });
}

HRESULT CCarimbo::isOrdering(INT* retorno) {
    return inteiroDaInfo(retorno, [](const InfoCarimbo& i) { return static_cast<int>(i.isOrdering()); });
}

HRESULT CCarimbo::getNonce(INT* retorno) {
    // The low 32 bits read as a signed integer.
    return inteiroDaInfo(retorno, [](const InfoCarimbo& i) { return static_cast<std::int32_t>(i.getNonce()); });
}

HRESULT CCarimbo::getAccuracyMicrosegundos(BSTR* retorno) {
    // Formatted with std::to_string, so 500 gives the text "500"; without the info the text is
    // empty, not "0".
    return textoDaInfo(retorno, [](const InfoCarimbo& i) { return std::to_string(i.getAccuracyMicrosegundos()); });
}

HRESULT CCarimbo::getAccuracyMilisegundos(BSTR* retorno) {
    return textoDaInfo(retorno, [](const InfoCarimbo& i) { return std::to_string(i.getAccuracyMilisegundos()); });
}

HRESULT CCarimbo::getAccuracySegundos(BSTR* retorno) {
    return textoDaInfo(retorno, [](const InfoCarimbo& i) { return std::to_string(i.getAccuracySegundos()); });
}

}  // namespace orv::signing::com
