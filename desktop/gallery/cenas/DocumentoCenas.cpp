// The document tab of each kind with its signatures panel: a signed PDF
// (valid, with a time stamp), a signed image (company certificate, path
// status unknown), a signed text whose document was altered, an Office file
// without a converter (the file panel), a PCX and a WMF converted by netpbm
// and libwmf, an EMF without LibreOffice (the panel names the package), a
// conversion still running, the "open with" chooser and the signatures panel
// while it loads.
// The documents are made once in a private folder; the panel shows fixed
// results, so no server is asked.

#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTimer>

#include <dlfcn.h>
#include <cstdlib>
#include <fstream>

#include "RegistroCenas.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/comum/Texto.h"
#include "desktop/ui/comum/JanelaPrincipalVazia.h"
#include "desktop/ui/documento/ConversorImagem.h"
#include "desktop/ui/documento/ServicosDocumento.h"
#include "desktop/ui/documento/TfAssinante.h"
#include "desktop/ui/documento/TfDocumento.h"
#include "desktop/ui/documento/Visualizador.h"
#include "desktop/ui/documento/imaging/IVisualizadorImagem.h"
#include "platform/com/Runtime.h"
#include "platform/ui/CaixaMensagem.h"
#include "platform/os/Process.h"
#include "platform/ui/DialogosArquivo.h"
#include "platform/ui/EscolhaPrograma.h"

namespace {

using namespace orv::desktop::ui;
using orv::galeria::ContextoCena;
namespace txt = orv::idioma;

// The viewer module is created through the COM runtime: when it is not
// registered where this process looks, register it into a registry of the
// gallery's own, never into the user's.
void garantirVisualizador(const QString& pasta) {
    static bool feito = false;
    if (feito) return;
    feito = true;
    orv::com::ComPtr<orv::imaging::IVisualizador> v;
    if (orv::com::createInstance(orv::imaging::CLSID_Visualizador, v) == orv::com::S_OK) return;
    const QByteArray base = QDir(pasta).filePath(QStringLiteral("estado")).toLocal8Bit();
    setenv("ORVSIGNER_USER_DIR", (base + "/user").constData(), 1);
    setenv("ORVSIGNER_MACHINE_DIR", (base + "/machine").constData(), 1);
    if (void* m = dlopen(ORV_IMAGING_MODULE, RTLD_NOW)) {
        using Registrar = orv::com::HRESULT (*)();
        if (auto r = reinterpret_cast<Registrar>(dlsym(m, "DllRegisterServer"))) r();
    }
}

class Silencio final : public orv::ui::CaixaMensagem {
public:
    int MessageDlg(const QString&, orv::ui::TMsgDlgType, orv::ui::TMsgDlgButtons) override { return orv::ui::mrOk; }
};

class SemDialogos final : public orv::ui::DialogosArquivo {
public:
    std::optional<QString> abrirArquivo(QWidget*, const orv::ui::PedidoArquivo&) override { return {}; }
    std::optional<QStringList> abrirArquivos(QWidget*, const orv::ui::PedidoArquivo&) override { return {}; }
    std::optional<QString> salvarArquivo(QWidget*, const orv::ui::PedidoArquivo&) override { return {}; }
    std::optional<QString> escolherPasta(QWidget*, const orv::ui::PedidoArquivo&) override { return {}; }
};

struct Recursos {
    QTemporaryDir pasta;
    Silencio caixa;
    SemDialogos dialogos;
    // The main window is not part of these scenes; the tab asks it nothing
    // while it only shows.
    JanelaPrincipalVazia janela;
    ServicosDocumento servicos;

    Recursos() {
        servicos.caixa = &caixa;
        servicos.dialogos = &dialogos;
        servicos.abrirAssociado = [](const std::string&) { return false; };
        // netpbm and libwmf where installed; no LibreOffice, so that the EMF
        // scene shows the same panel on every machine.
        servicos.conversorImagem = ConversorImagemExterno::localizar(nullptr);
        garantirVisualizador(pasta.path());
        {
            QPdfWriter w(arquivo("contrato.pdf"));
            w.setPageSize(QPageSize(QPageSize::A4));
            w.setResolution(72);
            QPainter p(&w);
            QFont f = p.font();
            f.setPointSize(17);
            f.setBold(true);
            p.setFont(f);
            p.drawText(QRect(60, 60, 480, 40), Qt::AlignLeft, QStringLiteral("CONTRATO DE PRESTAÇÃO DE SERVIÇOS"));
            f.setPointSize(11);
            f.setBold(false);
            p.setFont(f);
            for (int i = 0; i < 24; ++i)
                p.drawText(QRect(60, 130 + i * 22, 480, 20), Qt::AlignLeft,
                           QStringLiteral("Cláusula %1. As partes acordam o que segue, de boa-fé.").arg(i + 1));
            w.newPage();
            p.drawText(QRect(60, 60, 480, 20), Qt::AlignLeft, QStringLiteral("Página 2"));
        }
        QImage img(480, 320, QImage::Format_RGB32);
        img.fill(QColor(0xe8, 0xf0, 0xf8));
        {
            QPainter p(&img);
            p.setPen(QPen(QColor(0x2a, 0x4d, 0x73), 4));
            p.drawRect(20, 20, 440, 280);
            p.drawText(QRect(20, 20, 440, 280), Qt::AlignCenter, QStringLiteral("Nota fiscal digitalizada"));
        }
        img.save(arquivo("nota.png"), "PNG");
        escrever("recibo.txt", "Recibo\n\nRecebi de Fulano a quantia de R$ 1.500,00\nreferente ao serviço de março.\n");
        escrever("proposta.docx", "PK documento");
        escrever("desenho.emf", "EMF");
        escreverPcx(img);
        escreverWmf();
    }
    // The scanned note again as a PCX, through netpbm.
    void escreverPcx(const QImage& img) const {
        img.save(arquivo("nota.ppm"), "PPM");
        std::string pcx;
        try {
            if (orv::os::runCapture({"ppmtopcx", arquivo("nota.ppm").toStdString()}, &pcx) != 0) pcx.clear();
        } catch (const std::exception&) {
            pcx.clear();  // no netpbm: the scene shows the panel naming it
        }
        std::ofstream(arquivo("nota.pcx").toStdString(), std::ios::binary) << pcx;
    }
    // A small clip-art metafile: a blue frame with a yellow disc, 3 x 2 inches.
    void escreverWmf() const {
        std::string corpo;
        const auto palavra = [](std::string& s, int v) {
            s += static_cast<char>(v & 0xFF);
            s += static_cast<char>((v >> 8) & 0xFF);
        };
        const auto registro = [&](int funcao, std::initializer_list<int> p) {
            palavra(corpo, static_cast<int>(3 + p.size()));
            palavra(corpo, 0);
            palavra(corpo, funcao);
            for (int v : p) palavra(corpo, v);
        };
        registro(0x020B, {0, 0});                       // SetWindowOrg
        registro(0x020C, {2880, 4320});                 // SetWindowExt 4320 x 2880
        registro(0x02FC, {0, 0x4d2a, 0x0073, 0});       // brush: solid #2a4d73
        registro(0x012D, {0});
        registro(0x041B, {2880, 4320, 0, 0});           // Rectangle
        registro(0x01F0, {0});                          // DeleteObject 0: its slot is reused
        registro(0x02FC, {0, 0xc8f0, 0x0030, 0});       // brush: solid #f0c830
        registro(0x012D, {0});
        registro(0x0418, {2520, 3240, 360, 1080});      // Ellipse
        registro(0x0000, {});
        std::string cab;
        palavra(cab, 1);
        palavra(cab, 9);
        palavra(cab, 0x0300);
        const int palavras = static_cast<int>((18 + corpo.size()) / 2);
        palavra(cab, palavras & 0xFFFF);
        palavra(cab, palavras >> 16);
        palavra(cab, 2);
        palavra(cab, 7);
        palavra(cab, 0);
        palavra(cab, 0);
        std::string col;
        for (int v : {0xCDD7, 0x9AC6, 0, 0, 0, 4320, 2880, 1440, 0, 0}) palavra(col, v);
        int soma = 0;
        for (std::size_t i = 0; i < col.size(); i += 2)
            soma ^= static_cast<unsigned char>(col[i]) | (static_cast<unsigned char>(col[i + 1]) << 8);
        palavra(col, soma);
        std::ofstream(arquivo("clipart.wmf").toStdString(), std::ios::binary) << col << cab << corpo;
    }
    QString arquivo(const char* nome) const { return QDir(pasta.path()).filePath(QString::fromLatin1(nome)); }
    void escrever(const char* nome, const char* conteudo) const {
        std::ofstream(arquivo(nome).toStdString(), std::ios::binary) << conteudo;
    }
};

Recursos& recursos() {
    static Recursos r;
    return r;
}

ResumoAssinatura pessoa() {
    ResumoAssinatura r;
    r.nome = "FULANO DE TAL:12345678909";
    r.dadosTitular = {{&txt::txtRotuloNome, r.nome}, {&txt::txtRotuloEmail, "fulano@exemplo.com.br"},
                      {&txt::txtRotuloDataNascimento, "01/02/1980"}, {&txt::txtRotuloCPF, "12345678909"}};
    r.integra = true;
    r.nivelCertificado = orv::desktop::ncConforme;
    r.nivelCaminho = orv::desktop::ncConforme;
    r.carimboValido = true;
    r.act = "ACT Carimbo do Tempo Teste Orv";
    r.dataCarimboLocal = "15/03/2026 11:30:00";
    r.dataCarimboUTC = "15/03/2026 14:30:00";
    return r;
}

ResumoAssinatura empresa() {
    ResumoAssinatura r;
    r.nome = "EMPRESA EXEMPLO LTDA:11222333000181";
    r.pessoaJuridica = true;
    r.dadosTitular = {{&txt::txtRotuloNome, r.nome}, {&txt::txtRotuloCNPJ, "11222333000181"}};
    r.dadosResponsavel = {{&txt::txtRotuloNomeResponsavel, "CICLANO RESPONSAVEL"}, {&txt::txtRotuloEmail, "ciclano@exemplo.com.br"},
                          {&txt::txtRotuloCPF, "98765432100"}};
    r.integra = true;
    r.nivelCertificado = orv::desktop::ncConforme;
    r.nivelCaminho = orv::desktop::ncAlerta;
    // The issuer's CRL is not installed: the checker's words.
    r.motivosCaminho = {"A identificação digital não foi revogada ou não foi\r\n possível determinar as informações de "
                        "revogação\r\n deste certificado.",
                        "A LCR não está instalada no computador"};
    r.dataAssinatura = "14/03/2026 09:12:45";
    return r;
}

std::unique_ptr<QWidget> aba(const char* documento, std::vector<ResumoAssinatura> resumos) {
    Recursos& r = recursos();
    auto w = std::make_unique<TfDocumento>(r.janela, r.servicos, TfDocumento::AbrirDetalhes{});
    w->setWindowTitle(QString::fromLatin1(documento) + (resumos.empty() ? QString() : QStringLiteral(".p7s")));
    w->resize(1000, 640);
    if (resumos.empty()) {
        w->abrirArquivo(r.arquivo(documento));
    } else {
        w->exibirResumos(std::move(resumos), r.arquivo(documento) + QStringLiteral(".p7s"), r.arquivo(documento));
    }
    w->atualizarPaginas();
    return w;
}

ORV_CENA_GALERIA(documentoPdf, "documento-pdf-assinado-valido",
                 [](const ContextoCena&) { return aba("contrato.pdf", {pessoa()}); });

// The demo signature of the run command: intact, its root no ICP-Brasil
// root; a warning with its reason under the certificate and path verdicts.
ORV_CENA_GALERIA(documentoDemo, "documento-pdf-assinatura-demo", [](const ContextoCena&) {
    ResumoAssinatura r;
    r.nome = "OrvSigner Demo Signer";
    r.dadosTitular = {{&txt::txtRotuloNome, r.nome}, {&txt::txtRotuloDataNascimento, "01/01/2000"},
                      {&txt::txtRotuloCPF, "11144477735"}};
    r.integra = true;
    r.nivelCertificado = orv::desktop::ncAlerta;
    r.nivelCaminho = orv::desktop::ncAlerta;
    r.motivosCertificado = {"Certificado não é emitido por uma AC ICP-Brasil"};
    r.motivosCaminho = r.motivosCertificado;
    r.dataAssinatura = "15/03/2026 11:30:00";
    return aba("contrato.pdf", {r});
});

ORV_CENA_GALERIA(documentoImagem, "documento-imagem-assinada-restricoes",
                 [](const ContextoCena&) { return aba("nota.png", {empresa()}); });

ORV_CENA_GALERIA(documentoTexto, "documento-texto-assinado-alterado", [](const ContextoCena&) {
    ResumoAssinatura alterada = pessoa();
    alterada.integra = false;
    alterada.carimboValido = false;
    alterada.dataAssinatura = "10/03/2026 16:45:10";
    return aba("recibo.txt", {alterada, empresa()});
});

// The signatures panel while it verifies and builds its tree.
ORV_CENA_GALERIA(assinantesCarregando, "documento-assinantes-carregando", [](const ContextoCena&) {
    Recursos& r = recursos();
    auto w = std::make_unique<TfAssinante>(r.servicos, TfAssinante::AbrirDetalhes{});
    w->resize(360, 420);
    w->setCarregando(true);
    return std::unique_ptr<QWidget>(std::move(w));
});

ORV_CENA_GALERIA(documentoOffice, "documento-office-sem-conversor",
                 [](const ContextoCena&) { return aba("proposta.docx", {}); });


// A converted document arrives from its task: the scene waits for it (at
// most a minute), as the tab does, so that the picture shows the result.
std::unique_ptr<QWidget> abaConvertida(const char* documento) {
    auto w = aba(documento, {});
    auto* doc = static_cast<TfDocumento*>(w.get());
    if (Visualizador* v = doc->visualizador(); v && v->carregando()) {
        QEventLoop espera;
        QObject::connect(v, &Visualizador::documentoCarregado, &espera, &QEventLoop::quit);
        QTimer::singleShot(60000, &espera, &QEventLoop::quit);
        espera.exec();
    }
    return w;
}

ORV_CENA_GALERIA(documentoEmf, "documento-emf-sem-libreoffice",
                 [](const ContextoCena&) { return abaConvertida("desenho.emf"); });

ORV_CENA_GALERIA(documentoPcx, "documento-pcx-convertido", [](const ContextoCena&) { return abaConvertida("nota.pcx"); });

ORV_CENA_GALERIA(documentoWmf, "documento-wmf-convertido",
                 [](const ContextoCena&) { return abaConvertida("clipart.wmf"); });

// The busy page while a conversion runs.
ORV_CENA_GALERIA(documentoConvertendo, "documento-convertendo", [](const ContextoCena&) { return aba("clipart.wmf", {}); });

// The "open with" chooser for a type no program is associated with.
ORV_CENA_GALERIA(abrirCom, "documento-abrir-com", [](const ContextoCena&) {
    orv::ui::PedidoEscolhaPrograma p;
    p.arquivo = QStringLiteral("nota.pcx");
    p.tipo = QStringLiteral("PCX image");
    p.programas = {{QStringLiteral("gimp.desktop"), QStringLiteral("GNU Image Manipulation Program"), QStringLiteral("gimp")},
                   {QStringLiteral("org.gnome.eog.desktop"), QStringLiteral("Image Viewer"), QStringLiteral("org.gnome.eog")},
                   {QStringLiteral("display-im6.q16.desktop"), QStringLiteral("ImageMagick"), {}}};
    p.textos.titulo = txt::t(txt::txtAbrirCom);
    p.textos.pergunta = txt::t(txt::txtEscolhaProgramaAbrir);
    p.textos.nenhum = txt::t(txt::txtNenhumProgramaDeclaraTipo);
    p.textos.outro = txt::t(txt::txtOutroPrograma);
    p.textos.tituloOutro = txt::t(txt::txtEscolherPrograma);
    p.textos.abrir = txt::t(txt::txtAbrir);
    p.textos.cancelar = txt::t(txt::txtCancelar);
    return std::unique_ptr<QWidget>(std::make_unique<orv::ui::DialogoAbrirCom>(p));
});

}  // namespace
