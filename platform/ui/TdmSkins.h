#pragma once
// The skins data module: created first by each desktop program, before any
// window, and kept until it ends. It holds the one message box, the icon
// list of the verification details tree, and the four skins, each a style
// sheet standing in for a stored skin and keeping its object names:
//
//   bsCompressedInternas / bsInternas       "interna.ini"      dialogs, folder and document tabs
//   bsCompressedMain / bsMain               "main.ini"         main window, CRL updater, most controls
//   bsCompressedAssinante / bsAssinante     "telaAssinador.ini" signatures panel, some controls
//   bsCompressedProcessando / bsProcessando "processando.ini"  the loading window, progress controls

#include <QIcon>
#include <QObject>
#include <QString>

#include <map>
#include <optional>
#include <vector>

class QWidget;

namespace orv::ui {

class TbsSkinMessage;

// A stored skin: its file name and description, and the style sheet that
// stands in for its pictures (a Qt resource).
struct TbsCompressedStoredSkin {
    QString nome;       // object name, e.g. "bsCompressedMain"
    QString arquivo;    // "main.ini"
    QString descricao;  // "Main"
    QString recurso;    // ":/skins/main.qss"
};

// The skin data of one stored skin: its style sheet, the heights of its
// control pictures (the message box asks for "button") and the width limits
// of a form framed with it.
class TbsSkinData final : public QObject {
    Q_OBJECT
public:
    TbsSkinData(const QString& nome, const TbsCompressedStoredSkin& armazenada, std::map<QString, int> controles,
                QObject* parent = nullptr);

    const TbsCompressedStoredSkin& CompressedStoredSkin() const { return armazenada_; }
    bool SkinEffects = true;
    int larguraMinimaForm = 150;
    int larguraMaximaForm = 900;

    // The whole style sheet; empty when the resource is missing.
    QString folhaEstilo() const;
    // True when the skin holds no control pictures.
    bool vazio() const { return controles_.empty(); }
    std::optional<int> alturaControle(const QString& nome) const;
    // Gives `janela` (and its children) this skin's look.
    void aplicar(QWidget& janela) const;

private:
    TbsCompressedStoredSkin armazenada_;
    std::map<QString, int> controles_;
};

class TdmSkins final : public QObject {
    Q_OBJECT
public:
    explicit TdmSkins(QObject* parent = nullptr);
    ~TdmSkins() override;

    TbsSkinMessage* bsSkinMessage;
    // The icons of the verification details tree, by index (the callers'
    // numbering); white background.
    std::vector<QIcon> Icones;
    TbsSkinData* bsInternas;
    TbsSkinData* bsMain;
    TbsSkinData* bsAssinante;
    TbsSkinData* bsProcessando;
};

}  // namespace orv::ui
