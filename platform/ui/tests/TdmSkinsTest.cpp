/*
 * Checks the skins data module. Each of its four skins has its object name, stored-skin name and
 * file, effects on, and a non-empty style sheet that aplicar copies onto a window. The module's
 * message box points at bsMain with fixed properties. A box pointing at skins of a destroyed
 * module has those pointers cleared, and a box made in code has its own defaults.
 */
#include "platform/ui/TdmSkins.h"

#include <gtest/gtest.h>

#include <QDialog>

#include "platform/ui/TbsSkinMessage.h"

namespace orv::ui {
namespace {

TEST(TdmSkins, OneStyleSheetPerSkinKeepingTheirNames) {
    TdmSkins dm;
    EXPECT_EQ(dm.objectName(), QStringLiteral("dmSkins"));
    // Each row ties a skin pointer to its object name, the name of its compressed stored skin, and
    // its .ini file.
    const struct {
        TbsSkinData* skin;
        const char* nome;
        const char* armazenada;
        const char* arquivo;
    } casos[] = {{dm.bsInternas, "bsInternas", "bsCompressedInternas", "interna.ini"},
                 {dm.bsMain, "bsMain", "bsCompressedMain", "main.ini"},
                 {dm.bsAssinante, "bsAssinante", "bsCompressedAssinante", "telaAssinador.ini"},
                 {dm.bsProcessando, "bsProcessando", "bsCompressedProcessando", "processando.ini"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(c.skin->objectName(), QString::fromLatin1(c.nome));
        EXPECT_EQ(c.skin->CompressedStoredSkin().nome, QString::fromLatin1(c.armazenada));
        EXPECT_EQ(c.skin->CompressedStoredSkin().arquivo, QString::fromLatin1(c.arquivo));
        EXPECT_TRUE(c.skin->SkinEffects);
        EXPECT_FALSE(c.skin->folhaEstilo().isEmpty());
        QDialog janela;
        // aplicar must set the window's style sheet to exactly folhaEstilo().
        c.skin->aplicar(janela);
        EXPECT_EQ(janela.styleSheet(), c.skin->folhaEstilo());
    }
    EXPECT_EQ(dm.bsMain->CompressedStoredSkin().descricao, QStringLiteral("Main"));
}

TEST(TdmSkins, TheMessageBoxIsSetUpAsTheProgramsDataModuleDoes) {
    TdmSkins dm;
    // The message box owned by the module, checked against fixed property values.
    TbsSkinMessage& m = *dm.bsSkinMessage;
    EXPECT_EQ(m.objectName(), QStringLiteral("bsSkinMessage"));
    EXPECT_FALSE(m.AlphaBlend);
    EXPECT_FALSE(m.AlphaBlendAnimation);
    EXPECT_EQ(m.AlphaBlendValue, 0);
    EXPECT_EQ(m.SkinData, dm.bsMain);
    EXPECT_EQ(m.CtrlSkinData, dm.bsMain);
    EXPECT_EQ(m.ButtonSkinDataName, QStringLiteral("button"));
    EXPECT_EQ(m.MessageLabelSkinDataName, QStringLiteral("stdlabel"));
    EXPECT_TRUE(m.UseSkinFont);
    EXPECT_EQ(m.Idioma, 1);
    EXPECT_EQ(m.DefaultFont().family(), QStringLiteral("Arial"));
    EXPECT_EQ(m.DefaultFont().pixelSize(), 14);
}

TEST(TdmSkins, ADestroyedSkinIsClearedFromTheMessageBox) {
    TbsSkinMessage caixa;
    {
        TdmSkins dm;
        caixa.CtrlSkinData = dm.bsMain;
        caixa.SkinData = dm.bsMain;
    }
    EXPECT_EQ(caixa.CtrlSkinData, nullptr);
    EXPECT_EQ(caixa.SkinData, nullptr);
    // And the box still works without them.
    EXPECT_EQ(caixa.criarDialogo(QStringLiteral("x"), mtInformation, {mbOK})->windowTitle(),
              QString::fromUtf8("Informa\xC3\xA7\xC3\xA3o"));
}

TEST(TbsSkinMessageDefaults, ACodeCreatedBoxHasThePacksDefaults) {
    TbsSkinMessage m;
    // A box made in code has an AlphaBlendValue of 200, while the module's box has 0.
    EXPECT_EQ(m.AlphaBlendValue, 200);
    EXPECT_EQ(m.Idioma, 1);
    EXPECT_EQ(m.SkinData, nullptr);
    // The total is 80 per button plus 10 between buttons, and 0 for none: 1 gives 80, and 3 gives
    // 240 + 20 = 260.
    EXPECT_EQ(larguraTotalBotoes(0), 0);
    EXPECT_EQ(larguraTotalBotoes(1), 80);
    EXPECT_EQ(larguraTotalBotoes(3), 260);
}

}  // namespace
}  // namespace orv::ui
