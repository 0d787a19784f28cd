#pragma once
// A file named on the command line or handed over by a later start: the
// main window and the command-line run open only a regular file, and say so
// for anything else instead of dropping it without a word.

#include <QString>

namespace orv::desktop::ui {

// Empty when `caminho` is a regular file (a link to one counts); otherwise
// the message, in the language in force, naming the path: that it does not
// exist, or that it is no file that opens (a folder, a device).
QString problemaArquivoRecebido(const QString& caminho);

}  // namespace orv::desktop::ui
