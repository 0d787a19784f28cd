#pragma once
// Scripted services for the document windows: a message box that records
// and answers from a script, file dialogs likewise, an "associated program"
// that only records what it was asked to open, one desktop program for
// every type (a test empties `programas` for a type nobody declares), the
// "open with" chooser answered from a script, a program start that only
// records its argument vector, a fake Office converter that writes a
// two-page PDF where LibreOffice would, and the real image converter over
// netpbm and libwmf (without LibreOffice).

#include <QDir>
#include <QFileInfo>

#include <string>
#include <vector>

#include "DocumentosTeste.h"
#include "desktop/ui/documento/ConversorImagem.h"
#include "desktop/ui/documento/ConversorOffice.h"
#include "desktop/ui/documento/ServicosDocumento.h"
#include "platform/ui/testing/CaixaMensagemRoteirizada.h"
#include "platform/ui/testing/DialogosArquivoRoteirizados.h"
#include "platform/ui/testing/EscolhaProgramaRoteirizada.h"

namespace orv::desktop::ui::testes {

class ConversorFalso final : public ConversorOffice {
public:
    int paginas = 2;
    std::vector<QString> origens;
    std::optional<QString> converterParaPdf(const QString& origem, const QString& pastaSaida) override {
        origens.push_back(origem);
        const QString pdf = QDir(pastaSaida).filePath(QFileInfo(origem).completeBaseName() + QStringLiteral(".pdf"));
        escreverPdf(pdf.toStdString(), paginas);
        return pdf;
    }
};

struct ServicosTeste {
    orv::ui::testing::CaixaMensagemRoteirizada caixa;
    orv::ui::testing::DialogosArquivoRoteirizados dialogos;
    std::vector<std::string> abertos;
    orv::ui::testing::EscolhaProgramaRoteirizada escolha;
    std::vector<orv::os::DesktopApplication> programas = {
        {"visualizador.desktop", "Visualizador", "visualizador --arquivo %f", "", "/dev/null", {}}};
    std::vector<std::vector<std::string>> tiposPedidos;
    std::vector<std::vector<std::string>> iniciados;
    std::shared_ptr<ConversorFalso> conversor = std::make_shared<ConversorFalso>();
    ServicosDocumento servicos;

    ServicosTeste() {
        servicos.caixa = &caixa;
        servicos.dialogos = &dialogos;
        servicos.abrirAssociado = [this](const std::string& c) {
            abertos.push_back(c);
            return true;
        };
        servicos.programasDoTipo = [this](const std::vector<std::string>& tipos) {
            tiposPedidos.push_back(tipos);
            return programas;
        };
        servicos.escolhaPrograma = &escolha;
        servicos.iniciarPrograma = [this](const std::vector<std::string>& argv) {
            iniciados.push_back(argv);
            return true;
        };
        servicos.conversor = conversor;
        servicos.conversorImagem = ConversorImagemExterno::localizar(nullptr);
        servicos.agora = [] { return QDateTime(QDate(2026, 3, 15), QTime(14, 30), Qt::UTC); };
    }
};

}  // namespace orv::desktop::ui::testes
