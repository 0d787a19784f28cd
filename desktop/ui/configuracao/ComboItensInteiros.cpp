#include "desktop/ui/configuracao/ComboItensInteiros.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetrics>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

namespace orv::desktop::ui {

namespace {
// Room kept on each side of a text, as the styles draw a label a pixel or
// two in from its field.
constexpr int kFolga = 4;
}  // namespace

ComboItensInteiros::ComboItensInteiros(QWidget* pai) : QComboBox(pai) {
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto mudou = [this] {
        updateGeometry();
        ajustarLista();
    };
    connect(model(), &QAbstractItemModel::rowsInserted, this, mudou);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, mudou);
    connect(model(), &QAbstractItemModel::dataChanged, this, mudou);
    connect(model(), &QAbstractItemModel::modelReset, this, mudou);
}

int ComboItensInteiros::larguraTextoItens() const {
    const QFontMetrics fm(font());
    int largura = 0;
    for (int i = 0; i < count(); ++i) {
        int l = fm.horizontalAdvance(itemText(i));
        if (!itemIcon(i).isNull()) l += iconSize().width() + kFolga;
        largura = std::max(largura, l);
    }
    return largura;
}

int ComboItensInteiros::larguraNecessaria() const {
    // What the style leaves of the box for the text (its frame, padding and
    // arrow taken off), measured on a box of the height it is drawn with.
    QStyleOptionComboBox opcao;
    initStyleOption(&opcao);
    const int altura = std::max(height(), QComboBox::sizeHint().height());
    constexpr int kAmostra = 1000;
    opcao.rect = QRect(0, 0, kAmostra, altura);
    const QRect campo = style()->subControlRect(QStyle::CC_ComboBox, &opcao, QStyle::SC_ComboBoxEditField, this);
    const int enfeites = kAmostra - campo.width();
    return larguraTextoItens() + 2 * kFolga + enfeites;
}

int ComboItensInteiros::larguraNecessariaLista() const {
    const QAbstractItemView* lista = view();
    int largura = std::max(larguraTextoItens(), lista->sizeHintForColumn(0));
    largura += 2 * lista->frameWidth() + 2 * kFolga;
    // A list longer than the rows it shows gets a scroll bar beside them.
    if (count() > maxVisibleItems()) largura += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lista);
    return largura;
}

QSize ComboItensInteiros::sizeHint() const {
    QSize s = QComboBox::sizeHint();
    s.setWidth(std::max(s.width(), larguraNecessaria()));
    return s;
}

QSize ComboItensInteiros::minimumSizeHint() const {
    QSize s = QComboBox::minimumSizeHint();
    s.setWidth(std::max(s.width(), larguraNecessaria()));
    return s;
}

void ComboItensInteiros::ajustarLista() {
    view()->setMinimumWidth(larguraNecessariaLista());
}

void ComboItensInteiros::showPopup() {
    ajustarLista();
    QComboBox::showPopup();
}

void ComboItensInteiros::changeEvent(QEvent* e) {
    QComboBox::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
        updateGeometry();
        ajustarLista();
    }
}

}  // namespace orv::desktop::ui
