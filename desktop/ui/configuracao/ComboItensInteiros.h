#pragma once
// A drop-down list whose box and list are always wide enough for the widest
// of its items, whole, in the font and style it is drawn with now: the
// window's style sheet draws the box with its own border and arrow, which
// the plain size hint leaves too narrow (the box showed "SHA25" and the list
// "SH…56"). The widths follow every change of items, font or style.

#include <QComboBox>

namespace orv::desktop::ui {

class ComboItensInteiros final : public QComboBox {
public:
    explicit ComboItensInteiros(QWidget* pai = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void showPopup() override;

    // The width the widest item's text takes in the box's font.
    int larguraTextoItens() const;
    // The box's width that shows the widest item whole beside the arrow.
    int larguraNecessaria() const;
    // The list's width that shows every item whole.
    int larguraNecessariaLista() const;

protected:
    void changeEvent(QEvent* e) override;

private:
    void ajustarLista();
};

}  // namespace orv::desktop::ui
