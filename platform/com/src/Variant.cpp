/*
 * Implements the VARIANT helpers of the COM runtime: initialising, clearing, copying and
 * converting a small set of value types. Clear and copy accept the types in isKnownValueType or
 * any by-reference VARIANT, which they treat as a plain value with nothing to release.
 * VariantChangeType reads the source through borrowValue, which follows one VT_BYREF level without
 * taking ownership. It then builds the result with integerOf or textOf, and only after that clears
 * and overwrites the destination, so dest and src may be the same VARIANT.
 */
#include "platform/com/Variant.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/com/Bstr.h"
#include "platform/com/Dispatch.h"

namespace orv::com {

namespace {

// The value types that VariantClear and VariantCopy can release or duplicate; any other type
// without VT_BYREF makes them return DISP_E_BADVARTYPE.
bool isKnownValueType(VARTYPE t) {
    switch (t) {
        case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_BSTR: case VT_DISPATCH:
        case VT_ERROR: case VT_BOOL: case VT_UNKNOWN: case VT_I1: case VT_UI1: case VT_UI2:
        case VT_UI4: case VT_INT: case VT_UINT:
            return true;
        default:
            return false;
    }
}

// Reads through one level of VT_BYREF into a by-value copy that borrows (does
// not own) any BSTR or interface pointer.
HRESULT borrowValue(const VARIANT* src, VARIANT& out) {
    // out is reset first, so every error return leaves it VT_EMPTY.
    VariantInit(&out);
    if (!(src->vt & VT_BYREF)) {
        out = *src;
        return S_OK;
    }
    if (!src->byref) return E_POINTER;
    const VARTYPE base = src->vt & VT_TYPEMASK;
    switch (base) {
        case VT_VARIANT: {
            const VARIANT* inner = src->pvarVal;
            if (inner->vt & VT_BYREF) return DISP_E_TYPEMISMATCH;  // one level only
            out = *inner;
            return S_OK;
        }
        // Each case copies the pointed-to value into the matching field; for BSTR and interface
        // pointers only the pointer is copied, with no AddRef or new string, so the caller must
        // not clear out.
        case VT_I4: out.vt = VT_I4; out.lVal = *src->plVal; return S_OK;
        case VT_INT: out.vt = VT_INT; out.intVal = *src->pintVal; return S_OK;
        case VT_I2: out.vt = VT_I2; out.iVal = *static_cast<SHORT*>(src->byref); return S_OK;
        case VT_I1: out.vt = VT_I1; out.cVal = *static_cast<signed char*>(src->byref); return S_OK;
        case VT_UI1: out.vt = VT_UI1; out.bVal = *static_cast<BYTE*>(src->byref); return S_OK;
        case VT_UI2: out.vt = VT_UI2; out.uiVal = *static_cast<USHORT*>(src->byref); return S_OK;
        case VT_UI4: out.vt = VT_UI4; out.ulVal = *static_cast<ULONG*>(src->byref); return S_OK;
        case VT_UINT: out.vt = VT_UINT; out.uintVal = *static_cast<UINT*>(src->byref); return S_OK;
        case VT_BOOL: out.vt = VT_BOOL; out.boolVal = *static_cast<VARIANT_BOOL*>(src->byref); return S_OK;
        case VT_BSTR: out.vt = VT_BSTR; out.bstrVal = *src->pbstrVal; return S_OK;
        case VT_UNKNOWN: out.vt = VT_UNKNOWN; out.punkVal = *src->ppunkVal; return S_OK;
        case VT_DISPATCH: out.vt = VT_DISPATCH; out.pdispVal = *src->ppdispVal; return S_OK;
        default: return DISP_E_BADVARTYPE;
    }
}

// Widens every accepted type to int64 with no range check, leaving narrowing to the caller;
// VT_EMPTY counts as 0 and a true VT_BOOL as -1.
HRESULT integerOf(const VARIANT& v, std::int64_t& out) {
    switch (v.vt) {
        case VT_EMPTY: out = 0; return S_OK;
        case VT_I1: out = v.cVal; return S_OK;
        case VT_I2: out = v.iVal; return S_OK;
        case VT_I4: out = v.lVal; return S_OK;
        case VT_INT: out = v.intVal; return S_OK;
        case VT_UI1: out = v.bVal; return S_OK;
        case VT_UI2: out = v.uiVal; return S_OK;
        case VT_UI4: out = v.ulVal; return S_OK;
        case VT_UINT: out = v.uintVal; return S_OK;
        case VT_BOOL: out = v.boolVal ? -1 : 0; return S_OK;
        // Text is trimmed of spaces and tabs, and one leading '+' is dropped, while from_chars
        // handles '-' itself. For example, " +42 " gives 42; "++5", "4x" and blank text give
        // DISP_E_TYPEMISMATCH; a number beyond int64 gives DISP_E_OVERFLOW.
        case VT_BSTR: {
            std::string text = utf8FromBstr(v.bstrVal);
            std::size_t b = text.find_first_not_of(" \t");
            std::size_t e = text.find_last_not_of(" \t");
            if (b == std::string::npos) return DISP_E_TYPEMISMATCH;
            std::string_view digits(text.data() + b, e - b + 1);
            if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
            if (digits.empty() || digits.front() == '+') return DISP_E_TYPEMISMATCH;
            std::int64_t value = 0;
            auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            if (ec == std::errc::result_out_of_range) return DISP_E_OVERFLOW;
            if (ec != std::errc() || ptr != digits.data() + digits.size()) return DISP_E_TYPEMISMATCH;
            out = value;
            return S_OK;
        }
        default: return DISP_E_TYPEMISMATCH;
    }
}

// BSTRs become UTF-8 and booleans "True" or "False"; every other type goes through integerOf, so
// whatever it refuses is refused here too.
HRESULT textOf(const VARIANT& v, std::string& out) {
    std::int64_t n;
    switch (v.vt) {
        case VT_EMPTY: out.clear(); return S_OK;
        case VT_BSTR: out = utf8FromBstr(v.bstrVal); return S_OK;
        case VT_BOOL: out = v.boolVal ? "True" : "False"; return S_OK;
        default:
            if (FAILED(integerOf(v, n))) return DISP_E_TYPEMISMATCH;
            out = std::to_string(n);
            return S_OK;
    }
}

}  // namespace

void VariantInit(VARIANT* v) {
    v->vt = VT_EMPTY;
    v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
    v->byref = nullptr;
}

HRESULT VariantClear(VARIANT* v) {
    if (!v) return E_INVALIDARG;
    // By-reference VARIANTs pass this check and release nothing: only an exact VT_BSTR, VT_UNKNOWN
    // or VT_DISPATCH owns a resource.
    if (!(v->vt & VT_BYREF) && !isKnownValueType(v->vt)) return DISP_E_BADVARTYPE;
    if (v->vt == VT_BSTR) SysFreeString(v->bstrVal);
    else if (v->vt == VT_UNKNOWN && v->punkVal) v->punkVal->Release();
    else if (v->vt == VT_DISPATCH && v->pdispVal) v->pdispVal->Release();
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
    if (!dest || !src) return E_INVALIDARG;
    // Self-copy returns at once, because clearing dest first would free the very value being
    // copied.
    if (dest == src) return S_OK;
    if (!(src->vt & VT_BYREF) && !isKnownValueType(src->vt)) return DISP_E_BADVARTYPE;
    // The copy, with its own BSTR or reference, is made before dest is cleared, so an allocation
    // failure leaves dest untouched; null BSTRs and by-reference values are copied as they stand.
    VARIANT copy = *src;
    if (src->vt == VT_BSTR && src->bstrVal) {
        copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
        if (!copy.bstrVal) return E_OUTOFMEMORY;
    } else if (src->vt == VT_UNKNOWN && src->punkVal) {
        src->punkVal->AddRef();
    } else if (src->vt == VT_DISPATCH && src->pdispVal) {
        src->pdispVal->AddRef();
    }
    const HRESULT hr = VariantClear(dest);
    if (FAILED(hr)) {
        VariantClear(&copy);
        return hr;
    }
    *dest = copy;
    return S_OK;
}

// flags is ignored. Any target other than the cases below gives DISP_E_BADVARTYPE, and every
// failure returns before dest is changed.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT /*flags*/, VARTYPE type) {
    if (!dest || !src) return E_INVALIDARG;
    VARIANT value;
    HRESULT hr = borrowValue(src, value);
    if (FAILED(hr)) return hr;

    VARIANT result;
    VariantInit(&result);
    switch (type) {
        case VT_I4:
        case VT_INT: {
            std::int64_t n;
            if (FAILED(hr = integerOf(value, n))) return hr;
            // The range is checked after widening, so "99999999999" passes integerOf but ends here
            // in DISP_E_OVERFLOW.
            if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
                return DISP_E_OVERFLOW;
            result.vt = type;
            result.lVal = static_cast<LONG>(n);
            break;
        }
        case VT_BOOL: {
            std::int64_t n;
            if (FAILED(hr = integerOf(value, n))) return hr;
            result.vt = VT_BOOL;
            // Any nonzero number, including the -1 that integerOf gives for true, becomes
            // VARIANT_TRUE.
            result.boolVal = n ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        }
        case VT_BSTR: {
            std::string text;
            if (FAILED(hr = textOf(value, text))) return hr;
            result.vt = VT_BSTR;
            // A BSTR source is duplicated unit by unit rather than through its UTF-8 text, so its
            // exact units and length survive. A null BSTR becomes an allocated empty string.
            if (value.vt == VT_BSTR) {
                result.bstrVal = value.bstrVal ? SysAllocStringLen(value.bstrVal, SysStringLen(value.bstrVal))
                                               : SysAllocStringLen(nullptr, 0);
            } else {
                result.bstrVal = bstrFromUtf8(text);
            }
            if (!result.bstrVal) return E_OUTOFMEMORY;
            break;
        }
        case VT_EMPTY:
            break;
        case VT_UNKNOWN:
        case VT_DISPATCH: {
            // An empty source becomes a null interface pointer of the requested type.
            if (value.vt == VT_EMPTY) {
                result.vt = type;
                result.punkVal = nullptr;
                break;
            }
            if (value.vt != VT_UNKNOWN && value.vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
            IUnknown* unk = value.vt == VT_UNKNOWN ? value.punkVal : static_cast<IUnknown*>(value.pdispVal);
            result.vt = type;
            if (!unk) {
                result.punkVal = nullptr;
            } else if (type == VT_UNKNOWN) {
                // The borrowed pointer gets its own reference, because result will own it once it
                // is stored in dest.
                unk->AddRef();
                result.punkVal = unk;
            } else {
                void* disp = nullptr;
                // QueryInterface returns a pointer that already holds a reference; an object
                // without IDispatch is a type mismatch.
                if (FAILED(unk->QueryInterface(IDispatch::kIid, &disp))) return DISP_E_TYPEMISMATCH;
                result.pdispVal = static_cast<IDispatch*>(disp);
            }
            break;
        }
        default:
            return DISP_E_BADVARTYPE;
    }
    // Only now is the destination released: it may be the source.
    if (FAILED(hr = VariantClear(dest))) {
        VariantClear(&result);
        return hr;
    }
    *dest = result;
    return S_OK;
}

}  // namespace orv::com
