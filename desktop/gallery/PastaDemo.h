#pragma once
// The demo folder the folder-tab scenes show (the folder group's and the
// main window's): the same documents and signatures at every run.

#include <QApplication>
#include <QString>

#include <functional>

namespace orv::galeria {

// Creates (or brings back) the folder and returns its path: a few contracts,
// an invoice, a petition with their signatures, a subfolder, all dated a few
// days before the gallery's clock.
QString pastaDemo();

// Runs the event loop until `pronto` (at most five seconds), then a little
// longer: the views lay their items out on a timer once the folder is sorted.
void esperar(const std::function<bool()>& pronto);

}  // namespace orv::galeria
