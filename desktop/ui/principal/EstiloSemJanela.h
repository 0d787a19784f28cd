#pragma once
// The command-line run has no main window for its dialogs to take their look
// and place from: the whole application takes the main skin, and each
// top-level dialog is centred on the screen's free area, where the
// maximised main window would have centred it.

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QApplication;
class QWidget;

namespace orv::ui {
class TbsSkinData;
}

namespace orv::desktop::ui {

class EstiloSemJanela final : public QObject {
public:
    EstiloSemJanela(QApplication& app, const orv::ui::TbsSkinData& skin);
    ~EstiloSemJanela() override;

    // Where a top-level window of `tamanho` (frame included) goes.
    static QPoint posicaoCentrada(const QRect& areaLivre, const QSize& tamanho);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    QApplication& app_;
};

}  // namespace orv::desktop::ui
