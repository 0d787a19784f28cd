/*
 * Exercises the emulated registry whose hives are stored as text files below a temporary state
 * tree: built-in default keys, case-insensitive names, exact round trips of every value type
 * through the file, the merged HKEY_CLASSES_ROOT view and where its writes go, a read-only machine
 * hive, key deletion, clear errors on corrupt files, random damage, seeing outside changes to the
 * file, refusal of nested transactions, concurrent writers and splitting full paths. RegistryKey
 * handles and RegistryTransaction calls both go through the same hive files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "ComTestSupport.h"
#include "platform/com/RegistryKey.h"
#include "platform/com/RegistryTransaction.h"
#include "platform/os/StateLocations.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::com {
namespace {

using orv::com::testing::defaultValue;
using orv::com::testing::keyExists;
using orv::com::testing::readFile;
using orv::com::testing::writeFile;

class ComRegistry : public ::testing::Test {
protected:
    // Points the machine hive below a plain file: no process, root included,
    // can create it, so HKEY_LOCAL_MACHINE is read-only.
    void makeMachineReadOnly() {
        // A regular file at this path means nothing below it can ever be a directory.
        writeFile((tree_.root() / "not-a-folder").string(), "x");
        tree_.set("ORVSIGNER_MACHINE_DIR", tree_.root() / "not-a-folder" / "machine");
    }
    orv::testing::TempStateTree tree_;
};

// These keys must be present in a new tree before any hive file exists.
TEST_F(ComRegistry, StartsWithTheKeysWindowsAlwaysHas) {
    EXPECT_TRUE(RegistryKey::exists(HKEY_LOCAL_MACHINE,
                                    "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved"));
    for (const char* key : {"CLSID", "Interface", "TypeLib"}) EXPECT_TRUE(RegistryKey::exists(HKEY_CLASSES_ROOT, key));
    EXPECT_TRUE(RegistryKey::exists(HKEY_CURRENT_USER, "Software\\Classes"));
    EXPECT_FALSE(std::filesystem::exists(orv::os::machineRegistryFile()));  // nothing written by reading
}

TEST_F(ComRegistry, NamesIgnoreCaseAndKeepTheirSpelling) {
    RegistryKey key;
    // One create makes every missing key on the path, as the later open of Software\orvteste
    // shows.
    ASSERT_EQ(key.create(HKEY_CURRENT_USER, "Software\\OrvTeste\\Configuração"), ERROR_SUCCESS);
    ASSERT_EQ(key.setString("NomeDoValor", "um"), ERROR_SUCCESS);

    RegistryKey other;
    // Matching must fold the case of the accented UTF-8 letters too, since Ç and Ã are written in
    // upper case here.
    ASSERT_EQ(other.open(HKEY_CURRENT_USER, "SOFTWARE\\orvteste\\CONFIGURAÇÃO"), ERROR_SUCCESS);
    std::string text;
    EXPECT_EQ(other.queryString("nomedovalor", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "um");
    // Setting by another spelling replaces the value and keeps the first spelling.
    RegistryKey writable;
    ASSERT_EQ(writable.open(HKEY_CURRENT_USER, "software\\ORVTESTE\\configuração", RegistryAccess::ReadWrite),
              ERROR_SUCCESS);
    ASSERT_EQ(writable.setString("NOMEDOVALOR", "dois"), ERROR_SUCCESS);
    std::vector<std::pair<std::string, RegistryValue>> values;
    // The handle opened before the write sees the new value, so reads through it return the
    // current state.
    ASSERT_EQ(other.values(values), ERROR_SUCCESS);
    ASSERT_EQ(values.size(), 1u);
    // The first spelling stays stored even after the value is replaced under an upper-case name.
    EXPECT_EQ(values[0].first, "NomeDoValor");
    EXPECT_EQ(values[0].second, RegistryValue::string("dois"));

    RegistryKey parent;
    ASSERT_EQ(parent.open(HKEY_CURRENT_USER, "software\\orvteste"), ERROR_SUCCESS);
    std::vector<std::string> names;
    ASSERT_EQ(parent.subKeyNames(names), ERROR_SUCCESS);
    // Subkey names come back in the spelling they were created with, not the spelling used to open
    // the parent.
    EXPECT_EQ(names, std::vector<std::string>{"Configuração"});
}

struct ValueCase {
    const char* label;
    RegistryValue value;
};
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.label; }

class ComRegistryValues : public ComRegistry, public ::testing::WithParamInterface<ValueCase> {};

// Writes one value, checks the hive file's header and that no temporary file is left, then reopens
// the key and requires the value back unchanged along with the default value.
TEST_P(ComRegistryValues, PersistInTheHiveFileExactly) {
    const RegistryValue& v = GetParam().value;
    {
        RegistryKey key;
        ASSERT_EQ(key.create(HKEY_CURRENT_USER, "Software\\Valores"), ERROR_SUCCESS);
        ASSERT_EQ(key.setValue("v", v), ERROR_SUCCESS);
        // The empty name is the key's default value, stored beside the named one.
        ASSERT_EQ(key.setValue("", RegistryValue::string("padrão")), ERROR_SUCCESS);
    }
    const std::string file = readFile(orv::os::userRegistryFile());
    // rfind from position 0 only matches at the start, so this checks that the file begins with
    // the header line.
    EXPECT_EQ(file.rfind("OrvSigner Registry 1\n", 0), 0u) << file;
    // Every change went through a rename: no temporary file stays behind.
    for (const auto& entry : std::filesystem::directory_iterator(orv::os::userRegistryFile().parent_path())) {
        const std::string name = entry.path().filename().string();
        // Only the hive and its lock file may remain in the directory.
        EXPECT_TRUE(name == "user.reg" || name == "user.reg.lock") << name;
    }
    RegistryKey reopened;
    ASSERT_EQ(reopened.open(HKEY_CURRENT_USER, "Software\\Valores"), ERROR_SUCCESS);
    RegistryValue back;
    ASSERT_EQ(reopened.queryValue("v", back), ERROR_SUCCESS);
    EXPECT_EQ(back, v);
    std::string def;
    ASSERT_EQ(reopened.queryString("", def), ERROR_SUCCESS);
    EXPECT_EQ(def, "padrão");
}

// The escapes case mixes characters that look like file syntax with ones that must be escaped;
// nul_inside keeps an embedded NUL by giving the length 3; other_type uses a type number with no
// named constructor and must still keep its raw bytes.
INSTANTIATE_TEST_SUITE_P(
    ComTypes, ComRegistryValues,
    ::testing::Values(ValueCase{"plain", RegistryValue::string("Apartment")},
                      ValueCase{"empty", RegistryValue::string("")},
                      ValueCase{"escapes", RegistryValue::string("a\"b\\c\nd\re\tf\x01g [x] %41 ;not a comment")},
                      ValueCase{"nul_inside", RegistryValue::string(std::string("a\0b", 3))},
                      ValueCase{"utf8", RegistryValue::string("Certificação 証明書")},
                      ValueCase{"path", RegistryValue::expandString("%HOME%\\dir")},
                      ValueCase{"dword", RegistryValue::dword(0xDEADBEEF)},
                      ValueCase{"qword", RegistryValue::qword(0x0123456789ABCDEFull)},
                      ValueCase{"binary", RegistryValue::binary(std::string("\x00\xff\x10", 3))},
                      ValueCase{"multi", RegistryValue::multiString({"um", "", "três"})},
                      ValueCase{"other_type", RegistryValue{9, "raw"}}),
    [](const auto& info) { return std::string(info.param.label); });

// The same key, spelled differently in each hive, appears once under HKEY_CLASSES_ROOT: the user's
// default value wins, a value only the machine has stays visible, and the subkeys of both are
// listed.
TEST_F(ComRegistry, ClassesRootMergesBothHivesTheUserFirst) {
    RegistryKey machine, user;
    ASSERT_EQ(machine.create(HKEY_LOCAL_MACHINE, "Software\\Classes\\Merged\\FromMachine"), ERROR_SUCCESS);
    ASSERT_EQ(machine.open(HKEY_LOCAL_MACHINE, "Software\\Classes\\Merged", RegistryAccess::ReadWrite), ERROR_SUCCESS);
    ASSERT_EQ(machine.setString("", "machine"), ERROR_SUCCESS);
    ASSERT_EQ(machine.setString("OnlyMachine", "m"), ERROR_SUCCESS);
    ASSERT_EQ(user.create(HKEY_CURRENT_USER, "Software\\Classes\\merged\\FromUser"), ERROR_SUCCESS);
    ASSERT_EQ(user.open(HKEY_CURRENT_USER, "Software\\Classes\\merged", RegistryAccess::ReadWrite), ERROR_SUCCESS);
    ASSERT_EQ(user.setString("", "user"), ERROR_SUCCESS);

    RegistryKey merged;
    // An upper-case name still matches both differently spelled keys.
    ASSERT_EQ(merged.open(HKEY_CLASSES_ROOT, "MERGED"), ERROR_SUCCESS);
    std::string text;
    ASSERT_EQ(merged.queryString("", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "user");
    ASSERT_EQ(merged.queryString("onlymachine", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "m");
    std::vector<std::string> names;
    ASSERT_EQ(merged.subKeyNames(names), ERROR_SUCCESS);
    EXPECT_EQ(names, (std::vector<std::string>{"FromMachine", "FromUser"}));
}

TEST_F(ComRegistry, ClassesRootWritesGoWhereWindowsPutsThem) {
    // A new key goes to the machine hive when it can be written...
    RegistryKey key;
    // Neither hive has this key and the machine hive can be written, so the key is created there.
    ASSERT_EQ(key.create(HKEY_CLASSES_ROOT, "Novo.ProgID"), ERROR_SUCCESS);
    ASSERT_EQ(key.setString("", "machine"), ERROR_SUCCESS);
    EXPECT_EQ(defaultValue(HKEY_LOCAL_MACHINE, "Software\\Classes\\Novo.ProgID"), "machine");
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "Software\\Classes\\Novo.ProgID"));
    // ...and to the user hive when the user already has the key.
    RegistryKey userKey;
    ASSERT_EQ(userKey.create(HKEY_CURRENT_USER, "Software\\Classes\\Do.Usuario"), ERROR_SUCCESS);
    RegistryKey viaRoot;
    ASSERT_EQ(viaRoot.open(HKEY_CLASSES_ROOT, "Do.Usuario", RegistryAccess::ReadWrite), ERROR_SUCCESS);
    ASSERT_EQ(viaRoot.setString("", "user"), ERROR_SUCCESS);
    EXPECT_EQ(defaultValue(HKEY_CURRENT_USER, "Software\\Classes\\Do.Usuario"), "user");
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, "Software\\Classes\\Do.Usuario"));
}

TEST_F(ComRegistry, WithoutRightsToTheMachineHiveClassesGoToTheUser) {
    // From here on any write to the machine hive is refused, while reading it still works.
    makeMachineReadOnly();
    RegistryKey key;
    EXPECT_EQ(key.create(HKEY_LOCAL_MACHINE, "Software\\Proibido"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(key.open(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved",
                       RegistryAccess::ReadWrite),
              ERROR_ACCESS_DENIED);
    // Opening for reading still succeeds, since the default keys need no file.
    EXPECT_EQ(key.open(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved"),
              ERROR_SUCCESS);  // reading still works
    // With the machine hive read-only, a new HKEY_CLASSES_ROOT key falls back to the user hive.
    ASSERT_EQ(key.create(HKEY_CLASSES_ROOT, "Por.Usuario"), ERROR_SUCCESS);
    ASSERT_EQ(key.setString("", "user"), ERROR_SUCCESS);
    EXPECT_EQ(defaultValue(HKEY_CURRENT_USER, "Software\\Classes\\Por.Usuario"), "user");
    // HKCR\CLSID is a machine key; a value set on it shadows it in the user hive.
    RegistryKey clsid;
    ASSERT_EQ(clsid.open(HKEY_CLASSES_ROOT, "CLSID", RegistryAccess::ReadWrite), ERROR_SUCCESS);
    ASSERT_EQ(clsid.setString("Marca", "x"), ERROR_SUCCESS);
    EXPECT_EQ(defaultValue(HKEY_CURRENT_USER, "Software\\Classes\\CLSID", "Marca"), "x");
    // The machine's own key cannot be deleted from here.
    EXPECT_EQ(RegistryTransaction::run([](RegistryTransaction& t) { return t.deleteTree(HKEY_CLASSES_ROOT, "TypeLib"); }),
              ERROR_ACCESS_DENIED);
}

TEST_F(ComRegistry, DeletesKeysAsWindowsDoes) {
    RegistryKey key;
    ASSERT_EQ(key.create(HKEY_CURRENT_USER, "Software\\Apagar\\Filho\\Neto"), ERROR_SUCCESS);
    RegistryKey parent;
    ASSERT_EQ(parent.open(HKEY_CURRENT_USER, "Software\\Apagar", RegistryAccess::ReadWrite), ERROR_SUCCESS);
    // deleteSubKey refuses a key that still has children and answers ERROR_ACCESS_DENIED; only
    // deleteTree removes a key with subkeys.
    EXPECT_EQ(parent.deleteSubKey("Filho"), ERROR_ACCESS_DENIED);  // it has a subkey
    EXPECT_EQ(parent.deleteSubKey("Filho\\Neto"), ERROR_SUCCESS);
    ASSERT_EQ(key.create(HKEY_CURRENT_USER, "Software\\Apagar\\Filho\\Outro"), ERROR_SUCCESS);
    // deleteTree matches the name without regard to case; a second call on the same name finds
    // nothing and returns ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(parent.deleteTree("filho"), ERROR_SUCCESS);
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "Software\\Apagar\\Filho"));
    EXPECT_EQ(parent.deleteTree("Filho"), ERROR_FILE_NOT_FOUND);
    // The handle of a deleted key fails instead of recreating it.
    EXPECT_EQ(key.setString("x", "y"), ERROR_KEY_DELETED);
    std::string text;
    // A read through the deleted handle reports ERROR_FILE_NOT_FOUND rather than
    // ERROR_KEY_DELETED.
    EXPECT_EQ(key.queryString("x", text), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(parent.deleteValue("nada"), ERROR_FILE_NOT_FOUND);
}

struct CorruptCase {
    const char* label;
    const char* contents;
    const char* reason;  // part of the message
};
void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.label; }

class ComRegistryCorrupt : public ComRegistry, public ::testing::WithParamInterface<CorruptCase> {};

// Writes a bad user hive, then requires ERROR_BADDB with a message naming the file and the reason,
// refused writes to every view that needs the user hive, the file left as it was and the machine
// hive still usable.
TEST_P(ComRegistryCorrupt, GivesAClearErrorAndKeepsTheFile) {
    const std::string path = orv::os::userRegistryFile().string();
    std::filesystem::create_directories(orv::os::userRegistryFile().parent_path());
    writeFile(path, GetParam().contents);

    RegistryKey key;
    EXPECT_EQ(key.open(HKEY_CURRENT_USER, "Software"), ERROR_BADDB);
    // The reason is read from lastRegistryError right after the failing call.
    const std::string message = lastRegistryError();
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
    EXPECT_EQ(key.create(HKEY_CURRENT_USER, "Software\\Novo"), ERROR_BADDB);
    EXPECT_EQ(key.create(HKEY_CLASSES_ROOT, "Novo"), ERROR_BADDB);  // the view needs the user hive
    EXPECT_EQ(readFile(path), GetParam().contents);                  // never overwritten
    // The machine hive is unaffected.
    EXPECT_EQ(key.create(HKEY_LOCAL_MACHINE, "Software\\Ok"), ERROR_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(
    ComFiles, ComRegistryCorrupt,
    ::testing::Values(
        CorruptCase{"empty", "", "empty file"},
        CorruptCase{"foreign", "REGEDIT4\n[HKEY_CURRENT_USER]\n", ":1: not a registry hive"},
        CorruptCase{"value_outside_key", "OrvSigner Registry 1\n\"a\"=sz:\"b\"\n", ":2: value outside a key"},
        CorruptCase{"unterminated", "OrvSigner Registry 1\n[K]\n\"a\"=sz:\"b\n", ":3: unterminated"},
        CorruptCase{"bad_escape", "OrvSigner Registry 1\n[K]\n\"a\"=sz:\"\\q\"\n", ":3: unknown escape"},
        CorruptCase{"bad_dword", "OrvSigner Registry 1\n[K]\n\"a\"=dword:12\n", ":3: truncated dword"},
        CorruptCase{"bad_hex", "OrvSigner Registry 1\n[K]\n\"a\"=hex:0g\n", ":3: bad hexadecimal digit"},
        CorruptCase{"unknown_type", "OrvSigner Registry 1\n[K]\n\"a\"=float:1\n", ":3: unknown value type"},
        CorruptCase{"duplicate", "OrvSigner Registry 1\n[K]\n\"a\"=sz:\"1\"\n\"A\"=sz:\"2\"\n", ":4: value \"A\" appears twice"},
        CorruptCase{"empty_key_name", "OrvSigner Registry 1\n[a\\\\b]\n", ":2: empty key name"},
        CorruptCase{"no_bracket", "OrvSigner Registry 1\n[Software\n", ":2: key header without ']'"},
        CorruptCase{"trailing", "OrvSigner Registry 1\n[K]\n\"a\"=sz:\"b\" x\n", ":3: unexpected text"},
        CorruptCase{"binary", "OrvSigner Registry 1\n\x01\x02\xff\n", ":2: unexpected line"}),
    [](const auto& info) { return std::string(info.param.label); });

// Builds a hive with every value type and an awkward key name, then damages it in 400 rounds;
// every load must either succeed or give ERROR_BADDB, and whatever loads must be written back in a
// form that loads again.
TEST_F(ComRegistry, DamagedFilesNeverCrashAndWhatLoadsSavesBack) {
    {
        RegistryKey key;
        ASSERT_EQ(key.create(HKEY_CURRENT_USER, "Software\\Classes\\A.B\\CLSID"), ERROR_SUCCESS);
        ASSERT_EQ(key.setString("", "{X}\\"), ERROR_SUCCESS);
        ASSERT_EQ(key.setValue("n", RegistryValue::dword(7)), ERROR_SUCCESS);
        ASSERT_EQ(key.setValue("b", RegistryValue::binary("\x01\x02")), ERROR_SUCCESS);
        ASSERT_EQ(key.setValue("m", RegistryValue::multiString({"a", "b"})), ERROR_SUCCESS);
        ASSERT_EQ(key.setValue("q", RegistryValue::qword(1)), ERROR_SUCCESS);
        // The key name holds a percent sign, non-ASCII letters, a control character and a closing
        // bracket to stress how key headers are escaped.
        ASSERT_EQ(key.create(HKEY_CURRENT_USER, "Sp%ce\\Ün\x01i]"), ERROR_SUCCESS);
    }
    const std::string path = orv::os::userRegistryFile().string();
    const std::string original = readFile(path);
    // A fixed seed makes the sequence of damage repeat on every run, so a failing round can be
    // reproduced.
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        // Dropping the low 8 bits avoids the least random bits of this linear congruential
        // generator before taking the remainder.
        return (seed >> 8) % bound;
    };
    int loaded = 0;
    for (int round = 0; round < 400; ++round) {
        std::string damaged = original;
        // Makes one to three edits; it stops once the text is empty, because next(0) would take a
        // remainder by zero.
        for (std::uint32_t edits = 1 + next(3); edits > 0 && !damaged.empty(); --edits) {
            const std::size_t at = next(static_cast<std::uint32_t>(damaged.size()));
            // The four kinds of damage are: replace a byte with a random one, delete a byte,
            // insert a character used by the file's syntax, or truncate the text at that point.
            switch (next(4)) {
                case 0: damaged[at] = static_cast<char>(next(256)); break;
                case 1: damaged.erase(at, 1); break;
                // The literal spells out 11 characters, the last an explicit NUL, so next(11) can
                // pick any of them, NUL included.
                case 2: damaged.insert(at, 1, "[]\\\"%@=:,\n\x00"[next(11)]); break;
                default: damaged.resize(at); break;
            }
        }
        writeFile(path, damaged);
        // Checking the user root forces the damaged file to be loaded.
        const LONG r = RegistryTransaction::read([](RegistryTransaction& t) { return t.checkKey(HKEY_CURRENT_USER, ""); });
        ASSERT_TRUE(r == ERROR_SUCCESS || r == ERROR_BADDB) << r;
        if (r != ERROR_SUCCESS) continue;
        ++loaded;
        // Whatever was accepted is written back in a form that reads again.
        RegistryKey key;
        // Creating a key writes the whole accepted hive back, and exists reads it again, so both
        // must succeed.
        ASSERT_EQ(key.create(HKEY_CURRENT_USER, "Depois"), ERROR_SUCCESS) << damaged;
        ASSERT_TRUE(RegistryKey::exists(HKEY_CURRENT_USER, "Depois")) << damaged;
    }
    // At least some damaged files must load, or the write-back path above was never tested.
    EXPECT_GT(loaded, 0);
}

// Reads share the hive already parsed in the process only while the file
// holds the same text: a change made here, or the file rewritten in place by
// anyone (same size, within the same clock tick), is seen by the next read.
TEST_F(ComRegistry, EveryReadSeesTheFileAsItIsNow) {
    auto read = [] {
        RegistryKey key;
        std::string text;
        if (key.open(HKEY_CURRENT_USER, "Software\\Leitura") != ERROR_SUCCESS) return std::string("(no key)");
        if (key.queryString("v", text) != ERROR_SUCCESS) return std::string("(no value)");
        return text;
    };
    {
        RegistryKey key;
        ASSERT_EQ(key.create(HKEY_CURRENT_USER, "Software\\Leitura"), ERROR_SUCCESS);
        ASSERT_EQ(key.setValue("v", RegistryValue::string("primeiro")), ERROR_SUCCESS);
    }
    EXPECT_EQ(read(), "primeiro");
    EXPECT_EQ(read(), "primeiro");
    std::string file = readFile(orv::os::userRegistryFile());
    const auto at = file.find("primeiro");
    ASSERT_NE(at, std::string::npos) << file;
    // The replacement has the same eight characters as the original, so the file's size does not
    // change and only its content shows the edit.
    file.replace(at, 8, "segundo_");
    writeFile(orv::os::userRegistryFile().string(), file);
    EXPECT_EQ(read(), "segundo_");
    {
        RegistryKey key;
        ASSERT_EQ(key.open(HKEY_CURRENT_USER, "Software\\Leitura", RegistryAccess::ReadWrite), ERROR_SUCCESS);
        ASSERT_EQ(key.setValue("v", RegistryValue::string("terceiro")), ERROR_SUCCESS);
    }
    EXPECT_EQ(read(), "terceiro");
}

// Inside a running transaction, a RegistryKey write that would start a second one fails with
// ERROR_POSSIBLE_DEADLOCK; the outer transaction still commits its own change.
TEST_F(ComRegistry, RefusesAChangeStartedInsideAnother) {
    const LONG r = RegistryTransaction::run([](RegistryTransaction& t) {
        RegistryKey inner;
        EXPECT_EQ(inner.create(HKEY_CURRENT_USER, "Aninhada"), ERROR_POSSIBLE_DEADLOCK);
        return t.createKey(HKEY_CURRENT_USER, "Externa");
    });
    EXPECT_EQ(r, ERROR_SUCCESS);
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, "Externa"));
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "Aninhada"));
}

// Four forked children each write 40 DWORDs under the same key at once; all 160 must be present
// afterwards, so no writer's save may overwrite another's.
TEST_F(ComRegistry, ConcurrentWritersLoseNothing) {
    constexpr int kWriters = 4;
    constexpr int kValuesEach = 40;
    RegistryKey key;
    ASSERT_EQ(key.create(HKEY_CURRENT_USER, "Software\\Concorrente"), ERROR_SUCCESS);
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            RegistryKey mine;
            // Each call that returns a nonzero code adds 1 to failures, and the child's exit
            // status reports whether there were any.
            int failures = mine.open(HKEY_CURRENT_USER, "Software\\Concorrente", RegistryAccess::ReadWrite) != 0;
            for (int i = 0; i < kValuesEach; ++i)
                failures += mine.setDword('w' + std::to_string(w) + '_' + std::to_string(i), static_cast<DWORD>(i)) != 0;
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<std::pair<std::string, RegistryValue>> values;
    ASSERT_EQ(key.values(values), ERROR_SUCCESS);
    EXPECT_EQ(values.size(), static_cast<std::size_t>(kWriters * kValuesEach));
}

TEST_F(ComRegistry, SplitsFullPaths) {
    // A full path is split into its root handle and the rest; root names match without regard to
    // case and short forms such as hklm are accepted, while HKEY_USERS is not supported and gives
    // no result.
    auto split = splitRegistryPath("HKEY_CLASSES_ROOT\\CLSID\\{X}");
    ASSERT_TRUE(split);
    EXPECT_EQ(split->first, HKEY_CLASSES_ROOT);
    EXPECT_EQ(split->second, "CLSID\\{X}");
    EXPECT_EQ(splitRegistryPath("hklm")->first, HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(splitRegistryPath("HKEY_USERS\\x"));
}

}  // namespace
}  // namespace orv::com
