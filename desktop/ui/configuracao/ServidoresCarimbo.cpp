/*
 * Shared building blocks for the windows that list time-stamping servers. Free functions make and
 * title a grid over a ModeloServidoresCarimbo, copy the configured servers into the model, and
 * write the model back to the TSPK sections of an ini file. CamposServidoresCarimbo adds the
 * edits, labels and buttons for windows that edit the list; montar must run before its other
 * methods, which use the pointers it sets. The model holds the only copy of the rows, and
 * gravarServidores writes from it, not from the view.
 */
#include "desktop/ui/configuracao/ServidoresCarimbo.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeView>
#include <QVBoxLayout>

#include <string>

#include "desktop/core/settings/TOrvConfiguracaoProtocolacao.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/configuracao/Auxiliares.h"
#include "desktop/ui/configuracao/ModeloServidoresCarimbo.h"
#include "desktop/ui/configuracao/ValidacaoCampos.h"
#include "platform/ini/ProfileFile.h"
#include "platform/ui/NomeObjeto.h"

namespace orv::desktop::ui {

using cfg::q;
using cfg::s;
using cfg::t;

namespace {

// Number of TSPK sections the file keeps; it bounds reading, writing and listaCheia alike.
constexpr int kServidores = conf::TOrvConfiguracaoProtocolacao::kServidores;

template <class W>
W* criar(QWidget* pai, const char* nome) {
    auto* w = new W(pai);
    w->setObjectName(QString::fromLatin1(nome));
    return w;
}

}  // namespace

QTreeView* criarGradeServidores(QWidget* pai, const char* nome, ModeloServidoresCarimbo* modelo, int larguraNome) {
    auto* grade = criar<QTreeView>(pai, nome);
    grade->setModel(modelo);
    grade->setRootIsDecorated(false);
    grade->setItemsExpandable(false);
    grade->setUniformRowHeights(true);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows change only through the model's methods, never by editing cells in place.
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Last-section stretching is off so the host column, not the port, takes the spare width.
    grade->header()->setStretchLastSection(false);
    grade->header()->resizeSection(ModeloServidoresCarimbo::Nome, larguraNome);
    grade->header()->setSectionResizeMode(ModeloServidoresCarimbo::Host, QHeaderView::Stretch);
    grade->header()->setSectionResizeMode(ModeloServidoresCarimbo::Porta, QHeaderView::ResizeToContents);
    return grade;
}

void titularServidores(ModeloServidoresCarimbo& modelo, const orv::idioma::TTextoIdioma& porta) {
    modelo.setTitulos({t(txt::txtNome), t(txt::txtURLServidor), t(porta)});
}

void preencherServidores(ModeloServidoresCarimbo& modelo, const conf::TOrvConfiguracaoProtocolacao& p) {
    std::vector<ServidorCarimbo> linhas;
    for (int i = 0; i < kServidores; ++i) {
        const auto sv = p.getServidor(i);
        // Slots without a host are skipped, so gaps close up: hosts only in slots 0 and 2 give
        // rows 0 and 1. Every mark starts unset.
        if (sv.HostName.empty()) continue;
        linhas.push_back({q(sv.Name), q(sv.HostName), QString::number(sv.PortNumber), false});
    }
    modelo.setServidores(std::move(linhas));
}

int linhaAtual(const QTreeView* grade) {
    const QModelIndex i = grade->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void selecionarLinha(QTreeView* grade, int linha) {
    // An out-of-range row, including -1 or any row in an empty model, clears the current index
    // instead of keeping an old one.
    if (linha < 0 || linha >= grade->model()->rowCount()) {
        grade->setCurrentIndex({});
        return;
    }
    grade->setCurrentIndex(grade->model()->index(linha, 0));
}

void selecionarPrimeiro(QTreeView* grade) {
    if (grade->model()->rowCount() > 0) selecionarLinha(grade, 0);
}

void gravarServidores(orv::ini::ProfileFile& ini, const ModeloServidoresCarimbo& modelo, bool comMarca) {
    for (int i = 0; i < kServidores; ++i) {
        // Sections are numbered from 1: i = 0 writes TSPK1.
        const std::string secao = "TSPK" + std::to_string(i + 1);
        // Only the first kServidores rows are written. Slots past the model's end get empty
        // values, so a server removed from the list does not linger in the file.
        const ServidorCarimbo* sv = i < modelo.quantidade() ? &modelo.servidor(i) : nullptr;
        ini.writeString(secao, "Name", sv ? s(sv->nome) : std::string());
        ini.writeString(secao, "HostName", sv ? s(sv->host) : std::string());
        ini.writeString(secao, "PortNumber", sv ? s(sv->porta) : std::string());
        // A marked row writes "0" and an unmarked one "1"; an empty slot writes an empty string.
        if (comMarca) ini.writeString(secao, "checked", sv ? (sv->marcado ? "0" : "1") : "");
    }
}

void CamposServidoresCarimbo::montar(bool comMarca, QWidget* pai, QVBoxLayout* coluna, const Nomes& nomes,
                                     const Medidas& medidas) {
    // Parented to pai, so the page frees it; each call makes a new model.
    modelo = new ModeloServidoresCarimbo(comMarca, pai);
    grade = criarGradeServidores(pai, nomes.grade, modelo, medidas.larguraNome);
    coluna->addWidget(grade, 1);

    auto* campos = new QGridLayout;
    lblNome = new QLabel(pai);
    ORV_SET_OBJECT_NAME(lblNome);
    lblHost = criar<QLabel>(pai, nomes.lblHost);
    lblPorta = new QLabel(pai);
    ORV_SET_OBJECT_NAME(lblPorta);
    edtNome = new QLineEdit(pai);
    ORV_SET_OBJECT_NAME(edtNome);
    // The edit admits one character past cfg::kMaxNome, the limit validar checks, so an overlong
    // value reaches validar instead of being cut at the limit.
    edtNome->setMaxLength(cfg::kMaxNome + 1);
    edtHost = criar<QLineEdit>(pai, nomes.edtHost);
    edtHost->setMaxLength(cfg::kMaxHost + 1);
    edtPorta = new QLineEdit(pai);
    ORV_SET_OBJECT_NAME(edtPorta);
    // At most five digits can be typed. Whether a value such as 99999 is accepted is left to
    // cfg::validarPorta in validar.
    edtPorta->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), edtPorta));
    edtPorta->setMaximumWidth(medidas.larguraPorta);
    campos->addWidget(lblNome, 0, 0);
    campos->addWidget(lblHost, 0, 1);
    campos->addWidget(lblPorta, 0, 2);
    campos->addWidget(edtNome, 1, 0);
    campos->addWidget(edtHost, 1, 1);
    campos->addWidget(edtPorta, 1, 2);
    // Name and host share the spare width 2:3; the port column does not stretch.
    campos->setColumnStretch(0, 2);
    campos->setColumnStretch(1, 3);
    coluna->addLayout(campos);

    auto* botoes = new QHBoxLayout;
    adicionar = criar<QPushButton>(pai, nomes.adicionar);
    remover = criar<QPushButton>(pai, nomes.remover);
    botoes->addStretch(1);
    botoes->addWidget(adicionar);
    botoes->addWidget(remover);
    coluna->addLayout(botoes);
}

void CamposServidoresCarimbo::mudaIdioma(const orv::idioma::TTextoIdioma& porta) const {
    titularServidores(*modelo, porta);
    lblNome->setText(t(txt::txtNome));
    lblHost->setText(t(txt::txtURLServidor));
    lblPorta->setText(t(porta));
    adicionar->setText(t(txt::txtAdicionarServidor));
    remover->setText(t(txt::txtRemoverServidor));
}

void CamposServidoresCarimbo::limpar() const {
    edtNome->clear();
    edtHost->clear();
    // 318 comes back as the port after each clear.
    edtPorta->setText(QStringLiteral("318"));
}

bool CamposServidoresCarimbo::listaCheia() const { return modelo->quantidade() >= kServidores; }

std::optional<std::pair<QString, QLineEdit*>> CamposServidoresCarimbo::validar() const {
    // Checked in tab order (name, host, port), and the first failure wins. Name and host are
    // trimmed first; the port is passed as typed.
    if (auto erro = cfg::validarComprimento(edtNome->text().trimmed(), t(txt::txtNome), cfg::kMaxNome))
        return std::pair{*erro, edtNome};
    if (auto erro = cfg::validarComprimento(edtHost->text().trimmed(), t(txt::txtURLServidor), cfg::kMaxHost))
        return std::pair{*erro, edtHost};
    if (auto erro = cfg::validarPorta(edtPorta->text())) return std::pair{*erro, edtPorta};
    return std::nullopt;
}

}  // namespace orv::desktop::ui
