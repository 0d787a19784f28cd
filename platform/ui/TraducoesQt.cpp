/*
 * Keeps one Qt translator for the process: each call removes and deletes the last installed one,
 * then loads and installs the catalogue for the new language.
 */
#include "platform/ui/TraducoesQt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace orv::ui {

bool aplicarTraducoesQt(int idioma) {
    // Owned by the application, so it never outlives the catalogue's user.
    static QPointer<QTranslator> instalado;
    if (instalado) {
        QCoreApplication::removeTranslator(instalado);
        delete instalado;
    }
    const char* catalogo = idioma == 2 ? "qtbase_en" : idioma == 3 ? "qtbase_es" : "qtbase_pt_BR";
    auto* tradutor = new QTranslator(QCoreApplication::instance());
    // On a failed load the old translator is already gone, so none remains.
    if (!tradutor->load(QString::fromLatin1(catalogo), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete tradutor;
        return false;
    }
    QCoreApplication::installTranslator(tradutor);
    instalado = tradutor;
    return true;
}

}  // namespace orv::ui
