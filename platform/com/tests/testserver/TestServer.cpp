// The test server: two classes behind the runtime's server frame.
//   Echo     IEcho, not aggregatable, standard registration script
//   Counter  ICounter, aggregatable, its own script (adds a handler key under
//            HKCR\*\ShellEx\ContextMenuHandlers, as the Explorer menu does)
// Built twice: ORV_TESTSERVER_VARIANT 2 gives the second server of TestServerIds.h.

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ICounter.h"
#include "IEcho.h"
#include "TestServerIds.h"
#include "platform/com/Bstr.h"
#include "platform/com/DispatchImpl.h"
#include "platform/com/Object.h"
#include "platform/com/ServerExports.h"
#include "platform/com/ServerModule.h"

using namespace orv::com;
using namespace orv::com::testserver;

namespace {

#if ORV_TESTSERVER_VARIANT == 2
constexpr const ServerIds& kIds = kServer2;
#define ORV_TEST_PROGID(name) "OrvComTest2." name
#else
constexpr const ServerIds& kIds = kServer1;
#define ORV_TEST_PROGID(name) "OrvComTest." name
#endif

class CEcho : public Object<CEcho, DispatchImpl<IEcho>> {
public:
    static constexpr bool kAggregatable = false;
    CEcho() = default;
    explicit CEcho(std::string name) : name_(std::move(name)) {}

    HRESULT setName(BSTR nome) override {
        ++calls_;
        name_ = utf8FromBstr(nome);
        return S_OK;
    }
    HRESULT getName(BSTR* retorno) override {
        ++calls_;
        if (!retorno) return E_POINTER;
        *retorno = bstrFromUtf8(name_);
        return *retorno ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT add(INT a, INT b, INT* soma) override {
        ++calls_;
        if (!soma) return E_POINTER;
        *soma = static_cast<INT>(static_cast<std::int64_t>(a) + b);
        return S_OK;
    }
    HRESULT split(BSTR texto, BSTR* primeiro, INT* partes, INT* retorno) override {
        ++calls_;
        if (!primeiro || !partes || !retorno) return E_POINTER;
        const std::string text = utf8FromBstr(texto);
        const std::size_t space = text.find(' ');
        *primeiro = bstrFromUtf8(text.substr(0, space));
        INT parts = text.empty() ? 0 : 1;
        for (char c : text) parts += c == ' ';
        *partes = parts;
        *retorno = 1;
        return S_OK;
    }
    HRESULT reverse(BSTR* valor) override {
        ++calls_;
        if (!valor) return E_POINTER;
        std::u16string units(*valor ? *valor : u"", SysStringLen(*valor));
        std::u16string reversed(units.rbegin(), units.rend());
        // In/out done as COM asks: the callee frees what came in.
        SysFreeString(*valor);
        *valor = SysAllocStringLen(reversed.data(), static_cast<UINT>(reversed.size()));
        return S_OK;
    }
    HRESULT bump(INT* contador) override {
        ++calls_;
        if (!contador) return E_POINTER;
        ++*contador;
        return S_OK;
    }
    HRESULT makeChild(BSTR nome, IEcho** retorno) override {
        ++calls_;
        return CEcho::create(retorno, utf8FromBstr(nome));
    }
    HRESULT nameOf(IEcho* outro, BSTR* retorno) override {
        ++calls_;
        if (!retorno) return E_POINTER;
        if (!outro) {
            *retorno = bstrFromUtf8("<none>");
            return S_OK;
        }
        return outro->getName(retorno);
    }
    HRESULT fail(INT codigo) override {
        ++calls_;
        return codigo ? static_cast<HRESULT>(codigo) : E_FAIL;
    }
    HRESULT callCount(INT* retorno) override {
        if (!retorno) return E_POINTER;
        *retorno = ++calls_;
        return S_OK;
    }

private:
    std::string name_;
    INT calls_ = 0;
};

class CCounter : public Object<CCounter, DispatchImpl<ICounter>> {
public:
    HRESULT increment(INT* retorno) override {
        if (!retorno) return E_POINTER;
        *retorno = ++count_;
        return S_OK;
    }
    HRESULT value(INT* retorno) override {
        if (!retorno) return E_POINTER;
        *retorno = count_;
        return S_OK;
    }

private:
    INT count_ = 0;
};

constexpr const char* kCounterScript = R"(
HKCR
{
    '%PROGID%' = s '%DESCRIPTION%'
    {
        CLSID = s '%CLSID%'
    }
    '%VIPROGID%' = s '%DESCRIPTION%'
    {
        CLSID = s '%CLSID%'
        CurVer = s '%PROGID%'
    }
    NoRemove CLSID
    {
        ForceRemove %CLSID% = s '%DESCRIPTION%'
        {
            ProgID = s '%PROGID%'
            VersionIndependentProgID = s '%VIPROGID%'
            Programmable
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s '%THREADINGMODEL%'
            }
            TypeLib = s '%LIBID%'
        }
    }
    NoRemove *
    {
        NoRemove ShellEx
        {
            NoRemove ContextMenuHandlers
            {
                ForceRemove '%PROGID%' = s '%CLSID%'
            }
        }
    }
}
)";

// ORV_TESTSERVER_FAULT makes the module table fail to build, as it would when
// memory runs out ("memory") or a constructor throws ("throw"), so that the
// tests see what the exports answer then.
void failWhenAsked() {
    const char* fault = std::getenv("ORV_TESTSERVER_FAULT");
    if (!fault) return;
    if (std::string_view(fault) == "memory") throw std::bad_alloc();
    if (std::string_view(fault) == "throw") throw std::runtime_error("the module table cannot be built");
}

const ServerModule& serverModule() {
    failWhenAsked();
    static const ServerModule module(
        {
            {kIds.echo, ORV_TEST_PROGID("Echo.1"), ORV_TEST_PROGID("Echo"), "Echo Class", "Apartment",
             &CEcho::createInstance},
            {kIds.counter, ORV_TEST_PROGID("Counter.1"), ORV_TEST_PROGID("Counter"), "Counter Class", "Apartment",
             &CCounter::createInstance, kCounterScript},
        },
#if ORV_TESTSERVER_VARIANT == 2
        TypeLibraryInfo{kIds.libid, 1, 0, "OrvComTest2 1.0 Type Library", {}});
#else
        TypeLibraryInfo{kIds.libid, 1, 0, "OrvComTest 1.0 Type Library", {&IEcho::typeInfo, &ICounter::typeInfo}});
#endif
    return module;
}

}  // namespace

ORV_COM_SERVER_EXPORTS(serverModule())
