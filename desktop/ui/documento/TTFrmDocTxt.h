#pragma once
// The text viewer: a ".txt" file in a read-only memo (no wrapping, both
// scroll bars), read as UTF-8 when it is valid UTF-8 (a byte-order mark is
// dropped) and as Latin-1 otherwise; any other file, or a text too large to
// show, gets the file panel.

#include "desktop/ui/documento/ServicosDocumento.h"
#include "desktop/ui/documento/Visualizador.h"

class QPlainTextEdit;
class QStackedLayout;

namespace orv::desktop::ui {

class PainelArquivo;

class TTFrmDocTxt final : public Visualizador {
    Q_OBJECT
public:
    // Larger texts show the file panel.
    static constexpr qint64 kTamanhoMaximo = 16 * 1024 * 1024;

    TTFrmDocTxt(const ServicosDocumento& servicos, QWidget* pai = nullptr);
    void carregar(const QString& caminho);
    void exibirDocumento() override { carregar(caminho_); }
    void setArquivo(const QString& caminho) { caminho_ = caminho; }
    void mudeIdioma() override;
    bool documentoExibido() const override { return exibido_; }

    QString texto() const;
    PainelArquivo* painelArquivo() const { return painel_; }

private:
    void mostrarPainel(const QString& motivo);

    QString caminho_;
    bool exibido_ = false;
    bool grandeDemais_ = false;
    QPlainTextEdit* edtTxt;
    PainelArquivo* painel_;
    QStackedLayout* pilha_;
};

// The bytes as text: UTF-8 when they are valid UTF-8 (without its byte-order
// mark), else Latin-1, where every byte is a character.
QString decodificarTexto(const QByteArray& bytes);

}  // namespace orv::desktop::ui
