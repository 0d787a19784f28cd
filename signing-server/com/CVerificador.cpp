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

namespace {
constexpr int kAnexada = 0;
constexpr int kDesanexada = 1;
}  // namespace

template <class Campo>
HRESULT CVerificador::statusDoRegistro(INT indice, INT* resultado, Campo&& campo) noexcept {
    return comStatus(resultado, [&]() -> int {
        const VerifierStatus* r = verifier_.getAssinatura(indice);
        return r ? campo(*r) : status::ERRO_INDICE_ASSINATURA;
    });
}

template <class Campo>
HRESULT CVerificador::textoDoRegistro(INT indice, BSTR* resultado, Campo&& campo) noexcept {
    if (!resultado) return orv::com::E_POINTER;
    *resultado = nullptr;
    const VerifierStatus* r = verifier_.getAssinatura(indice);
    if (!r) return orv::com::S_OK;
    return comTexto(resultado, [&] { return std::string(campo(*r)); });
}

HRESULT CVerificador::verifiqueAssinatura(BSTR __arq, INT* __status) {
    return comStatus(__status,
                     [&] { return verifier_.verifiqueAssinaturaArquivo(textoDe(__arq), std::string(), kAnexada); });
}

HRESULT CVerificador::getCountAssinaturas(INT* __num) {
    return comStatus(__num, [&] { return verifier_.getCountAssinaturas(); });
}

HRESULT CVerificador::getStatusCertificado(INT __index, INT* __status) {
    return statusDoRegistro(__index, __status, [](const VerifierStatus& r) { return r.statusCertificado; });
}

HRESULT CVerificador::getStatusAssinatura(INT __index, INT* __status) {
    return statusDoRegistro(__index, __status, [](const VerifierStatus& r) { return r.statusAssinatura; });
}

HRESULT CVerificador::getStatusCadeia(INT __index, INT* __status) {
    return statusDoRegistro(__index, __status, [](const VerifierStatus& r) { return r.statusCadeia; });
}

HRESULT CVerificador::getStatusCarimboTempo(INT __index, INT* __status) {
    return statusDoRegistro(__index, __status, [](const VerifierStatus& r) {
        return r.carimbo ? r.carimbo->getStatus() : status::ERRO_INDICE_ASSINATURA;
    });
}

HRESULT CVerificador::getHash(INT __index, BSTR* __cert) {
    return textoDoRegistro(__index, __cert, [](const VerifierStatus& r) { return r.hash; });
}

HRESULT CVerificador::getArquivo(INT __index, BSTR* __arquivo) {
    // The content as text, up to its first zero byte.
    return textoDoRegistro(__index, __arquivo, [](const VerifierStatus& r) { return r.arquivoTexto(); });
}

HRESULT CVerificador::getNomeArquivo(INT __index, BSTR* __nomeArq) {
    return textoDoRegistro(__index, __nomeArq, [](const VerifierStatus& r) { return r.nomeArquivo; });
}

HRESULT CVerificador::getDescricao(INT __index, BSTR* __descricao) {
    return textoDoRegistro(__index, __descricao, [](const VerifierStatus& r) { return r.descricao; });
}

HRESULT CVerificador::getDataUTC(INT __index, BSTR* __dataUTC) {
    return textoDoRegistro(__index, __dataUTC, [](const VerifierStatus& r) { return r.dataUTC; });
}

HRESULT CVerificador::getDataCalculada(INT __index, BSTR* __dataCalculada) {
    return textoDoRegistro(__index, __dataCalculada, [](const VerifierStatus& r) { return r.dataCalculada; });
}

HRESULT CVerificador::getHashDocumentoOriginal(INT __index, BSTR* __retorno) {
    return textoDoRegistro(__index, __retorno, [](const VerifierStatus& r) { return r.hashDocumentoOriginal; });
}

HRESULT CVerificador::getDataCarimboTempo(INT __index, BSTR* __dataCarimboda) {
    if (!__dataCarimboda) return orv::com::E_POINTER;
    *__dataCarimboda = nullptr;
    const VerifierStatus* r = verifier_.getAssinatura(__index);
    if (!r || !r->carimbo) return orv::com::S_OK;
    return comTexto(__dataCarimboda, [&] { return r->carimbo->getDataCalculada(); });
}

HRESULT CVerificador::extrairDocumento(BSTR __arq, BSTR __caminho, INT __FLAG, orv::com::LONG __toVerify,
                                       orv::com::LONG __sobrescrever, INT* __status) {
    return comStatus(__status, [&] {
        return verifier_.extrairDocumento(textoDe(__arq), textoDe(__caminho), __FLAG, __toVerify != 0,
                                          static_cast<int>(__sobrescrever));
    });
}

HRESULT CVerificador::getCertificado(INT __index, ICertificado** __cert) {
    if (!__cert) return orv::com::E_POINTER;
    *__cert = nullptr;
    try {
        const VerifierStatus* r = verifier_.getAssinatura(__index);
        if (!r) return orv::com::S_OK;
        // Found again by thumbprint: the verification put the signer's
        // certificate into "AddressBook" when no store held it. The object is
        // returned whatever that finds (empty: its methods answer -30031).
        ICertificado* objeto = nullptr;
        if (orv::com::SUCCEEDED(criarCertificado(
                std::make_unique<orv::certlib::Certificate>(r->hash, orv::certlib::Certificate::TEXTO_HASH), &objeto)))
            *__cert = objeto;
    } catch (...) {
        *__cert = nullptr;
    }
    return orv::com::S_OK;
}

HRESULT CVerificador::verifiqueAssinaturaMem(BSTR __mem, INT* __status) {
    return comStatus(__status,
                     [&] { return verifier_.verifiqueAssinaturaMem(textoDe(__mem), std::string(), kAnexada); });
}

HRESULT CVerificador::setFormatoDadosMemoria(INT __formato, INT* __retorno) {
    return comStatus(__retorno, [&] { return verifier_.setFormatoDadosMemoria(__formato); });
}

HRESULT CVerificador::verifiqueAssinaturaDetached(BSTR __arqAssinado, BSTR __arqOriginal, INT* __status) {
    return comStatus(__status, [&] {
        return verifier_.verifiqueAssinaturaArquivo(textoDe(__arqAssinado), textoDe(__arqOriginal), kDesanexada);
    });
}

HRESULT CVerificador::verifiqueAssinaturaMemDetached(BSTR __memAssinada, BSTR __memOriginal, INT* __status) {
    return comStatus(__status, [&] {
        return verifier_.verifiqueAssinaturaMem(textoDe(__memAssinada), textoDe(__memOriginal), kDesanexada);
    });
}

HRESULT CVerificador::getCarimboAssinatura(INT indice, ICarimbo** __carimbo) {
    if (!__carimbo) return orv::com::E_POINTER;
    *__carimbo = nullptr;
    try {
        const VerifierStatus* r = verifier_.getAssinatura(indice);
        if (!r || r->temCarimbo != 1 || !r->carimbo) return orv::com::S_OK;
        CCarimbo* objeto = nullptr;
        orv::com::ComPtr<ICarimbo> carimbo;
        if (orv::com::FAILED(CCarimbo::create(carimbo))) return orv::com::S_OK;
        objeto = static_cast<CCarimbo*>(carimbo.get());
        // Shared: the token outlives this verifier's next verification.
        objeto->setCarimbo(r->carimbo);
        *__carimbo = carimbo.detach();
    } catch (...) {
        *__carimbo = nullptr;
    }
    return orv::com::S_OK;
}

HRESULT CVerificador::getLCR(INT __indice, ICRL** __crl) {
    if (!__crl) return orv::com::E_POINTER;
    *__crl = nullptr;
    try {
        const orv::certlib::OrvX509CRL* crl = verifier_.getCRL(__indice);
        if (!crl) return orv::com::S_OK;
        ICRL* objeto = nullptr;
        // Its own CRL object, made from the encoded bytes.
        if (orv::com::SUCCEEDED(criarCRL(crl->getCodificada(), &objeto))) *__crl = objeto;
    } catch (...) {
        *__crl = nullptr;
    }
    return orv::com::S_OK;
}

HRESULT CVerificador::getCountCRLs(INT* __retorno) {
    return comStatus(__retorno, [&] { return verifier_.getCountCRLs(); });
}

HRESULT CVerificador::isArquivoAssinadoDetached(BSTR __arq, INT* __status) {
    return comStatus(__status, [&] { return verifier_.isArquivoAssinadoDetached(textoDe(__arq)); });
}

HRESULT CVerificador::getCountCertificadosCadeia(INT* __retorno) {
    return comStatus(__retorno, [&] { return verifier_.getCountCertificados(); });
}

HRESULT CVerificador::getCertificadoCadeia(INT __indice, ICertificado** __certificado) {
    if (!__certificado) return orv::com::E_POINTER;
    *__certificado = nullptr;
    try {
        const orv::certlib::Certificate* c = verifier_.getCertificadoCadeia(__indice);
        if (!c) return orv::com::S_OK;
        ICertificado* objeto = nullptr;
        // Its own Certificate on a copy of the context.
        if (orv::com::SUCCEEDED(criarCertificado(std::make_unique<orv::certlib::Certificate>(c->getContexto()), &objeto)))
            *__certificado = objeto;
    } catch (...) {
        *__certificado = nullptr;
    }
    return orv::com::S_OK;
}

}  // namespace orv::signing::com
