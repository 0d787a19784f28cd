/*
 * Shows a .txt file as text in a read-only memo or, failing that, the file panel, with the two
 * stacked so only one is visible. carregar decides which page shows and records what it found in
 * exibido_ and grandeDemais_. documentoExibido and mudeIdioma read those flags afterwards.
 */
#include "desktop/ui/documento/TTFrmDocTxt.h"

#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QStringDecoder>

#include <cstdint>

#include "desktop/core/texts/Textos.h"
#include "desktop/ui/documento/PainelArquivo.h"
#include "platform/os/RegularFile.h"
#include "platform/ui/NomeObjeto.h"

namespace orv::desktop::ui {

using namespace orv::idioma;

QString decodificarTexto(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(bytes);
    // A Stateless decoder that saw no error keeps its result, minus a leading U+FEFF mark; on
    // error every byte becomes one Latin-1 character, so a lone 0xE9 byte shows as é.
    if (!utf8.hasError()) {
        if (s.startsWith(QChar(0xFEFF))) s.remove(0, 1);
        return s;
    }
    return QString::fromLatin1(bytes);
}

TTFrmDocTxt::TTFrmDocTxt(const ServicosDocumento& servicos, QWidget* pai) : Visualizador(pai) {
    setObjectName(QStringLiteral("TTFrmDocTxt"));
    pilha_ = new QStackedLayout(this);
    pilha_->setContentsMargins(0, 0, 0, 0);
    edtTxt = new QPlainTextEdit(this);
    ORV_SET_OBJECT_NAME(edtTxt);
    edtTxt->setReadOnly(true);
    edtTxt->setLineWrapMode(QPlainTextEdit::NoWrap);
    edtTxt->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edtTxt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont arial(QStringLiteral("Arial"));
    arial.setStyleHint(QFont::SansSerif);
    edtTxt->setFont(arial);
    painel_ = new PainelArquivo(servicos, this);
    pilha_->addWidget(edtTxt);
    pilha_->addWidget(painel_);
}

void TTFrmDocTxt::carregar(const QString& caminho) {
    caminho_ = caminho;
    exibido_ = false;
    grandeDemais_ = false;
    edtTxt->clear();
    // The suffix test ignores case, so notes.TXT is read; any other file gets the panel with no
    // reason line.
    if (QFileInfo(caminho).suffix().toUpper() != QLatin1String("TXT")) {
        mostrarPainel({});
        return;
    }
    const auto lido = orv::os::readRegularFile(caminho.toStdString(), static_cast<std::uint64_t>(kTamanhoMaximo));
    // grandeDemais_ tells mudeIdioma that the reason line must be read again in the new language.
    if (lido.error == orv::os::FileReadError::TooLarge) {
        grandeDemais_ = true;
        mostrarPainel(QString::fromUtf8(orv::idioma::texto(txtTextoGrandeDemais)));
        return;
    }
    // Any other read failure shows the missing-file reason.
    if (!lido.ok()) {
        mostrarPainel(QString::fromUtf8(orv::idioma::texto(txtArquivoInexistente)));
        return;
    }
    edtTxt->setPlainText(decodificarTexto(
        QByteArray(reinterpret_cast<const char*>(lido.bytes.data()), static_cast<qsizetype>(lido.bytes.size()))));
    exibido_ = true;
    pilha_->setCurrentWidget(edtTxt);
}

// Uses caminho_, so carregar sets it before any call here.
void TTFrmDocTxt::mostrarPainel(const QString& motivo) {
    painel_->setArquivo(caminho_);
    painel_->setMotivo(motivo);
    pilha_->setCurrentWidget(painel_);
}

void TTFrmDocTxt::mudeIdioma() {
    painel_->mudeIdioma();
    if (grandeDemais_) painel_->setMotivo(QString::fromUtf8(orv::idioma::texto(txtTextoGrandeDemais)));
}

QString TTFrmDocTxt::texto() const { return edtTxt->toPlainText(); }

}  // namespace orv::desktop::ui
