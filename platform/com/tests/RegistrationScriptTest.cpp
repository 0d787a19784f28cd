/*
 * Parses registration scripts and runs them against the registry, checking what registration
 * creates and what unregistration removes under the NoRemove, ForceRemove and Delete modifiers.
 * Symbols in percent signs are replaced from kSymbols before the script is applied, and parse
 * errors are thrown as RegistrationScriptError naming the line. Each test builds a new fixture, so
 * it starts with its own tree_.
 */
#include <gtest/gtest.h>

#include "ComTestSupport.h"
#include "platform/com/RegistrationScript.h"
#include "platform/com/RegistryKey.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::com {
namespace {

using orv::com::testing::defaultValue;
using orv::com::testing::keyExists;

// The module path holds a quote and a percent sign to show a replacement is inserted as data and
// not parsed again as script text.
const RegistrationScript::Symbols kSymbols = {{"MODULE", "/opt/x/it's 100% here.so"}, {"CLSID", "{AAAA}"}};

// In this grammar name = s 'text' sets a key's default value, val name = type 'data' sets a named
// value, d is a DWORD, b is hex bytes, a bare name only creates a key, and NoRemove, ForceRemove
// and Delete change what registration and removal do to a key.
constexpr const char* kScript = R"(
HKCR
{
    Teste.Classe.1 = s 'Classe de teste'
    {
        CLSID = s '%CLSID%'
    }
    NoRemove CLSID
    {
        ForceRemove %CLSID% = s 'Classe de teste'
        {
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
            }
            Programmable
        }
    }
    Compartilhada
    {
        val Nossa = d '0x2A'
        Minha = s 'x'
    }
    Delete Antiga
}
HKLM
{
    NoRemove Software
    {
        NoRemove Microsoft
        {
            'Com Espaço' = b '00ff10'
        }
    }
}
)";

class ComRegistrationScript : public ::testing::Test {
protected:
    // gtest makes a new fixture for each test, so this member is built fresh every time.
    orv::testing::TempStateTree tree_;
};

TEST_F(ComRegistrationScript, RegistersKeysValuesAndSymbolsAsTheyStand) {
    RegistryKey old;
    // The key that the script deletes is created beforehand with a child, so Delete must remove a
    // key that is not empty.
    ASSERT_EQ(old.create(HKEY_CLASSES_ROOT, "Antiga\\Filha"), ERROR_SUCCESS);
    const auto script = RegistrationScript::parse(kScript, kSymbols);
    ASSERT_EQ(script.registerNow(), ERROR_SUCCESS);

    EXPECT_EQ(defaultValue(HKEY_CLASSES_ROOT, "Teste.Classe.1"), "Classe de teste");
    EXPECT_EQ(defaultValue(HKEY_CLASSES_ROOT, "Teste.Classe.1\\CLSID"), "{AAAA}");
    // A replacement is never read as script text: quotes and % survive.
    EXPECT_EQ(defaultValue(HKEY_CLASSES_ROOT, "CLSID\\{AAAA}\\InprocServer32"), "/opt/x/it's 100% here.so");
    EXPECT_EQ(defaultValue(HKEY_CLASSES_ROOT, "CLSID\\{AAAA}\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, "CLSID\\{AAAA}\\Programmable"));
    RegistryKey shared;
    ASSERT_EQ(shared.open(HKEY_CLASSES_ROOT, "Compartilhada"), ERROR_SUCCESS);
    DWORD n = 0;
    EXPECT_EQ(shared.queryDword("Nossa", n), ERROR_SUCCESS);
    // The DWORD is written in hex as 0x2A and must be read back as 42.
    EXPECT_EQ(n, 42u);
    RegistryValue bytes;
    // An empty value name reads the key's default value; the script wrote three bytes there, and
    // the middle one would end a C string, hence the explicit length 3 below.
    ASSERT_EQ(RegistryTransaction::read([&](RegistryTransaction& t) {
                  return t.queryValue(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Com Espaço", "", bytes);
              }),
              ERROR_SUCCESS);
    EXPECT_EQ(bytes, RegistryValue::binary(std::string("\x00\xff\x10", 3)));
    // The Antiga key and its child Filha are gone after registration.
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, "Antiga"));  // Delete
}

TEST_F(ComRegistrationScript, RemovalFollowsTheModifiers) {
    const auto script = RegistrationScript::parse(kScript, kSymbols);
    ASSERT_EQ(script.registerNow(), ERROR_SUCCESS);
    // Other servers' entries beside ours.
    RegistryKey foreign;
    // These keys and the value are added after registration, standing for entries that belong to
    // another server.
    ASSERT_EQ(foreign.create(HKEY_CLASSES_ROOT, "Compartilhada\\DeOutro"), ERROR_SUCCESS);
    ASSERT_EQ(foreign.open(HKEY_CLASSES_ROOT, "Compartilhada", RegistryAccess::ReadWrite), ERROR_SUCCESS);
    ASSERT_EQ(foreign.setString("Alheia", "fica"), ERROR_SUCCESS);
    ASSERT_EQ(foreign.create(HKEY_CLASSES_ROOT, "CLSID\\{AAAA}\\Extra"), ERROR_SUCCESS);

    ASSERT_EQ(script.unregisterNow(), ERROR_SUCCESS);
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, "Teste.Classe.1"));      // plain, emptied: removed
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, "CLSID\\{AAAA}"));       // ForceRemove: removed whole
    EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, "CLSID"));                // NoRemove: stays
    EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, "Software\\Microsoft"));
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Com Espaço"));
    // Plain key with another server's subkey: kept, our value and subkey gone, theirs kept.
    EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, "Compartilhada\\DeOutro"));
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, "Compartilhada\\Minha"));
    // The named DWORD written by the script is gone, while the foreign value beside it stays.
    EXPECT_FALSE(defaultValue(HKEY_CLASSES_ROOT, "Compartilhada", "Nossa"));
    EXPECT_EQ(defaultValue(HKEY_CLASSES_ROOT, "Compartilhada", "Alheia"), "fica");
    // Removing twice is not an error.
    EXPECT_EQ(script.unregisterNow(), ERROR_SUCCESS);
}

TEST_F(ComRegistrationScript, ForceRemoveClearsWhatWasThere) {
    RegistryKey stale;
    // A stale child under the ForceRemove key exists before registration; registration must delete
    // it.
    ASSERT_EQ(stale.create(HKEY_CLASSES_ROOT, "CLSID\\{AAAA}\\Velha"), ERROR_SUCCESS);
    ASSERT_EQ(RegistrationScript::parse(kScript, kSymbols).registerNow(), ERROR_SUCCESS);
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, "CLSID\\{AAAA}\\Velha"));
}

struct BadScript {
    const char* label;
    const char* text;
    const char* message;
};
void PrintTo(const BadScript& c, std::ostream* os) { *os << c.label; }

class ComRegistrationScriptErrors : public ::testing::TestWithParam<BadScript> {};

// Each bad script must throw RegistrationScriptError, and its message must contain the expected
// text, which carries the line number whenever one applies.
TEST_P(ComRegistrationScriptErrors, AreReportedWithTheLine) {
    try {
        RegistrationScript::parse(GetParam().text, kSymbols);
        FAIL() << "parsed";
    } catch (const RegistrationScriptError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    ComCases, ComRegistrationScriptErrors,
    ::testing::Values(BadScript{"unknown_symbol", "HKCR\n{\n  A = s '%NOPE%'\n}", "line 3: unknown symbol %NOPE%"},
                      BadScript{"open_percent", "HKCR\n{\n  A = s '50%'\n}", "line 3: '%' without"},
                      BadScript{"unterminated", "HKCR\n{\n  A = s 'abc\n}", "line 3: unterminated"},
                      BadScript{"bad_type", "HKCR\n{\n  A = q 'x'\n}", "line 3: unknown value type"},
                      BadScript{"bad_number", "HKCR\n{\n  A = d '12x'\n}", "line 3: not a number"},
                      BadScript{"big_number", "HKCR\n{\n  A = d '4294967296'\n}", "line 3: number does not fit"},
                      BadScript{"odd_bytes", "HKCR\n{\n  A = b 'abc'\n}", "line 3: binary value with an odd number"},
                      BadScript{"missing_brace", "HKCR\n{\n  A\n", "missing '}'"},
                      BadScript{"bad_root", "HKEY_USERS\n{\n}", "line 1: unknown root key"},
                      BadScript{"no_value", "HKCR\n{\n  A =\n}", "line 4: expected"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace orv::com
