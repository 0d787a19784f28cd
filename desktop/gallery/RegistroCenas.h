#pragma once
// The gallery's scenes: a scene builds one window with fixed demo data for a
// language and a clock, not shown; the gallery renders it to PNG. A file in
// cenas/ registers its scenes at start-up:
//
//   ORV_CENA_GALERIA(sobre, "sobre", [](const orv::galeria::ContextoCena& c) {
//       auto w = std::make_unique<TfrmSobre>();
//       w->setDataAtual(c.agora);
//       return w;
//   });
//
// The gallery sets orv::idioma::IdiomaAtual to the scene's language before
// calling the factory, so windows relabel themselves as they do in the
// program.

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace orv::ui {
class TdmSkins;
}

namespace orv::galeria {

struct ContextoCena {
    int idioma;                // 1 Portuguese, 2 English, 3 Spanish
    QDateTime agora;           // the fixed clock: 2026-03-15 14:30:00 UTC
    orv::ui::TdmSkins& skins;  // the program's data module
};

using FabricaCena = std::function<std::unique_ptr<QWidget>(const ContextoCena&)>;

struct Cena {
    QString nome;  // file name stem: lower case, '-' between words
    FabricaCena fabrica;
};

// Every scene registered, in name order.
std::vector<Cena> cenasRegistradas();

struct RegistroCena {
    RegistroCena(const char* nome, FabricaCena fabrica);
};

}  // namespace orv::galeria

#define ORV_CENA_GALERIA(identificador, nome, ...) \
    static const ::orv::galeria::RegistroCena registroCena_##identificador(nome, __VA_ARGS__)
