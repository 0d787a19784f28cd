/*
 * Supplies the conventions that the certificate library's generic COM certificate class uses in
 * this server. They cover mapping exceptions to status codes, converting between BSTR and UTF-8,
 * and filtering ICP-Brasil types. The file also provides the factory that wraps a certificate in a
 * new object.
 */
#include "timestamp-server/com/CCertificado.h"

#include <new>
#include <stdexcept>

#include "certificate-library/TipoIcpBrasil.h"
#include "platform/com/Bstr.h"
#include "platform/com/Guarded.h"

namespace orv::tspk::com {

using orv::certlib::Certificate;

int ConvencaoCertificadoTSPK::statusDaExcecao(std::exception_ptr erro) noexcept {
    try {
        // A null exception_ptr rethrows nothing and falls through to the not-loaded code.
        if (erro) std::rethrow_exception(erro);
    } catch (const std::bad_alloc&) {
        return CodigosTSPK::CERTIFICADO_SEM_MEMORIA;
    } catch (const std::length_error&) {
        // A length_error is counted as memory exhaustion as well.
        return CodigosTSPK::CERTIFICADO_SEM_MEMORIA;
    } catch (...) {
    }
    return CodigosTSPK::CERTIFICADO_NAO_CARREGADO;
}

std::string ConvencaoCertificadoTSPK::texto(orv::com::BSTR texto) { return orv::com::utf8FromBstr(texto); }

orv::com::BSTR ConvencaoCertificadoTSPK::novoTexto(const std::string& texto) noexcept {
    return orv::com::bstrFromUtf8(texto);
}

int ConvencaoCertificadoTSPK::tipoICPBrasilDaPolitica(const std::string& oid) noexcept {
    // The library reads the second-to-last arc (2.16.76.1.2.<type>.<version>)
    // and also knows the time-stamp types T3 and T4 (9 and 10); this server
    // reports only A1-A4 (1-4) and S1-S4 (5-8).
    return orv::com::guarded(
        [&] {
            const int tipo = orv::certlib::tipoIcpBrasil(oid);
            // Example: type 9 (T3) fails the 1-8 test and becomes -1.
            return tipo >= 1 && tipo <= 8 ? tipo : -1;
        },
        -1);
}

int ConvencaoCertificadoTSPK::tipoICPBrasil(const Certificate& certificado) {
    // Any exception while reading the first policy OID is turned into -1 by guarded.
    return orv::com::guarded([&] { return tipoICPBrasilDaPolitica(certificado.getPoliticaOID(0)); }, -1);
}

orv::com::HRESULT criarCertificado(std::unique_ptr<Certificate> certificado, ICertificado** objeto) {
    // The certificate's ownership moves into the new object, and the result is create's HRESULT.
    return CCertificado::create(objeto, std::move(certificado));
}

}  // namespace orv::tspk::com
