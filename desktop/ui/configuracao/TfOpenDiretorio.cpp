/*
 * A modal folder picker: a tree over a file-system model that lists only folders and drives, whose
 * chosen path is kept in a hidden line edit. ativar sets the texts and selects the starting
 * folder. Ok or a double click runs confirmar, which copies the tree's current path into the edit
 * and closes with 1. Cancel or Escape reaches reject, which empties the edit and closes with 2.
 * getSelecao reads the edit after the dialog ends. escolherPasta asks DialogosArquivo when one is
 * given, else runs this picker through the modal runner, and returns a cleaned path or nothing.
 */
#include "desktop/ui/configuracao/TfOpenDiretorio.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "desktop/core/texts/Textos.h"
#include "desktop/ui/configuracao/Auxiliares.h"
#include "platform/ui/DialogosArquivo.h"
#include "platform/ui/ExecutorModal.h"
#include "platform/ui/NomeObjeto.h"

namespace orv::desktop::ui {

using cfg::t;

TfOpenDiretorio::TfOpenDiretorio(QWidget* dono) : QDialog(dono) {
    setObjectName(QStringLiteral("fOpenDiretorio"));
    auto* raiz = new QVBoxLayout(this);
    lblTitulo = new QLabel(this);
    ORV_SET_OBJECT_NAME(lblTitulo);
    raiz->addWidget(lblTitulo);
    modelo_ = new QFileSystemModel(this);
    // Only directories and drive roots are listed, without the "." and ".." entries, so the tree
    // can never select a file.
    modelo_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // Rooting the model at the file-system root lets index(path) in selecionarPasta reach any
    // folder on the machine.
    modelo_->setRootPath(QDir::rootPath());
    lstDiretorio = new QTreeView(this);
    ORV_SET_OBJECT_NAME(lstDiretorio);
    lstDiretorio->setModel(modelo_);
    // Every column after the name column is hidden, so the tree shows a bare list of folder names.
    for (int c = 1; c < modelo_->columnCount(); ++c) lstDiretorio->hideColumn(c);
    lstDiretorio->setHeaderHidden(true);
    raiz->addWidget(lstDiretorio, 1);
    edtSelecao = new QLineEdit(this);
    ORV_SET_OBJECT_NAME(edtSelecao);
    // The edit is never shown. It only carries the result from confirmar or reject to getSelecao.
    edtSelecao->hide();
    auto* rodape = new QHBoxLayout;
    rodape->addStretch(1);
    btnOk = new QPushButton(this);
    ORV_SET_OBJECT_NAME(btnOk);
    btnOk->setDefault(true);
    btnCancelar = new QPushButton(this);
    ORV_SET_OBJECT_NAME(btnCancelar);
    rodape->addWidget(btnOk);
    rodape->addWidget(btnCancelar);
    raiz->addLayout(rodape);
    setMinimumSize(360, 420);

    connect(btnOk, &QPushButton::clicked, this, &TfOpenDiretorio::confirmar);
    connect(btnCancelar, &QPushButton::clicked, this, &TfOpenDiretorio::reject);
    // The double-clicked index is ignored. confirmar reads the tree's current index, which the
    // click has already set.
    connect(lstDiretorio, &QTreeView::doubleClicked, this, [this](const QModelIndex&) { confirmar(); });
}

void TfOpenDiretorio::ativar(const QString& inicial) {
    setWindowTitle(t(txt::txtSelecaoPasta));
    lblTitulo->setText(t(txt::txtSelecaoPasta));
    btnOk->setText(t(txt::txtOk));
    btnCancelar->setText(t(txt::txtCancelar));
    edtSelecao->clear();
    // An empty starting folder falls back to the user's home folder.
    selecionarPasta(inicial.isEmpty() ? QDir::homePath() : inicial);
    lstDiretorio->setFocus();
}

void TfOpenDiretorio::selecionarPasta(const QString& pasta) {
    // If the model cannot resolve the cleaned path, the index is invalid and the tree keeps
    // whatever selection it had.
    const QModelIndex i = modelo_->index(QDir::cleanPath(pasta));
    if (!i.isValid()) return;
    lstDiretorio->setCurrentIndex(i);
    lstDiretorio->expand(i);
    lstDiretorio->scrollTo(i);
}

QString TfOpenDiretorio::getSelecao() const { return edtSelecao->text(); }

void TfOpenDiretorio::confirmar() {
    const QModelIndex i = lstDiretorio->currentIndex();
    // With no current item the result is empty, even though the dialog still closes with 1.
    // escolherPasta treats that as no choice.
    edtSelecao->setText(i.isValid() ? modelo_->filePath(i) : QString());
    done(1);
}

void TfOpenDiretorio::reject() {
    // Clearing here makes getSelecao empty after a cancel, even if the edit held an earlier
    // confirmed path.
    edtSelecao->clear();
    QDialog::done(2);
}

std::optional<QString> escolherPasta(QWidget* pai, orv::ui::DialogosArquivo* dialogos, const QString& inicial) {
    if (dialogos != nullptr) {
        auto r = dialogos->escolherPasta(pai, orv::ui::PedidoArquivo{t(txt::txtSelecaoPasta), inicial, QString()});
        // Both a missing answer and an empty path mean no folder was chosen.
        if (!r || r->isEmpty()) return std::nullopt;
        return QDir::cleanPath(*r);
    }
    // The picker lives on the stack, so it is destroyed when the function returns. Its result is
    // read before that.
    TfOpenDiretorio picker(pai);
    picker.ativar(inicial);
    orv::ui::executorModal().executar(picker);
    // An empty selection (cancel, or Ok with nothing selected) yields nothing. Otherwise cleanPath
    // drops a trailing separator, so "C:/dados/" becomes "C:/dados".
    if (picker.getSelecao().isEmpty()) return std::nullopt;
    return QDir::cleanPath(picker.getSelecao());
}

}  // namespace orv::desktop::ui
