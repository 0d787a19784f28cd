// TfDocumento's signing and stamping flows: the main window's sign, stamp
// and sign-then-stamp commands on the open tab, with the certificate, comment,
// CRL and time-stamp server steps they share.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "desktop/core/texts/Textos.h"
#include "desktop/core/wrappers/ExcecaoDesktop.h"
#include "desktop/core/wrappers/TOrvAssinadora.h"
#include "desktop/core/wrappers/TOrvCarimbadora.h"
#include "desktop/core/wrappers/TOrvCertificado.h"
#include "desktop/ui/comum/MensagensStatus.h"
#include "desktop/ui/documento/TfDocumento.h"
#include "platform/os/StateLocations.h"
#include "platform/ui/CaixaMensagem.h"
#include "desktop/ui/comum/Texto.h"

namespace orv::desktop::ui {

using namespace orv::idioma;
using orv::desktop::ErroDesktop;
using orv::desktop::ProcessoCancelado;
using orv::desktop::TOrvCertificado;
namespace mu = orv::ui;

namespace {

QString u(const std::string& s) { return QString::fromStdString(s); }

// The signature a flow writes for `arquivo`: beside it, or in the
// configured folder.
QString juntarPasta(const QString& pasta, const QString& nome) {
    return QDir(pasta).filePath(nome);
}

}  // namespace

// ---- Signing and stamping ----------------------------------------------

QString TfDocumento::dataHoraAtual() const {
    return servicos_.agora().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

void TfDocumento::relatarExcecao(const std::exception& e) {
    if (dynamic_cast<const ProcessoCancelado*>(&e)) return;
    mensagem(QString::fromUtf8(e.what()), mu::mtError, {mu::mbOK});
}

QString TfDocumento::saidaAssinatura(const QString& arquivo) const {
    const IConfiguracao* conf = janela_.getConfiguracao();
    const bool p7s = arquivo.endsWith(QLatin1String(".p7s"));
    const QString nome = QFileInfo(arquivo).fileName() + (p7s ? QString() : QStringLiteral(".p7s"));
    if (conf && conf->isDiretorioDocumento() && !conf->getDiretorioDocumento().isEmpty())
        return juntarPasta(conf->getDiretorioDocumento(), nome);
    return p7s ? arquivo : arquivo + QStringLiteral(".p7s");
}

std::shared_ptr<TOrvCertificado> TfDocumento::escolherCertificado() {
    IConfiguracao* conf = janela_.getConfiguracao();
    const QString naoEncontrado = t(txtStatusAssinatura30019);
    std::shared_ptr<TOrvCertificado> c;
    if (conf && conf->isCertificadoFixo()) {
        c = conf->getCertificadoAssinatura();
        if (!c) throw ErroDesktop(naoEncontrado.toStdString());
    } else {
        ISeletorCertificado* seletor = janela_.getFormSelCertificado();
        if (!seletor) throw ErroDesktop(naoEncontrado.toStdString());
        if (seletor->exibir(1) != mu::mrOk) throw ProcessoCancelado::assinatura();
        c = seletor->getCertificadoSelecionado();
        if (!c) {
            // This question is Portuguese in every language.
            if (mensagem(QString::fromUtf8(txtCertificadoPreSelecionadoNaoEncontrado[Portugues]), mu::mtConfirmation,
                         {mu::mbYes, mu::mbNo}) != mu::mrYes)
                throw ErroDesktop(naoEncontrado.toStdString());
            if (conf && conf->exibir(1) == mu::mrOk) c = conf->getCertificadoAssinatura();
            if (!c) throw ErroDesktop(naoEncontrado.toStdString());
        }
    }
    ultimoCertificado_ = c;
    janela_.setCertificadoAssinatura(c);
    return c;
}

std::string TfDocumento::pedirComentario() {
    IComentario* comentario = janela_.getFormComentario();
    if (!comentario) return {};
    switch (comentario->exibir()) {
        case mu::mrOk: return comentario->getComentario();
        case mu::mrNo: return {};
        default: throw ProcessoCancelado::assinatura();
    }
}

void TfDocumento::atualizarLCRs(TOrvCertificado& certificado) {
    const IConfiguracao* conf = janela_.getConfiguracao();
    if (conf && !conf->isAtualizarLCR()) return;
    for (const auto& elemento : certificado.getCadeia()) {
        try {
            const int s = elemento->existeCRL();
            // Missing, expired or not yet valid: fetch it; the result is not read.
            if (s == -705 || s == -704 || s == -703) elemento->baixarCRL();
        } catch (const ErroDesktop&) {
        }
    }
}

void TfDocumento::confirmarSobrescrita(const QString& arquivo, const QString& saida) {
    // Writing over the file being signed is the co-signature in place: the
    // user asked for exactly that. Any other file there is the user's, and
    // goes only when the user says so.
    if (!QFileInfo::exists(saida)) return;
    if (QFileInfo(saida).canonicalFilePath() == QFileInfo(arquivo).canonicalFilePath()) return;
    if (mensagem(saida + QStringLiteral("\r\n") + t(txtArquivoAssinadoJaExiste), mu::mtConfirmation,
                 {mu::mbYes, mu::mbNo}) != mu::mrYes)
        throw ProcessoCancelado::assinatura();
}

int TfDocumento::assinarArquivo(const QString& arquivo) {
    TOrvAssinadora* assinadora = janela_.assinadora();
    if (!assinadora) throw ErroDesktop(t(txtComponenteAssinaturaNaoEncontrado).toStdString());
    const IConfiguracao* conf = janela_.getConfiguracao();
    if (arquivo.endsWith(QLatin1String(".p7s"))) {
        QString saida;
        if (conf && conf->isDiretorioDocumento() && !conf->getDiretorioDocumento().isEmpty())
            saida = juntarPasta(conf->getDiretorioDocumento(), QFileInfo(arquivo).fileName());
        if (!saida.isEmpty()) confirmarSobrescrita(arquivo, saida);
        auto c = escolherCertificado();
        const std::string comentario = pedirComentario();
        atualizarLCRs(*c);
        return assinadora->coAssineArquivo(arquivo.toStdString(), saida.toStdString(), comentario, c.get());
    }
    const QString saida = saidaAssinatura(arquivo);
    confirmarSobrescrita(arquivo, saida);
    auto c = escolherCertificado();
    const std::string comentario = pedirComentario();
    atualizarLCRs(*c);
    return assinadora->assineArquivo(arquivo.toStdString(), saida.toStdString(), comentario, c.get());
}

void TfDocumento::assinar() {
    const QString arquivo = assinatura_.isEmpty() ? documento_ : assinatura_;
    try {
        if (arquivo.isEmpty() || !QFileInfo(arquivo).isFile()) {
            mensagem(t(txtArquivoInexistente), mu::mtError, {mu::mbOK});
            return;
        }
        const int r = assinarArquivo(arquivo);
        if (r < 1) {
            mensagem(u(getMensagemErroAssinatura(r)) + QStringLiteral(": ") + arquivo, mu::mtError, {mu::mbOK});
            return;
        }
        mensagem(t(txtDocumentoAssinado) + QStringLiteral("\n\r") + t(txtAssinaturaGeradaDataHora) +
                     QStringLiteral(": ") + dataHoraAtual() + QStringLiteral("\n\r"),
                 mu::mtInformation, {mu::mbOK});
        const QString saida = saidaAssinatura(arquivo);
        if (QFileInfo::exists(saida) || arquivo.endsWith(QLatin1String(".p7s"))) recarregar(saida);
    } catch (const std::exception& e) {
        relatarExcecao(e);
    }
}

int TfDocumento::carimbarArquivo(const QString& arquivo) {
    if (!QFileInfo(arquivo).isFile()) return 0;
    TOrvCarimbadora* tsp = janela_.carimbadora();
    if (!tsp) throw ErroDesktop(t(txtComponenteCarimboNaoEncontrado).toStdString());
    IConfiguracao* conf = janela_.getConfiguracao();
    ISelecaoCarimbo* selecao = janela_.getFormSelecaoCarimbo();
    const int modo = conf ? conf->getModoAutenticacao() : 0;
    if (modo == 1) {
        auto c = ultimoCertificado_ ? ultimoCertificado_ : janela_.getCertificadoAssinatura();
        if (!c) {
            ISeletorCertificado* seletor = janela_.getFormSelCertificado();
            if (!seletor || seletor->exibir(2) != mu::mrOk) throw ProcessoCancelado::carimbo();
            c = seletor->getCertificadoSelecionado();
            if (!c) throw ErroDesktop(t(txtStatusAssinatura30005).toStdString());
        }
        tsp->setCertificadoAutenticacao(c.get());
        if (selecao) selecao->setCertificadoAutenticacao(c);
        tsp->setReqAutenticada(true);
    } else if (modo == 2) {
        auto c = conf->getCertificadoAutenticacao();
        if (!c) throw ErroDesktop(t(txtStatusAssinatura30019).toStdString());
        tsp->setCertificadoAutenticacao(c.get());
        tsp->setReqAutenticada(true);
    } else {
        // "Não se autenticar": nothing of an earlier stamp's certificate goes out.
        tsp->limparCertificadoAutenticacao();
        tsp->setReqAutenticada(false);
    }

    const bool escolher = !conf || !conf->isServidorPadrao() || conf->getHostServidorPadrao().trimmed().isEmpty();
    if (escolher) {
        if (!selecao) throw ErroDesktop(t(txtNaoExisteACTHabilitada).toStdString());
        if (selecao->exibir() != mu::mrOk) throw ProcessoCancelado::carimbo();
        tsp->setServidor(selecao->getHost().toStdString());
        if (selecao->getPorta() <= 0)
            throw ErroDesktop((t(txtConfigurePortaServidor) + selecao->getHost()).toStdString());
        tsp->setPorta(selecao->getPorta());
        // Only a certificate chosen in this showing authenticates: the window
        // keeps the one of an earlier stamp, which the settings may since
        // have turned off ("Não se autenticar").
        if (auto c = selecao->isRequisicaoAutenticada() ? selecao->getCertificadoAutenticacao() : nullptr) {
            tsp->setCertificadoAutenticacao(c.get());
            tsp->setReqAutenticada(true);
        }
    } else {
        tsp->setServidor(conf->getHostServidorPadrao().toStdString());
        tsp->setPorta(conf->getPortaServidorPadrao());
    }
    return tsp->CarimbarArquivoPkcs7(arquivo.toStdString());
}

void TfDocumento::carimbar() {
    const QString arquivo = assinatura_.isEmpty() ? documento_ : assinatura_;
    try {
        if (!arquivo.endsWith(QLatin1String(".p7s"))) {
            mensagem(t(txtExtensaoInvalidaNaoP7s) + QStringLiteral(": ") + arquivo, mu::mtError, {mu::mbOK});
            return;
        }
        const int r = carimbarArquivo(arquivo);
        if (r <= 0) {
            mensagem(u(getMensagemErroCarimbo(r)) + QStringLiteral(": ") + arquivo, mu::mtError, {mu::mbOK});
            return;
        }
        mensagem(t(txtArquivosCarimbados) + arquivo, mu::mtInformation, {mu::mbOK});
        recarregar(arquivo);
    } catch (const std::exception& e) {
        relatarExcecao(e);
    }
}

void TfDocumento::assinarECarimbar() {
    const QString arquivo = assinatura_.isEmpty() ? documento_ : assinatura_;
    try {
        if (arquivo.isEmpty() || !QFileInfo(arquivo).isFile()) {
            mensagem(t(txtStatusCarimbo50013), mu::mtError, {mu::mbOK});
            return;
        }
        TOrvAssinadora* assinadora = janela_.assinadora();
        if (!assinadora) throw ErroDesktop(t(txtComponenteAssinaturaNaoEncontrado).toStdString());
        confirmarSobrescrita(arquivo, saidaAssinatura(arquivo));
        auto c = escolherCertificado();
        const std::string comentario = pedirComentario();

        // The intermediate signature lives in a folder of its own inside the
        // private temporary folder until it is complete.
        std::string modelo = (orv::os::privateTempDir() / "assinatura-XXXXXX").string();
        if (!::mkdtemp(modelo.data())) throw ErroDesktop(t(txtProblemaSalvarArquivoPasta).toStdString());
        const QString pasta = QString::fromStdString(modelo);
        const bool p7s = arquivo.endsWith(QLatin1String(".p7s"));
        const QString intermediario =
            juntarPasta(pasta, QFileInfo(arquivo).fileName() + (p7s ? QString() : QStringLiteral(".p7s")));
        auto limpar = [&] {
            std::error_code ec;
            std::filesystem::remove_all(modelo, ec);
        };
        atualizarLCRs(*c);
        int r;
        if (p7s) {
            if (!QFile::copy(arquivo, intermediario)) {
                limpar();
                throw ErroDesktop(t(txtProblemaSalvarArquivoPasta).toStdString());
            }
            r = assinadora->coAssineArquivo(intermediario.toStdString(), "", comentario, c.get());
        } else {
            r = assinadora->assineArquivo(arquivo.toStdString(), intermediario.toStdString(), comentario, c.get());
        }
        if (r < 1) {
            limpar();
            mensagem(u(getMensagemErroAssinatura(r)) + QStringLiteral(": ") + arquivo, mu::mtError, {mu::mbOK});
            return;
        }
        int rc;
        try {
            rc = carimbarArquivo(intermediario);
        } catch (...) {
            limpar();
            throw;
        }
        if (rc < 1) {
            limpar();
            mensagem(u(getMensagemErroCarimbo(rc)) + QStringLiteral(": ") + arquivo, mu::mtError, {mu::mbOK});
            return;
        }
        const QString final_ = saidaAssinatura(arquivo);
        // Replace the final file by a rename, so it is never half written.
        const QString temporario = final_ + QStringLiteral(".orvtmp");
        QFile::remove(temporario);
        const bool copiado = QFile::copy(intermediario, temporario) &&
                             std::rename(temporario.toStdString().c_str(), final_.toStdString().c_str()) == 0;
        limpar();
        if (!copiado) {
            QFile::remove(temporario);
            throw ErroDesktop(t(txtProblemaSalvarArquivoPasta).toStdString());
        }
        recarregar(final_);
        mensagem(t(txtArquivosCarimbados) + final_ + QStringLiteral("\n\r") + t(txtAssinaturaGeradaDataHora) +
                     QStringLiteral(": ") + dataHoraAtual() + QStringLiteral("\n\r"),
                 mu::mtInformation, {mu::mbOK});
    } catch (const std::exception& e) {
        relatarExcecao(e);
    }
}

}  // namespace orv::desktop::ui
