// orv-ui-gallery OUT_DIR [--cena PREFIX] [--listar]
//
// Renders every registered scene in Portuguese, English and Spanish into
// OUT_DIR/<scene>-<pt|en|es>.png. Exit status 0 when every PNG was written,
// 1 when one failed, 2 on bad arguments.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTimeZone>

#include <cstdlib>
#include <iostream>

#include "RegistroCenas.h"
#include "desktop/core/texts/TextoIdioma.h"
#include "platform/ui/TdmSkins.h"

namespace {

// Indexed by language number minus one: 1 is pt, 2 is en, 3 is es.
constexpr const char* kSufixos[] = {"pt", "en", "es"};

// The offscreen platform draws no window frame: a plain title bar is drawn
// above the window so that a reviewer sees its title too.
QImage comMoldura(const QWidget& janela, const QImage& conteudo) {
    // The result adds a 1-pixel border left, right and below, plus a 24-pixel title bar on top.
    // For example, 400x300 content gives a 402x325 image.
    constexpr int kTitulo = 24;
    QImage img(conteudo.width() + 2, conteudo.height() + kTitulo + 1, QImage::Format_ARGB32);
    img.fill(QColor(0x4a, 0x5d, 0x73));
    QPainter p(&img);
    p.drawImage(1, kTitulo, conteudo);
    p.setPen(Qt::white);
    QFont f = QApplication::font();
    f.setBold(true);
    p.setFont(f);
    // The title sits 8 pixels in from each side, centred vertically in the bar.
    p.drawText(QRect(8, 0, img.width() - 16, kTitulo), Qt::AlignVCenter | Qt::AlignLeft,
               janela.windowTitle());
    return img;
}

// Prints the usage line and returns 2, the bad-arguments status.
int uso() {
    std::cerr << "usage: orv-ui-gallery OUT_DIR [--cena PREFIX] [--listar]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // A gallery run never needs a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // setenv with 0 keeps any platform already set in the environment. It must run before
    // QApplication is built, which reads the variable.
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Orv Signer"));

    QString saida, filtro;
    bool listar = false;
    const QStringList args = QApplication::arguments().mid(1);
    // The first plain argument is the output folder. A second plain argument, an unknown option,
    // or --cena without a value ends with the usage message.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--cena") && i + 1 < args.size()) filtro = args[++i];
        else if (args[i] == QLatin1String("--listar")) listar = true;
        else if (!args[i].startsWith(QLatin1String("--")) && saida.isEmpty()) saida = args[i];
        else return uso();
    }
    const auto cenas = orv::galeria::cenasRegistradas();
    // --listar prints the name-sorted scenes and exits 0 before any output folder is required.
    if (listar) {
        for (const auto& c : cenas) std::cout << c.nome.toStdString() << '\n';
        return 0;
    }
    if (saida.isEmpty()) return uso();
    if (!QDir().mkpath(saida)) {
        std::cerr << "orv-ui-gallery: cannot make " << saida.toStdString() << '\n';
        return 1;
    }

    orv::ui::TdmSkins skins;
    // A fixed clock gives every scene the same time at every run, so the images stay the same
    // between runs.
    const QDateTime agora(QDate(2026, 3, 15), QTime(14, 30, 0), QTimeZone::utc());
    int falhas = 0, escritas = 0;
    for (const auto& cena : cenas) {
        // The filter is a prefix match on the scene name.
        if (!filtro.isEmpty() && !cena.nome.startsWith(filtro)) continue;
        for (int idioma = 1; idioma <= 3; ++idioma) {
            // The language is set before the factory runs, so texts built by the scene use it.
            orv::idioma::IdiomaAtual = idioma;
            const QString arquivo =
                QDir(saida).filePath(cena.nome + QLatin1Char('-') + QLatin1String(kSufixos[idioma - 1]) + ".png");
            std::unique_ptr<QWidget> janela = cena.fabrica({idioma, agora, skins});
            if (!janela) {
                std::cerr << "orv-ui-gallery: scene " << cena.nome.toStdString() << " built nothing\n";
                ++falhas;
                continue;
            }
            // The window is shown before grabbing so it is laid out, and hidden afterwards so
            // windows do not accumulate.
            janela->show();
            const QImage imagem = comMoldura(*janela, janela->grab().toImage());
            janela->hide();
            if (imagem.isNull() || !imagem.save(arquivo, "PNG")) {
                std::cerr << "orv-ui-gallery: cannot write " << arquivo.toStdString() << '\n';
                ++falhas;
                continue;
            }
            ++escritas;
            std::cout << arquivo.toStdString() << ' ' << imagem.width() << 'x' << imagem.height() << '\n';
        }
    }
    orv::idioma::IdiomaAtual = 0;
    if (escritas == 0) std::cerr << "orv-ui-gallery: no scene matched\n";
    // Exits 1 when any scene failed or nothing was written, for example when the filter matched no
    // scene.
    return falhas == 0 && escritas > 0 ? 0 : 1;
}
