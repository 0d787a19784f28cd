// The message box: each dialog type and every button, with the box's own
// titles and captions in the scene's language.

#include <QDialog>

#include "RegistroCenas.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/comum/ArquivoRecebido.h"
#include "desktop/ui/comum/AtualizacaoLCR.h"
#include "desktop/ui/comum/MensagensStatus.h"
#include "platform/ui/TbsSkinMessage.h"
#include "platform/ui/TdmSkins.h"
#include "desktop/ui/comum/Texto.h"

namespace {

using namespace orv::ui;
using orv::galeria::ContextoCena;

std::unique_ptr<QWidget> caixa(const ContextoCena& c, const QString& texto, TMsgDlgType tipo, TMsgDlgButtons botoes) {
    TbsSkinMessage& m = *c.skins.bsSkinMessage;
    const int antes = m.Idioma;
    m.Idioma = c.idioma;
    auto d = m.criarDialogo(texto, tipo, botoes);
    m.Idioma = antes;
    return d;
}


ORV_CENA_GALERIA(informacao, "mensagem-informacao", [](const ContextoCena& c) {
    return caixa(c, t(orv::idioma::txtInstalacaoConcluida), mtInformation, {mbOK});
});

ORV_CENA_GALERIA(erro, "mensagem-erro", [](const ContextoCena& c) {
    return caixa(c, t(orv::idioma::txtErroInstalarCertificado), mtError, {mbOK});
});

ORV_CENA_GALERIA(advertencia, "mensagem-advertencia", [](const ContextoCena& c) {
    return caixa(c,
                 t(orv::idioma::txtArquivoRaizPrefixo) + QStringLiteral("/opt/orvsigner/bin/certificados.cer") +
                     t(orv::idioma::txtArquivoRaizNaoExiste) + QStringLiteral("\n\r") +
                     t(orv::idioma::txtArquivoRaizNecessarioOrv),
                 mtWarning, {mbOK});
});

ORV_CENA_GALERIA(confirmacao, "mensagem-confirmacao", [](const ContextoCena& c) {
    return caixa(c, t(orv::idioma::txtInstalacaoRecusada), mtConfirmation, {mbYes, mbNo});
});

ORV_CENA_GALERIA(botoes, "mensagem-todos-os-botoes", [](const ContextoCena& c) {
    return caixa(c, t(orv::idioma::txtInstalacaoConcluida), mtCustom,
                 {mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp});
});

// A file named on the command line or handed over by a later start that
// cannot be opened: one that does not exist, and a folder.
ORV_CENA_GALERIA(arquivoRecebidoInexistente, "mensagem-arquivo-recebido-inexistente", [](const ContextoCena& c) {
    return caixa(c, orv::desktop::ui::problemaArquivoRecebido(QStringLiteral("/tmp/orv-galeria-inexistente/contrato.txt")),
                 mtError, {mbOK});
});

ORV_CENA_GALERIA(arquivoRecebidoPasta, "mensagem-arquivo-recebido-pasta", [](const ContextoCena& c) {
    return caixa(c, orv::desktop::ui::problemaArquivoRecebido(QStringLiteral("/tmp")), mtError, {mbOK});
});

// Status messages as the flows show them: an authority that cannot be
// reached, a file that vanished before signing, and a call that could not
// be made (aborted, not cancelled).
ORV_CENA_GALERIA(statusServidor, "mensagem-status-servidor-inacessivel", [](const ContextoCena& c) {
    using namespace orv::desktop::ui;
    const QString s = QString::fromStdString(getMensagemErroCarimbo(-1216)) +
                      QStringLiteral(": /home/maria/contratos/contrato-locacao.pdf.p7s\n") +
                      QString::fromStdString(getMensagemErroAssinatura(-30001)) +
                      QStringLiteral(": /home/maria/contratos/procuracao.pdf\n") +
                      QString::fromStdString(getMensagemErroAssinatura(-1)) +
                      QStringLiteral(": /home/maria/contratos/orcamento.txt");
    return caixa(c, s, mtInformation, {mbOK});
});

// What a CRL update of a path did, as the details window and the chooser
// say it: nothing needed, all installed, one without a distribution point.
ORV_CENA_GALERIA(lcrNadaNecessario, "mensagem-lcr-nenhuma-necessaria", [](const ContextoCena& c) {
    return caixa(c, orv::desktop::ui::textoBalancoLCR({}), mtInformation, {mbOK});
});

ORV_CENA_GALERIA(lcrInstaladas, "mensagem-lcr-instaladas", [](const ContextoCena& c) {
    return caixa(c, orv::desktop::ui::textoBalancoLCR({2, 2, 0, false}), mtInformation, {mbOK});
});

ORV_CENA_GALERIA(lcrSemDistribuicao, "mensagem-lcr-sem-ponto-distribuicao", [](const ContextoCena& c) {
    return caixa(c, orv::desktop::ui::textoBalancoLCR({2, 1, -705, true}), mtInformation, {mbOK});
});

// A CRL file opened from the details window: applied, or unreadable.
ORV_CENA_GALERIA(lcrArquivo, "mensagem-lcr-arquivo-aplicada", [](const ContextoCena& c) {
    return caixa(c, t(orv::idioma::txtLCRArquivoAplicada).arg(2), mtInformation, {mbOK});
});

ORV_CENA_GALERIA(lcrArquivoIlegivel, "mensagem-lcr-arquivo-ilegivel", [](const ContextoCena& c) {
    return caixa(c,
                 QString::fromStdString(orv::desktop::ui::getMensagemErroCertificado(-707)) +
                     QStringLiteral(": /home/maria/Downloads/ac-raiz.crl"),
                 mtError, {mbOK});
});

// The ICP-Brasil roots with one of nine declined.
ORV_CENA_GALERIA(raizesParcial, "mensagem-raizes-icp-parcial", [](const ContextoCena& c) {
    return caixa(c, t(orv::idioma::txtInstalacaoParcial).arg(8) + QStringLiteral(" (-1001)"), mtError, {mbOK});
});

}  // namespace
