/*
 * Wraps the time-stamp server's TSPK object. The constructor keeps the context, creates the object
 * and calls inicialize, and the destructor calls finalize. The setters convert their arguments and
 * pass them straight through, raising on a failed HRESULT. Stamping a .p7s file returns the
 * server's code, and the per-signer results can then be read by count and index.
 */
#include "desktop/core/wrappers/TOrvCarimbadora.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "desktop/core/wrappers/ChamadaCom.h"
#include "platform/com/Bstr.h"
#include "timestamp-server/interfaces/CodigosTSPK.h"
#include "timestamp-server/interfaces/OrvTSPKComIds.h"

namespace orv::desktop {

using orv::tspk::ITSPK;

TOrvCarimbadora::TOrvCarimbadora(std::shared_ptr<const ContextoCom> contexto)
    : contexto_(std::move(contexto)), tspk_(contexto_->criar<ITSPK>(orv::tspk::CLSID_TSPK, "CoTSPK")) {
    detalhe::chamar(tspk_.get(), &ITSPK::inicialize, "ITSPK.inicialize");
}

TOrvCarimbadora::~TOrvCarimbadora() {
    // finalize's HRESULT is ignored because a destructor has nowhere to send it.
    if (tspk_) tspk_->finalize();
}

int TOrvCarimbadora::CarimbarArquivoPkcs7(const std::string& arquivo) {
    // A file gone before the call reads as the server's own "file does not
    // exist", not as the -1 of a call that could not be made.
    constexpr int kArquivoInexistente = orv::tspk::CodigosTSPK::ARQUIVO_INEXISTENTE;
    int resultado = -1;
    std::error_code ec;
    // An empty path and a filesystem error both count as a missing file, and the error_code
    // overload keeps exists from throwing.
    if (arquivo.empty() || !std::filesystem::exists(arquivo, ec)) return kArquivoInexistente;
    try {
        const orv::com::Bstr a(arquivo);
        orv::com::INT r = -1;
        verificarHResult(tspk_->CarimbarArquivoPkcs7(a.get(), &r), "ITSPK.CarimbarArquivoPkcs7");
        resultado = r;
    } catch (...) {
        resultado = -1;
    }
    return resultado;
}

void TOrvCarimbadora::setServidor(const std::string& servidor) {
    const orv::com::Bstr s(servidor);
    detalhe::chamar(tspk_.get(), &ITSPK::setServidor, "ITSPK.setServidor", s.get());
}

void TOrvCarimbadora::setCaminhoArqSaida(const std::string& caminho) {
    const orv::com::Bstr c(caminho);
    detalhe::chamar(tspk_.get(), &ITSPK::setCaminhoArqSaida, "ITSPK.setCaminhoArqSaida", c.get());
}

void TOrvCarimbadora::setPorta(int porta) { detalhe::chamar(tspk_.get(), &ITSPK::setPorta, "ITSPK.setPorta", porta); }

void TOrvCarimbadora::setReqAutenticada(bool autenticada) {
    // The bool is sent as the integer 1 or 0.
    detalhe::chamar(tspk_.get(), &ITSPK::setReqAutenticada, "ITSPK.setReqAutenticada", autenticada ? 1 : 0);
}

void TOrvCarimbadora::setCertificadoAutenticacao(const TOrvCertificado* certificado) {
    if (!certificado) throw ErroDesktop("ITSPK.setCertificadoAutenticacao: no certificate", orv::com::E_POINTER);
    setCertificadoAutenticacao(certificado->getIdCertificado());
}

void TOrvCarimbadora::setCertificadoAutenticacao(const std::string& idCertificado) {
    // An empty thumbprint is refused here, and sending the empty string is left to
    // limparCertificadoAutenticacao.
    if (idCertificado.empty())
        throw ErroDesktop("ITSPK.setCertificadoAutenticacao: no certificate", orv::com::E_POINTER);
    const orv::com::Bstr h(idCertificado);
    detalhe::chamar(tspk_.get(), &ITSPK::setCertificadoAutenticacao, "ITSPK.setCertificadoAutenticacao", h.get());
}

void TOrvCarimbadora::limparCertificadoAutenticacao() {
    const orv::com::Bstr vazio("");
    detalhe::chamar(tspk_.get(), &ITSPK::setCertificadoAutenticacao, "ITSPK.setCertificadoAutenticacao", vazio.get());
}

void TOrvCarimbadora::setAlgoritmo(int algoritmo) {
    detalhe::chamar(tspk_.get(), &ITSPK::setAlgoritmo, "ITSPK.setAlgoritmo", algoritmo);
}

int TOrvCarimbadora::getCountAssinaturas() {
    // Read through numero, so a failed HRESULT raises ErroDesktop instead of returning a code.
    return detalhe::numero(tspk_.get(), &ITSPK::getCountAssinaturas, "ITSPK.getCountAssinaturas");
}

int TOrvCarimbadora::getStatusCarimbo(int indice) {
    return detalhe::numero(tspk_.get(), &ITSPK::getStatusCarimbo, "ITSPK.getStatusCarimbo", indice);
}

}  // namespace orv::desktop
