/*
 * Drives the program from a text script for tests. lerRoteiro turns lines into steps, and
 * instalarRoteiroDoAmbiente reads the script named by an environment variable and installs an
 * ExecutorModalRoteirizado as the process's modal runner. Dialog steps are consumed by executar
 * when a dialog of that objectName opens, a short delay after it shows. Window and wait steps are
 * consumed by observar on a timer while no scripted dialog is open. Both set children through
 * definirValor, act through clicar, duploClique or capturar, and append what they see, described
 * by descreverJanela, to the log file.
 */
#include "platform/ui/RoteiroUI.h"
#include "platform/os/RegularFile.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTextStream>

#include <algorithm>

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace orv::ui {

namespace {

// Rows of one list or tree written at most, so a folder of thousands of
// files does not fill the log.
constexpr int kLinhasPorVista = 200;
// A dialog's answer waits this long after the dialog shows, so that what
// its show event fills is there when it is logged.
constexpr int kEsperaMostrarMs = 50;
// Window steps wait this long after the previous step.
constexpr int kIntervaloPassosMs = 300;

// Splits a script line on whitespace. A double-quoted stretch keeps its spaces and may sit inside
// a word, and inside quotes a backslash takes the next character as it is. Example: lbl="a b"
// click:btnOk gives the two words lbl=a b and click:btnOk.
QStringList palavras(const QString& linha, int numero) {
    QStringList v;
    QString atual;
    bool temPalavra = false;
    bool aspas = false;
    for (int i = 0; i < linha.size(); ++i) {
        const QChar c = linha[i];
        if (aspas) {
            // A backslash that ends the line is kept as a plain character; the quote then stays
            // open and the line fails below.
            if (c == QLatin1Char('\\') && i + 1 < linha.size()) {
                atual += linha[++i];
            } else if (c == QLatin1Char('"')) {
                aspas = false;
            } else {
                atual += c;
            }
        } else if (c == QLatin1Char('"')) {
            // Setting temPalavra here lets "" alone still yield an empty word.
            aspas = true;
            temPalavra = true;
        } else if (c.isSpace()) {
            if (temPalavra) v << atual;
            atual.clear();
            temPalavra = false;
        } else {
            atual += c;
            temPalavra = true;
        }
    }
    if (aspas) throw std::invalid_argument("line " + std::to_string(numero) + ": unterminated quote");
    if (temPalavra) v << atual;
    return v;
}

// Every line break becomes the two characters \n, CRLF first so it gives one marker rather than
// two, and each logged item stays on one log line.
QString umaLinha(QString texto) {
    texto.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    texto.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    texto.replace(QLatin1Char('\r'), QLatin1String("\\n"));
    return texto;
}

QString semAtalho(QString texto) {
    // Drops each & that marks a mnemonic. In "&&" only the first goes and a literal & stays:
    // "&Abrir" becomes "Abrir", and "A && B" becomes "A & B".
    texto.remove(QRegularExpression(QStringLiteral("&(?=[^&])")));
    return texto;
}

void descreverModelo(const QAbstractItemModel& modelo, const QModelIndex& pai, int profundidade, const QString& nome,
                     QStringList& saida, int& linhas) {
    const int colunas = modelo.columnCount(pai);
    // linhas is shared across the recursion, so the row cap counts nested rows too; it advances in
    // the loop's increment, after a row's children have been written.
    for (int r = 0; r < modelo.rowCount(pai) && linhas < kLinhasPorVista; ++r, ++linhas) {
        QStringList partes;
        for (int c = 0; c < colunas; ++c) partes << umaLinha(modelo.index(r, c, pai).data().toString());
        while (!partes.isEmpty() && partes.last().isEmpty()) partes.removeLast();
        saida << QStringLiteral("item %1: %2%3").arg(nome, QString(profundidade * 2, QLatin1Char(' ')),
                                                    partes.join(QLatin1String(" | ")));
        // Children are looked up under column 0, where tree models keep them.
        const QModelIndex filho = modelo.index(r, 0, pai);
        if (modelo.hasChildren(filho)) descreverModelo(modelo, filho, profundidade + 1, nome, saida, linhas);
    }
}

// The window itself counts even before it is shown; for a child, isVisibleTo tells whether it
// would show when the window does.
bool visivelEm(const QWidget& w, const QWidget& janela) {
    return &w == &janela || w.isVisibleTo(&janela);
}

void descreverWidget(const QWidget& w, const QWidget& janela, QStringList& saida) {
    if (!visivelEm(w, janela)) return;
    const QString nome = w.objectName();
    if (const auto* l = qobject_cast<const QLabel*>(&w)) {
        if (!l->text().isEmpty()) saida << QStringLiteral("label %1: %2").arg(nome, umaLinha(l->text()));
    } else if (const auto* b = qobject_cast<const QAbstractButton*>(&w)) {
        // Example line: button <name>: Lembrar [x] (disabled) for a checked, disabled check box
        // whose text is "&Lembrar".
        QString linha = QStringLiteral("button %1: %2").arg(nome, umaLinha(semAtalho(b->text())));
        if (b->isCheckable()) linha += b->isChecked() ? QStringLiteral(" [x]") : QStringLiteral(" [ ]");
        if (!b->isEnabled()) linha += QStringLiteral(" (disabled)");
        saida << linha;
    } else if (const auto* e = qobject_cast<const QLineEdit*>(&w)) {
        // Any echo mode other than Normal logs (hidden) instead of the text, so passwords never
        // reach the log.
        const bool oculto = e->echoMode() != QLineEdit::Normal;
        saida << QStringLiteral("edit %1: %2").arg(nome, oculto ? QStringLiteral("(hidden)") : e->text());
    } else if (const auto* t = qobject_cast<const QTextEdit*>(&w)) {
        saida << QStringLiteral("text %1: %2").arg(nome, umaLinha(t->toPlainText()));
    } else if (const auto* p = qobject_cast<const QPlainTextEdit*>(&w)) {
        saida << QStringLiteral("text %1: %2").arg(nome, umaLinha(p->toPlainText()));
    } else if (const auto* c = qobject_cast<const QComboBox*>(&w)) {
        saida << QStringLiteral("combo %1: %2").arg(nome, c->currentText());
    } else if (const auto* s = qobject_cast<const QAbstractSpinBox*>(&w)) {
        saida << QStringLiteral("spin %1: %2").arg(nome, s->text());
    } else if (const auto* g = qobject_cast<const QGroupBox*>(&w)) {
        if (!g->title().isEmpty()) saida << QStringLiteral("group %1: %2").arg(nome, semAtalho(g->title()));
    } else if (const auto* a = qobject_cast<const QTabWidget*>(&w)) {
        // Every tab is listed and the current one is marked.
        for (int i = 0; i < a->count(); ++i)
            saida << QStringLiteral("tab %1: %2%3").arg(nome, semAtalho(a->tabText(i)),
                                                       i == a->currentIndex() ? QStringLiteral(" [current]") : QString());
    } else if (const auto* v = qobject_cast<const QAbstractItemView*>(&w)) {
        if (v->model()) {
            int linhas = 0;
            descreverModelo(*v->model(), v->rootIndex(), 0, nome, saida, linhas);
        }
        return;  // the view's own children are its scroll bars and editors
    } else if (const auto* sb = qobject_cast<const QStatusBar*>(&w)) {
        if (!sb->currentMessage().isEmpty()) saida << QStringLiteral("status %1: %2").arg(nome, sb->currentMessage());
    } else if (const auto* mb = qobject_cast<const QMenuBar*>(&w)) {
        // Each top-level menu comes first, then its items, indented and without separators. Item
        // lines carry the action's objectName, which is the name a click step uses for it.
        for (QAction* acao : mb->actions()) {
            saida << QStringLiteral("menu %1: %2").arg(acao->objectName(), semAtalho(acao->text()));
            if (QMenu* m = acao->menu()) {
                for (QAction* item : m->actions()) {
                    if (item->isSeparator()) continue;
                    QString linha = QStringLiteral("menu %1:   %2").arg(item->objectName(), semAtalho(item->text()));
                    if (item->isCheckable() && item->isChecked()) linha += QStringLiteral(" [x]");
                    if (!item->isEnabled()) linha += QStringLiteral(" (disabled)");
                    saida << linha;
                }
            }
        }
        return;
    }
    // Only non-window children are walked; a child with a window of its own, such as a dialog
    // parented here, is left out.
    for (QObject* o : w.children())
        if (auto* filho = qobject_cast<QWidget*>(o); filho && !filho->isWindow()) descreverWidget(*filho, janela, saida);
}

// The first visible top-level widget with that objectName; hidden ones of the same name are passed
// over, and nullptr comes back when there is none.
QWidget* janelaVisivel(const QString& nome) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == nome && w->isVisible()) return w;
    return nullptr;
}

// The button or action `nome` inside `raiz`, clicked; false when there is none.
bool clicar(QWidget& raiz, const QString& nome) {
    // Buttons are looked for before actions. A disabled match counts as none: no further widget of
    // the same name is searched for.
    if (auto* b = raiz.findChild<QAbstractButton*>(nome); b && b->isEnabled()) {
        b->click();
        return true;
    }
    if (auto* a = raiz.findChild<QAction*>(nome); a && a->isEnabled()) {
        a->trigger();
        return true;
    }
    return false;
}

// The current row of the item view `nome` inside `raiz` double-clicked as a
// mouse does it: press, release and double-click events at the row's centre
// on the view's viewport, so the view's own handlers decide what follows.
bool duploClique(QWidget& raiz, const QString& nome) {
    auto* v = raiz.findChild<QAbstractItemView*>(nome);
    if (!v || !v->isEnabled() || !v->currentIndex().isValid()) return false;
    const QModelIndex alvo = v->currentIndex();
    // Scrolled into view first so that visualRect gives a point that lies on the viewport.
    v->scrollTo(alvo);
    const QPointF ponto = v->visualRect(alvo).center();
    QWidget* area = v->viewport();
    const QPointF global = area->mapToGlobal(ponto);
    // The guard stops the sequence once the viewport is gone, as when the double click closes and
    // deletes its window.
    QPointer<QWidget> guarda(area);
    // Press, release, double-click and release is the order of events a real double click
    // produces.
    for (const QEvent::Type tipo : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        if (!guarda) break;
        // Release events carry no buttons held; the others carry the left button.
        const Qt::MouseButtons botoes = tipo == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent evento(tipo, ponto, ponto, global, Qt::LeftButton, botoes, Qt::NoModifier);
        QApplication::sendEvent(area, &evento);
    }
    return true;
}

// Writes the window's image as PNG at arquivo and its text description beside it as arquivo.txt.
// The text is written only after the image was saved.
bool capturar(QWidget& janela, const QString& arquivo, QString* erro) {
    const QImage imagem = janela.grab().toImage();
    if (imagem.isNull() || !imagem.save(arquivo, "PNG")) {
        if (erro) *erro = QStringLiteral("cannot write ") + arquivo;
        return false;
    }
    QFile texto(arquivo + QStringLiteral(".txt"));
    if (!texto.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (erro) *erro = QStringLiteral("cannot write ") + texto.fileName();
        return false;
    }
    texto.write(descreverJanela(janela).toUtf8());
    return true;
}

}  // namespace

// Parses the script into steps in file order; blank lines and lines starting with # are skipped,
// and the first bad line throws invalid_argument with its number. A line is either wait <ms>, or
// [window] <target>[*] <child>=<text>... <action>[:<argument>]; without window the step answers
// the dialog named by the target.
std::deque<PassoRoteiro> lerRoteiro(const QString& texto) {
    std::deque<PassoRoteiro> passos;
    const QStringList linhas = texto.split(QLatin1Char('\n'));
    for (int i = 0; i < linhas.size(); ++i) {
        // trimmed also drops a \r left by CRLF line ends, and blanks before a #.
        const QString linha = linhas[i].trimmed();
        if (linha.isEmpty() || linha.startsWith(QLatin1Char('#'))) continue;
        // Numbers count from 1 and include the skipped lines, so a message points at the file's
        // own line.
        const int numero = i + 1;
        QStringList p = palavras(linha, numero);
        auto falha = [numero](const char* porque) {
            return std::invalid_argument("line " + std::to_string(numero) + ": " + porque);
        };
        PassoRoteiro passo;
        passo.linha = numero;
        if (p.first() == QLatin1String("wait")) {
            bool ok = false;
            passo.tipo = PassoRoteiro::Tipo::Esperar;
            // A wait with no number or with extra words leaves ok false and fails. For example,
            // wait 500 gives a 500 ms pause, and wait -1 fails.
            passo.esperaMs = p.size() == 2 ? p[1].toInt(&ok) : 0;
            if (!ok || passo.esperaMs < 0) throw falha("wait takes a number of milliseconds");
            passos.push_back(passo);
            continue;
        }
        if (p.first() == QLatin1String("window")) {
            passo.tipo = PassoRoteiro::Tipo::Janela;
            p.removeFirst();
        }
        if (p.size() < 2) throw falha("a step names its dialog or window and an action");
        passo.alvo = p.takeFirst();
        // A * ending the name of a dialog step marks it repeated: it answers every dialog of that
        // name in a row. On a window step the * stays in the name.
        if (passo.tipo == PassoRoteiro::Tipo::Dialogo && passo.alvo.endsWith(QLatin1Char('*'))) {
            passo.repetir = true;
            passo.alvo.chop(1);
        }
        // The last word is the action, and every word between the target and the action must be
        // child=text. Example: dlgSenha edSenha=x click:btnOk sets edSenha and then clicks btnOk.
        // A word with no = or one starting with = fails.
        const QString acao = p.takeLast();
        for (const QString& v : p) {
            const int igual = v.indexOf(QLatin1Char('='));
            if (igual <= 0) throw falha("a child's text is written <child>=<text>");
            passo.valores.emplace_back(v.left(igual), v.mid(igual + 1));
        }
        const int doisPontos = acao.indexOf(QLatin1Char(':'));
        passo.acao = doisPontos < 0 ? acao : acao.left(doisPontos);
        passo.argumento = doisPontos < 0 ? QString() : acao.mid(doisPontos + 1);
        const bool janela = passo.tipo == PassoRoteiro::Tipo::Janela;
        const bool valida = passo.acao == QLatin1String("click") ? !passo.argumento.isEmpty()
                            : passo.acao == QLatin1String("doubleclick") ? janela && !passo.argumento.isEmpty()
                            : passo.acao == QLatin1String("capture")
                                ? janela && !passo.argumento.isEmpty()
                                : passo.argumento.isEmpty() &&
                                      (janela ? passo.acao == QLatin1String("close")
                                              : passo.acao == QLatin1String("accept") ||
                                                    passo.acao == QLatin1String("reject"));
        if (!valida) throw falha("unknown action");
        passos.push_back(std::move(passo));
    }
    return passos;
}

// The header line comes first, then a main window's menu bar so menus precede the contents, then
// each non-window child in child order. The loop skips the menu widget so it is not written twice.
// The text ends with a newline.
QString descreverJanela(const QWidget& janela) {
    QStringList saida;
    saida << QStringLiteral("window %1: %2").arg(janela.objectName(), janela.windowTitle());
    if (const auto* principal = qobject_cast<const QMainWindow*>(&janela); principal && principal->menuWidget())
        descreverWidget(*principal->menuWidget(), janela, saida);
    for (QObject* o : janela.children()) {
        auto* filho = qobject_cast<QWidget*>(o);
        if (!filho || filho->isWindow()) continue;
        if (const auto* principal = qobject_cast<const QMainWindow*>(&janela); principal && filho == principal->menuWidget())
            continue;
        descreverWidget(*filho, janela, saida);
    }
    return saida.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Sets the child named filho in the way its kind takes text, and reports through erro why it could
// not. A widget of no listed kind fails.
bool definirValor(QWidget& raiz, const QString& filho, const QString& texto, QString* erro) {
    auto falha = [erro](const QString& porque) {
        if (erro) *erro = porque;
        return false;
    };
    QWidget* w = raiz.findChild<QWidget*>(filho);
    if (!w) return falha(QStringLiteral("no child ") + filho);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(texto);
    } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
        t->setPlainText(texto);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        p->setPlainText(texto);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        // A listed entry is selected and activated is emitted, as a person's pick does, because
        // setCurrentIndex alone does not emit it. Otherwise an editable combo takes the text as
        // typed.
        const int i = c->findText(texto);
        if (i >= 0) {
            c->setCurrentIndex(i);
            emit c->activated(i);
        } else if (c->isEditable()) {
            c->setEditText(texto);
        } else {
            return falha(QStringLiteral("no entry \"%1\" in %2").arg(texto, filho));
        }
    } else if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable()) {
        // Only "1" checks; any other text unchecks. click() fires the same signals as a person's
        // click, and it is skipped when the box is already as wanted.
        const bool marcar = texto == QLatin1String("1");
        if (b->isChecked() != marcar) b->click();
    } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
        // Text that is not a number gives 0, which the spin box then clamps into its range.
        s->setValue(texto.toInt());
    } else if (auto* a = qobject_cast<QTabWidget*>(w)) {
        int i = 0;
        while (i < a->count() && semAtalho(a->tabText(i)) != texto) ++i;
        if (i == a->count()) return falha(QStringLiteral("no tab \"%1\" in %2").arg(texto, filho));
        a->setCurrentIndex(i);
    } else if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model()) {
        const QAbstractItemModel& m = *v->model();
        // "a|b": the rows of each, as clicks with Ctrl after the first.
        QModelIndexList alvos;
        for (const QString& parte : texto.split(QLatin1Char('|'))) {
            // Each part picks the first row containing it, case-insensitively and through the
            // whole tree, trying column 0 first and then each further column until one matches.
            // Example: "cert|crl" picks one row holding cert and one holding crl.
            const QModelIndexList achados =
                m.match(m.index(0, 0, v->rootIndex()), Qt::DisplayRole, parte, 1, Qt::MatchContains | Qt::MatchRecursive);
            QModelIndex alvo = achados.isEmpty() ? QModelIndex() : achados.first();
            for (int c = 1; !alvo.isValid() && c < m.columnCount(v->rootIndex()); ++c) {
                const QModelIndexList outros =
                    m.match(m.index(0, c, v->rootIndex()), Qt::DisplayRole, parte, 1, Qt::MatchContains | Qt::MatchRecursive);
                if (!outros.isEmpty()) alvo = outros.first();
            }
            if (!alvo.isValid()) return falha(QStringLiteral("no row holding \"%1\" in %2").arg(parte, filho));
            alvos << alvo;
        }
        // As a click does: the window active, the view focused.
        v->window()->activateWindow();
        v->setFocus(Qt::MouseFocusReason);
        v->setCurrentIndex(alvos.first());
        // The other rows join the selection at once, in one change, and
        // neighbouring rows as one range, as a person's Shift+click or
        // Ctrl+A gives them.
        if (alvos.size() > 1 && v->selectionModel()) {
            QModelIndexList outras(alvos.begin() + 1, alvos.end());
            // Sorting puts rows that are neighbours under one parent next to each other, so they
            // merge into one range; rows 4, 2 and 3 become the single range 2–4.
            std::sort(outras.begin(), outras.end());
            QItemSelection faixas;
            for (qsizetype i = 0; i < outras.size();) {
                qsizetype fim = i;
                while (fim + 1 < outras.size() && outras[fim + 1].parent() == outras[i].parent() &&
                       outras[fim + 1].row() == outras[fim].row() + 1)
                    ++fim;
                faixas.select(outras[i], outras[fim]);
                i = fim + 1;
            }
            v->selectionModel()->select(faixas, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        v->scrollTo(alvos.first());
    } else {
        return falha(QStringLiteral("%1 takes no text").arg(filho));
    }
    return true;
}

// Both timers start at once: relogio_ drives observar, and relogioOcupado_ repeats it only while a
// window step's click is still running.
ExecutorModalRoteirizado::ExecutorModalRoteirizado(std::deque<PassoRoteiro> passos, QString log, QObject* pai)
    : QObject(pai), passos_(std::move(passos)), log_(std::move(log)) {
    relogio_.setInterval(kIntervaloMs);
    connect(&relogio_, &QTimer::timeout, this, &ExecutorModalRoteirizado::observar);
    // A timer's slot is not run again while it still runs (a click's work in
    // a loop of its own): the steps that only look get a timer of their own.
    relogioOcupado_.setInterval(kIntervaloMs);
    connect(&relogioOcupado_, &QTimer::timeout, this, [this] {
        if (ocupado_) observar();
    });
    // The clocks start now, so the first step's interval and deadlines count from installation.
    desdeUltimoPasso_.start();
    desdeUltimoTique_.start();
    relogio_.start();
    relogioOcupado_.start();
}

ExecutorModalRoteirizado::~ExecutorModalRoteirizado() {
    relogio_.stop();
    // The Qt runner is restored only if this object is still the installed one, so a runner
    // installed later is left alone.
    if (&executorModal() == this) definirExecutorModal(nullptr);
}

// Appends one line per call and reopens the file each time, so every line is written out at once.
// With no log name nothing is written, and a failed open is ignored.
void ExecutorModalRoteirizado::registrar(const QString& linha) {
    if (log_.isEmpty()) return;
    QFile f(log_);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    f.write(linha.toUtf8());
    f.write("\n");
}

// Answers one dialog from the front of the script. It picks the matching dialog step and starts a
// timer that logs the dialog and responds once it has shown. Then it runs the real exec and logs
// the result.
int ExecutorModalRoteirizado::executar(QDialog& dialogo) {
    // Once the program is ending, the dialog is logged but never shown, and it answers Cancel.
    if (isEncerramentoPedido()) {
        registrar(QStringLiteral("ending: not shown ") + dialogo.objectName());
        return respostaModal(QDialog::Rejected);
    }
    auto dialogoNaFrente = [this] { return !passos_.empty() && passos_.front().tipo == PassoRoteiro::Tipo::Dialogo; };
    // A repeated step whose run of dialogs has ended gives way to the next.
    while (dialogoNaFrente() && passos_.front().repetir && passos_.front().alvo != dialogo.objectName())
        passos_.pop_front();
    // "wait" before this dialog's step: the dialog stays open that long
    // before it is answered.
    int esperaResposta = kEsperaMostrarMs;
    // Example: wait 2000 followed by dlgX accept leaves dlgX open for 2000 ms, while a wait of 10
    // still gets the 50 ms minimum.
    if (passos_.size() >= 2 && passos_.front().tipo == PassoRoteiro::Tipo::Esperar &&
        passos_[1].tipo == PassoRoteiro::Tipo::Dialogo && passos_[1].alvo == dialogo.objectName()) {
        esperaResposta = std::max(esperaResposta, passos_.front().esperaMs);
        passos_.pop_front();
    }
    std::optional<PassoRoteiro> passo;
    // A repeated step stays at the front to answer the next dialog of its name, and any other step
    // is consumed. With no matching step, passo stays empty and the dialog is rejected when the
    // timer fires.
    if (dialogoNaFrente() && passos_.front().alvo == dialogo.objectName()) {
        passo = passos_.front();
        if (!passo->repetir) passos_.pop_front();
    }
    // profundidade_ counts open scripted dialogs, and observar runs no window step while it is
    // above zero.
    ++profundidade_;
    QTimer responderTimer;
    responderTimer.setSingleShot(true);
    QTimer prazo;
    prazo.setSingleShot(true);
    QPointer<QDialog> guarda(&dialogo);
    // A dialog still visible kLimiteDialogoMs after its answer, such as one a click did not close,
    // is rejected so that exec returns.
    connect(&prazo, &QTimer::timeout, &dialogo, [this, guarda] {
        if (!guarda || !guarda->isVisible()) return;
        registrar(QStringLiteral("still open after its answer: rejected ") + guarda->objectName());
        guarda->reject();
    });
    // passo and prazo are captured by reference. Both live in this frame until exec returns, and
    // the timer dies with them. The guard skips the work if the dialog was deleted first.
    connect(&responderTimer, &QTimer::timeout, &dialogo, [&, guarda] {
        if (!guarda) return;
        registrar(QStringLiteral("dialog ") + descreverJanela(*guarda).trimmed());
        if (!passo) {
            registrar(QStringLiteral("unexpected: rejected ") + guarda->objectName());
            guarda->reject();
            return;
        }
        responder(*guarda, *passo);
        if (guarda && guarda->isVisible()) prazo.start(kLimiteDialogoMs);
    });
    if (esperaResposta > kEsperaMostrarMs)
        registrar(QStringLiteral("open %1, answered in %2 ms").arg(dialogo.objectName()).arg(esperaResposta));
    // A coarse timer may fire up to 5% early; a "wait" is a lower bound.
    responderTimer.setTimerType(Qt::PreciseTimer);
    responderTimer.start(esperaResposta);
    // The dialog's own event loop runs here, nested in the caller, and respostaModal maps Rejected
    // and the ending state to Cancel, as the Qt runner does.
    const int resultado = respostaModal(dialogo.exec());
    registrar(QStringLiteral("result %1 %2").arg(dialogo.objectName()).arg(resultado));
    --profundidade_;
    // The next window step's interval counts from this dialog's close.
    desdeUltimoPasso_.restart();
    return resultado;
}

// Sets each child value first, logging failures without stopping. It then ends the dialog by
// accept, by reject, or by a click on the named button. A click with no enabled button rejects, so
// exec still returns.
void ExecutorModalRoteirizado::responder(QDialog& dialogo, const PassoRoteiro& passo) {
    for (const auto& [filho, texto] : passo.valores) {
        QString erro;
        if (!definirValor(dialogo, filho, texto, &erro)) registrar(QStringLiteral("line %1: %2").arg(passo.linha).arg(erro));
    }
    QString resposta = passo.acao;
    if (!passo.argumento.isEmpty()) resposta += QLatin1Char(':') + passo.argumento;
    registrar(QStringLiteral("answer ") + resposta);
    if (passo.acao == QLatin1String("accept")) {
        dialogo.accept();
    } else if (passo.acao == QLatin1String("reject")) {
        dialogo.reject();
    } else if (!clicar(dialogo, passo.argumento)) {
        registrar(QStringLiteral("line %1: no enabled button %2: rejected").arg(passo.linha).arg(passo.argumento));
        dialogo.reject();
    }
}

void ExecutorModalRoteirizado::observar() {
    // A window step runs only while no scripted dialog is open, once the
    // previous step has settled; a dialog a click opens is answered inside
    // the click, by executar.
    // A tick long after the previous one means the program was busy, not
    // idle: the wait for a dialog counts from here.
    // (Only the idle program's ticks count: the looking steps' timer ticks
    // while a click's work runs.)
    if (!ocupado_ && desdeUltimoTique_.restart() > 1000) desdeUltimoPasso_.restart();
    if (profundidade_ > 0 || passos_.empty()) return;
    // While a click's work goes on (a progress window waiting on its own
    // loop), only steps that look run: a capture, and the wait before it.
    if (ocupado_ && !soOlha()) return;
    if (passos_.front().tipo == PassoRoteiro::Tipo::Dialogo) {
        // Idle again: a repeated step's run of dialogs is over.
        if (passos_.front().repetir) {
            passos_.pop_front();
        } else if (desdeUltimoPasso_.elapsed() >= kLimiteJanelaMs) {
            // The dialog never came: the rest of the script still runs, so
            // the program is closed by its own steps instead of waiting.
            registrar(QStringLiteral("line %1: no dialog %2 came within %3 ms")
                          .arg(passos_.front().linha)
                          .arg(passos_.front().alvo)
                          .arg(kLimiteJanelaMs));
            passos_.pop_front();
            desdeUltimoPasso_.restart();
        }
        return;
    }
    PassoRoteiro& proximo = passos_.front();
    if (proximo.tipo == PassoRoteiro::Tipo::Esperar) {
        // A wait counts from the end of the previous step, so wait 1000 after a click holds the
        // next step until a second has passed since the click returned.
        if (desdeUltimoPasso_.elapsed() < proximo.esperaMs) return;
        passos_.pop_front();
        desdeUltimoPasso_.restart();
        return;
    }
    // Every window step keeps at least kIntervaloPassosMs after the previous one.
    if (desdeUltimoPasso_.elapsed() < kIntervaloPassosMs) return;
    // A missing window is waited for up to kLimiteJanelaMs, and after that the whole script is
    // dropped, whereas a missing dialog drops only its own step.
    if (!janelaVisivel(proximo.alvo)) {
        if (desdeUltimoPasso_.elapsed() < kLimiteJanelaMs) return;
        registrar(QStringLiteral("line %1: no window %2 within %3 ms: the script ends")
                      .arg(proximo.linha)
                      .arg(proximo.alvo)
                      .arg(kLimiteJanelaMs));
        passos_.clear();
        return;
    }
    // The step is moved out and popped before it runs, because the click may open dialogs whose
    // executar changes passos_, which would leave a reference into the deque dangling.
    PassoRoteiro passo = std::move(proximo);
    passos_.pop_front();
    // jaOcupado restores the outer value when observar runs nested inside an earlier click's work
    // through relogioOcupado_.
    const bool jaOcupado = ocupado_;
    ocupado_ = true;
    executarJanela(passo);
    ocupado_ = jaOcupado;
    desdeUltimoPasso_.restart();
}

// A bare capture, with no child values to set, only looks, so it may run while a click's work goes
// on; so may a wait right before one. It is called only with passos_ non-empty.
bool ExecutorModalRoteirizado::soOlha() const {
    const auto captura = [](const PassoRoteiro& p) {
        return p.tipo == PassoRoteiro::Tipo::Janela && p.acao == QLatin1String("capture") && p.valores.empty();
    };
    if (captura(passos_.front())) return true;
    return passos_.front().tipo == PassoRoteiro::Tipo::Esperar && passos_.size() > 1 && captura(passos_[1]);
}

// Runs one window step on the first visible window of its target name, which observar has just
// found: values first, then the action. The result says whether the action succeeded; observar
// does not use it.
bool ExecutorModalRoteirizado::executarJanela(const PassoRoteiro& passo) {
    QPointer<QWidget> janela = janelaVisivel(passo.alvo);
    for (const auto& [filho, texto] : passo.valores) {
        QString erro;
        if (!definirValor(*janela, filho, texto, &erro))
            registrar(QStringLiteral("line %1: %2").arg(passo.linha).arg(erro));
    }
    if (passo.acao == QLatin1String("capture")) {
        QString erro;
        const bool ok = capturar(*janela, passo.argumento, &erro);
        registrar(ok ? QStringLiteral("captured %1 %2").arg(passo.alvo, passo.argumento)
                     : QStringLiteral("line %1: %2").arg(passo.linha).arg(erro));
        return ok;
    }
    if (passo.acao == QLatin1String("close")) {
        registrar(QStringLiteral("close ") + passo.alvo);
        // close() lets the window's close event decide, as a close from the window manager would.
        janela->close();
        return true;
    }
    if (passo.acao == QLatin1String("doubleclick")) {
        registrar(QStringLiteral("window %1 doubleclick:%2").arg(passo.alvo, passo.argumento));
        if (!duploClique(*janela, passo.argumento)) {
            registrar(QStringLiteral("line %1: no enabled view %2 with a current row").arg(passo.linha).arg(passo.argumento));
            return false;
        }
        return true;
    }
    registrar(QStringLiteral("window %1 click:%2").arg(passo.alvo, passo.argumento));
    if (!clicar(*janela, passo.argumento)) {
        registrar(QStringLiteral("line %1: no enabled button or action %2").arg(passo.linha).arg(passo.argumento));
        return false;
    }
    return true;
}

// Installs a scripted runner only when the script variable is set. A script that cannot be read or
// parsed still installs a runner with no steps, which logs the problem and rejects every dialog.
// The caller keeps the returned object alive while it is installed, and its destructor uninstalls
// it.
std::unique_ptr<ExecutorModalRoteirizado> instalarRoteiroDoAmbiente(const QString& programa) {
    const QString roteiro = qEnvironmentVariable(kVariavelRoteiro);
    if (roteiro.isEmpty()) return nullptr;
    const QString log = qEnvironmentVariable(kVariavelRoteiroLog);
    std::deque<PassoRoteiro> passos;
    QString problema;
    // A script is a few lines; the bound keeps a wrong name from filling memory.
    const auto lido = orv::os::readRegularFile(roteiro.toStdString(), 1u << 20);
    if (!lido.ok()) {
        problema = QStringLiteral("cannot read the script ") + roteiro;
    } else {
        try {
            passos = lerRoteiro(QString::fromUtf8(reinterpret_cast<const char*>(lido.bytes.data()),
                                                  static_cast<qsizetype>(lido.bytes.size())));
        } catch (const std::invalid_argument& e) {
            problema = QStringLiteral("script ") + roteiro + QStringLiteral(", ") + QString::fromUtf8(e.what());
        }
    }
    auto executor = std::make_unique<ExecutorModalRoteirizado>(std::move(passos), log);
    // The first log line of a run names the program and its process id.
    executor->registrar(QStringLiteral("start %1 pid %2").arg(programa).arg(static_cast<qint64>(::getpid())));
    if (!problema.isEmpty()) executor->registrar(problema + QStringLiteral(": every dialog is rejected"));
    definirExecutorModal(executor.get());
    return executor;
}

}  // namespace orv::ui
