/*
 * Declares the counter class's dispatch interface for the test server. It has two pure methods at
 * vtable slots 7 and 8, after IUnknown's three and IDispatch's four. A static description gives
 * each its name, DISPID (1, 2) and a retval parameter.
 */
#pragma once
// ICounter: the test server's aggregatable class's interface.

#include "platform/com/Dispatch.h"
#include "platform/com/InterfaceInfo.h"

namespace orv::com::testserver {

class ICounter : public IDispatch {
public:
    static constexpr Guid kIid = Guid::parse("{F66283DC-29FA-4B6C-93F5-355EDA0C1624}");
    using BaseInterface = IDispatch;

    virtual HRESULT increment(INT* retorno) = 0;  // slot 7
    virtual HRESULT value(INT* retorno) = 0;      // slot 8

    // Built on first call as a function-local static and returned by reference afterwards.
    static const InterfaceInfo& typeInfo() {
        using namespace orv::com::param;
        static const InterfaceInfo info = describeInterface<ICounter>("ICounter", {
            method<&ICounter::increment>("increment", 1, retval("__retorno")),
            method<&ICounter::value>("value", 2, retval("__retorno")),
        });
        return info;
    }

protected:
    ~ICounter() = default;
};

}  // namespace orv::com::testserver
