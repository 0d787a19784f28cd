#pragma once
// IEcho: the test server's dual interface, exercising every parameter form
// the runtime carries (BSTR and INT in, out, in/out, unmarked, retval,
// interface pointers in and out) and DISPIDs that do not follow the slots.

#include "platform/com/Dispatch.h"
#include "platform/com/InterfaceInfo.h"

namespace orv::com::testserver {

class IEcho : public IDispatch {
public:
    static constexpr Guid kIid = Guid::parse("{C1511D56-C8AC-4246-AC30-AFA2EF02F121}");
    using BaseInterface = IDispatch;

    virtual HRESULT setName(BSTR nome) = 0;                                             // slot 7
    virtual HRESULT getName(BSTR* retorno) = 0;                                         // slot 8
    virtual HRESULT add(INT a, INT b, INT* soma) = 0;                               // slot 9
    virtual HRESULT split(BSTR texto, BSTR* primeiro, INT* partes, INT* retorno) = 0;  // slot 10
    virtual HRESULT reverse(BSTR* valor) = 0;                                           // slot 11
    virtual HRESULT bump(INT* contador) = 0;                                            // slot 12
    virtual HRESULT makeChild(BSTR nome, IEcho** retorno) = 0;                        // slot 13
    virtual HRESULT nameOf(IEcho* outro, BSTR* retorno) = 0;                          // slot 14
    virtual HRESULT fail(INT codigo) = 0;                                               // slot 15
    virtual HRESULT callCount(INT* retorno) = 0;                                        // slot 16

    static const InterfaceInfo& typeInfo() {
        using namespace orv::com::param;
        static const InterfaceInfo info = describeInterface<IEcho>("IEcho", {
            method<&IEcho::setName>("setName", 1, in("__nome")),
            method<&IEcho::getName>("getName", 2, retval("__retorno")),
            method<&IEcho::add>("add", 3, in("__a", VT_INT), in("__b", VT_INT), retval("__soma", VT_INT)),
            method<&IEcho::split>("split", 5, in("__texto"), out("__primeiro"), out("__partes"), retval("__retorno")),
            method<&IEcho::reverse>("reverse", 4, inOut("__valor")),
            method<&IEcho::bump>("bump", 0x10, unmarked("__contador")),
            method<&IEcho::makeChild>("makeChild", 6, in("__nome"), retval("__retorno")),
            method<&IEcho::nameOf>("nameOf", 7, in("__outro"), retval("__retorno")),
            method<&IEcho::fail>("fail", 8, in("__codigo")),
            method<&IEcho::callCount>("callCount", 9, retval("__retorno")),
        });
        return info;
    }

protected:
    ~IEcho() = default;
};

}  // namespace orv::com::testserver
