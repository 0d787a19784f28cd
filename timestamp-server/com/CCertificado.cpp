#include "timestamp-server/com/CCertificado.h"

#include <charconv>
#include <new>
#include <stdexcept>

#include "platform/com/Bstr.h"

namespace orv::tspk::com {

using orv::certlib::Certificate;

int ConvencaoCertificadoTSPK::statusDaExcecao(std::exception_ptr erro) noexcept {
    try {
        if (erro) std::rethrow_exception(erro);
    } catch (const std::bad_alloc&) {
        return CodigosCertificadoTSPK::SEM_MEMORIA;
    } catch (const std::length_error&) {
        return CodigosCertificadoTSPK::SEM_MEMORIA;
    } catch (...) {
    }
    return CodigosCertificadoTSPK::CERTIFICADO_NAO_CARREGADO;
}

std::string ConvencaoCertificadoTSPK::texto(orv::com::BSTR texto) { return orv::com::utf8FromBstr(texto); }

orv::com::BSTR ConvencaoCertificadoTSPK::novoTexto(const std::string& texto) noexcept {
    try {
        return orv::com::bstrFromUtf8(texto);
    } catch (...) {
        return nullptr;
    }
}

int ConvencaoCertificadoTSPK::tipoICPBrasilDaPolitica(const std::string& oid) noexcept {
    constexpr int kSemTipo = -1;
    // Cut at the last "."; the arc before it is the type's number
    // (2.16.76.1.2.<type>.<version>).
    const auto ultimo = oid.rfind('.');
    if (ultimo == std::string::npos || ultimo == 0) return kSemTipo;
    const auto inicio = oid.rfind('.', ultimo - 1);
    const std::size_t de = inicio == std::string::npos ? 0 : inicio + 1;
    if (de >= ultimo) return kSemTipo;
    int arco = 0;
    const char* primeiro = oid.data() + de;
    const char* fim = oid.data() + ultimo;
    const auto [p, ec] = std::from_chars(primeiro, fim, arco);
    if (ec != std::errc() || p != fim) return kSemTipo;
    if (arco >= 1 && arco <= 4) return arco;            // A1-A4
    if (arco >= 101 && arco <= 104) return arco - 96;   // S1-S4 as 5-8
    return kSemTipo;
}

int ConvencaoCertificadoTSPK::tipoICPBrasil(const Certificate& certificado) {
    try {
        return tipoICPBrasilDaPolitica(certificado.getPoliticaOID(0));
    } catch (...) {
        return -1;
    }
}

orv::com::HRESULT criarCertificado(std::unique_ptr<Certificate> certificado, ICertificado** objeto) {
    return CCertificado::create(objeto, std::move(certificado));
}

}  // namespace orv::tspk::com
