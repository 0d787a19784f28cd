#pragma once
// IClassFactory: what DllGetClassObject hands out; makes objects of one class.

#include "platform/com/Unknown.h"

namespace orv::com {

class IClassFactory : public IUnknown {
public:
    static constexpr Guid kIid = Guid::parse("{00000001-0000-0000-C000-000000000046}");
    using BaseInterface = IUnknown;

    // Slot 3. `outer` non-null asks for an aggregated object; then `iid` must
    // be IUnknown (CLASS_E_NOAGGREGATION otherwise, and for classes that
    // cannot be aggregated).
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    // Slot 4. Non-zero keeps the server's module loaded until a matching
    // call with zero.
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

inline constexpr const Guid& IID_IClassFactory = IClassFactory::kIid;

}  // namespace orv::com
