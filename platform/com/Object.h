#pragma once
// Object<Derived, Bases...>: the implementation of IUnknown shared by every
// COM class of the suite: reference count, QueryInterface over the
// interfaces of `Bases`, aggregation and the module count.
//
//   class CEcho : public Object<CEcho, DispatchImpl<IEcho>, IOther> {
//   public:
//       static constexpr bool kAggregatable = false;   // default true
//       HRESULT finalConstruct();                      // optional, public
//       void finalRelease();                           // optional, public
//       // optional, public: answers IIDs the map does not hold (for
//       // instance by forwarding to an aggregated inner object)
//       HRESULT queryInterfaceExtra(REFIID iid, void** object);
//       ... the interfaces' methods ...
//   };
//
// Interface map: for each base in order, the interface it is (or, for a base
// that is an implementation helper, the interface named by its `Interface`
// alias) and every interface that one extends through `BaseInterface`; the
// first base that offers an IID answers it. IUnknown is the first base's.
//
// Aggregation, as COM defines it: created with an outer unknown, the object's
// interfaces delegate QueryInterface, AddRef and Release to the outer object,
// and the outer object holds the inner, non-delegating IUnknown that creation
// returns (creation must then ask for IUnknown).

#include <atomic>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/com/ComPtr.h"
#include "platform/com/Guarded.h"
#include "platform/com/ModuleCount.h"
#include "platform/com/Unknown.h"

namespace orv::com {

namespace detail {

template <class B>
struct InterfaceOfBase {
    using type = B;
};
template <class B>
    requires requires { typename B::Interface; }
struct InterfaceOfBase<B> {
    using type = typename B::Interface;
};

// Looks for `iid` along I and the interfaces it extends; `self` is the I part.
template <class I>
bool findInterface(I* self, REFIID iid, void** object) {
    static_assert(std::is_base_of_v<IUnknown, I>, "a COM interface derives from IUnknown");
    if (iid == I::kIid) {
        *object = self;
        return true;
    }
    if constexpr (requires { typename I::BaseInterface; }) {
        using Base = typename I::BaseInterface;
        static_assert(I::kIid != Base::kIid, "the interface declares no kIid of its own");
        return findInterface<Base>(static_cast<Base*>(self), iid, object);
    } else {
        return false;
    }
}

}  // namespace detail

template <class Derived, class... Bases>
class Object : public Bases... {
    static_assert(sizeof...(Bases) > 0, "an object implements at least one interface");

public:
    static constexpr bool kAggregatable = true;

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (outer_) return outer_->QueryInterface(iid, object);
        return internalQueryInterface(iid, object);
    }
    ULONG AddRef() override { return outer_ ? outer_->AddRef() : internalAddRef(); }
    ULONG Release() override { return outer_ ? outer_->Release() : internalRelease(); }

    // The creation function of a class table entry (ServerModule.h).
    static HRESULT createInstance(IUnknown* outer, REFIID iid, void** object) {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer && (!Derived::kAggregatable || iid != IUnknown::kIid)) return CLASS_E_NOAGGREGATION;
        Derived* created = nullptr;
        const HRESULT made = guarded(
            [&] {
                created = new Derived();
                return S_OK;
            },
            E_FAIL, E_OUTOFMEMORY);
        if (FAILED(made)) return made;
        return static_cast<Object*>(created)->completeCreation(outer, iid, object);
    }

    // Makes a plain (not aggregated) object with constructor arguments and
    // gives it through interface I with one reference: how a server hands
    // out new objects from its methods.
    template <class I, class... Args>
    static HRESULT create(I** object, Args&&... args) {
        if (!object) return E_POINTER;
        *object = nullptr;
        Derived* created = nullptr;
        const HRESULT made = guarded(
            [&] {
                created = new Derived(std::forward<Args>(args)...);
                return S_OK;
            },
            E_FAIL, E_OUTOFMEMORY);
        if (FAILED(made)) return made;
        return static_cast<Object*>(created)->completeCreation(nullptr, I::kIid, reinterpret_cast<void**>(object));
    }
    template <class I, class... Args>
    static HRESULT create(ComPtr<I>& object, Args&&... args) {
        return create(object.put(), std::forward<Args>(args)...);
    }

    // Default hooks; Derived hides them with public members of the same name.
    HRESULT finalConstruct() { return S_OK; }
    void finalRelease() {}

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

protected:
    Object() { detail::objectCreated(); }
    virtual ~Object() { detail::objectDestroyed(); }

    bool isAggregated() const { return outer_ != nullptr; }
    // The outer object when aggregated, else this object's own IUnknown: the
    // identity to hand to objects that must call back.
    IUnknown* controllingUnknown() { return outer_ ? outer_ : identity(); }

private:
    using FirstBase = std::tuple_element_t<0, std::tuple<Bases...>>;

    // The non-delegating IUnknown of an aggregated object.
    class InnerUnknown final : public IUnknown {
    public:
        explicit InnerUnknown(Object* owner) : owner_(owner) {}
        HRESULT QueryInterface(REFIID iid, void** object) override {
            if (!object) return E_POINTER;
            if (iid == IUnknown::kIid) {
                *object = static_cast<IUnknown*>(this);
                AddRef();
                return S_OK;
            }
            return owner_->internalQueryInterface(iid, object);
        }
        ULONG AddRef() override { return owner_->internalAddRef(); }
        ULONG Release() override { return owner_->internalRelease(); }

    private:
        Object* owner_;
    };

    IUnknown* identity() { return static_cast<IUnknown*>(static_cast<FirstBase*>(this)); }

    template <class B>
    bool findInBase(REFIID iid, void** object) {
        using I = typename detail::InterfaceOfBase<B>::type;
        return detail::findInterface<I>(static_cast<I*>(static_cast<B*>(this)), iid, object);
    }

    HRESULT internalQueryInterface(REFIID iid, void** object) {
        if (!object) return E_POINTER;
        *object = nullptr;
        if ((findInBase<Bases>(iid, object) || ...)) {
            // Through the delegating AddRef: an aggregated object's interfaces
            // count on the outer object.
            AddRef();
            return S_OK;
        }
        if constexpr (requires(Derived& d) { d.queryInterfaceExtra(iid, object); }) {
            return static_cast<Derived*>(this)->queryInterfaceExtra(iid, object);
        }
        return E_NOINTERFACE;
    }

    ULONG internalAddRef() { return ++refs_; }
    ULONG internalRelease() {
        const ULONG left = --refs_;
        if (left == 0) {
            // Kept above zero while finalRelease runs, which may pass the
            // object around and release it again.
            refs_ = 1;
            static_cast<Derived*>(this)->finalRelease();
            delete static_cast<Derived*>(this);
        }
        return left;
    }

    HRESULT completeCreation(IUnknown* outer, REFIID iid, void** object) {
        outer_ = outer;
        refs_ = 1;  // held here until the object is handed out or given up
        HRESULT hr = guarded([this] { return static_cast<Derived*>(this)->finalConstruct(); }, E_FAIL, E_OUTOFMEMORY);
        if (SUCCEEDED(hr)) hr = outer ? inner_.QueryInterface(iid, object) : internalQueryInterface(iid, object);
        internalRelease();
        return hr;
    }

    std::atomic<ULONG> refs_{0};
    IUnknown* outer_ = nullptr;
    InnerUnknown inner_{this};
};

}  // namespace orv::com
