#pragma once
// DispatchImpl<I>: IDispatch for dual interface I, answered from the
// interface's metadata (I::typeInfo(), see InterfaceInfo.h). Use it as a base
// of an Object in place of I:
//
//   class CEcho : public Object<CEcho, DispatchImpl<IEcho>> { ... IEcho's methods ... };
//
// Behaviour, as the Windows dispatch implementation over a type library:
// - GetIDsOfNames: names compared without case; unknown names give
//   DISP_E_UNKNOWNNAME with DISPID_UNKNOWN in their places.
// - Invoke: DISPATCH_METHOD or DISPATCH_PROPERTYGET; arguments are coerced
//   to the parameter types (a wrong type gives DISP_E_TYPEMISMATCH and the
//   argument's index), outputs are written through VT_BYREF arguments and
//   the retval into `result`; a member that returns a failure HRESULT gives
//   DISP_E_EXCEPTION with the HRESULT in EXCEPINFO::scode.
// - GetTypeInfoCount is 1; GetTypeInfo(0) gives the reduced ITypeInfo of TypeInfo.h.

#include "platform/com/Dispatch.h"
#include "platform/com/InterfaceInfo.h"
#include "platform/com/TypeInfo.h"

namespace orv::com {

using InterfaceInfoSource = const InterfaceInfo& (*)();

// The generic parts, usable by any hand-written IDispatch as well. `object`
// is the interface pointer whose members the table's thunks call. No C++
// exception leaves these functions.
HRESULT dispatchGetTypeInfo(InterfaceInfoSource source, UINT index, ITypeInfo** info);
HRESULT dispatchGetIDsOfNames(InterfaceInfoSource source, REFIID riid, LPOLESTR* names, UINT count,
                              DISPID* ids);
HRESULT dispatchInvoke(InterfaceInfoSource source, void* object, DISPID id, REFIID riid, WORD flags,
                       DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception, UINT* argError);

template <class I>
class DispatchImpl : public I {
public:
    using Interface = I;

    HRESULT GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        return dispatchGetTypeInfo(&I::typeInfo, index, info);
    }
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        return dispatchGetIDsOfNames(&I::typeInfo, riid, names, count, ids);
    }
    HRESULT Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override {
        return dispatchInvoke(&I::typeInfo, static_cast<I*>(this), id, riid, flags, params, result,
                              exception, argError);
    }

protected:
    ~DispatchImpl() = default;
};

}  // namespace orv::com
