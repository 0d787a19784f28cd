// The TypeLib value of the class keys that the standard class script writes:
// the library's id as Guid::toString spells it, or the spelling a server
// gives in TypeLibraryInfo::libidInClassKeys, written verbatim; a spelling of
// another id makes registration fail without writing anything.

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ComTestSupport.h"
#include "platform/com/ServerModule.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::com {
namespace {

using orv::com::testing::defaultValue;
using orv::com::testing::keyExists;

// The class id is fixed so that the test can build the CLSID key path from kClasse.toString() and
// find the keys that registration wrote.
constexpr Guid kClasse = Guid::parse("{0B4E7C52-6F1D-4C2A-9E35-7A61D0C8B2F4}");
// This literal has one lowercase group ("4b60"), yet the Usual case expects "4B60". With no
// spelling given, the class key therefore gets toString's uppercase form and not the text that was
// parsed.
constexpr Guid kBiblioteca = Guid::parse("{5D2C9A81-3E4F-4b60-8C17-E9A2F05B6D3C}");

ClassEntry entrada() {
    return ClassEntry{kClasse, "OrvLibidTest.Classe.1", "OrvLibidTest.Classe", "Classe Class", "Apartment", nullptr};
}

// Builds a one-class module with library version 1.0. grafia is passed as libidInClassKeys, so
// each case varies only the TypeLib spelling under the class key.
ServerModule modulo(std::string_view grafia) {
    return ServerModule({entrada()}, TypeLibraryInfo{kBiblioteca, 1, 0, "OrvLibidTest 1.0 Type Library", {}, grafia});
}

struct Caso {
    const char* nome;
    std::string_view grafia;  // libidInClassKeys
    std::string esperado;     // the TypeLib value of the CLSID key
};

class LibidNasClasses : public ::testing::TestWithParam<Caso> {
protected:
    orv::testing::TempStateTree tree_;
};

// The LIBID symbol that symbolsFor hands to the class script must equal the value that
// registration then writes. Unregistering must remove both the CLSID key and the versioned ProgID.
TEST_P(LibidNasClasses, TypeLibValueOfTheClassKey) {
    const ServerModule m = modulo(GetParam().grafia);
    // The module path is only there to satisfy symbolsFor; just the LIBID symbol is compared.
    EXPECT_EQ(m.symbolsFor(entrada(), "/x/y.so").at("LIBID"), GetParam().esperado);
    ASSERT_EQ(m.registerServer(), S_OK);
    const std::string chave = "CLSID\\" + kClasse.toString();
    EXPECT_EQ(defaultValue(HKEY_CLASSES_ROOT, chave + "\\TypeLib"), GetParam().esperado);
    EXPECT_EQ(defaultValue(HKEY_CLASSES_ROOT, chave + "\\ProgID"), "OrvLibidTest.Classe.1");
    EXPECT_EQ(defaultValue(HKEY_CLASSES_ROOT, "OrvLibidTest.Classe\\CurVer"), "OrvLibidTest.Classe.1");
    ASSERT_EQ(m.unregisterServer(), S_OK);
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, chave));
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, "OrvLibidTest.Classe.1"));
}

// Both given spellings name kBiblioteca, differing only in case. Each is written exactly as given,
// so letter case is kept and never normalised.
INSTANTIATE_TEST_SUITE_P(
    Grafias, LibidNasClasses,
    ::testing::Values(Caso{"Usual", {}, "{5D2C9A81-3E4F-4B60-8C17-E9A2F05B6D3C}"},
                      Caso{"DoServidor", "{5D2C9A81-3E4F-4b60-8C17-E9A2F05B6D3C}",
                           "{5D2C9A81-3E4F-4b60-8C17-E9A2F05B6D3C}"},
                      Caso{"MinusculasEmTudo", "{5d2c9a81-3e4f-4b60-8c17-e9a2f05b6d3c}",
                           "{5d2c9a81-3e4f-4b60-8c17-e9a2f05b6d3c}"}),
    [](const ::testing::TestParamInfo<Caso>& info) { return std::string(info.param.nome); });

// Two refused spellings: one differs from kBiblioteca in its last digit, and the other is not a
// GUID at all. symbolsFor throws, and registerServer returns SELFREG_E_CLASS with no class, ProgID
// or TypeLib key left, so the spelling is checked before anything is written.
TEST(LibidNasClassesRecusada, AnotherIdOrNoIdRegistersNothing) {
    orv::testing::TempStateTree tree;
    for (const std::string_view grafia : {std::string_view("{5D2C9A81-3E4F-4b60-8C17-E9A2F05B6D3D}"),
                                          std::string_view("ORVLIBIDTESTLib")}) {
        const ServerModule m = modulo(grafia);
        EXPECT_THROW(m.symbolsFor(entrada(), "/x/y.so"), std::logic_error) << grafia;
        EXPECT_EQ(m.registerServer(), SELFREG_E_CLASS) << grafia;
        EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, "CLSID\\" + kClasse.toString())) << grafia;
        EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, "OrvLibidTest.Classe.1")) << grafia;
        EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, "TypeLib\\" + kBiblioteca.toString())) << grafia;
    }
}

}  // namespace
}  // namespace orv::com
