// Qt's own dialogs speak the program's language, and a change of language
// replaces the catalogue instead of stacking another one.
#include "platform/ui/TraducoesQt.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace orv::ui {
namespace {

struct CasoTraducao {
    int idioma;
    const char* cancelar;  // QDialogButtonBox's "Cancel"
    const char* abrir;     // QFileDialog's "&Open"
};

class TraducoesQt : public ::testing::TestWithParam<CasoTraducao> {
protected:
    void TearDown() override { aplicarTraducoesQt(2); }
};

TEST_P(TraducoesQt, QtsDialogsSpeakTheProgramsLanguage) {
    const CasoTraducao& c = GetParam();
    // From another language first: the catalogue in force is replaced.
    ASSERT_TRUE(aplicarTraducoesQt(c.idioma == 3 ? 1 : 3));
    ASSERT_TRUE(aplicarTraducoesQt(c.idioma)) << "qt6-translations-l10n is not installed";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8(c.cancelar));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open"), QString::fromUtf8(c.abrir));
}

INSTANTIATE_TEST_SUITE_P(Idiomas, TraducoesQt,
                         ::testing::Values(CasoTraducao{1, "Cancelar", "&Abrir"}, CasoTraducao{2, "Cancel", "&Open"},
                                           CasoTraducao{3, "Cancelar", "&Abrir"}));

}  // namespace
}  // namespace orv::ui
