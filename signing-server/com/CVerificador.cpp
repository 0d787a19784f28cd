/*
 * Forwards each IVerificador call to the one Verifier it holds and converts the result for COM.
 * Verification calls fill per-signature records, and every index-based getter then finds a record
 * with getAssinatura, so its answers reflect the last verification. Status getters go through
 * statusDoRegistro, which gives -30018 for an index with no record. Text getters go through
 * textoDoRegistro, which gives a null text. Getters that hand out objects build a new one on each
 * call. They write it to the out-parameter only when creating it succeeds, and return S_OK either
 * way.
 */
#include "signing-server/com/CVerificador.h"

#include <algorithm>
#include <cstring>

#include "signing-server/com/CCRL.h"
#include "signing-server/com/CCarimbo.h"
#include "signing-server/com/CCertificado.h"
#include "signing-server/com/ConvencoesCom.h"
#include "signing-server/engine/CodigosStatus.h"
#include "signing-server/engine/CodigosVerificacao.h"

namespace orv::signing::com {

template <class Campo>
HRESULT CVerificador::statusDoRegistro(INT indice, INT* resultado, Campo&& campo) noexcept {
    return comStatus(resultado, [&]() -> int {
        // getAssinatura gives null for any index without a record; campo runs only on a record
        // that exists.
        const VerifierStatus* r = verifier_.getAssinatura(indice);
        return r ? campo(*r) : status::ERRO_INDICE_ASSINATURA;
    });
}

template <class Campo>
HRESULT CVerificador::textoDoRegistro(INT indice, BSTR* resultado, Campo&& campo) noexcept {
    // The pointer check and null initialisation come first, so a missing record returns S_OK with
    // a null BSTR before comTexto is reached.
    if (!resultado) return orv::com::E_POINTER;
    *resultado = nullptr;
    const VerifierStatus* r = verifier_.getAssinatura(indice);
    if (!r) return orv::com::S_OK;
    // The field is copied into a std::string, so campo may give any type a std::string can be
    // built from.
    return comTexto(resultado, [&] { return std::string(campo(*r)); });
}

HRESULT CVerificador::verifiqueAssinatura(BSTR arq, INT* statusArg) {
    // Attached signature: the original-document argument is passed empty and kAnexada selects the
    // mode.
    return comStatus(statusArg,
                     [&] { return verifier_.verifiqueAssinaturaArquivo(textoDe(arq), std::string(), kAnexada); });
}

HRESULT CVerificador::getCountAssinaturas(INT* num) {
    return comStatus(num, [&] { return verifier_.getCountAssinaturas(); });
}

HRESULT CVerificador::getStatusCertificado(INT index, INT* statusArg) {
    return statusDoRegistro(index, statusArg, [](const VerifierStatus& r) { return r.statusCertificado; });
}

HRESULT CVerificador::getStatusAssinatura(INT index, INT* statusArg) {
    return statusDoRegistro(index, statusArg, [](const VerifierStatus& r) { return r.statusAssinatura; });
}

HRESULT CVerificador::getStatusCadeia(INT index, INT* statusArg) {
    return statusDoRegistro(index, statusArg, [](const VerifierStatus& r) { return r.statusCadeia; });
}

HRESULT CVerificador::getStatusCarimboTempo(INT index, INT* statusArg) {
    return statusDoRegistro(index, statusArg, [](const VerifierStatus& r) {
        // A record without a token gives -30018, the same code as a missing record, so the two
        // cannot be told apart by status.
        return r.carimbo ? r.carimbo->getStatus() : status::ERRO_INDICE_ASSINATURA;
    });
}

HRESULT CVerificador::getHash(INT index, BSTR* cert) {
    return textoDoRegistro(index, cert, [](const VerifierStatus& r) { return r.hash; });
}

HRESULT CVerificador::getArquivo(INT index, BSTR* arquivo) {
    // The content as text, up to its first zero byte.
    return textoDoRegistro(index, arquivo, [](const VerifierStatus& r) { return r.arquivoTexto(); });
}

HRESULT CVerificador::getNomeArquivo(INT index, BSTR* nomeArq) {
    return textoDoRegistro(index, nomeArq, [](const VerifierStatus& r) { return r.nomeArquivo; });
}

HRESULT CVerificador::getDescricao(INT index, BSTR* descricaoArg) {
    return textoDoRegistro(index, descricaoArg, [](const VerifierStatus& r) { return r.descricao; });
}

HRESULT CVerificador::getDataUTC(INT index, BSTR* dataUTCArg) {
    return textoDoRegistro(index, dataUTCArg, [](const VerifierStatus& r) { return r.dataUTC; });
}

HRESULT CVerificador::getDataCalculada(INT index, BSTR* dataCalculadaArg) {
    return textoDoRegistro(index, dataCalculadaArg, [](const VerifierStatus& r) { return r.dataCalculada; });
}

HRESULT CVerificador::getHashDocumentoOriginal(INT index, BSTR* retorno) {
    return textoDoRegistro(index, retorno, [](const VerifierStatus& r) { return r.hashDocumentoOriginal; });
}

HRESULT CVerificador::getDataCarimboTempo(INT index, BSTR* dataCarimboda) {
    if (!dataCarimboda) return orv::com::E_POINTER;
    *dataCarimboda = nullptr;
    const VerifierStatus* r = verifier_.getAssinatura(index);
    // Null text both for a missing record and for a record without a token. The date given is the
    // token's calculated date, not its UTC date.
    if (!r || !r->carimbo) return orv::com::S_OK;
    return comTexto(dataCarimboda, [&] { return r->carimbo->getDataCalculada(); });
}

HRESULT CVerificador::extrairDocumento(BSTR arq, BSTR caminho, INT FLAG, orv::com::LONG toVerify,
                                       orv::com::LONG sobrescrever, INT* statusArg) {
    return comStatus(statusArg, [&] {
        // toVerify becomes a bool (any nonzero is true), while sobrescrever is passed on as an
        // int.
        return verifier_.extrairDocumento(textoDe(arq), textoDe(caminho), FLAG, toVerify != 0,
                                          static_cast<int>(sobrescrever));
    });
}

HRESULT CVerificador::getCertificado(INT index, ICertificado** cert) {
    return orv::com::guardedObject(cert, [&] {
        const VerifierStatus* r = verifier_.getAssinatura(index);
        if (!r) return orv::com::S_OK;
        // Found again by thumbprint: the verification put the signer's
        // certificate into "AddressBook" when no store held it. The object is
        // returned whatever that finds (empty: its methods answer -30031).
        ICertificado* objeto = nullptr;
        if (orv::com::SUCCEEDED(criarCertificado(
                std::make_unique<orv::certlib::Certificate>(r->hash, orv::certlib::Certificate::TEXTO_HASH), &objeto)))
            *cert = objeto;
        return orv::com::S_OK;
    });
}

HRESULT CVerificador::verifiqueAssinaturaMem(BSTR mem, INT* statusArg) {
    // The memory form of the attached check: the text is converted with textoDe, and the original
    // is passed empty.
    return comStatus(statusArg,
                     [&] { return verifier_.verifiqueAssinaturaMem(textoDe(mem), std::string(), kAnexada); });
}

HRESULT CVerificador::setFormatoDadosMemoria(INT formato, INT* retorno) {
    return comStatus(retorno, [&] { return verifier_.setFormatoDadosMemoria(formato); });
}

HRESULT CVerificador::verifiqueAssinaturaDetached(BSTR arqAssinado, BSTR arqOriginal, INT* statusArg) {
    return comStatus(statusArg, [&] {
        // Detached: the signed file and the original file are both passed, with kDesanexada.
        return verifier_.verifiqueAssinaturaArquivo(textoDe(arqAssinado), textoDe(arqOriginal), kDesanexada);
    });
}

HRESULT CVerificador::verifiqueAssinaturaMemDetached(BSTR memAssinada, BSTR memOriginal, INT* statusArg) {
    return comStatus(statusArg, [&] {
        return verifier_.verifiqueAssinaturaMem(textoDe(memAssinada), textoDe(memOriginal), kDesanexada);
    });
}

HRESULT CVerificador::getCarimboAssinatura(INT indice, ICarimbo** carimboArg) {
    return orv::com::guardedObject(carimboArg, [&] {
        const VerifierStatus* r = verifier_.getAssinatura(indice);
        // A token is handed out only when the record flags one (temCarimbo equal to 1) and also
        // carries it; otherwise the result stays null with S_OK.
        if (!r || r->temCarimbo != 1 || !r->carimbo) return orv::com::S_OK;
        CCarimbo* objeto = nullptr;
        orv::com::ComPtr<ICarimbo> carimbo;
        // Created through CCarimbo::create so the concrete object can be reached for setCarimbo,
        // which is not part of ICarimbo.
        if (orv::com::FAILED(CCarimbo::create(carimbo))) return orv::com::S_OK;
        // The static_cast holds because carimbo has just come from CCarimbo::create.
        objeto = static_cast<CCarimbo*>(carimbo.get());
        // Shared: the token outlives this verifier's next verification.
        objeto->setCarimbo(r->carimbo);
        *carimboArg = carimbo.detach();
        return orv::com::S_OK;
    });
}

HRESULT CVerificador::getLCR(INT indiceArg, ICRL** crlArg) {
    return orv::com::guardedObject(crlArg, [&] {
        const orv::certlib::OrvX509CRL* crl = verifier_.getCRL(indiceArg);
        // No CRL at that index leaves the result null with S_OK.
        if (!crl) return orv::com::S_OK;
        ICRL* objeto = nullptr;
        // Its own CRL object, made from the encoded bytes.
        if (orv::com::SUCCEEDED(criarCRL(crl->getCodificada(), &objeto))) *crlArg = objeto;
        return orv::com::S_OK;
    });
}

HRESULT CVerificador::getCountCRLs(INT* retorno) {
    // The count comes straight from the engine's last verification.
    return comStatus(retorno, [&] { return verifier_.getCountCRLs(); });
}

HRESULT CVerificador::isArquivoAssinadoDetached(BSTR arq, INT* statusArg) {
    return comStatus(statusArg, [&] { return verifier_.isArquivoAssinadoDetached(textoDe(arq)); });
}

HRESULT CVerificador::getCountCertificadosCadeia(INT* retorno) {
    return comStatus(retorno, [&] { return verifier_.getCountCertificados(); });
}

HRESULT CVerificador::getCertificadoCadeia(INT indiceArg, ICertificado** certificado) {
    return orv::com::guardedObject(certificado, [&] {
        const orv::certlib::Certificate* c = verifier_.getCertificadoCadeia(indiceArg);
        // No chain certificate at that index leaves the result null with S_OK.
        if (!c) return orv::com::S_OK;
        ICertificado* objeto = nullptr;
        // Its own Certificate on a copy of the context.
        if (orv::com::SUCCEEDED(criarCertificado(std::make_unique<orv::certlib::Certificate>(c->getContexto()), &objeto)))
            *certificado = objeto;
        return orv::com::S_OK;
    });
}

}  // namespace orv::signing::com
