#pragma once
// The "open with" chooser: which program opens a file that the desktop has
// no program associated with. The caller lists the programs that declare
// the file's type (platform/os DesktopApplications) and hands over the
// texts in its own language; the chooser gives back the one picked, a
// program file picked with "Other program…", or nothing when cancelled.
// Tests answer from a script (testing/EscolhaProgramaRoteirizada.h).

#include <QDialog>
#include <QString>

#include <optional>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace orv::ui {

class DialogosArquivo;
class ExecutorModal;

struct ProgramaOferecido {
    QString identificador;  // the desktop file ID
    QString nome;
    QString icone;          // a theme name or an absolute path; empty: none
};

struct TextosEscolhaPrograma {
    QString titulo = QStringLiteral("Abrir com");
    // %1 the file's name, %2 the description of its type.
    QString pergunta = QStringLiteral("Escolha o programa para abrir \"%1\" (%2):");
    QString nenhum = QStringLiteral("Nenhum programa instalado declara este tipo de arquivo.");
    QString outro = QStringLiteral("Outro programa…");
    QString tituloOutro = QStringLiteral("Escolher programa");
    QString abrir = QStringLiteral("Abrir");
    QString cancelar = QStringLiteral("Cancelar");
};

struct PedidoEscolhaPrograma {
    QString arquivo;     // the name shown
    QString tipo;        // the type's description
    std::vector<ProgramaOferecido> programas;
    TextosEscolhaPrograma textos;
};

struct ProgramaEscolhido {
    QString identificador;  // one of the programs offered, or empty
    QString executavel;     // a program file picked with "Other program…", or empty
};

class EscolhaPrograma {
public:
    virtual ~EscolhaPrograma() = default;
    virtual std::optional<ProgramaEscolhido> escolher(QWidget* pai, const PedidoEscolhaPrograma& pedido) = 0;
};

// The chooser window: lstProgramas (one row a program, the first selected),
// btnOutro, btnAbrir (enabled while a row is selected; a double click opens
// too) and btnCancelar. btnOutro ends the window with kOutroPrograma.
class DialogoAbrirCom final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kOutroPrograma = 100;
    DialogoAbrirCom(const PedidoEscolhaPrograma& pedido, QWidget* pai = nullptr);
    // The identifier of the selected row, empty when none.
    QString selecionado() const;

    QLabel* lblPergunta;
    QLabel* lblNenhum;
    QListWidget* lstProgramas;
    QPushButton* btnOutro;
    QPushButton* btnAbrir;
    QPushButton* btnCancelar;
};

// The window through the modal runner; "Other program…" then asks for a
// program file with the file dialogs (starting in /usr/bin).
class EscolhaProgramaQt final : public EscolhaPrograma {
public:
    explicit EscolhaProgramaQt(DialogosArquivo& dialogos, ExecutorModal* executor = nullptr)
        : dialogos_(dialogos), executor_(executor) {}
    std::optional<ProgramaEscolhido> escolher(QWidget* pai, const PedidoEscolhaPrograma& pedido) override;

private:
    DialogosArquivo& dialogos_;
    ExecutorModal* executor_;
};

}  // namespace orv::ui
