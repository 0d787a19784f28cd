#pragma once
// ITypeInfo: what IDispatch::GetTypeInfo hands out. This runtime's version is
// deliberately small: it gives the interface's metadata (InterfaceInfo.h),
// from which a script host learns parameter names and directions. It is our
// own interface, not the Windows one, and carries an identifier of its own.

#include "platform/com/InterfaceInfo.h"
#include "platform/com/Unknown.h"

namespace orv::com {

class ITypeInfo : public IUnknown {
public:
    static constexpr Guid kIid = Guid::parse("{9D1FD577-C152-4CF0-A10F-8F8515171EA0}");
    using BaseInterface = IUnknown;

    // Slot 3. The description; it stays valid while this object is alive
    // (the object keeps the module that holds it loaded).
    virtual HRESULT GetInterfaceInfo(const InterfaceInfo** info) = 0;

protected:
    ~ITypeInfo() = default;
};

}  // namespace orv::com
