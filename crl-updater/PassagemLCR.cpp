#include "crl-updater/PassagemLCR.h"

#include <string>
#include <system_error>

#include "crl-updater/TextosLCR.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Runtime.h"
#include "platform/ini/Conversions.h"
#include "platform/ini/ProfileFile.h"
#include "platform/net/Cancellation.h"
#include "platform/net/Connectivity.h"
#include "platform/os/StateLocations.h"
#include "signing-server/interfaces/CodigosAssinador.h"
#include "signing-server/interfaces/ICertificado.h"
#include "signing-server/interfaces/IRepositorio.h"
#include "signing-server/interfaces/OrvSignerComIds.h"

namespace orv::lcr {

namespace {

using orv::com::Bstr;
using orv::com::ComPtr;
using orv::signing::ICertificado;

// A failed call of the server ends the pass; nothing is logged for it.
struct FalhaServidor {};
// The one running the pass gave it up.
struct PassagemCancelada {};

bool cancelada(const ControlePassagem& controle) { return controle.cancelado && controle.cancelado(); }

void seguir(const ControlePassagem& controle) {
    if (cancelada(controle)) throw PassagemCancelada{};
}

void exigir(orv::com::HRESULT hr) {
    if (orv::com::FAILED(hr)) throw FalhaServidor{};
}

template <class I, class... P, class... A>
int numero(I* objeto, orv::com::HRESULT (I::*metodo)(P...), A... argumentos) {
    orv::com::INT v = 0;
    exigir((objeto->*metodo)(argumentos..., &v));
    return v;
}

template <class I, class... P, class... A>
std::string texto(I* objeto, orv::com::HRESULT (I::*metodo)(P...), A... argumentos) {
    orv::com::BSTR b = nullptr;
    const orv::com::HRESULT hr = (objeto->*metodo)(argumentos..., &b);
    const Bstr dono = Bstr::attach(b);
    exigir(hr);
    return dono.utf8();
}

// Calls `finalize` when the object's use ends, on every way out: the
// objects are released at the end of each use, a failed pass included.
template <class I>
class Finalizar {
public:
    explicit Finalizar(I* objeto) : objeto_(objeto) {}
    ~Finalizar() {
        if (objeto_) objeto_->finalize();
    }
    Finalizar(const Finalizar&) = delete;
    Finalizar& operator=(const Finalizar&) = delete;

private:
    I* objeto_;
};

// `existeCRL` says the issuer's CRL must be downloaded: none installed,
// expired, or not yet valid.
constexpr bool precisaBaixar(int existe) {
    namespace status = orv::signing::status;
    return existe == status::LCR_NAO_INSTALADA || existe == status::LCR_EXPIRADA ||
           existe == status::LCR_AINDA_NAO_VALIDA;
}

}  // namespace

PassagemLCR::PassagemLCR(const LogLCR& log, int idioma, AmbienteLCR ambiente)
    : log_(log), idioma_(idioma), ambiente_(std::move(ambiente)) {
    if (!ambiente_.criar) {
        ambiente_.criar = [](const orv::com::Guid& clsid, const orv::com::Guid& iid, void** objeto) {
            return orv::com::CoCreateInstance(clsid, nullptr, orv::com::CLSCTX_INPROC_SERVER, iid, objeto);
        };
    }
    if (!ambiente_.conectado) ambiente_.conectado = [] { return orv::net::Connectivity::isConnected(); };
}

std::optional<int> PassagemLCR::executar(const ControlePassagem& controle) const {
    // The server's downloads run on this thread and ask this scope while
    // they wait: a pass given up ends its transfer within a moment, and the
    // server sends no further request and installs nothing after it.
    const orv::net::CancelScope desistencia(controle.cancelado);
    log_.gravarLog(textoLCR(lcrIniciando, idioma_));
    std::optional<int> dica;
    bool interrompida = false;
    try {
        if (!ambiente_.conectado()) {
            dica = lcrSemConexao;
            log_.gravarLog(textoLCR(lcrSemConexao, idioma_));
        } else {
            percorrerRepositorio(controle);
        }
    } catch (...) {
        // Every failure inside the pass ends it silently; one that came
        // with the pass given up (its own stop, or a download cut short by
        // it) is the interruption, which the log tells.
        interrompida = cancelada(controle);
    }
    if (interrompida) log_.gravarLog(txtPassagemInterrompidaLCR[idioma_]);
    log_.gravarLog(textoLCR(lcrFimVerificacao, idioma_));
    return dica;
}

void PassagemLCR::percorrerRepositorio(const ControlePassagem& controle) const {
    seguir(controle);
    ComPtr<orv::signing::IRepositorio> repositorio;
    exigir(ambiente_.criar(orv::signing::CLSID_Repositorio, orv::signing::IRepositorio::kIid, repositorio.putVoid()));
    if (!repositorio) throw FalhaServidor{};
    const Finalizar<orv::signing::IRepositorio> fimRepositorio(repositorio.get());
    exigir(repositorio->inicialize(Bstr("MY").get(), 0));
    const int quantidade = numero(repositorio.get(), &orv::signing::IRepositorio::getCountCertificados);
    log_.gravarLog(std::string(textoLCR(lcrNumeroCerts, idioma_)) + std::to_string(quantidade));

    for (int i = 0; i < quantidade; ++i) {
        seguir(controle);
        if (controle.progresso) controle.progresso(i, quantidade);
        ComPtr<ICertificado> certificado;
        exigir(repositorio->getCertificado(i, certificado.put()));
        if (!certificado) throw FalhaServidor{};
        const Finalizar<ICertificado> fimCertificado(certificado.get());
        numero(certificado.get(), &ICertificado::verificarCadeiaCertificacao);  // builds the path; verdict unused
        const int elementos = numero(certificado.get(), &ICertificado::getCountCertificadosCadeia);
        log_.gravarLog(std::string(textoLCR(lcrVerificando, idioma_)) +
                       texto(certificado.get(), &ICertificado::getAssuntoCN));

        for (int j = 0; j < elementos; ++j) {
            seguir(controle);
            const std::string hash = texto(certificado.get(), &ICertificado::getHashCadeiaCertificacao, j);
            ComPtr<ICertificado> elemento;
            exigir(ambiente_.criar(orv::signing::CLSID_Certificado, ICertificado::kIid, elemento.putVoid()));
            if (!elemento) throw FalhaServidor{};
            const Finalizar<ICertificado> fimElemento(elemento.get());
            exigir(elemento->inicialize(Bstr(hash).get()));
            const int status = numero(certificado.get(), &ICertificado::getStatusCadeiaCertificacao, j);
            if ((status & kBitAutoAssinado) != 0) continue;
            if (!precisaBaixar(numero(elemento.get(), &ICertificado::existeCRL))) continue;
            const int baixado = numero(elemento.get(), &ICertificado::baixarCRL);
            // A download cut short by the pass's end has no result to log.
            if (baixado != orv::signing::status::SUCESSO) seguir(controle);
            log_.gravarLog(std::string(textoLCR(lcrEstadoAgora, idioma_)) + std::to_string(baixado));
        }
    }
    if (controle.progresso) controle.progresso(quantidade, quantidade);
}

int lerIdiomaLCR() {
    const std::filesystem::path configuracao = orv::os::settingsDir() / "OrvSigner.ini";
    std::error_code ec;
    const std::filesystem::path arquivo =
        std::filesystem::exists(configuracao, ec) ? configuracao : orv::os::programDir() / "OrvSigner.ini";
    const std::string valor = orv::ini::ProfileFile(arquivo).readString("Geral", "Idioma", "1");
    return orv::ini::strToIntDef(valor, 1);
}

}  // namespace orv::lcr
