/*
 * Builds the signatures tree from the stored ResumoAssinatura list. preencher wipes the rows and
 * builds one root with a node per signature. Each node comes from the helper `no`, which tags the
 * item with its kind, and `imagem`, which stores a picture number and sets a matching standard
 * style icon. setResumos and retraduzir both end in preencher, so every text is read again from
 * the translation table; limpar drops both the list and the rows. raiz, assinatura and filho find
 * nodes by row and by the PapelTipo kind rather than by text, so they work in any language.
 */
#include "desktop/ui/documento/ModeloAssinantes.h"

#include <QApplication>
#include <QFont>
#include <QStyle>

#include "desktop/core/texts/Textos.h"
#include "desktop/ui/comum/Texto.h"

namespace orv::desktop::ui {

using namespace orv::idioma;

namespace {

QString u(const std::string& s) { return QString::fromStdString(s); }

// Maps a picture number to one of the application style's standard icons; a number outside the six
// known ones gets an empty icon, though PapelImagem still keeps the number.
QIcon icone(int imagem) {
    QStyle* s = QApplication::style();
    switch (imagem) {
        case ModeloAssinantes::ImgAprovado: return s->standardIcon(QStyle::SP_DialogApplyButton);
        case ModeloAssinantes::ImgReprovado: return s->standardIcon(QStyle::SP_MessageBoxCritical);
        case ModeloAssinantes::ImgRestricao: return s->standardIcon(QStyle::SP_MessageBoxWarning);
        case ModeloAssinantes::ImgRelogio: return s->standardIcon(QStyle::SP_ComputerIcon);
        case ModeloAssinantes::ImgCarimbo: return s->standardIcon(QStyle::SP_FileDialogInfoView);
        case ModeloAssinantes::ImgIcpBrasil: return s->standardIcon(QStyle::SP_DriveNetIcon);
        default: return {};
    }
}

// Every node is read-only and carries its kind in PapelTipo; appendRow hands the new item to its
// parent, which owns it from then on.
QStandardItem* no(QStandardItem* pai, ModeloAssinantes::Tipo tipo, const QString& texto) {
    auto* i = new QStandardItem(texto);
    i->setEditable(false);
    i->setData(tipo, ModeloAssinantes::PapelTipo);
    pai->appendRow(i);
    return i;
}

void imagem(QStandardItem* i, int img) {
    i->setData(img, ModeloAssinantes::PapelImagem);
    i->setIcon(icone(img));
}

// porNivel takes the three pictures in the same order as the valid, invalid and restricted texts
// passed by the verdict lambda below.
int imagemDoNivel(TNivelConformidade n) {
    return porNivel<int>(n, ModeloAssinantes::ImgAprovado, ModeloAssinantes::ImgReprovado,
                         ModeloAssinantes::ImgRestricao);
}

// A finding as one line of the tree: the checker writes some over several lines.
QString umaLinha(const std::string& s) { return u(s).simplified(); }

// A finding that is blank, or empty once its whitespace is collapsed, gives no node.
void motivos(QStandardItem* pai, const std::vector<std::string>& linhas) {
    for (const std::string& l : linhas)
        if (!umaLinha(l).isEmpty()) no(pai, ModeloAssinantes::TipoMotivo, umaLinha(l));
}

// The label is the table entry behind the pointer, so t reads it in the language in force when the
// tree is filled; that is what lets retraduzir work from the stored summaries.
void dados(QStandardItem* pai, const std::vector<ResumoAssinatura::LinhaDados>& linhas) {
    for (const auto& [rotulo, valor] : linhas) no(pai, ModeloAssinantes::TipoDado, t(*rotulo) + u(valor));
}

}  // namespace

ModeloAssinantes::ModeloAssinantes(QObject* pai) : QStandardItemModel(0, NumColunas, pai) {}

void ModeloAssinantes::setResumos(std::vector<ResumoAssinatura> resumos) {
    resumos_ = std::move(resumos);
    preencher();
}

// After limpar the model has no rows, and it stays empty here instead of gaining a bare root; a
// model filled with no signatures still has its root and is rebuilt.
void ModeloAssinantes::retraduzir() {
    if (rowCount() > 0) preencher();
}

void ModeloAssinantes::limpar() {
    resumos_.clear();
    removeRows(0, rowCount());
}

void ModeloAssinantes::preencher() {
    // Old rows go first because raiz() is always row 0, so a second root must not pile up after
    // the first.
    removeRows(0, rowCount());
    auto* raiz = new QStandardItem(t(txtAssinaturas));
    raiz->setEditable(false);
    raiz->setData(TipoRaiz, PapelTipo);
    appendRow(raiz);
    for (const ResumoAssinatura& r : resumos_) {
        QStandardItem* assinatura = no(raiz, TipoAssinatura, t(txtAssinadoPor) + u(r.nome));
        QFont negrito;
        negrito.setBold(true);
        assinatura->setFont(negrito);
        if (r.erro) {
            // The error node is a sibling appended under the root right after the signature, which
            // gets the restriction picture and no children.
            imagem(no(raiz, TipoErro, t(txtErroCarregarAssinaturas)), ImgRestricao);
            imagem(assinatura, ImgRestricao);
            continue;
        }
        QStandardItem* info = no(assinatura, TipoInformacoes, t(txtInformacoesAssinante));
        if (r.pessoaJuridica) {
            dados(no(info, TipoGrupoDados, t(txtDadosPessoaJuridica)), r.dadosTitular);
            dados(no(info, TipoGrupoDados, t(txtDadosResponsavel)), r.dadosResponsavel);
        } else {
            dados(no(info, TipoGrupoDados, t(txtDadosPessoais)), r.dadosTitular);
        }

        // The verdict node ends with the path's verdict; its picture and the
        // signature's are the worst state seen.
        QStandardItem* veredito = no(assinatura, TipoVeredito, QString());
        // estado starts valid and each verdict folds its own state in through elevarEstado; the
        // final value picks the picture for both the verdict node and the signature node.
        int estado = EstadoValido;
        if (r.integra) {
            veredito->setText(t(txtAssinaturaValida));
            imagem(no(veredito, TipoIntegridade, t(txtDocumentoNaoAlterado)), ImgAprovado);
        } else {
            veredito->setText(t(txtAssinaturaInvalida));
            imagem(no(veredito, TipoIntegridade, t(txtDocumentoAlterado)), ImgReprovado);
            estado = elevarEstado(estado, EstadoInvalido);
        }
        // Each verdict names its level and, below it, the checker's reasons;
        // the verdict node takes the text of the last one.
        auto nivel = [&](ModeloAssinantes::Tipo tipo, TNivelConformidade n, const TTextoIdioma& valido,
                         const TTextoIdioma& invalido, const TTextoIdioma& restricoes,
                         const std::vector<std::string>& razoes) {
            const TTextoIdioma& texto = porNivel<const TTextoIdioma&>(n, valido, invalido, restricoes);
            QStandardItem* item = no(veredito, tipo, t(texto));
            imagem(item, imagemDoNivel(n));
            motivos(item, razoes);
            veredito->setText(t(texto));
            estado = elevarEstado(estado, estadoDoNivel(n));
            return item;
        };
        nivel(TipoCertificado, r.nivelCertificado, txtCertificadoSignatarioValido, txtCertificadoSignatarioInvalido,
              txtCertificadoSignatarioRestricoes, r.motivosCertificado);
        QStandardItem* caminho = nivel(TipoCaminho, r.nivelCaminho, txtCaminhoCertificacaoValido,
                                       txtCaminhoCertificacaoInvalido, txtCaminhoCertificacaoRestricoes,
                                       r.motivosCaminho);
        // The ICP-Brasil note is added only when the path verdict is ncErro and the checker
        // reported an ICP-Brasil root.
        if (r.raizICPBrasil && r.nivelCaminho == ncErro)
            imagem(no(caminho, TipoICPBrasil, t(txtCertificadoICPBrasil)), ImgIcpBrasil);
        // Valid shows ImgAprovado, restrictions show ImgRestricao, and any other state shows
        // ImgReprovado.
        const int img = estado == EstadoValido ? ImgAprovado : estado == EstadoRestricoes ? ImgRestricao : ImgReprovado;
        imagem(veredito, img);
        imagem(assinatura, img);

        // With a valid stamp the time node lists the authority and both stamp dates; otherwise it
        // gives the signer's clock date with a note that the date comes from that clock.
        if (r.carimboValido) {
            QStandardItem* tempo = no(assinatura, TipoTempo, t(txtCarimboDoTempo));
            imagem(tempo, ImgCarimbo);
            no(tempo, TipoDetalheTempo, QStringLiteral("ACT: ") + u(r.act));
            no(tempo, TipoDetalheTempo, t(txtDataLocalRotulo) + u(r.dataCarimboLocal));
            no(tempo, TipoDetalheTempo, t(txtDataUTCRotulo) + u(r.dataCarimboUTC));
        } else {
            QStandardItem* tempo = no(assinatura, TipoTempo, t(txtDataRotulo) + u(r.dataAssinatura));
            imagem(no(tempo, TipoDetalheTempo, t(txtDataRelogioAssinante)), ImgRelogio);
            no(tempo, TipoDetalheTempo, t(txtDataRotulo) + u(r.dataAssinatura));
        }
    }
}

QModelIndex ModeloAssinantes::raiz() const { return index(0, ColunaTexto); }

// Counts only signature nodes, skipping the error nodes between them: with root rows [signature,
// signature, error, signature], assinatura(2) is row 3 and assinatura(3) is invalid.
QModelIndex ModeloAssinantes::assinatura(int i) const {
    const QModelIndex r = raiz();
    int n = 0;
    for (int linha = 0; linha < rowCount(r); ++linha) {
        const QModelIndex f = index(linha, ColunaTexto, r);
        if (f.data(PapelTipo).toInt() != TipoAssinatura) continue;
        if (n++ == i) return f;
    }
    return {};
}

// Compares the stored kind, not the text, so the lookup holds in any language.
QModelIndex ModeloAssinantes::filho(const QModelIndex& pai, Tipo tipo) const {
    for (int linha = 0; linha < rowCount(pai); ++linha) {
        const QModelIndex f = index(linha, ColunaTexto, pai);
        if (f.data(PapelTipo).toInt() == tipo) return f;
    }
    return {};
}

// Reads each child's display text in row order; an invalid pai gives the top-level rows.
QStringList ModeloAssinantes::textosFilhos(const QModelIndex& pai) const {
    QStringList s;
    for (int linha = 0; linha < rowCount(pai); ++linha) s << index(linha, ColunaTexto, pai).data().toString();
    return s;
}

}  // namespace orv::desktop::ui
