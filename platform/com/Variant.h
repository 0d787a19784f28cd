#pragma once
// VARIANT: the tagged value that late-bound (IDispatch) calls carry.
// The runtime understands the types the suite's interfaces use: 32-bit
// integers (VT_I4, VT_INT), strings (VT_BSTR), interface pointers
// (VT_DISPATCH, VT_UNKNOWN), VT_EMPTY, VT_BOOL and smaller integers on input,
// and the by-reference form (VT_BYREF | type) of each, including
// VT_BYREF | VT_VARIANT.

#include "platform/com/ComTypes.h"
#include "platform/com/HResult.h"

namespace orv::com {

class IUnknown;
class IDispatch;

inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_NULL = 1;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_DISPATCH = 9;
inline constexpr VARTYPE VT_ERROR = 10;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_VARIANT = 12;
inline constexpr VARTYPE VT_UNKNOWN = 13;
inline constexpr VARTYPE VT_I1 = 16;
inline constexpr VARTYPE VT_UI1 = 17;
inline constexpr VARTYPE VT_UI2 = 18;
inline constexpr VARTYPE VT_UI4 = 19;
inline constexpr VARTYPE VT_INT = 22;
inline constexpr VARTYPE VT_UINT = 23;
inline constexpr VARTYPE VT_BYREF = 0x4000;
inline constexpr VARTYPE VT_TYPEMASK = 0x0FFF;

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONG lVal;  // VT_I4
        INT intVal;  // VT_INT
        SHORT iVal;  // VT_I2
        signed char cVal;  // VT_I1
        BYTE bVal;  // VT_UI1
        USHORT uiVal;  // VT_UI2
        ULONG ulVal;  // VT_UI4
        UINT uintVal;  // VT_UINT
        VARIANT_BOOL boolVal;  // VT_BOOL
        SCODE scode;  // VT_ERROR
        BSTR bstrVal;  // VT_BSTR
        IUnknown* punkVal;  // VT_UNKNOWN
        IDispatch* pdispVal;  // VT_DISPATCH
        LONG* plVal;  // VT_BYREF | VT_I4
        INT* pintVal;  // VT_BYREF | VT_INT
        BSTR* pbstrVal;  // VT_BYREF | VT_BSTR
        IUnknown** ppunkVal;  // VT_BYREF | VT_UNKNOWN
        IDispatch** ppdispVal;  // VT_BYREF | VT_DISPATCH
        VARIANT* pvarVal;  // VT_BYREF | VT_VARIANT
        void* byref;  // any other VT_BYREF form
    };
};

// Makes `v` VT_EMPTY without freeing anything it held.
void VariantInit(VARIANT* v);
// Frees what `v` owns (a BSTR, a reference) and makes it VT_EMPTY; by-reference
// forms own nothing. DISP_E_BADVARTYPE for a type this runtime does not know
// (`v` is then left as it is).
HRESULT VariantClear(VARIANT* v);
// Clears `dest`, then copies `src` into it (a new BSTR, an added reference).
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// Converts `src` (a by-reference form is read through) to `type`, one of
// VT_I4, VT_INT, VT_BSTR, VT_BOOL, VT_EMPTY, VT_UNKNOWN or VT_DISPATCH, into
// `dest` (which may be `src`). Integers from strings: optional blanks, sign,
// decimal digits; DISP_E_OVERFLOW out of range, DISP_E_TYPEMISMATCH for other
// text. VT_EMPTY becomes 0 or an empty string. `dest` is untouched on failure.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE type);

}  // namespace orv::com
