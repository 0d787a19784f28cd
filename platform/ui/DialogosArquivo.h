#pragma once
// File and folder choosers behind one interface, so that windows never open
// a chooser themselves and tests answer with a script
// (testing/DialogosArquivoRoteirizados.h). Each returns what the user chose,
// or nothing when the chooser was cancelled.

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace orv::ui {

class ExecutorModal;

struct PedidoArquivo {
    QString titulo;
    QString pasta;   // where the chooser starts
    QString filtro;  // "Assinaturas (*.p7s);;Todos (*)"
};

class DialogosArquivo {
public:
    virtual ~DialogosArquivo() = default;
    virtual std::optional<QString> abrirArquivo(QWidget* pai, const PedidoArquivo& pedido) = 0;
    virtual std::optional<QStringList> abrirArquivos(QWidget* pai, const PedidoArquivo& pedido) = 0;
    // A name that comes back naming an existing file was confirmed for
    // replacing (the chooser asks before it accepts one).
    virtual std::optional<QString> salvarArquivo(QWidget* pai, const PedidoArquivo& pedido) = 0;
    virtual std::optional<QString> escolherPasta(QWidget* pai, const PedidoArquivo& pedido) = 0;
};

// Qt's own (non-native) file dialog, run through the modal runner so that a
// test can drive it like any other dialog.
class DialogosArquivoQt final : public DialogosArquivo {
public:
    explicit DialogosArquivoQt(ExecutorModal* executor = nullptr) : executor_(executor) {}
    std::optional<QString> abrirArquivo(QWidget* pai, const PedidoArquivo& pedido) override;
    std::optional<QStringList> abrirArquivos(QWidget* pai, const PedidoArquivo& pedido) override;
    std::optional<QString> salvarArquivo(QWidget* pai, const PedidoArquivo& pedido) override;
    std::optional<QString> escolherPasta(QWidget* pai, const PedidoArquivo& pedido) override;

private:
    ExecutorModal* executor_;
};

}  // namespace orv::ui
