/*
 * DialogoAbrirCom lists the candidate programs with icons, each item carrying its identificador
 * under Qt::UserRole. It ends accepted, rejected, or with kOutroPrograma from the "other" button.
 * EscolhaProgramaQt::escolher runs it through the modal runner and returns the selected
 * identifier. On "other" it asks dialogos_ for an executable file, starting in /usr/bin, and
 * returns that path instead. Every other outcome gives nullopt.
 */
#include "platform/ui/EscolhaPrograma.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/ui/DialogosArquivo.h"
#include "platform/ui/ExecutorModal.h"
#include "platform/ui/NomeObjeto.h"

namespace orv::ui {

namespace {

// An absolute path is loaded as an icon file, any other non-empty name is looked up in the icon
// theme, and an empty name or failed lookup falls back to the style's generic file icon.
QIcon iconeDe(const QString& icone, const QStyle* estilo) {
    QIcon i;
    if (QFileInfo(icone).isAbsolute()) i = QIcon(icone);
    else if (!icone.isEmpty()) i = QIcon::fromTheme(icone);
    if (i.isNull()) i = estilo->standardIcon(QStyle::SP_FileIcon);
    return i;
}

}  // namespace

DialogoAbrirCom::DialogoAbrirCom(const PedidoEscolhaPrograma& pedido, QWidget* pai) : QDialog(pai) {
    setObjectName(QStringLiteral("frmAbrirCom"));
    setWindowTitle(pedido.textos.titulo);
    setMinimumSize(420, 360);
    auto* raiz = new QVBoxLayout(this);

    lblPergunta = new QLabel(pedido.textos.pergunta.arg(pedido.arquivo, pedido.tipo), this);
    ORV_SET_OBJECT_NAME(lblPergunta);
    lblPergunta->setWordWrap(true);
    lblPergunta->setTextFormat(Qt::PlainText);
    raiz->addWidget(lblPergunta);

    lstProgramas = new QListWidget(this);
    ORV_SET_OBJECT_NAME(lstProgramas);
    lstProgramas->setIconSize(QSize(32, 32));
    for (const auto& p : pedido.programas) {
        auto* item = new QListWidgetItem(iconeDe(p.icone, style()), p.nome, lstProgramas);
        item->setData(Qt::UserRole, p.identificador);
    }
    raiz->addWidget(lstProgramas, 1);

    lblNenhum = new QLabel(pedido.textos.nenhum, this);
    ORV_SET_OBJECT_NAME(lblNenhum);
    lblNenhum->setWordWrap(true);
    // The "none" notice shows only when the list is empty.
    lblNenhum->setVisible(pedido.programas.empty());
    raiz->addWidget(lblNenhum);

    auto* botoes = new QHBoxLayout;
    btnOutro = new QPushButton(pedido.textos.outro, this);
    ORV_SET_OBJECT_NAME(btnOutro);
    btnOutro->setAutoDefault(false);
    botoes->addWidget(btnOutro);
    botoes->addStretch(1);
    btnAbrir = new QPushButton(pedido.textos.abrir, this);
    ORV_SET_OBJECT_NAME(btnAbrir);
    btnAbrir->setDefault(true);
    btnCancelar = new QPushButton(pedido.textos.cancelar, this);
    ORV_SET_OBJECT_NAME(btnCancelar);
    btnCancelar->setAutoDefault(false);
    botoes->addWidget(btnAbrir);
    botoes->addWidget(btnCancelar);
    raiz->addLayout(botoes);

    // Open is enabled exactly while a row is current.
    connect(lstProgramas, &QListWidget::currentRowChanged, this,
            [this](int linha) { btnAbrir->setEnabled(linha >= 0); });
    connect(lstProgramas, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    // Accepts only when the current item carries a non-empty identifier; otherwise the click does
    // nothing.
    connect(btnAbrir, &QPushButton::clicked, this, [this] {
        if (!selecionado().isEmpty()) accept();
    });
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // A result code of its own, which escolher checks for to open the file chooser.
    connect(btnOutro, &QPushButton::clicked, this, [this] { done(kOutroPrograma); });
    // Preselecting the first row lets Enter open it at once; with an empty list no row change ever
    // fires, so Open is disabled here.
    if (lstProgramas->count() > 0) lstProgramas->setCurrentRow(0);
    else btnAbrir->setEnabled(false);
}

QString DialogoAbrirCom::selecionado() const {
    const QListWidgetItem* item = lstProgramas->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

std::optional<ProgramaEscolhido> EscolhaProgramaQt::escolher(QWidget* pai, const PedidoEscolhaPrograma& pedido) {
    DialogoAbrirCom dialogo(pedido, pai);
    const int r = (executor_ ? *executor_ : executorModal()).executar(dialogo);
    // An accepted dialog with an empty identifier (possible via double-click) is not
    // kOutroPrograma either, so it ends as nullopt below.
    if (r == QDialog::Accepted && !dialogo.selecionado().isEmpty()) return ProgramaEscolhido{dialogo.selecionado(), {}};
    if (r != DialogoAbrirCom::kOutroPrograma) return std::nullopt;
    PedidoArquivo p;
    p.titulo = pedido.textos.tituloOutro;
    p.pasta = QStringLiteral("/usr/bin");
    // The filter matches every file name.
    p.filtro = QStringLiteral("* (*)");
    const auto programa = dialogos_.abrirArquivo(pai, p);
    // A cancelled chooser or an empty path both count as no choice.
    if (!programa || programa->isEmpty()) return std::nullopt;
    // The identifier stays empty and the chosen file's path fills the second member.
    return ProgramaEscolhido{{}, *programa};
}

}  // namespace orv::ui
