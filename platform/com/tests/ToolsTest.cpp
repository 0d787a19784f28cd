// The two tools run as processes, with the registry of the test's own state
// tree (the environment is inherited).

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ComTestSupport.h"
#include "platform/com/RegistryKey.h"
#include "platform/os/Process.h"
#include "platform/os/StateLocations.h"
#include "platform/os/testing/TempStateTree.h"
#include "testserver/TestServerIds.h"

namespace orv::com {
namespace {

using orv::com::testing::defaultValue;
using orv::com::testing::keyExists;
using namespace orv::com::testserver;

// Exit status and captured standard output of one tool run.
struct ProcessResult {
    int status;
    std::string out;
};

// Runs argv as a child process, capturing its standard output into out, with a limit of 60
// seconds, and returns the status that runCapture reports beside it.
ProcessResult runTool(std::vector<std::string> argv) {
    ProcessResult r;
    r.status = orv::os::runCapture(argv, &r.out, std::chrono::seconds(60));
    return r;
}

// Each test gets a fresh TempStateTree, built before the test and destroyed after it. The tools
// inherit the environment and so use this tree's registry, which keeps keys one test writes away
// from the next.
class ComTools : public ::testing::Test {
protected:
    orv::testing::TempStateTree tree_;
};

// One command line for the registration tool, with the exit status it must give, whether
// OrvComTest.Echo must exist under HKCR afterwards, and text its standard output must contain.
struct RegSvrCase {
    const char* label;
    std::vector<std::string> args;
    int status;
    bool registeredAfter;
    const char* output;  // part of standard output ("" for none expected)
};
// Names each case by its label, so that failure messages and test names show the label rather than
// the bytes of the struct.
void PrintTo(const RegSvrCase& c, std::ostream* os) { *os << c.label; }

class ComToolsRegSvr : public ComTools, public ::testing::WithParamInterface<RegSvrCase> {};

// Prepends the tool's path to the case's arguments, runs it once and checks all three
// expectations. The "unregisters" case starts from an empty tree, so it also shows that
// unregistering a server that was never registered still exits 0.
TEST_P(ComToolsRegSvr, ExitsAsRegsvr32) {
    std::vector<std::string> argv = {ORV_REGSVR};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    const ProcessResult r = runTool(argv);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(keyExists(HKEY_CLASSES_ROOT, "OrvComTest.Echo"), GetParam().registeredAfter);
    // A non-empty fragment is looked for anywhere in the output. An empty one demands output that
    // is exactly empty, which is how the /s and -s cases prove silence.
    if (*GetParam().output) {
        EXPECT_NE(r.out.find(GetParam().output), std::string::npos) << r.out;
    } else {
        EXPECT_EQ(r.out, "");
    }
}

// Status 1 comes from having no library or two, 3 from a file that cannot be loaded, and 4 from a
// library without the entry points. The missing_file case adds /s so that its output is empty.
INSTANTIATE_TEST_SUITE_P(
    ComCases, ComToolsRegSvr,
    ::testing::Values(RegSvrCase{"registers", {ORV_COM_TESTSERVER}, 0, true, "DllRegisterServer in"},
                      RegSvrCase{"silent", {"/s", ORV_COM_TESTSERVER}, 0, true, ""},
                      RegSvrCase{"dash_options", {"-s", ORV_COM_TESTSERVER}, 0, true, ""},
                      RegSvrCase{"unregisters", {"/u", ORV_COM_TESTSERVER}, 0, false, "DllUnregisterServer in"},
                      RegSvrCase{"no_library", {}, 1, false, ""},
                      RegSvrCase{"two_libraries", {ORV_COM_TESTSERVER, ORV_COM_TESTSERVER2}, 1, false, ""},
                      RegSvrCase{"missing_file", {"/s", "/nonexistent/OrvNada.so"}, 3, false, ""},
                      RegSvrCase{"not_a_server", {ORV_COM_NOEXPORTS}, 4, false, ""}),
    [](const auto& info) { return std::string(info.param.label); });

// Writes a user registry file the runtime must refuse before registering, and runs the tool
// without /s. It expects status 5 (the entry point failed), nothing on standard output, and no
// Echo class under the machine hive.
TEST_F(ComTools, RegSvrReportsACorruptHive) {
    // The parent directory may not exist yet in a fresh tree, so it is created before the file is
    // written.
    orv::os::ensureDirectory(orv::os::userRegistryFile().parent_path());
    orv::com::testing::writeFile(orv::os::userRegistryFile().string(), "OrvSigner Registry 1\n[x\n");
    std::string out;
    const int status = orv::os::runCapture({ORV_REGSVR, ORV_COM_TESTSERVER}, &out);
    EXPECT_EQ(status, 5);
    EXPECT_EQ(out, "");  // messages go to standard error
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, "Software\\Classes\\OrvComTest.Echo"));  // nothing half-written
}

// Five rounds, each starting both servers' registrations at the same moment and then both
// unregistrations. Each process must exit 0 and must keep the other's keys, so a lost update shows
// up as a missing ProgID.
TEST_F(ComTools, TwoRegistrationsAtOnceKeepBoth) {
    for (int round = 0; round < 5; ++round) {
        auto first = orv::os::Process::start({ORV_REGSVR, "/s", ORV_COM_TESTSERVER});
        auto second = orv::os::Process::start({ORV_REGSVR, "/s", ORV_COM_TESTSERVER2});
        EXPECT_EQ(first.wait(), 0);
        EXPECT_EQ(second.wait(), 0);
        for (const char* progId : {"OrvComTest.Echo", "OrvComTest.Counter.1", "OrvComTest2.Echo", "OrvComTest2.Counter.1"})
            EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, progId)) << progId << " round " << round;
        // Both Counter scripts write under the same parent key,
        // HKCR\*\ShellEx\ContextMenuHandlers. This is where two concurrent writers touch shared
        // keys.
        EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, "*\\ShellEx\\ContextMenuHandlers\\OrvComTest.Counter.1"));
        EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, "*\\ShellEx\\ContextMenuHandlers\\OrvComTest2.Counter.1"));

        // Unregistration also runs in parallel, and the keys of both servers must be gone before
        // the next round starts.
        auto undoFirst = orv::os::Process::start({ORV_REGSVR, "/s", "/u", ORV_COM_TESTSERVER});
        auto undoSecond = orv::os::Process::start({ORV_REGSVR, "/s", "/u", ORV_COM_TESTSERVER2});
        EXPECT_EQ(undoFirst.wait(), 0);
        EXPECT_EQ(undoSecond.wait(), 0);
        EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, "OrvComTest.Echo"));
        EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, "OrvComTest2.Echo"));
        EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, "*\\ShellEx\\ContextMenuHandlers\\OrvComTest2.Counter.1"));
    }
}

// SetUp registers the first test server silently. ASSERT stops the test before any script runs if
// registration fails. script() puts the host's path in front of the arguments.
class ComToolsScript : public ComTools {
protected:
    void SetUp() override { ASSERT_EQ(runTool({ORV_REGSVR, "/s", ORV_COM_TESTSERVER}).status, 0); }
    ProcessResult script(std::vector<std::string> args) {
        args.insert(args.begin(), ORV_SCRIPT);
        return runTool(args);
    }
};

// All calls go to one Echo object. setName prints nothing. split of "um dois três" gives its first
// word, 3 parts and 1. bump adds one to -5, giving -4. callCount prints 7: the six earlier calls
// each counted one, and callCount counts itself.
TEST_F(ComToolsScript, CallsInSequenceOnOneObjectAndPrintsEveryOutput) {
    const ProcessResult r = script({"OrvComTest.Echo", "setName", "Jo\xC3\xA3o", "--", "getName", "--", "add", "2", "40", "--",
                          "split", "um dois tr\xC3\xAAs", "--", "reverse", "abc", "--", "bump", "-5", "--", "callCount"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "__retorno=Jo\xC3\xA3o\n"
              "__soma=42\n"
              "__primeiro=um\n"
              "__partes=3\n"
              "__retorno=1\n"
              "__valor=cba\n"
              "__contador=-4\n"
              "__retorno=7\n");
}

// One host command line, with the exit status and the exact standard output it must give.
struct ScriptCase {
    const char* label;
    std::vector<std::string> args;
    int status;
    std::string out;
};
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.label; }

class ComToolsScriptCases : public ComToolsScript, public ::testing::WithParamInterface<ScriptCase> {};

// Output is compared whole, so a case that fails before any call must print nothing at all.
TEST_P(ComToolsScriptCases, RunsAndExits) {
    const ProcessResult r = script(GetParam().args);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(r.out, GetParam().out);
}

// Statuses: 1 bad arguments (found before any call), 2 no such class, 3 no such method, 4 a call
// failed. Lines printed by earlier calls stay in the output, as in failing_method_stops and
// no_object_to_name. In state_stays_with_the_named_object the child counts its own calls (1, 2),
// while the main object counts makeChild and callCount (2).
INSTANTIATE_TEST_SUITE_P(
    ComCases, ComToolsScriptCases,
    ::testing::Values(
        ScriptCase{"quoted_number_is_text", {"OrvComTest.Echo.1", "setName", "\"42\"", "--", "getName"}, 0, "__retorno=42\n"},
        ScriptCase{"empty_text", {"OrvComTest.Echo", "setName", "\"\"", "--", "getName"}, 0, "__retorno=\n"},
        ScriptCase{"escaped_output", {"OrvComTest.Echo", "setName", "a\\b\nc", "--", "getName"}, 0,
                   "__retorno=a\\\\b\\nc\n"},
        ScriptCase{"by_clsid", {kServer1.counter.toString(), "increment", "--", "increment", "--", "value"}, 0,
                   "__retorno=1\n__retorno=2\n__retorno=2\n"},
        ScriptCase{"text_where_a_number_goes", {"OrvComTest.Echo", "add", "x", "1"}, 4, ""},
        ScriptCase{"failing_method_stops", {"OrvComTest.Echo", "add", "1", "1", "--", "fail", "0", "--", "getName"}, 4,
                   "__soma=2\n"},
        ScriptCase{"unknown_method", {"OrvComTest.Echo", "voar"}, 3, ""},
        ScriptCase{"wrong_argument_count", {"OrvComTest.Echo", "add", "1"}, 1, ""},
        ScriptCase{"unknown_class", {"OrvComTest.Nada", "add"}, 2, ""},
        ScriptCase{"no_method", {"OrvComTest.Echo"}, 1, ""},
        ScriptCase{"dangling_separator", {"OrvComTest.Echo", "getName", "--"}, 1, ""},
        // Objects that methods return, kept under a name and called later.
        ScriptCase{"named_object",
                   {"OrvComTest.Echo", "setName", "pai", "--", "makeChild", "filho", "=f", "--", "f.getName", "--",
                    "f.reverse", "abc", "--", "getName"},
                   0, "__retorno=<object>\n__retorno=filho\n__valor=cba\n__retorno=pai\n"},
        ScriptCase{"object_of_an_object",
                   {"OrvComTest.Echo", "makeChild", "a", "=a", "--", "a.makeChild", "b", "=b", "--", "b.getName", "--",
                    "a.getName"},
                   0, "__retorno=<object>\n__retorno=<object>\n__retorno=b\n__retorno=a\n"},
        ScriptCase{"named_again_replaces",
                   {"OrvComTest.Echo", "makeChild", "um", "=x", "--", "makeChild", "dois", "=x", "--", "x.getName"}, 0,
                   "__retorno=<object>\n__retorno=<object>\n__retorno=dois\n"},
        ScriptCase{"state_stays_with_the_named_object",
                   {"OrvComTest.Echo", "makeChild", "c", "=c", "--", "c.callCount", "--", "c.callCount", "--",
                    "callCount"},
                   0, "__retorno=<object>\n__retorno=1\n__retorno=2\n__retorno=2\n"},
        ScriptCase{"quoted_equals_is_text", {"OrvComTest.Echo", "setName", "\"=x\"", "--", "getName"}, 0,
                   "__retorno==x\n"},
        ScriptCase{"name_not_yet_given", {"OrvComTest.Echo", "f.getName", "--", "makeChild", "f", "=f"}, 1, ""},
        ScriptCase{"not_a_name", {"OrvComTest.Echo", "makeChild", "f", "=1f"}, 1, ""},
        ScriptCase{"no_object_to_name", {"OrvComTest.Echo", "getName", "=n", "--", "n.getName"}, 4, "__retorno=\n"},
        ScriptCase{"unknown_method_of_a_named_object",
                   {"OrvComTest.Echo", "makeChild", "f", "=f", "--", "f.voar"}, 3, "__retorno=<object>\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// Help goes to standard output with status 0, and it must contain both the syntax line and the
// named-object example.
TEST_F(ComToolsScript, HelpDescribesTheSyntax) {
    const ProcessResult r = script({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("usage: orv-script <ProgID|{CLSID}> <method>"), std::string::npos);
    EXPECT_NE(r.out.find("getCertificado 0 =cert -- cert.getAssunto"), std::string::npos);
}

}  // namespace
}  // namespace orv::com
