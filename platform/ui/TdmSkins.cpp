#include "platform/ui/TdmSkins.h"

#include <QApplication>
#include <QFile>
#include <QStyle>
#include <QWidget>

#include "platform/ui/TbsSkinMessage.h"

// The style sheets live in a Qt resource of this static library; the
// initialiser must run once before the first lookup.
static void iniciarRecursosSkins() { Q_INIT_RESOURCE(orv_skins); }

namespace orv::ui {

TbsSkinData::TbsSkinData(const QString& nome, const TbsCompressedStoredSkin& armazenada,
                         std::map<QString, int> controles, QObject* parent)
    : QObject(parent), armazenada_(armazenada), controles_(std::move(controles)) {
    setObjectName(nome);
}

QString TbsSkinData::folhaEstilo() const {
    QFile f(armazenada_.recurso);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

std::optional<int> TbsSkinData::alturaControle(const QString& nome) const {
    auto it = controles_.find(nome);
    if (it == controles_.end()) return std::nullopt;
    return it->second;
}

void TbsSkinData::aplicar(QWidget& janela) const { janela.setStyleSheet(folhaEstilo()); }

namespace {

TbsCompressedStoredSkin armazenada(const char* nome, const char* arquivo, const char* descricao, const char* qss) {
    return {QString::fromLatin1(nome), QString::fromLatin1(arquivo), QString::fromLatin1(descricao),
            QStringLiteral(":/skins/") + QString::fromLatin1(qss)};
}

}  // namespace

TdmSkins::TdmSkins(QObject* parent) : QObject(parent) {
    iniciarRecursosSkins();
    setObjectName(QStringLiteral("dmSkins"));
    bsSkinMessage = new TbsSkinMessage(this);
    bsSkinMessage->setObjectName(QStringLiteral("bsSkinMessage"));

    // Heights of the control pictures: what the message box reads for its
    // buttons. The loading window's skin draws no buttons.
    bsInternas = new TbsSkinData(QStringLiteral("bsInternas"),
                                 armazenada("bsCompressedInternas", "interna.ini", "Interna", "interna.qss"),
                                 {{QStringLiteral("button"), 25}, {QStringLiteral("stdlabel"), 13}}, this);
    bsMain = new TbsSkinData(QStringLiteral("bsMain"), armazenada("bsCompressedMain", "main.ini", "Main", "main.qss"),
                             {{QStringLiteral("button"), 27}, {QStringLiteral("stdlabel"), 13}}, this);
    bsAssinante = new TbsSkinData(QStringLiteral("bsAssinante"),
                                  armazenada("bsCompressedAssinante", "telaAssinador.ini", "Assinante", "telaAssinador.qss"),
                                  {{QStringLiteral("button"), 25}}, this);
    bsProcessando = new TbsSkinData(QStringLiteral("bsProcessando"),
                                    armazenada("bsCompressedProcessando", "processando.ini", "Processando", "processando.qss"),
                                    {}, this);

    // As the program's data module sets it up.
    bsSkinMessage->AlphaBlend = false;
    bsSkinMessage->AlphaBlendAnimation = false;
    bsSkinMessage->AlphaBlendValue = 0;
    bsSkinMessage->SkinData = bsMain;
    bsSkinMessage->CtrlSkinData = bsMain;
    bsSkinMessage->ButtonSkinDataName = QStringLiteral("button");
    bsSkinMessage->MessageLabelSkinDataName = QStringLiteral("stdlabel");
    bsSkinMessage->UseSkinFont = true;

    // The details tree's icons come from the style's standard pictures until
    // the windows that use them bring their own.
    if (qApp) {
        QStyle* estilo = QApplication::style();
        for (auto p : {QStyle::SP_DialogApplyButton, QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical,
                       QStyle::SP_MessageBoxInformation, QStyle::SP_FileIcon, QStyle::SP_DirIcon})
            Icones.push_back(estilo->standardIcon(p));
    }
}

TdmSkins::~TdmSkins() = default;

}  // namespace orv::ui
