// The host questions OrvServicoLCR installs at start speak the updater's
// language: a "ROOT" add opens the confirmation window with the updater's
// own captions, and "Não" leaves the store as it was.

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <filesystem>

#include "crl-updater/TextosHospedeiroLCR.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CryptError.h"
#include "platform/os/testing/TempStateTree.h"
#include "platform/ui/testing/ConduzirModal.h"

namespace orv::lcr::testes {
namespace {

// One language case: the number given to textosHospedeiroLCR, and the window title and "No" button
// caption the confirmation must then show.
struct CasoIdiomaJanela {
    int idioma;
    const char* titulo;
    const char* nao;
};

class ChamadasLCR : public ::testing::TestWithParam<CasoIdiomaJanela> {};

TEST_P(ChamadasLCR, RootConfirmationInTheUpdatersLanguage) {
    using namespace orv::crypt;
    orv::testing::TempStateTree arvore;
    // Built before the add, so the ROOT add below asks its question with these captions.
    const orv::ui::ChamadasHospedeiro chamadas(textosHospedeiroLCR(GetParam().idioma));
    const CertificateContext raiz =
        CertificateContext::fromFile(std::filesystem::path(ORV_TEST_PKI_DIR) / "root-ca.der");
    QString titulo, nao;
    // Answers the modal when it opens: it records the title and the text of the button named
    // btnNao, then presses that button.
    orv::ui::testing::ConduzirModal conduzir([&](QWidget& d) {
        titulo = d.windowTitle();
        nao = d.findChild<QPushButton*>(QStringLiteral("btnNao"))->text();
        orv::ui::testing::clicar(d, QStringLiteral("btnNao"));
    });
    // Refusing the confirmation makes the add fail with CryptError instead of installing the root.
    EXPECT_THROW(CertificateStore::open(StoreScope::CurrentUser, "ROOT").add(raiz, AddDisposition::New), CryptError);
    EXPECT_TRUE(conduzir.concluido()) << conduzir.erro().toStdString();
    EXPECT_EQ(titulo, QString::fromUtf8(GetParam().titulo));
    EXPECT_EQ(nao, QString::fromUtf8(GetParam().nao));
    // After the refusal, no copy of the root is found in "ROOT" by its SHA-1.
    EXPECT_FALSE(CertificateStore::open(StoreScope::CurrentUser, "ROOT").findBySha1(raiz.sha1()));
}

// Language 9 lies outside 1 to 3, so it must show the Portuguese captions, like language 1. The
// leading & is Qt's mnemonic marker and is part of the button text.
INSTANTIATE_TEST_SUITE_P(Idiomas, ChamadasLCR,
                         ::testing::Values(CasoIdiomaJanela{1, "Aviso de Segurança", "&Não"},
                                           CasoIdiomaJanela{2, "Security Warning", "&No"},
                                           CasoIdiomaJanela{3, "Aviso de seguridad", "&No"},
                                           CasoIdiomaJanela{9, "Aviso de Segurança", "&Não"}));

}  // namespace
}  // namespace orv::lcr::testes
