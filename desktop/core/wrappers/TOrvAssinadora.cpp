/*
 * Wraps the signing server's Assinador. The constructor creates the object through the context and
 * sets its two options. Signing and co-signing a file share one routine, which checks the input
 * file and the certificate before calling the server. Memory signing hands the signature text back
 * through an out parameter. Status results come back as ints, and only the constructor and the
 * setters let ErroDesktop escape.
 */
#include "desktop/core/wrappers/TOrvAssinadora.h"

#include <filesystem>
#include <system_error>

#include "desktop/core/wrappers/ChamadaCom.h"
#include "platform/com/Bstr.h"
#include "signing-server/interfaces/CodigosAssinador.h"
#include "signing-server/interfaces/OrvSignerComIds.h"

namespace orv::desktop {

using orv::signing::IAssinador;

TOrvAssinadora::TOrvAssinadora(std::shared_ptr<const ContextoCom> contexto)
    : assinador_(contexto->criar<IAssinador>(orv::signing::CLSID_Assinador, "CoAssinador")) {
    // These run right after creation, and a failing setter raises out of the constructor, so no
    // wrapper exists with its options unset.
    setAddCrlCaminhoCert(true);
    setFormatoDadosMemoria(false);
}

namespace {
constexpr int kArquivoInexistente = orv::signing::status::ERRO_ARQUIVO_INEXISTENTE;
constexpr int kCertificadoNaoEncontrado = orv::signing::status::ERRO_CERTIFICADO_NAO_ENCONTRADO;

// An empty path counts as missing, and the error_code overload reports a filesystem error as
// absent instead of throwing.
bool existe(const std::string& caminho) {
    std::error_code ec;
    return !caminho.empty() && std::filesystem::exists(caminho, ec);
}
}  // namespace

int TOrvAssinadora::assinarArquivo(MetodoArquivo metodo, const std::string& arquivo, const std::string& saida,
                                   const std::string& descricao, const TOrvCertificado* certificado) {
    // A file gone before the call reads as what happened (the server's own
    // "file does not exist"), never as the -1 of a call that could not be made.
    if (!existe(arquivo)) return kArquivoInexistente;
    // Without a certificate there is nobody to sign for: a failure, not a
    // call with an empty thumbprint that the server might resolve otherwise.
    if (!certificado) return kCertificadoNaoEncontrado;
    // Anything thrown inside, including the ErroDesktop from a failed HRESULT, is turned into -1.
    try {
        const std::string hash = certificado->getIdCertificado();
        const orv::com::Bstr a(arquivo), s(saida), d(descricao), h(hash);
        // Starts at -1, so a server that succeeds without writing a status still reads as a
        // failure.
        orv::com::INT status = -1;
        verificarHResult((assinador_.get()->*metodo)(a.get(), s.get(), d.get(), h.get(), &status),
                         "IAssinador.assineArquivo");
        return status;
    } catch (...) {
        return -1;
    }
}

int TOrvAssinadora::assineArquivo(const std::string& arquivo, const std::string& saida, const std::string& descricao,
                                  const TOrvCertificado* certificado) {
    // Both public file methods pass a member pointer to the same routine, so signing and
    // co-signing go through identical checks and failure handling.
    return assinarArquivo(&IAssinador::assineArquivo, arquivo, saida, descricao, certificado);
}

int TOrvAssinadora::coAssineArquivo(const std::string& arquivo, const std::string& saida,
                                    const std::string& descricao, const TOrvCertificado* certificado) {
    return assinarArquivo(&IAssinador::coAssineArquivo, arquivo, saida, descricao, certificado);
}

int TOrvAssinadora::assineMem(const std::string& dados, const std::string& descricao,
                              const TOrvCertificado* certificado, std::string& assinatura) {
    // Cleared before any check, so every failing path leaves it empty. A missing certificate gives
    // -1 here, not the -30005 that the file methods return.
    assinatura.clear();
    if (!certificado) return -1;
    try {
        const orv::com::Bstr m(dados), d(descricao), h(certificado->getIdCertificado());
        orv::com::Bstr saida;
        orv::com::INT status = -1;
        verificarHResult(assinador_->assineMem(m.get(), d.get(), h.get(), saida.put(), &status), "IAssinador.assineMem");
        assinatura = saida.utf8();
        return status;
    } catch (...) {
        return -1;
    }
}

void TOrvAssinadora::setAddCrlCaminhoCert(bool adicionar) {
    detalhe::numero(assinador_.get(), &IAssinador::setAddCrlCaminhoCert, "IAssinador.setAddCrlCaminhoCert",
                    adicionar ? 1 : 0);
}

void TOrvAssinadora::setFormatoDadosMemoria(bool base64) {
    detalhe::numero(assinador_.get(), &IAssinador::setFormatoDadosMemoria, "IAssinador.setFormatoDadosMemoria",
                    base64 ? 1 : 0);
}

}  // namespace orv::desktop
