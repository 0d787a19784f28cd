/*
 * Checks an in-process COM test server through the runtime and through its exported entry points.
 * The ComServer fixture registers the server before each test and frees unused libraries after it.
 * expectedEntries gives a single table of registry rows, used both to check what registration
 * writes and to check what unregistration leaves. ServerHandle opens the same library with dlopen
 * so tests can call DllCanUnloadNow, DllGetClassObject and the other exports directly, and watch
 * the object and lock counts that decide unloading. Other tests cover ProgID lookup, export
 * faults, creation failures, aggregation with an outer object from the test program, and
 * per-thread initialisation counts.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>

#include <dlfcn.h>

#include "ComTestSupport.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/Object.h"
#include "platform/com/RegistryKey.h"
#include "platform/com/Runtime.h"
#include "platform/os/StateLocations.h"
#include "platform/os/testing/TempStateTree.h"
#include "testserver/ICounter.h"
#include "testserver/IEcho.h"
#include "testserver/TestServerIds.h"

namespace orv::com {
namespace {

using orv::com::testing::callServerEntry;
using orv::com::testing::defaultValue;
using orv::com::testing::keyExists;
using namespace orv::com::testserver;

// Symlinks and relative parts are resolved so the result compares equal to the module path in the
// InprocServer32 and linux64 rows. If realpath fails, the path is returned as given.
std::string realPath(const char* path) {
    char resolved[PATH_MAX];
    return ::realpath(path, resolved) ? resolved : path;
}

class ComServer : public ::testing::Test {
protected:
    // ASSERT in SetUp stops the test if registration fails. TearDown lets the runtime drop
    // libraries whose DllCanUnloadNow allows it before the next test.
    void SetUp() override { ASSERT_EQ(callServerEntry(ORV_COM_TESTSERVER, "DllRegisterServer"), S_OK); }
    void TearDown() override { CoFreeUnusedLibraries(); }
    // Members are built before SetUp runs, so registration already writes into this tree. Some
    // tests change it through set.
    orv::testing::TempStateTree tree_;
};

// A single row of registry state expected after registration.
struct Expected {
    std::string path;   // under HKEY_CLASSES_ROOT
    std::string value;  // value name; "" is the default value
    std::optional<std::string> data;  // nullopt: only the key must exist
    // Set only on the four shared roots, which must still exist after unregistration.
    bool survivesRemoval = false;
};

// The table has 14 fixed rows: shared roots, type-library keys under version 1.0, and interface
// keys. Each class then adds 12 rows, giving 38 in all. Counter also appears as a context-menu
// handler.
std::vector<Expected> expectedEntries() {
    const std::string module = realPath(ORV_COM_TESTSERVER);
    // The HELPDIR row expects the directory that holds the resolved module.
    const std::string dir = std::filesystem::path(module).parent_path().string();
    const std::string echo = kServer1.echo.toString();
    const std::string counter = kServer1.counter.toString();
    const std::string libid = kServer1.libid.toString();
    std::vector<Expected> table = {
        {"CLSID", "", std::nullopt, true},
        {"Interface", "", std::nullopt, true},
        {"TypeLib", "", std::nullopt, true},
        {"*\\ShellEx\\ContextMenuHandlers", "", std::nullopt, true},
        {"*\\ShellEx\\ContextMenuHandlers\\OrvComTest.Counter.1", "", counter},
        {"TypeLib\\" + libid + "\\1.0", "", "OrvComTest 1.0 Type Library"},
        {"TypeLib\\" + libid + "\\1.0\\0\\linux64", "", module},
        {"TypeLib\\" + libid + "\\1.0\\FLAGS", "", "0"},
        {"TypeLib\\" + libid + "\\1.0\\HELPDIR", "", dir},
        {"Interface\\" + IEcho::kIid.toString(), "", "IEcho"},
        {"Interface\\" + IEcho::kIid.toString() + "\\ProxyStubClsid32", "", "{00020424-0000-0000-C000-000000000046}"},
        {"Interface\\" + IEcho::kIid.toString() + "\\TypeLib", "", libid},
        {"Interface\\" + IEcho::kIid.toString() + "\\TypeLib", "Version", "1.0"},
        {"Interface\\" + ICounter::kIid.toString(), "", "ICounter"},
    };
    // For Echo: progId "OrvComTest.Echo.1", viProgId "OrvComTest.Echo", description "Echo Class",
    // key "CLSID\{echo id}".
    for (const auto& [name, clsid] : {std::pair{"Echo", echo}, std::pair{"Counter", counter}}) {
        const std::string progId = std::string("OrvComTest.") + name + ".1";
        const std::string viProgId = std::string("OrvComTest.") + name;
        const std::string description = std::string(name) + " Class";
        const std::string key = "CLSID\\" + clsid;
        const std::vector<Expected> rows = {
            {progId, "", description},
            {progId + "\\CLSID", "", clsid},
            {viProgId, "", description},
            {viProgId + "\\CLSID", "", clsid},
            {viProgId + "\\CurVer", "", progId},
            {key, "", description},
            {key + "\\ProgID", "", progId},
            {key + "\\VersionIndependentProgID", "", viProgId},
            {key + "\\Programmable", "", std::nullopt},
            {key + "\\InprocServer32", "", module},
            {key + "\\InprocServer32", "ThreadingModel", "Apartment"},
            {key + "\\TypeLib", "", libid},
        };
        table.insert(table.end(), rows.begin(), rows.end());
    }
    return table;
}

// Each row's key must exist, and its value must match where data is given. The Echo class key must
// then have exactly five subkeys, compared as an ordered list. Finally, a second registration must
// leave the machine registry file byte for byte unchanged.
TEST_F(ComServer, RegistrationWritesExactlyTheExpectedEntries) {
    for (const Expected& e : expectedEntries()) {
        EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, e.path)) << e.path;
        if (e.data) {
            EXPECT_EQ(defaultValue(HKEY_CLASSES_ROOT, e.path, e.value), e.data) << e.path << " " << e.value;
        }
    }
    // Nothing more under a class's key.
    RegistryKey key;
    ASSERT_EQ(key.open(HKEY_CLASSES_ROOT, "CLSID\\" + kServer1.echo.toString()), ERROR_SUCCESS);
    std::vector<std::string> names;
    ASSERT_EQ(key.subKeyNames(names), ERROR_SUCCESS);
    EXPECT_EQ(names, (std::vector<std::string>{"InprocServer32", "ProgID", "Programmable", "TypeLib",
                                               "VersionIndependentProgID"}));
    // The machine hive is writable here, so that is where they went.
    EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, "Software\\Classes\\OrvComTest.Echo.1"));
    // Registering again changes nothing.
    const std::string before = orv::com::testing::readFile(orv::os::machineRegistryFile());
    ASSERT_EQ(callServerEntry(ORV_COM_TESTSERVER, "DllRegisterServer"), S_OK);
    EXPECT_EQ(orv::com::testing::readFile(orv::os::machineRegistryFile()), before);
}

// After unregistering, a key exists exactly when its row sets survivesRemoval. This includes the
// Counter context-menu handler under a shared parent, which must be gone. Lookup by ProgID and
// creation by CLSID then both fail.
TEST_F(ComServer, UnregistrationRemovesAllButTheSharedKeys) {
    ASSERT_EQ(callServerEntry(ORV_COM_TESTSERVER, "DllUnregisterServer"), S_OK);
    for (const Expected& e : expectedEntries())
        EXPECT_EQ(keyExists(HKEY_CLASSES_ROOT, e.path), e.survivesRemoval) << e.path;
    CLSID clsid;
    EXPECT_EQ(clsidFromProgId("OrvComTest.Echo", clsid), CO_E_CLASSSTRING);
    ComPtr<IEcho> echo;
    EXPECT_EQ(createInstance(kServer1.echo, echo), REGDB_E_CLASSNOTREG);
}

// Unregistering first removes SetUp's machine entries, so the later lookups can only succeed
// through the user hive.
TEST_F(ComServer, RegistersForTheUserWithoutRightsToTheMachine) {
    ASSERT_EQ(callServerEntry(ORV_COM_TESTSERVER, "DllUnregisterServer"), S_OK);
    orv::com::testing::writeFile((tree_.root() / "file").string(), "");
    // The machine directory now lies beneath a regular file, so it can never be created and the
    // machine hive can't be written.
    tree_.set("ORVSIGNER_MACHINE_DIR", tree_.root() / "file" / "machine");
    ASSERT_EQ(callServerEntry(ORV_COM_TESTSERVER, "DllRegisterServer"), S_OK);
    EXPECT_EQ(defaultValue(HKEY_CURRENT_USER, "Software\\Classes\\OrvComTest.Echo\\CurVer"), "OrvComTest.Echo.1");
    ComPtr<IEcho> echo;
    EXPECT_EQ(createInstance("OrvComTest.Echo", echo), S_OK);
    // The object is released before unregistering the server that made it.
    echo.reset();
    ASSERT_EQ(callServerEntry(ORV_COM_TESTSERVER, "DllUnregisterServer"), S_OK);
    // The key is checked through HKEY_CLASSES_ROOT, so the user entries must be gone as well.
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, "OrvComTest.Echo"));
}

struct ProgIdCase {
    const char* progId;
    Guid clsid;
};
// Gives gtest a readable name for each parameter.
void PrintTo(const ProgIdCase& c, std::ostream* os) { *os << c.progId; }

class ComServerProgIds : public ComServer, public ::testing::WithParamInterface<ProgIdCase> {};

// Each ProgID must resolve to its CLSID and create an object through it. Echo objects answer IEcho
// and not ICounter, and Counter objects the reverse. The "orvcomtest.counter" case shows that
// ProgID lookup ignores letter case.
TEST_P(ComServerProgIds, CreateTheClassOfTheTable) {
    CLSID clsid;
    ASSERT_EQ(clsidFromProgId(GetParam().progId, clsid), S_OK);
    EXPECT_EQ(clsid, GetParam().clsid);
    ComPtr<IDispatch> object;
    ASSERT_EQ(createInstance(GetParam().progId, object), S_OK);
    const bool isEcho = GetParam().clsid == kServer1.echo;
    EXPECT_EQ(static_cast<bool>(object.as<IEcho>()), isEcho);
    EXPECT_EQ(static_cast<bool>(object.as<ICounter>()), !isEcho);
}

INSTANTIATE_TEST_SUITE_P(ComNames, ComServerProgIds,
                         ::testing::Values(ProgIdCase{"OrvComTest.Echo", kServer1.echo},
                                           ProgIdCase{"OrvComTest.Echo.1", kServer1.echo},
                                           ProgIdCase{"orvcomtest.counter", kServer1.counter},
                                           ProgIdCase{"OrvComTest.Counter.1", kServer1.counter}));

TEST_F(ComServer, VersionIndependentProgIdFollowsCurVer) {
    RegistryKey key;
    // OrvComTest.Only has a CurVer but no CLSID subkey, so the CLSID of Counter can only be found
    // by following CurVer.
    ASSERT_EQ(key.create(HKEY_CLASSES_ROOT, "OrvComTest.Only\\CurVer"), ERROR_SUCCESS);
    ASSERT_EQ(key.setString("", "OrvComTest.Counter.1"), ERROR_SUCCESS);
    CLSID clsid;
    ASSERT_EQ(clsidFromProgId("OrvComTest.Only", clsid), S_OK);
    EXPECT_EQ(clsid, kServer1.counter);
    // A CurVer that loops falls back to the key's own CLSID, or fails cleanly.
    ASSERT_EQ(key.create(HKEY_CLASSES_ROOT, "OrvComTest.Loop\\CurVer"), ERROR_SUCCESS);
    // The same RegistryKey is reused. create leaves it on the new key, so this value goes to
    // OrvComTest.Loop\CurVer, which names its own key.
    ASSERT_EQ(key.setString("", "OrvComTest.Loop"), ERROR_SUCCESS);
    EXPECT_EQ(clsidFromProgId("OrvComTest.Loop", clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(clsidFromProgId("OrvComTest.Nenhum", clsid), CO_E_CLASSSTRING);
    // A ProgID containing a backslash is refused rather than read as a key path.
    EXPECT_EQ(clsidFromProgId("CLSID\\x", clsid), CO_E_CLASSSTRING);
    // The reverse lookup gives the versioned ProgID, not the version-independent one.
    EXPECT_EQ(progIdFromClsid(kServer1.echo), "OrvComTest.Echo.1");
}

// The test's own handle on the server: the same loaded module the runtime uses.
class ServerHandle {
public:
    // dlopen on a library that is already loaded returns it with one more reference, so the
    // dlclose in the destructor drops only this handle's reference.
    ServerHandle() : handle_(::dlopen(ORV_COM_TESTSERVER, RTLD_NOW | RTLD_LOCAL)) {}
    ~ServerHandle() {
        if (handle_) ::dlclose(handle_);
    }
    // Each call looks the export up again and calls it through the runtime's function-pointer
    // type.
    HRESULT canUnloadNow() const {
        return reinterpret_cast<DllCanUnloadNowFunction>(::dlsym(handle_, "DllCanUnloadNow"))();
    }
    HRESULT getClassObject(REFCLSID clsid, REFIID iid, void** object) const {
        return reinterpret_cast<DllGetClassObjectFunction>(::dlsym(handle_, "DllGetClassObject"))(clsid, iid, object);
    }
    bool exports(const char* symbol) const { return ::dlsym(handle_, symbol) != nullptr; }
    // DllCanUnloadNow, DllRegisterServer and DllUnregisterServer all take no arguments and return
    // HRESULT, so one pointer type serves any of them.
    HRESULT call(const char* entry) const {
        return reinterpret_cast<DllRegisterServerFunction>(::dlsym(handle_, entry))();
    }

private:
    void* handle_;
};

// Unloading is allowed only when nothing is alive. A live object, a child it made, a held factory
// or an outstanding LockServer(1) each make the answer S_FALSE.
TEST_F(ComServer, CanUnloadOnlyWhenNoObjectOrLockIsAlive) {
    ServerHandle server;
    EXPECT_EQ(server.canUnloadNow(), S_OK);
    ComPtr<IEcho> echo;
    ASSERT_EQ(createInstance(kServer1.echo, echo), S_OK);
    EXPECT_EQ(server.canUnloadNow(), S_FALSE);
    ComPtr<IEcho> child;
    ASSERT_EQ(echo->makeChild(nullptr, child.put()), S_OK);  // objects made by objects count too
    echo.reset();
    EXPECT_EQ(server.canUnloadNow(), S_FALSE);
    child.reset();
    EXPECT_EQ(server.canUnloadNow(), S_OK);

    ComPtr<IClassFactory> factory;
    ASSERT_EQ(server.getClassObject(kServer1.counter, IClassFactory::kIid, factory.putVoid()), S_OK);
    EXPECT_EQ(server.canUnloadNow(), S_FALSE);  // a held factory keeps the code in place
    factory->LockServer(1);
    factory.reset();
    EXPECT_EQ(server.canUnloadNow(), S_FALSE);  // a lock too
    // A second factory's LockServer(0) undoes the first factory's lock, so the lock count belongs
    // to the server and not to a factory object.
    ASSERT_EQ(server.getClassObject(kServer1.counter, IClassFactory::kIid, factory.putVoid()), S_OK);
    factory->LockServer(0);
    factory.reset();
    EXPECT_EQ(server.canUnloadNow(), S_OK);
}

TEST_F(ComServer, ExportsOnlyTheFourEntryPoints) {
    ServerHandle server;
    for (const char* entry : {"DllGetClassObject", "DllCanUnloadNow", "DllRegisterServer", "DllUnregisterServer"})
        EXPECT_TRUE(server.exports(entry)) << entry;
    // The mangled name of an internal function must not be visible, so only the entry points are
    // exported.
    EXPECT_FALSE(server.exports("_ZN3orv3com17moduleObjectCountEv"));  // orv::com::moduleObjectCount()
}

TEST_F(ComServer, UnknownClassIsNotAvailableFromTheLibrary) {
    ServerHandle server;
    // The pointer starts as a non-null sentinel so the test can see that the export clears it on
    // failure.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(server.getClassObject(kUnknownClsid, IClassFactory::kIid, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
}

// fault is put in ORV_TESTSERVER_FAULT before entry is called. expected is what that export must
// return.
struct ExportFault {
    const char* label;
    const char* fault;  // ORV_TESTSERVER_FAULT
    const char* entry;
    HRESULT expected;
};
void PrintTo(const ExportFault& c, std::ostream* os) { *os << c.label; }

class ComServerExportFaults : public ComServer, public ::testing::WithParamInterface<ExportFault> {
protected:
    // Clears the variable even when an ASSERT left the test early, so the next test's SetUp
    // registration does not run with the fault.
    void TearDown() override {
        ::unsetenv("ORV_TESTSERVER_FAULT");
        ComServer::TearDown();
    }
};

// An exception inside the server never crosses the C boundary: each export
// answers its failure code and the process goes on.
TEST_P(ComServerExportFaults, AnswerAnErrorInsteadOfThrowing) {
    ServerHandle server;
    ASSERT_EQ(::setenv("ORV_TESTSERVER_FAULT", GetParam().fault, 1), 0);
    // DllGetClassObject takes three arguments, so it cannot go through call.
    if (std::string_view(GetParam().entry) == "DllGetClassObject") {
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(server.getClassObject(kServer1.echo, IClassFactory::kIid, &object), GetParam().expected);
        EXPECT_EQ(object, nullptr);
    } else {
        EXPECT_EQ(server.call(GetParam().entry), GetParam().expected);
    }
    ::unsetenv("ORV_TESTSERVER_FAULT");
    // Nothing was left half-done: the server works once the fault is gone.
    ComPtr<IEcho> echo;
    // Creating an object after the fault is cleared shows the failed call left no broken state
    // behind.
    EXPECT_EQ(createInstance(kServer1.echo, echo), S_OK);
}

// A thrown exception maps to E_UNEXPECTED and the "memory" fault to E_OUTOFMEMORY. The exception
// is DllCanUnloadNow, which answers S_FALSE for both, so the library stays loaded.
INSTANTIATE_TEST_SUITE_P(
    ComCases, ComServerExportFaults,
    ::testing::Values(ExportFault{"class_object_throw", "throw", "DllGetClassObject", E_UNEXPECTED},
                      ExportFault{"class_object_memory", "memory", "DllGetClassObject", E_OUTOFMEMORY},
                      ExportFault{"can_unload_throw", "throw", "DllCanUnloadNow", S_FALSE},
                      ExportFault{"can_unload_memory", "memory", "DllCanUnloadNow", S_FALSE},
                      ExportFault{"register_throw", "throw", "DllRegisterServer", E_UNEXPECTED},
                      ExportFault{"register_memory", "memory", "DllRegisterServer", E_OUTOFMEMORY},
                      ExportFault{"unregister_throw", "throw", "DllUnregisterServer", E_UNEXPECTED},
                      ExportFault{"unregister_memory", "memory", "DllUnregisterServer", E_OUTOFMEMORY}),
    [](const auto& info) { return std::string(info.param.label); });

struct CreateFailure {
    const char* label;
    // Three arrangements are traced below. "" writes nothing, nullptr writes the class key only,
    // and a path writes the class key plus InprocServer32 with that path.
    const char* inprocServer;  // nullptr: no InprocServer32; "": the class is not registered at all
    HRESULT expected;
};
void PrintTo(const CreateFailure& c, std::ostream* os) { *os << c.label; }

class ComServerCreateFailures : public ComServer, public ::testing::WithParamInterface<CreateFailure> {};

TEST_P(ComServerCreateFailures, ReportWhatWindowsReports) {
    const std::string key = "CLSID\\" + kUnknownClsid.toString();
    RegistryKey k;
    // True for nullptr and for a non-empty path, so only the "" case leaves the class
    // unregistered.
    if (!GetParam().inprocServer || *GetParam().inprocServer) {
        ASSERT_EQ(k.create(HKEY_CLASSES_ROOT, key), ERROR_SUCCESS);
    }
    if (GetParam().inprocServer && *GetParam().inprocServer) {
        ASSERT_EQ(k.create(HKEY_CLASSES_ROOT, key + "\\InprocServer32"), ERROR_SUCCESS);
        ASSERT_EQ(k.setString("", GetParam().inprocServer), ERROR_SUCCESS);
    }
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(kUnknownClsid, nullptr, CLSCTX_INPROC_SERVER, IUnknown::kIid, &object),
              GetParam().expected);
    EXPECT_EQ(object, nullptr);
}

// The last case loads the real server, which does not know kUnknownClsid, so its DllGetClassObject
// answers CLASS_E_CLASSNOTAVAILABLE.
INSTANTIATE_TEST_SUITE_P(
    ComCases, ComServerCreateFailures,
    ::testing::Values(CreateFailure{"not_registered", "", REGDB_E_CLASSNOTREG},
                      CreateFailure{"no_inproc_server", nullptr, REGDB_E_CLASSNOTREG},
                      CreateFailure{"missing_library", "/nonexistent/OrvNada.so",
                                    HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
                      CreateFailure{"not_a_server", ORV_COM_NOEXPORTS, CO_E_ERRORINDLL},
                      CreateFailure{"server_without_the_class", ORV_COM_TESTSERVER, CLASS_E_CLASSNOTAVAILABLE}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ComServer, OnlyInProcessServersAreOffered) {
    void* object = nullptr;
    // The class has only an in-process registration, so asking for a local server alone finds
    // nothing. CLSCTX_ALL includes in-process and succeeds.
    EXPECT_EQ(CoCreateInstance(kServer1.echo, nullptr, CLSCTX_LOCAL_SERVER, IUnknown::kIid, &object),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(kServer1.echo, nullptr, CLSCTX_ALL, IUnknown::kIid, &object), S_OK);
    // A raw pointer from CoCreateInstance, so the reference is dropped by hand.
    static_cast<IUnknown*>(object)->Release();
}

// An object of the test program that aggregates the server's Counter.
class IMarker : public IUnknown {
public:
    static constexpr Guid kIid = Guid::parse("{0E3A8C51-2C7B-4B7E-9E55-6F3F1D2B9A10}");
    using BaseInterface = IUnknown;
    virtual HRESULT mark(INT* value) = 0;
};

// The outer object. Its Counter instance is the inner one, and inner_ keeps the reference that
// finalConstruct obtained.
class Holder : public Object<Holder, IMarker> {
public:
    // The controlling unknown is passed as outer and IUnknown is requested, since an aggregated
    // object can only be asked for IUnknown when it is created.
    HRESULT finalConstruct() {
        return CoCreateInstance(kServer1.counter, controllingUnknown(), CLSCTX_INPROC_SERVER, IUnknown::kIid,
                                inner_.putVoid());
    }
    // Only ICounter and IDispatch are handed on to the inner object. Every other iid that reaches
    // here gets E_NOINTERFACE.
    HRESULT queryInterfaceExtra(REFIID iid, void** object) {
        if (iid == ICounter::kIid || iid == IDispatch::kIid) return inner_->QueryInterface(iid, object);
        return E_NOINTERFACE;
    }
    HRESULT mark(INT* value) override {
        *value = 7;
        return S_OK;
    }

private:
    ComPtr<IUnknown> inner_;
};

// Reads the reference count as the value Release returns after one AddRef, with no net change.
// With one holder, AddRef makes 2 and Release returns 1.
ULONG countOf(IUnknown* p) {
    p->AddRef();
    return p->Release();
}

// Interfaces taken from the inner object count on the outer object and report the outer's
// identity. The server cannot unload while the outer object keeps the inner one alive.
TEST_F(ComServer, AggregatesAcrossTheLibraryBoundary) {
    ServerHandle server;
    ComPtr<IMarker> outer;
    ASSERT_EQ(Holder::create(outer), S_OK);
    EXPECT_EQ(server.canUnloadNow(), S_FALSE);
    EXPECT_EQ(countOf(outer.get()), 1u);

    ComPtr<ICounter> counter = outer.as<ICounter>();
    ASSERT_TRUE(counter);
    EXPECT_EQ(countOf(outer.get()), 2u);  // the inner interface counts on the outer object
    INT n = 0;
    // Two increments leave the inner count at 2. The dispatch call later reads that same state.
    ASSERT_EQ(counter->increment(&n), S_OK);
    ASSERT_EQ(counter->increment(&n), S_OK);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(counter.as<IMarker>().get(), outer.get());
    EXPECT_EQ(counter.as<IUnknown>().get(), outer.as<IUnknown>().get());

    // Late-bound through the outer object reaches the inner's dispatch.
    ComPtr<IDispatch> dispatch = outer.as<IDispatch>();
    // GetIDsOfNames takes non-const name pointers, so the name lives in a mutable string.
    std::u16string name = u"value";
    LPOLESTR names[] = {name.data()};
    DISPID id;
    ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    // No arguments are passed to the method.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(dispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.lVal, 2);
    dispatch.reset();

    counter.reset();
    EXPECT_EQ(countOf(outer.get()), 1u);
    outer.reset();
    EXPECT_EQ(server.canUnloadNow(), S_OK);  // the inner object went with its outer

    // The non-aggregatable class refuses an outer object.
    ComPtr<IMarker> other;
    // A fresh outer object, used only to offer aggregation to both classes.
    ASSERT_EQ(Holder::create(other), S_OK);
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(kServer1.echo, other.get(), CLSCTX_INPROC_SERVER, IUnknown::kIid, &object),
              CLASS_E_NOAGGREGATION);
    // Counter can be aggregated, but with an outer object it refuses any iid other than IUnknown.
    EXPECT_EQ(CoCreateInstance(kServer1.counter, other.get(), CLSCTX_INPROC_SERVER, ICounter::kIid, &object),
              CLASS_E_NOAGGREGATION);
}

// The count is taken after one free so the baseline excludes earlier leftovers. One object loads
// one library, which stays while the object lives and goes on the next free after its release.
TEST_F(ComServer, FreesUnusedLibrariesOnly) {
    CoFreeUnusedLibraries();
    const std::size_t before = loadedServerCount();
    ComPtr<IEcho> echo;
    ASSERT_EQ(createInstance(kServer1.echo, echo), S_OK);
    EXPECT_EQ(loadedServerCount(), before + 1);
    CoFreeUnusedLibraries();
    EXPECT_EQ(loadedServerCount(), before + 1);  // an object still lives
    INT n = 0;
    EXPECT_EQ(echo->add(2, 3, &n), S_OK);
    echo.reset();
    CoFreeUnusedLibraries();
    EXPECT_EQ(loadedServerCount(), before);
    // And it loads again when needed.
    ASSERT_EQ(createInstance("OrvComTest.Echo", echo), S_OK);
}

// The second call on the same thread only adds to the count and returns S_FALSE. It needs its own
// CoUninitialize before a new CoInitialize returns S_OK again.
TEST(ComRuntime, InitialisationCountsPerThread) {
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
}

}  // namespace
}  // namespace orv::com
