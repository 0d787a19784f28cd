#pragma once
// How the configuration windows make a radio button: in its parent, under
// its component name, stored in the window's member (the layout line that
// places it stays readable).

#include <QRadioButton>
#include <QString>

namespace orv::desktop::ui::cfg {

inline QRadioButton* radio(QWidget* pai, QRadioButton*& membro, const char* nome) {
    membro = new QRadioButton(pai);
    membro->setObjectName(QString::fromLatin1(nome));
    return membro;
}

}  // namespace orv::desktop::ui::cfg
