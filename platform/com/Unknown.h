#pragma once
// IUnknown: the root of every COM interface.
//
// Interface convention of this runtime (follow it for every interface):
//   class IFoo : public IBar {                  // IBar is IUnknown, IDispatch or another interface
//   public:
//       static constexpr Guid kIid = Guid::parse("{...}");   // the interface identifier
//       using BaseInterface = IBar;                          // the interface it extends
//       virtual HRESULT first(...) = 0;                      // methods in slot order
//       ...
//   protected:
//       ~IFoo() = default;
//   };
// The object template (Object.h) reads kIid and BaseInterface to answer
// QueryInterface; ComPtr reads kIid.

#include "platform/com/ComTypes.h"
#include "platform/com/Guid.h"
#include "platform/com/HResult.h"

namespace orv::com {

class IUnknown {
public:
    static constexpr Guid kIid = Guid::parse("{00000000-0000-0000-C000-000000000046}");

    // Slot 0. Gives the object's interface `iid` with one reference added, or
    // E_NOINTERFACE (and a null *object).
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    // Slots 1 and 2. The returned counts are for diagnostics only.
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

    template <class I>
    HRESULT QueryInterface(I** object) {
        return QueryInterface(I::kIid, reinterpret_cast<void**>(object));
    }

protected:
    // Objects end through Release, never through delete on an interface.
    ~IUnknown() = default;
};

inline constexpr const Guid& IID_IUnknown = IUnknown::kIid;

// The identifier of interface I (Windows spells this __uuidof).
template <class I>
constexpr const Guid& uuidOf() {
    return I::kIid;
}

}  // namespace orv::com
