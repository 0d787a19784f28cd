/*
 * All four choosers go through executar, which builds Qt's non-native file dialog for the given
 * mode and runs it through the supplied ExecutorModal, or the shared executorModal() when none was
 * given. Cancelling, or accepting with nothing selected, yields nullopt. The single-choice methods
 * return only the first selected path.
 */
#include "platform/ui/DialogosArquivo.h"

#include <QFileDialog>

#include "platform/ui/ExecutorModal.h"

namespace orv::ui {

namespace {

std::optional<QStringList> executar(ExecutorModal* executor, QWidget* pai, const PedidoArquivo& pedido,
                                    QFileDialog::FileMode modo, QFileDialog::AcceptMode aceitar) {
    QFileDialog dialogo(pai, pedido.titulo, pedido.pasta, pedido.filtro);
    dialogo.setObjectName(QStringLiteral("dlgArquivo"));
    // The desktop's native chooser runs outside Qt's event loop, where no
    // test (and no offscreen run) can reach it.
    dialogo.setOption(QFileDialog::DontUseNativeDialog, true);
    dialogo.setFileMode(modo);
    dialogo.setAcceptMode(aceitar);
    // In folder mode the list shows folders alone, so a file cannot be picked as the answer.
    if (modo == QFileDialog::Directory) dialogo.setOption(QFileDialog::ShowDirsOnly, true);
    const int r = (executor ? *executor : executorModal()).executar(dialogo);
    // An accepted dialog with an empty selection counts as cancelled, which guarantees the
    // callers' first() always finds a path.
    if (r != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return std::nullopt;
    return dialogo.selectedFiles();
}

}  // namespace

std::optional<QString> DialogosArquivoQt::abrirArquivo(QWidget* pai, const PedidoArquivo& pedido) {
    auto r = executar(executor_, pai, pedido, QFileDialog::ExistingFile, QFileDialog::AcceptOpen);
    if (!r) return std::nullopt;
    return r->first();
}

std::optional<QStringList> DialogosArquivoQt::abrirArquivos(QWidget* pai, const PedidoArquivo& pedido) {
    return executar(executor_, pai, pedido, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen);
}

std::optional<QString> DialogosArquivoQt::salvarArquivo(QWidget* pai, const PedidoArquivo& pedido) {
    auto r = executar(executor_, pai, pedido, QFileDialog::AnyFile, QFileDialog::AcceptSave);
    if (!r) return std::nullopt;
    return r->first();
}

std::optional<QString> DialogosArquivoQt::escolherPasta(QWidget* pai, const PedidoArquivo& pedido) {
    auto r = executar(executor_, pai, pedido, QFileDialog::Directory, QFileDialog::AcceptOpen);
    if (!r) return std::nullopt;
    return r->first();
}

}  // namespace orv::ui
