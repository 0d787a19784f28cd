#pragma once
// IDispatch: late-bound calls by member name and DISPID, with arguments in
// VARIANTs. Dual interfaces derive from it; DispatchImpl.h answers its four
// methods from an interface's type-library metadata.

#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

namespace orv::com {

class ITypeInfo;

// Arguments of Invoke. As on Windows they are stored in reverse order:
// rgvarg[cArgs - 1] is the first argument; named arguments come first in the
// array, their DISPIDs (parameter positions) in rgdispidNamedArgs.
struct DISPPARAMS {
    VARIANT* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

// Filled by Invoke when it returns DISP_E_EXCEPTION; the caller frees the BSTRs.
struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
    SCODE scode;  // the failing HRESULT of the member
};

inline constexpr WORD DISPATCH_METHOD = 0x1;
inline constexpr WORD DISPATCH_PROPERTYGET = 0x2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
inline constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;

class IDispatch : public IUnknown {
public:
    static constexpr Guid kIid = Guid::parse("{00020400-0000-0000-C000-000000000046}");
    using BaseInterface = IUnknown;

    // Slot 3. 1 when GetTypeInfo can describe the interface, else 0.
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    // Slot 4. The description of the interface (index 0); see TypeInfo.h.
    virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
    // Slot 5. names[0] is a member name, names[1..] its parameter names; `ids`
    // receives the member's DISPID and the parameters' positions. riid must be
    // IID_NULL.
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
    // Slot 6. Calls member `id`; `result` (may be null) receives the
    // [out,retval] value. On a type mismatch *argError is the index in
    // rgvarg of the offending argument.
    virtual HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* exception, UINT* argError) = 0;

protected:
    ~IDispatch() = default;
};

inline constexpr const Guid& IID_IDispatch = IDispatch::kIid;

}  // namespace orv::com
