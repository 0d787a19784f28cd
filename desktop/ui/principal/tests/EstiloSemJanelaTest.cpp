// The command-line run's dialogs look and sit as the main window's do: the
// main skin on the whole application, each top-level dialog centred on the
// screen's free area, and nothing of it left once the run ends.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QScreen>

#include "desktop/ui/principal/EstiloSemJanela.h"
#include "platform/ui/TdmSkins.h"

namespace orv::desktop::ui {
namespace {

TEST(EstiloSemJanela, DialogsTakeTheMainSkinAndSitCentred) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    orv::ui::TdmSkins skins;
    {
        EstiloSemJanela estilo(*app, *skins.bsMain);
        EXPECT_EQ(app->styleSheet(), skins.bsMain->folhaEstilo());
        QDialog dialogo;
        dialogo.resize(420, 260);
        dialogo.show();
        const QRect livre = dialogo.screen()->availableGeometry();
        EXPECT_NEAR(dialogo.frameGeometry().center().x(), livre.center().x(), 1);
        EXPECT_NEAR(dialogo.frameGeometry().center().y(), livre.center().y(), 1);
        dialogo.hide();
    }
    EXPECT_TRUE(app->styleSheet().isEmpty());
}

TEST(EstiloSemJanela, CentringCountsTheFrame) {
    EXPECT_EQ(EstiloSemJanela::posicaoCentrada(QRect(0, 30, 1000, 700), QSize(400, 300)), QPoint(300, 230));
}

}  // namespace
}  // namespace orv::desktop::ui
