// The skinned message box's header declares its signals with Qt's keyword;
// this file includes no COM header, so the keywords may stay on here.
#undef QT_NO_KEYWORDS
#include "desktop/ui/configuracao/Auxiliares.h"

#include <QLineEdit>
#include <QObject>

#include "desktop/core/settings/ArquivosConfiguracao.h"
#include "platform/os/StateLocations.h"
#include "platform/ui/TbsSkinMessage.h"

namespace orv::desktop::ui::cfg {

namespace fs = std::filesystem;

// A doubled "&&" stands for a literal ampersand. It is parked as \x01 so that removing the single
// accelerator marks leaves it alone, then turned back into one '&'. For example, "Salvar && &Sair"
// becomes "Salvar & Sair".
QString semAcelerador(QString legenda) {
    legenda.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    legenda.remove(QLatin1Char('&'));
    legenda.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return legenda;
}

void marcarFaltando(QLineEdit* campo, bool faltando) {
    // An empty style sheet drops the yellow and returns the field to its default look. Either way,
    // any other style sheet on the field is replaced.
    campo->setStyleSheet(faltando ? QStringLiteral("background-color: #FFFF80;") : QString());
}

// The given box wins. Otherwise a direct child of dono named "bsSkinMessage" is reused, so
// repeated calls do not pile up boxes. Only then is a new one made, parented to dono so Qt deletes
// it with dono. dono must not be null when dada is.
orv::ui::CaixaMensagem& caixaOuPadrao(orv::ui::CaixaMensagem* dada, QObject* dono) {
    if (dada != nullptr) return *dada;
    if (auto* propria = dono->findChild<orv::ui::TbsSkinMessage*>(QStringLiteral("bsSkinMessage"),
                                                                    Qt::FindDirectChildrenOnly))
        return *propria;
    auto* nova = new orv::ui::TbsSkinMessage(dono);
    // This name must match the findChild lookup above, or every call would create another box.
    nova->setObjectName(QStringLiteral("bsSkinMessage"));
    return *nova;
}

fs::path caminhoExecutavel() { return orv::os::programDir() / "OrvSigner"; }

namespace {

// Returns usuario in every case, even when no copy was made because origem is missing or is the
// same file. The caller may therefore get a path that does not exist yet.
fs::path copiaDoUsuario(const fs::path& usuario, const fs::path& origem) {
    std::error_code ec;
    // An existing user file is never overwritten.
    if (fs::is_regular_file(usuario, ec)) return usuario;
    orv::os::ensureDirectory(usuario.parent_path());
    if (fs::is_regular_file(origem, ec) && !fs::equivalent(origem, usuario, ec)) {
        // copy_file and permissions use the throwing overloads, so a failed copy raises
        // filesystem_error. Replacing the permissions with owner read and write makes the copy
        // writable even when the source was read-only.
        fs::copy_file(origem, usuario, fs::copy_options::skip_existing);
        fs::permissions(usuario, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    }
    return usuario;
}

}  // namespace

fs::path iniGravavel(const fs::path& lido) {
    return copiaDoUsuario(orv::os::settingsDir() / orv::configuracao::kOrvSignerIni, lido);
}

fs::path sincronizerGravavel() {
    return copiaDoUsuario(orv::os::settingsDir() / orv::configuracao::kOrvSincronizerIni,
                          orv::os::programDir() / orv::configuracao::kOrvSincronizerIni);
}

}  // namespace orv::desktop::ui::cfg
