#pragma once
// What the verification windows reach outside themselves, each replaceable
// by a test: the message box, the file choosers, the connectivity test, the
// CRL download of one certificate, the report's showing, the clock and the
// checker's options. An
// empty member takes the program's own (see padrao()).

#include <QDateTime>

#include <functional>
#include <memory>

#include "desktop/core/icpbrasil/VeredictoAssinatura.h"
#include "desktop/ui/comum/DeclaracoesServicos.h"

class QWidget;

namespace orv::desktop {
class TRelatorio;
}  // namespace orv::desktop

namespace orv::desktop::ui {

struct ServicosVerificacao {
    std::shared_ptr<orv::ui::CaixaMensagem> caixa;
    std::shared_ptr<orv::ui::DialogosArquivo> dialogos;
    std::function<bool()> conectado;
    // Downloads and installs the CRL of `certificado` while the user watches
    // (the CRL download dialog, modal); its modal result.
    std::function<int(QWidget* pai, TOrvCertificado& certificado)> baixarLCR;
    // Shows the report (the print preview, from which it is printed or saved).
    std::function<void(QWidget* pai, const TRelatorio& relatorio)> exibirRelatorio;
    std::function<QDateTime()> agora;
    // The ICP-Brasil checker's options: the user's settings, as the
    // signatures panel and the certificate chooser read them.
    std::function<OpcoesICPBrasil()> opcoesICPBrasil;

    // Every empty member filled with the program's own.
    ServicosVerificacao completo() const;
};

}  // namespace orv::desktop::ui
