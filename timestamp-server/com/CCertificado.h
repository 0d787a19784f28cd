#pragma once
// CCertificado: the COM class Certificado of OrvTSPKCom
// ({D11E624F-2870-4354-8F10-DD1BAB646A09}, ProgID "OrvTSPKCom.Certificado").
// The certificate library's certificate object under this server's
// interface orv::tspk::ICertificado: the same methods and behaviour as the
// signing server's class of that name (both are CertificadoCom), with this
// server's conventions (ConvencaoCertificadoTSPK):
// - status codes of the library in this server's family
//   (TABELA_CODIGOS_CERTIFICADO: 1 is 50001, -903 is -50409, ...);
// - while no certificate is held, integer methods give -50126 (the
//   signing server's -30031), text methods an empty text, isAutoAssinada 0;
// - getTipoICPBrasil maps only the types A1-A4 and S1-S4 (1-8), else -1.
//
// Which answers are translated: only status codes. Counts, indexes,
// lengths, flags and bit sets keep their value (a count of 1 is never
// 50001); a negative answer of such a method is a failure code of the
// library (-202 from a certificate without context, -611, -2 for a bad
// index) and is translated like a status. getTipoICPBrasil's -1 ("no
// ICP-Brasil type") is a value and stays -1. The kind of every method is in
// METODOS_CERTIFICADO (certificate-library/com/CertificadoCom.h).

#include <exception>
#include <memory>
#include <string>

#include "certificate-library/Certificate.h"
#include "certificate-library/com/CertificadoCom.h"
#include "platform/com/HResult.h"
#include "timestamp-server/engine/CodigosTSPK.h"
#include "timestamp-server/interfaces/ICertificado.h"

namespace orv::tspk::com {

struct ConvencaoCertificadoTSPK {
    static constexpr int kNaoInicializado = CodigosTSPK::OBJETO_NAO_INICIALIZADO;
    static int traduzir(int codigo) { return codigoDoCertificado(codigo); }
    // Memory exhaustion gives -50127; any other exception -50406.
    static int statusDaExcecao(std::exception_ptr erro) noexcept;
    // UTF-8 text of a BSTR (null gives "").
    static std::string texto(orv::com::BSTR texto);
    static orv::com::BSTR novoTexto(const std::string& texto) noexcept;
    // The second-to-last arc of the first policy OID: 1-4 give 1-4 (A1-A4),
    // 101-104 give 5-8 (S1-S4); anything else (303 and 304 included), no
    // policy or a failure while reading it gives -1.
    static int tipoICPBrasil(const orv::certlib::Certificate& certificado);
    static int tipoICPBrasilDaPolitica(const std::string& oid) noexcept;
};

class CCertificado
    : public orv::certlib::com::CertificadoCom<CCertificado, ICertificado, ConvencaoCertificadoTSPK> {
public:
    using CertificadoCom::CertificadoCom;
    CCertificado() = default;
};

// Makes a new Certificado object holding `certificado` (taken over; null
// makes an object that holds none) and gives it through ICertificado with one
// reference to the caller. S_OK; E_POINTER for a null `objeto`; E_OUTOFMEMORY.
// For a certificate found by thumbprint pass
// std::make_unique<Certificate>(hash, Certificate::TEXTO_HASH): a thumbprint
// found in no store still makes an object (its checks give -50401).
orv::com::HRESULT criarCertificado(std::unique_ptr<orv::certlib::Certificate> certificado,
                                   ICertificado** objeto);

}  // namespace orv::tspk::com
