#pragma once
// AjudaPrincipal: what the main window's Help menu does, and the update check
// of its first activation: the help file of the program folder, the maker's
// web site (after a confirmation), the about box, the root-certificate
// installs, and the external updater (a check by its configured type at the
// first activation; a run without a check from the menu). Every message goes
// through the window's message box; a help file, updater or program to open
// an address that is missing is said, never passed over in silence.

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>

class QUrl;
class QWidget;

namespace orv::ui {
class CaixaMensagem;
class TdmSkins;
}  // namespace orv::ui
namespace orv::inicio {
struct InstalacaoRaiz;
}

namespace orv::desktop::ui {

// The external updater as the main window drives it (TUpdater in the
// program; a fake in tests).
class AtualizadorPrograma {
public:
    virtual ~AtualizadorPrograma() = default;
    // [Atualizacao] tipo: 0 automatic, 1 notify, 2 never at start.
    virtual int getUpdateType() const = 0;
    // 1 or 2: an update exists.
    virtual int checkForUpdates() = 0;
    // False when the updater program is not in the program folder.
    virtual bool isInstalado() const { return true; }
    virtual void setLanguage(int idioma) = 0;
    virtual void setUpdateMode(int modo) = 0;
    virtual void runUpdate() = 0;
};

// The maker's web site, opened from the help menu and the about box.
inline constexpr char kSiteFabricante[] = "https://www.orvtecnologia.com.br/";
// The help file of the program folder.
inline constexpr char kArquivoAjuda[] = "OrvSigner.chm";

class AjudaPrincipal final : public QObject {
    Q_OBJECT
public:
    struct Dependencias {
        orv::ui::CaixaMensagem* caixa = nullptr;
        orv::ui::TdmSkins* skins = nullptr;  // may be null
        std::filesystem::path pastaPrograma;
        std::function<std::unique_ptr<AtualizadorPrograma>()> criarAtualizador;
        std::function<orv::inicio::InstalacaoRaiz(bool icpBrasil)> instalarRaiz;
        std::function<bool(const QUrl&)> abrirUrl;
    };

    // The about box is shown over `dono`; `caixa` is required.
    AjudaPrincipal(Dependencias dependencias, QWidget& dono);

    void abrirAjuda();
    void abrirSite();
    void mostrarSobre();
    void instalarRaiz(bool icpBrasil);
    // The menu's update run: no check first; without an updater in the
    // program folder, a message says so.
    void executarAtualizacao();
    // The first activation's check, until one has run: type 1 asks before
    // updating, type 0 updates without asking, type 2 does nothing. A
    // launcher that cannot be made is said and tried again next time.
    void verificarAtualizacaoInicial();
    bool atualizacaoVerificada() const { return atualizacaoVerificada_; }

private:
    void informar(const QString& texto, int tipo);
    // Opens `url`; says so when no program on the machine took it.
    void abrir(const QUrl& url);

    Dependencias dep_;
    QWidget& dono_;
    bool atualizacaoVerificada_ = false;
};

}  // namespace orv::desktop::ui
