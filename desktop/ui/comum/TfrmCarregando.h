#pragma once
// The loading window: small, borderless, with the "processando" look and one
// label, shown centred on its owner while a long step runs on the main thread
// (a document opening, the chooser loading the store). `mostrar` paints it at
// once so that it is on screen before the work starts. A dialog or message
// box shown meanwhile hides it first (AfastamentoDeDialogos.h).
#include <QPointer>
#include <QWidget>

#include <vector>

class QLabel;

namespace orv::desktop::ui {

class TfrmCarregando final : public QWidget {
    Q_OBJECT
public:
    explicit TfrmCarregando(QWidget* dono = nullptr);
    // Sets the one label ("Carregando Documento" by default, translated).
    void setTexto(const QString& texto);
    QString texto() const;
    // Shows the window centred on its owner (on the screen without one) and
    // paints it before returning.
    void mostrar();

    // While a question opens in the middle of a step (a chooser, a message
    // box), the loading windows on screen step aside: they stay on top of
    // everything and would cover it. Hidden for this object's life, shown
    // again afterwards (those not closed meanwhile).
    class Afastadas {
    public:
        Afastadas();
        ~Afastadas();
        Afastadas(const Afastadas&) = delete;
        Afastadas& operator=(const Afastadas&) = delete;

    private:
        std::vector<QPointer<TfrmCarregando>> ocultas_;
    };

private:
    QLabel* lblTexto;
};

}  // namespace orv::desktop::ui
