#pragma once
// IMenuContext: the default interface of OrvSignerMenuContext's class
// MenuContext (ProgID "OrvSignerMenuContext.MenuContext"). Dual, with no
// methods beyond IDispatch: the class's work is done through the file
// manager's context-menu interfaces (platform/shell).

#include "platform/com/Dispatch.h"
#include "platform/com/InterfaceInfo.h"

namespace orv::menu {

class IMenuContext : public orv::com::IDispatch {
public:
    static constexpr orv::com::Guid kIid = orv::com::Guid::parse("{874EEFEC-FB47-46BB-92A3-A3D523E321AB}");
    using BaseInterface = orv::com::IDispatch;

    static const orv::com::InterfaceInfo& typeInfo() {
        static const orv::com::InterfaceInfo info = orv::com::describeInterface<IMenuContext>("IMenuContext", {});
        return info;
    }

protected:
    ~IMenuContext() = default;
};

}  // namespace orv::menu
