#pragma once
// The state pictures of the verification windows and the report, drawn in
// code so that they scale: a green tick (pass), a red cross (failure), an
// amber exclamation mark (warning or absent item).

#include <QIcon>
#include <QPixmap>

class QPainter;
class QRectF;

namespace orv::desktop::ui {

enum class Sinal { Passou, Falhou, Alerta };

// The picture of a tree's state image (11, 9, 10) or a path image (2, 0, 1).
Sinal sinalEstado(int imagem);
Sinal sinalCaminho(int imagem);
// The report's verdicts: 1 pass, 2 error, 3 warning or absent.
Sinal sinalRelatorio(int veredicto);

void desenharSinal(QPainter& p, const QRectF& area, Sinal sinal);
QIcon iconeSinal(Sinal sinal);
// A small printer: the report's shortcut button.
QIcon iconeImpressora();

// The pictures of the time-stamp fields list: 1 the stamping policy (a
// page with a seal), 2 the digest type (a gear), 3 the digest (a "#"
// tile), 4 the serial number (a numbered tag). A null icon for any other
// number.
enum class ImagemCampoCarimbo { Politica = 1, TipoResumo = 2, Resumo = 3, NumeroSerial = 4 };
QIcon iconeCampoCarimbo(int imagem);

}  // namespace orv::desktop::ui
