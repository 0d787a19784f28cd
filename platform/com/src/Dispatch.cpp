// The generic IDispatch: metadata lookups, argument conversions and Invoke.

#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "platform/com/DispatchImpl.h"
#include "platform/com/InterfaceInfo.h"
#include "platform/com/Object.h"
#include "platform/com/TypeInfo.h"
#include "CaseFold.h"

namespace orv::com {

// ---------------------------------------------------------------------------
// InterfaceInfo

InterfaceInfo::InterfaceInfo(std::string name, const Guid& iid, bool dual, std::vector<MethodInfo> methods)
    : name_(std::move(name)), iid_(iid), dual_(dual), methods_(std::move(methods)) {
    // Checks every method on construction: it must belong to this interface's IID, and its DISPID
    // and its case-folded name must each be unused. Both maps store indexes into methods_ rather
    // than pointers.
    for (std::size_t i = 0; i < methods_.size(); ++i) {
        const MethodInfo& m = methods_[i];
        if (!m.ownerIid || *m.ownerIid != iid_)
            throw std::logic_error(name_ + "::" + m.name + " is not a member of " + name_);
        if (!byDispid_.emplace(m.dispid, i).second)
            throw std::logic_error(name_ + ": DISPID " + std::to_string(m.dispid) + " is used twice");
        // Names are keyed by their folded form, so two members spelled alike apart from case count
        // as a duplicate.
        if (!byName_.emplace(detail::foldCase(m.name), i).second)
            throw std::logic_error(name_ + ": the name " + m.name + " is used twice");
    }
}

const MethodInfo* InterfaceInfo::findByDispid(DISPID id) const {
    auto it = byDispid_.find(id);
    return it == byDispid_.end() ? nullptr : &methods_[it->second];
}

const MethodInfo* InterfaceInfo::findByName(std::string_view utf8Name) const {
    // The wanted name is folded the same way, so the lookup ignores case.
    auto it = byName_.find(detail::foldCase(utf8Name));
    return it == byName_.end() ? nullptr : &methods_[it->second];
}

// ---------------------------------------------------------------------------
// Argument conversions used by the thunks.

namespace detail {

namespace {
// Matches only the exact by-reference type; a VT_I4 value passed by value does not match.
bool isByRef(const VARIANT* v, VARTYPE base) { return v->vt == (VT_BYREF | base); }
}  // namespace

// Accepts anything VariantChangeType can turn into VT_I4, including strings and by-reference
// forms; every failure other than overflow is reported as a type mismatch.
HRESULT argumentToInt(const VARIANT* slot, INT& value) {
    VARIANT converted;
    VariantInit(&converted);
    const HRESULT hr = VariantChangeType(&converted, slot, 0, VT_I4);
    if (FAILED(hr)) return hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH;
    value = converted.lVal;
    return S_OK;
}

// The first three forms borrow the caller's string without copying. Only the conversion path
// allocates, into `owned`, which the caller has to clear once the call is done.
HRESULT argumentToBstr(const VARIANT* slot, BSTR& value, VARIANT& owned) {
    if (slot->vt == VT_BSTR) {
        value = slot->bstrVal;
        return S_OK;
    }
    if (isByRef(slot, VT_BSTR) && slot->pbstrVal) {
        value = *slot->pbstrVal;
        return S_OK;
    }
    if (isByRef(slot, VT_VARIANT) && slot->pvarVal && slot->pvarVal->vt == VT_BSTR) {
        value = slot->pvarVal->bstrVal;
        return S_OK;
    }
    const HRESULT hr = VariantChangeType(&owned, slot, 0, VT_BSTR);
    if (FAILED(hr)) return hr == E_OUTOFMEMORY ? hr : DISP_E_TYPEMISMATCH;
    value = owned.bstrVal;
    return S_OK;
}

// Converts through VT_UNKNOWN, then asks that object for `iid`. The temporary VARIANT is cleared
// afterwards, so only what QueryInterface returned in *value stays with the caller.
HRESULT argumentToInterface(const VARIANT* slot, const Guid& iid, void** value) {
    *value = nullptr;
    VARIANT unknown;
    VariantInit(&unknown);
    if (FAILED(VariantChangeType(&unknown, slot, 0, VT_UNKNOWN))) return DISP_E_TYPEMISMATCH;
    if (!unknown.punkVal) return S_OK;  // a null object is a valid argument
    const HRESULT hr = unknown.punkVal->QueryInterface(iid, value);
    VariantClear(&unknown);
    return FAILED(hr) ? DISP_E_TYPEMISMATCH : S_OK;
}

// Gives the member a pointer into the caller's storage. VT_BYREF with VT_I4 or VT_INT both use
// plVal, because the two share the union slot.
HRESULT intOutputTarget(VARIANT* slot, ParamDirection direction, INT*& target) {
    if ((isByRef(slot, VT_I4) || isByRef(slot, VT_INT)) && slot->plVal) {
        target = slot->plVal;
        return S_OK;
    }
    if (isByRef(slot, VT_VARIANT) && slot->pvarVal) {
        VARIANT* inner = slot->pvarVal;
        if (direction == ParamDirection::Out) {
            // An [out] VARIANT is cleared first, so any string or reference it held is released;
            // the member then starts from 0.
            if (FAILED(VariantClear(inner))) return DISP_E_TYPEMISMATCH;
            inner->vt = VT_I4;
            inner->lVal = 0;
        } else if (inner->vt != VT_I4 && inner->vt != VT_INT) {
            // An in/out VARIANT is converted in place so the member reads its current value as an
            // integer; this is allowed because `dest` may equal `src`.
            const HRESULT hr = VariantChangeType(inner, inner, 0, VT_I4);
            if (FAILED(hr)) return hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH;
        }
        target = &inner->lVal;
        return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
}

// Follows the same rules as intOutputTarget for strings. An [out] VARIANT is left holding a null
// BSTR for the member to fill.
HRESULT bstrOutputTarget(VARIANT* slot, ParamDirection direction, BSTR*& target) {
    if (isByRef(slot, VT_BSTR) && slot->pbstrVal) {
        target = slot->pbstrVal;
        return S_OK;
    }
    if (isByRef(slot, VT_VARIANT) && slot->pvarVal) {
        VARIANT* inner = slot->pvarVal;
        if (direction == ParamDirection::Out) {
            if (FAILED(VariantClear(inner))) return DISP_E_TYPEMISMATCH;
            inner->vt = VT_BSTR;
            inner->bstrVal = nullptr;
        } else if (inner->vt != VT_BSTR) {
            const HRESULT hr = VariantChangeType(inner, inner, 0, VT_BSTR);
            if (FAILED(hr)) return hr == E_OUTOFMEMORY ? hr : DISP_E_TYPEMISMATCH;
        }
        target = &inner->bstrVal;
        return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
}

// Runs before the member is called, to check that the slot can take an interface result. A
// by-reference IDispatch slot is accepted only when `isDispatch` is set.
HRESULT interfaceOutputCheck(VARIANT* slot, ParamDirection, bool isDispatch) {
    if (isByRef(slot, VT_UNKNOWN) && slot->ppunkVal) return S_OK;
    if (isByRef(slot, VT_DISPATCH) && slot->ppdispVal) return isDispatch ? S_OK : DISP_E_TYPEMISMATCH;
    if (isByRef(slot, VT_VARIANT) && slot->pvarVal) {
        // An [out] value replaces whatever the variable held.
        return FAILED(VariantClear(slot->pvarVal)) ? DISP_E_TYPEMISMATCH : S_OK;
    }
    return DISP_E_TYPEMISMATCH;
}

// Retval writes into the result VARIANT itself. A VARIANT target is tagged VT_DISPATCH when a
// dispatch pointer is given, otherwise VT_UNKNOWN. The pointers are stored as given, with no
// reference count changed here.
void storeInterfaceOutput(VARIANT* slot, ParamDirection direction, IUnknown* unknown, IDispatch* dispatch) {
    if (direction == ParamDirection::Retval || isByRef(slot, VT_VARIANT)) {
        VARIANT* target = direction == ParamDirection::Retval ? slot : slot->pvarVal;
        if (dispatch) {
            target->vt = VT_DISPATCH;
            target->pdispVal = dispatch;
        } else {
            target->vt = VT_UNKNOWN;
            target->punkVal = unknown;
        }
    } else if (isByRef(slot, VT_DISPATCH)) {
        *slot->ppdispVal = dispatch;
    } else {
        *slot->ppunkVal = unknown;
    }
}

}  // namespace detail

// ---------------------------------------------------------------------------
// The reduced ITypeInfo.

namespace {

// The type information here exposes only the interface metadata pointer, which it holds without
// owning.
class TypeInfoObject : public Object<TypeInfoObject, ITypeInfo> {
public:
    explicit TypeInfoObject(const InterfaceInfo* info) : info_(info) {}
    HRESULT GetInterfaceInfo(const InterfaceInfo** info) override {
        if (!info) return E_POINTER;
        *info = info_;
        return S_OK;
    }

private:
    const InterfaceInfo* info_ = nullptr;
};

// The structure is zeroed first so every field not set below reads as zero. The description is
// describeHResult's text, the hex code with its name when known.
void fillException(EXCEPINFO* exception, const InterfaceInfo& info, HRESULT failure) {
    if (!exception) return;
    std::memset(exception, 0, sizeof *exception);
    exception->scode = failure;
    exception->bstrSource = bstrFromUtf8(info.name());
    exception->bstrDescription = bstrFromUtf8(describeHResult(failure));
}

}  // namespace

// Only one type description exists, at index 0.
HRESULT dispatchGetTypeInfo(InterfaceInfoSource source, UINT index, ITypeInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    try {
        return TypeInfoObject::create(info, &source());
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// The first name is a member name; any further names are that member's parameter names.
HRESULT dispatchGetIDsOfNames(InterfaceInfoSource source, REFIID riid, LPOLESTR* names, UINT count,
                              DISPID* ids) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (count == 0) return S_OK;
    if (!names || !ids) return E_POINTER;
    try {
        const InterfaceInfo& info = source();
        // Every id starts as DISPID_UNKNOWN, so names that are not found keep that value.
        for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
        // A null first name is reported like an unknown one.
        const MethodInfo* m = names[0] ? info.findByName(utf8FromOleString(names[0])) : nullptr;
        if (!m) return DISP_E_UNKNOWNNAME;
        ids[0] = m->dispid;
        HRESULT hr = S_OK;
        // Parameter names map to their positions, which named arguments use.
        for (UINT i = 1; i < count; ++i) {
            const std::string wanted = detail::foldCase(utf8FromOleString(names[i]));
            for (std::size_t p = 0; p < m->argumentCount(); ++p) {
                // A parameter name maps to its position. For member "Sign" with parameters (file,
                // key), names {"Sign", "KEY"} give {Sign's DISPID, 1}.
                if (names[i] && detail::foldCase(m->params[p].name) == wanted) {
                    ids[i] = static_cast<DISPID>(p);
                    break;
                }
            }
            // Matching continues after a miss, so the names that are found still get their ids
            // while the call reports DISP_E_UNKNOWNNAME.
            if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// Finds the member by DISPID, checks the DISPPARAMS, and places each argument in a slot by
// parameter position. It then calls the member's thunk and turns argument failures and member
// failures into the matching IDispatch codes.
HRESULT dispatchInvoke(InterfaceInfoSource source, void* object, DISPID id, REFIID riid, WORD flags,
                       DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception, UINT* argError) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    const InterfaceInfo* info = nullptr;
    try {
        info = &source();
    } catch (...) {
        return E_UNEXPECTED;
    }
    const MethodInfo* m = info->findByDispid(id);
    if (!m) return DISP_E_MEMBERNOTFOUND;
    // Members are methods; script engines call a method that has a result
    // with both flags set.
    if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
    if (!params) return E_INVALIDARG;
    // The argument array must exist when there are arguments, named arguments cannot outnumber all
    // arguments, and names need their DISPID array.
    if ((params->cArgs && !params->rgvarg) || params->cNamedArgs > params->cArgs ||
        (params->cNamedArgs && !params->rgdispidNamedArgs))
        return E_INVALIDARG;
    const std::size_t arguments = m->argumentCount();
    // The count must match exactly; a missing or extra argument is refused here, not defaulted.
    if (params->cArgs != arguments) return DISP_E_BADPARAMCOUNT;

    try {
        // Slots are indexed by parameter position. There is one per parameter, including a
        // trailing retval that the caller does not pass.
        std::vector<VARIANT*> slots(m->params.size(), nullptr);
        std::vector<UINT> argIndex(m->params.size(), 0);
        const UINT positional = params->cArgs - params->cNamedArgs;
        for (UINT i = 0; i < positional; ++i) {
            // With cArgs 3 and cNamedArgs 1, two are positional: parameter 0 takes rgvarg[2] and
            // parameter 1 takes rgvarg[1]. The named one is rgvarg[0].
            const UINT at = params->cArgs - 1 - i;  // arguments are stored last to first
            slots[i] = &params->rgvarg[at];
            argIndex[i] = at;
        }
        for (UINT j = 0; j < params->cNamedArgs; ++j) {
            const DISPID position = params->rgdispidNamedArgs[j];
            // Refuses a named position outside the parameter list, and one already filled by a
            // positional or an earlier named argument. argError then names the offending named
            // argument.
            if (position < 0 || static_cast<std::size_t>(position) >= arguments || slots[position]) {
                if (argError) *argError = j;
                return DISP_E_PARAMNOTFOUND;
            }
            // Named arguments are the first cNamedArgs entries of rgvarg, in the order of
            // rgdispidNamedArgs.
            slots[position] = &params->rgvarg[j];
            argIndex[position] = j;
        }

        VARIANT discarded;
        VariantInit(&discarded);
        // With no result pointer, the value goes into `discarded`, which is cleared below so a
        // returned string or reference is freed.
        VARIANT* out = result ? result : &discarded;
        VariantInit(out);
        // The retval is always the last parameter and writes straight into the result.
        if (m->hasRetval()) slots.back() = out;

        std::size_t failed = 0;
        HRESULT callResult = S_OK;
        HRESULT hr;
        try {
            // Two codes come back. `hr` reports an argument that could not be converted, with its
            // parameter position in `failed`; `callResult` is the member's own HRESULT.
            hr = m->invoke(object, slots.data(), m->params.data(), &failed, &callResult);
        } catch (...) {
            // A member must not throw; if it does, the caller sees a failed call.
            hr = S_OK;
            callResult = E_UNEXPECTED;
        }
        VariantClear(&discarded);
        if (FAILED(hr)) {
            // argError is given as an index into rgvarg, so the parameter position is translated
            // back. A failure at the retval position, which is beyond `arguments`, leaves argError
            // untouched.
            if (argError && failed < arguments) *argError = argIndex[failed];
            return hr;
        }
        // A member failure is reported through EXCEPINFO and DISP_E_EXCEPTION, not returned as is.
        if (FAILED(callResult)) {
            fillException(exception, *info, callResult);
            return DISP_E_EXCEPTION;
        }
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace orv::com
