#include "desktop/ui/verificacao/FluxoVerificacao.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>

#include <exception>

#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/core/wrappers/Desfecho.h"
#include "desktop/core/verification/TOrvVerificadora.h"
#include "desktop/ui/comum/DocumentoAoLado.h"
#include "desktop/ui/comum/TfrmCarregando.h"
#include "desktop/ui/verificacao/TfrmDetalhesVerificacao.h"
#include "platform/ui/CaixaMensagem.h"
#include "platform/ui/DialogosArquivo.h"
#include "platform/ui/ExecutorModal.h"
#include "desktop/ui/comum/Texto.h"

namespace orv::desktop::ui {

namespace {
namespace txt = orv::idioma;

// The busy cursor and the loading window for one blocking step; both go
// away with the scope, also when the step raises.
class Ocupado {
public:
    explicit Ocupado(QWidget* dono) : carregando_(dono) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        carregando_.setTexto(t(txt::txtCarregandoAssinantes));
        carregando_.mostrar();
    }
    ~Ocupado() {
        carregando_.hide();
        QApplication::restoreOverrideCursor();
    }

private:
    TfrmCarregando carregando_;
};

class Marca {
public:
    explicit Marca(bool& m) : m_(m) { m_ = true; }
    ~Marca() { m_ = false; }

private:
    bool& m_;
};
}  // namespace

FluxoVerificacao::FluxoVerificacao(ServicosVerificacao servicos) : servicos_(servicos.completo()) {}

void FluxoVerificacao::verificar(IJanelaPrincipal& janela) {
    if (emExecucao_) return;
    Marca marca(emExecucao_);
    try {
        IAbaPasta* aba = janela.abaPasta();
        TOrvVerificadora* v = janela.verificadora();
        if (aba == nullptr || v == nullptr) return;
        QString caminho = aba->pastaAtual();
        if (!aba->haSelecao()) {
            servicos_.caixa->MessageDlg(t(txt::txtStatusAssinatura30016), orv::ui::mtError, {orv::ui::mbOK});
            return;
        }
        // Only folders selected: nothing to verify, and nothing to say.
        const QStringList selecionados = aba->arquivosSelecionados();
        if (selecionados.isEmpty()) return;
        if (aba->listaComFoco()) caminho = selecionados.first();
        if (!QFileInfo(caminho).isFile()) return;
        const std::string arquivo = caminho.toStdString();

        int resultado = 0;
        bool aceito = false;
        if (v->isArquivoAssinadoDetached(arquivo) == 1) {
            // The document beside the signature first (its verdict is shown
            // whatever it is); the user is asked only without one.
            QString documento = documentoAoLado(caminho);
            if (documento.isEmpty()) {
                orv::ui::PedidoArquivo pedido;
                pedido.titulo = t(txt::txtAbrirArquivoOriginal);
                pedido.pasta = QFileInfo(caminho).absolutePath();
                pedido.filtro = QStringLiteral("All files (*)");
                const auto escolhido = servicos_.dialogos->abrirArquivo(janela.janela(), pedido);
                if (!escolhido || !QFileInfo(*escolhido).isFile()) return;
                documento = *escolhido;
            }
            {
                Ocupado ocupado(janela.janela());
                resultado = v->verifiqueAssinaturaDetached(arquivo, documento.toStdString());
            }
            aceito = isVeredictoAceito(resultado);
        } else {
            {
                Ocupado ocupado(janela.janela());
                resultado = v->verifiqueAssinatura(arquivo);
            }
            // A signature without its content verifies here too: its document
            // is asked for next.
            aceito = isVeredictoAceito(resultado) || resultado == codigos::ERRO_DADOS_VAZIOS;
        }
        if (!aceito) {
            servicos_.caixa->MessageDlg(t(txt::txtStatusAssinatura30002), orv::ui::mtError, {orv::ui::mbOK});
            return;
        }
        detalhes(janela.janela(), *v);
    } catch (const std::exception&) {
        // The command swallows what reaches it; the verifier reports its own failures.
    }
}

bool FluxoVerificacao::detalhes(QWidget* pai, TOrvVerificadora& verificadora) {
    const TOrvVerificadora::ListaAssinaturas* lista = verificadora.getAssinaturas();
    if (lista == nullptr || lista->empty()) return false;
    // The window is a child of `pai`: should the parent go while the modal
    // loop runs, the window goes with it and is not freed twice.
    QPointer<TfrmDetalhesVerificacao> janela = new TfrmDetalhesVerificacao(lista, pai, servicos_);
    janela->setAttribute(Qt::WA_DeleteOnClose, false);
    orv::ui::executorModal().executar(*janela);
    bool alterado = false;
    if (janela) {
        alterado = janela->isAlterado();
        delete janela.data();
    }
    return alterado;
}

}  // namespace orv::desktop::ui
