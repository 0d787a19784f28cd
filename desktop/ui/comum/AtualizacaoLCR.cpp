// The servers' interface headers come before any Qt header: Qt's `slots`
// keyword macro would otherwise meet their identifiers.
#include "desktop/core/wrappers/TOrvCertificado.h"

#include "desktop/ui/comum/AtualizacaoLCR.h"

#include "desktop/core/texts/Textos.h"
#include "desktop/core/wrappers/Desfecho.h"
#include "desktop/core/wrappers/ExcecaoDesktop.h"
#include "desktop/ui/comum/MensagensStatus.h"
#include "desktop/ui/comum/Texto.h"
#include "platform/com/Runtime.h"

namespace orv::desktop::ui {

std::function<int()> baixarLCRNoTrabalhador(const TOrvCertificado& certificado) {
    return [id = certificado.getIdCertificado(), contexto = certificado.getContexto()]() -> int {
        orv::com::CoInitialize(nullptr);
        int r = -1;
        try {
            TOrvCertificado proprio(id, contexto);
            r = proprio.baixarCRL();
        } catch (const std::exception&) {
            r = -1;
        }
        orv::com::CoUninitialize();
        return r;
    };
}

BalancoLCR atualizarLCRsCaminho(const std::vector<TOrvCertificado*>& caminho,
                                const std::function<void(TOrvCertificado&)>& baixar) {
    BalancoLCR b;
    for (TOrvCertificado* c : caminho) {
        if (c == nullptr) continue;
        int codigo = 0;
        try {
            codigo = c->existeCRL();
        } catch (const std::exception&) {
            continue;
        }
        if (!precisaBaixarLCR(codigo)) continue;
        ++b.necessarias;
        try {
            if (baixar) baixar(*c);
            codigo = c->existeCRL();
        } catch (const std::exception&) {
            // Still lacking, for the reason found first.
        }
        if (!precisaBaixarLCR(codigo)) {
            ++b.instaladas;
            continue;
        }
        b.codigo = codigo;
        try {
            b.semDistribuicao = c->getCountEndCRL() <= 0;
        } catch (const std::exception&) {
            b.semDistribuicao = false;
        }
    }
    return b;
}

QString textoBalancoLCR(const BalancoLCR& b) {
    if (b.necessarias == 0) return t(idioma::txtNenhumaLCRNecessaria);
    const QString contagem = t(idioma::txtLCRsInstaladasContagem).arg(b.instaladas).arg(b.necessarias);
    if (b.completo()) return t(idioma::txtTodasLCRsInstaladas) + QStringLiteral("\r\n") + contagem;
    const QString motivo = b.semDistribuicao ? t(idioma::txtLCRSemPontoDistribuicao)
                                             : QString::fromStdString(getMensagemErroCertificado(b.codigo));
    return t(idioma::txtNaoInstalouTodasLCRs) + QStringLiteral(":\r\n") + motivo + QStringLiteral("\r\n") + contagem;
}

}  // namespace orv::desktop::ui
