#pragma once
// The file manager's side of a selection: a data object that gives a list
// of paths as a drop list (FORMAT_DROP_LIST in memory), each GetData a new
// block that the caller releases.

#include <string>
#include <vector>

#include "platform/com/ComPtr.h"
#include "platform/shell/DataObject.h"

namespace orv::shell {

// A new data object holding `paths`, with one reference.
HRESULT CreateFileDataObject(const std::vector<std::string>& paths, IDataObject** object);

}  // namespace orv::shell
