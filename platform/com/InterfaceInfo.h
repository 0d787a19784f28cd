#pragma once
// Type-library metadata of one interface: its methods in slot order, each with
// its DISPID, its parameter names and directions, and a call thunk made from
// a pointer to the interface's own member function. A generic IDispatch
// (DispatchImpl.h) answers GetIDsOfNames and Invoke from it, and a server's
// type-library registration lists it; the C++ vtable stays the interface
// class itself, so each method is declared once and only named here.
//
// An interface publishes its metadata as a static member:
//
//   class IEcho : public IDispatch {
//   public:
//       static constexpr Guid kIid = Guid::parse("{...}");
//       using BaseInterface = IDispatch;
//       virtual HRESULT setName(BSTR __name) = 0;                        // slot 7
//       virtual HRESULT add(INT __a, INT __b, INT* __soma) = 0;          // slot 8
//       static const InterfaceInfo& typeInfo() {
//           using namespace orv::com::param;
//           static const InterfaceInfo info = describeInterface<IEcho>("IEcho", {
//               method<&IEcho::setName>("setName", 1, in("__name")),
//               method<&IEcho::add>("add", 2, in("__a"), in("__b"), retval("__soma")),
//           });
//           return info;
//       }
//   };
//
// Parameter types understood: INT/LONG (32-bit), BSTR, interface pointers
// (I* in; I** out or retval), INT* and BSTR* (out, in/out, retval or
// unmarked). A parameter's direction is checked against its C++ type at
// compile time, as is the number of names against the number of parameters.
// An [out,retval] parameter must come last.

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Guid.h"
#include "platform/com/Variant.h"

namespace orv::com {

enum class ParamDirection : unsigned char {
    In,        // [in]
    Out,       // [out]
    InOut,     // [in, out]
    Retval,    // [out, retval]
    Unmarked,  // a pointer declared without direction attributes (IDL reads it as [in]);
               // late-bound callers pass it by reference, like [in, out]
};

struct ParamInfo {
    std::string name;
    ParamDirection direction = ParamDirection::In;
    VARTYPE type = VT_EMPTY;  // VT_I4, VT_INT, VT_BSTR, VT_DISPATCH or VT_UNKNOWN
    bool byRef = false;       // a pointer parameter (INT*, BSTR*, I**)
    const Guid* interfaceId = nullptr;  // for interface parameters

    // Whether a late-bound caller supplies this parameter (everything but the retval).
    bool isArgument() const { return direction != ParamDirection::Retval; }
    // Whether the call gives a value back through it.
    bool isOutput() const { return direction != ParamDirection::In; }
};

struct MethodInfo;

// Converts the arguments in `valores` (one per parameter, the retval's slot
// being the result VARIANT), calls the member on `object` and writes the
// outputs back. Returns S_OK when the call took place, its result in
// *callResult; otherwise the conversion failure, with the parameter's index
// in *failedParam.
using InvokeThunk = HRESULT (*)(void* object, VARIANT* const* valores, const ParamInfo* params,
                                std::size_t* failedParam, HRESULT* callResult);

struct MethodInfo {
    std::string name;
    DISPID dispid = DISPID_UNKNOWN;
    std::vector<ParamInfo> params;  // declaration order; a retval is last
    InvokeThunk invoke = nullptr;
    const Guid* ownerIid = nullptr;  // the interface whose member the thunk calls

    bool hasRetval() const { return !params.empty() && params.back().direction == ParamDirection::Retval; }
    std::size_t argumentCount() const { return params.size() - (hasRetval() ? 1 : 0); }
};

class InterfaceInfo {
public:
    // Checks the table: every method is a member of this interface, DISPIDs
    // and names (compared without case) are unique. Throws std::logic_error
    // naming the fault otherwise: a table fault is a build-time mistake.
    InterfaceInfo(std::string name, const Guid& iid, bool dual, std::vector<MethodInfo> methods);

    const std::string& name() const { return name_; }
    const Guid& iid() const { return iid_; }
    bool isDual() const { return dual_; }
    const std::vector<MethodInfo>& methods() const { return methods_; }  // slot order

    const MethodInfo* findByDispid(DISPID id) const;
    // Case-insensitive, as late-bound names are.
    const MethodInfo* findByName(std::string_view utf8Name) const;

private:
    std::string name_;
    Guid iid_;
    bool dual_;
    std::vector<MethodInfo> methods_;
    std::unordered_map<DISPID, std::size_t> byDispid_;
    std::unordered_map<std::string, std::size_t> byName_;  // folded name
};

// ---------------------------------------------------------------------------
// Table builders.

namespace param {
template <ParamDirection D>
struct ParamDecl {
    std::string_view name;
    VARTYPE type = VT_EMPTY;  // VT_INT to describe an integer as INT rather than I4
};
constexpr ParamDecl<ParamDirection::In> in(std::string_view name, VARTYPE type = VT_EMPTY) { return {name, type}; }
constexpr ParamDecl<ParamDirection::Out> out(std::string_view name, VARTYPE type = VT_EMPTY) { return {name, type}; }
constexpr ParamDecl<ParamDirection::InOut> inOut(std::string_view name, VARTYPE type = VT_EMPTY) { return {name, type}; }
constexpr ParamDecl<ParamDirection::Retval> retval(std::string_view name, VARTYPE type = VT_EMPTY) { return {name, type}; }
constexpr ParamDecl<ParamDirection::Unmarked> unmarked(std::string_view name, VARTYPE type = VT_EMPTY) {
    return {name, type};
}
}  // namespace param

namespace detail {

// Non-template conversion steps, shared by every thunk (Dispatch.cpp).
HRESULT argumentToInt(const VARIANT* slot, INT& value);
// Borrows the argument's BSTR when it is one; otherwise converts into `owned`.
HRESULT argumentToBstr(const VARIANT* slot, BSTR& value, VARIANT& owned);
// Gives the argument's object as interface `iid` with a reference added (null for none).
HRESULT argumentToInterface(const VARIANT* slot, const Guid& iid, void** value);
// Points `target` at the caller's storage for an INT or BSTR output,
// converting a VT_BYREF|VT_VARIANT in place.
HRESULT intOutputTarget(VARIANT* slot, ParamDirection direction, INT*& target);
HRESULT bstrOutputTarget(VARIANT* slot, ParamDirection direction, BSTR*& target);
// Checks an interface output slot and clears a VT_BYREF|VT_VARIANT target.
HRESULT interfaceOutputCheck(VARIANT* slot, ParamDirection direction, bool isDispatch);
void storeInterfaceOutput(VARIANT* slot, ParamDirection direction, IUnknown* unknown, IDispatch* dispatch);

template <class A>
struct ArgTraits {
    static constexpr bool supported = false;
};

template <>
struct ArgTraits<INT> {
    static constexpr bool supported = true;
    static constexpr VARTYPE type = VT_I4;
    static constexpr bool byRef = false;
    static constexpr bool allows(ParamDirection d) { return d == ParamDirection::In || d == ParamDirection::Unmarked; }
    struct Holder {
        INT value = 0;
        HRESULT prepare(const ParamInfo&, VARIANT* slot) { return argumentToInt(slot, value); }
        INT get() { return value; }
        void finish(bool, const ParamInfo&, VARIANT*) {}
    };
};

template <>
struct ArgTraits<BSTR> {
    static constexpr bool supported = true;
    static constexpr VARTYPE type = VT_BSTR;
    static constexpr bool byRef = false;
    static constexpr bool allows(ParamDirection d) { return d == ParamDirection::In || d == ParamDirection::Unmarked; }
    struct Holder {
        BSTR value = nullptr;
        VARIANT owned{};
        Holder() { VariantInit(&owned); }
        Holder(const Holder&) = delete;
        ~Holder() { VariantClear(&owned); }
        HRESULT prepare(const ParamInfo&, VARIANT* slot) { return argumentToBstr(slot, value, owned); }
        BSTR get() { return value; }
        void finish(bool, const ParamInfo&, VARIANT*) {}
    };
};

template <class I>
    requires std::is_base_of_v<IUnknown, I>
struct ArgTraits<I*> {
    static constexpr bool supported = true;
    static constexpr VARTYPE type = std::is_base_of_v<IDispatch, I> ? VT_DISPATCH : VT_UNKNOWN;
    static constexpr bool byRef = false;
    static constexpr bool allows(ParamDirection d) { return d == ParamDirection::In || d == ParamDirection::Unmarked; }
    struct Holder {
        ComPtr<I> value;
        HRESULT prepare(const ParamInfo&, VARIANT* slot) { return argumentToInterface(slot, I::kIid, value.putVoid()); }
        I* get() { return value.get(); }
        void finish(bool, const ParamInfo&, VARIANT*) {}
    };
};

template <>
struct ArgTraits<INT*> {
    static constexpr bool supported = true;
    static constexpr VARTYPE type = VT_I4;
    static constexpr bool byRef = true;
    static constexpr bool allows(ParamDirection d) { return d != ParamDirection::In; }
    struct Holder {
        INT retvalValue = 0;
        INT* target = nullptr;
        HRESULT prepare(const ParamInfo& p, VARIANT* slot) {
            if (p.direction == ParamDirection::Retval) {
                target = &retvalValue;
                return S_OK;
            }
            return intOutputTarget(slot, p.direction, target);
        }
        INT* get() { return target; }
        void finish(bool ok, const ParamInfo& p, VARIANT* slot) {
            if (ok && p.direction == ParamDirection::Retval) {
                slot->vt = p.type;
                slot->lVal = retvalValue;
            }
        }
    };
};

template <>
struct ArgTraits<BSTR*> {
    static constexpr bool supported = true;
    static constexpr VARTYPE type = VT_BSTR;
    static constexpr bool byRef = true;
    static constexpr bool allows(ParamDirection d) { return d != ParamDirection::In; }
    struct Holder {
        BSTR retvalValue = nullptr;
        BSTR* target = nullptr;
        bool isRetval = false;
        Holder() = default;
        Holder(const Holder&) = delete;
        // A failing member may still have left a string behind.
        ~Holder() { SysFreeString(retvalValue); }
        HRESULT prepare(const ParamInfo& p, VARIANT* slot) {
            if (p.direction == ParamDirection::Retval) {
                target = &retvalValue;
                return S_OK;
            }
            return bstrOutputTarget(slot, p.direction, target);
        }
        BSTR* get() { return target; }
        void finish(bool ok, const ParamInfo& p, VARIANT* slot) {
            if (ok && p.direction == ParamDirection::Retval) {
                slot->vt = VT_BSTR;
                slot->bstrVal = std::exchange(retvalValue, nullptr);
            }
        }
    };
};

template <class I>
    requires std::is_base_of_v<IUnknown, I>
struct ArgTraits<I**> {
    static constexpr bool supported = true;
    static constexpr bool isDispatch = std::is_base_of_v<IDispatch, I>;
    static constexpr VARTYPE type = isDispatch ? VT_DISPATCH : VT_UNKNOWN;
    static constexpr bool byRef = true;
    // An [in, out] interface pointer would need the callee to release the
    // incoming reference; the suite's interfaces have none.
    static constexpr bool allows(ParamDirection d) {
        return d == ParamDirection::Out || d == ParamDirection::Retval;
    }
    struct Holder {
        I* value = nullptr;
        Holder() = default;
        Holder(const Holder&) = delete;
        ~Holder() {
            if (value) value->Release();
        }
        HRESULT prepare(const ParamInfo& p, VARIANT* slot) {
            if (p.direction == ParamDirection::Retval) return S_OK;
            return interfaceOutputCheck(slot, p.direction, isDispatch);
        }
        I** get() { return &value; }
        void finish(bool ok, const ParamInfo& p, VARIANT* slot) {
            if (!ok) return;
            I* result = std::exchange(value, nullptr);
            IDispatch* asDispatch = nullptr;
            if constexpr (isDispatch) asDispatch = result;
            storeInterfaceOutput(slot, p.direction, result, asDispatch);
        }
    };
};

template <class F>
struct MemberTraits;

template <class C, class... A>
struct MemberTraits<HRESULT (C::*)(A...)> {
    using Class = C;
    static constexpr std::size_t arity = sizeof...(A);
    template <std::size_t K>
    using Arg = std::tuple_element_t<K, std::tuple<A...>>;

    template <auto F, std::size_t... K>
    static HRESULT call(C* self, VARIANT* const* valores, const ParamInfo* params, std::size_t* failed,
                        HRESULT* callResult, std::index_sequence<K...>) {
        std::tuple<typename ArgTraits<A>::Holder...> holders;
        HRESULT hr = S_OK;
        // Both stay unused for a method without parameters.
        [[maybe_unused]] auto prepare = [&](auto& holder, std::size_t k) {
            if (FAILED(hr)) return;
            hr = holder.prepare(params[k], valores[k]);
            if (FAILED(hr)) *failed = k;
        };
        (prepare(std::get<K>(holders), K), ...);
        if (FAILED(hr)) return hr;
        *callResult = (self->*F)(std::get<K>(holders).get()...);
        [[maybe_unused]] const bool ok = SUCCEEDED(*callResult);
        (std::get<K>(holders).finish(ok, params[K], valores[K]), ...);
        return S_OK;
    }
};

template <auto F>
HRESULT invokeMember(void* object, VARIANT* const* valores, const ParamInfo* params, std::size_t* failed,
                     HRESULT* callResult) {
    using T = MemberTraits<decltype(F)>;
    return T::template call<F>(static_cast<typename T::Class*>(object), valores, params, failed, callResult,
                               std::make_index_sequence<T::arity>{});
}

template <class A, ParamDirection D>
ParamInfo describeParam(const param::ParamDecl<D>& paramDecl) {
    using Traits = ArgTraits<A>;
    ParamInfo p;
    p.name = std::string(paramDecl.name);
    p.direction = D;
    p.type = Traits::type;
    if (paramDecl.type == VT_INT && Traits::type == VT_I4) p.type = VT_INT;
    p.byRef = Traits::byRef;
    if constexpr (std::is_pointer_v<A> && std::is_base_of_v<IUnknown, std::remove_pointer_t<A>>)
        p.interfaceId = &std::remove_pointer_t<A>::kIid;
    if constexpr (std::is_pointer_v<A> && std::is_pointer_v<std::remove_pointer_t<A>> &&
                  std::is_base_of_v<IUnknown, std::remove_pointer_t<std::remove_pointer_t<A>>>)
        p.interfaceId = &std::remove_pointer_t<std::remove_pointer_t<A>>::kIid;
    return p;
}

template <class Traits, std::size_t... K, ParamDirection... D>
std::vector<ParamInfo> describeParams(std::index_sequence<K...>, const param::ParamDecl<D>&... decls) {
    return {describeParam<typename Traits::template Arg<K>>(decls)...};
}

template <class Traits, std::size_t... K, std::size_t N>
constexpr bool directionsFit(std::index_sequence<K...>, const std::array<ParamDirection, N>& directions) {
    return (ArgTraits<typename Traits::template Arg<K>>::allows(directions[K]) && ...);
}

template <class Traits, std::size_t... K>
constexpr bool typesSupported(std::index_sequence<K...>) {
    return (ArgTraits<typename Traits::template Arg<K>>::supported && ...);
}

template <ParamDirection... D>
constexpr bool retvalIsLast() {
    constexpr ParamDirection all[] = {D..., ParamDirection::In};
    for (std::size_t i = 0; i + 1 < sizeof...(D); ++i)
        if (all[i] == ParamDirection::Retval) return false;
    return true;
}

}  // namespace detail

// One method of an interface table: `F` is a pointer to the interface's member
// function (it calls through the vtable); `params` name every parameter in
// order with its direction.
template <auto F, ParamDirection... D>
MethodInfo method(std::string_view name, DISPID dispid, const param::ParamDecl<D>&... params) {
    using Traits = detail::MemberTraits<decltype(F)>;
    using Seq = std::make_index_sequence<Traits::arity>;
    static_assert(sizeof...(D) == Traits::arity, "name every parameter of the method, in order");
    static_assert(detail::typesSupported<Traits>(Seq{}),
                  "a parameter type that late-bound calls cannot carry (use INT, BSTR, interface pointers)");
    static_assert(detail::directionsFit<Traits>(Seq{}, std::array<ParamDirection, sizeof...(D)>{D...}),
                  "a direction that does not fit its parameter's type (in: values; out/retval: pointers)");
    static_assert(detail::retvalIsLast<D...>(), "[out,retval] must be the last parameter");
    MethodInfo m;
    m.name = std::string(name);
    m.dispid = dispid;
    m.params = detail::describeParams<Traits>(Seq{}, params...);
    m.invoke = &detail::invokeMember<F>;
    m.ownerIid = &Traits::Class::kIid;
    return m;
}

template <class I>
InterfaceInfo describeInterface(std::string name, std::vector<MethodInfo> methods) {
    return InterfaceInfo(std::move(name), I::kIid, std::is_base_of_v<IDispatch, I>, std::move(methods));
}

}  // namespace orv::com
