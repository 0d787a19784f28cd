#pragma once
// The list of selected (dropped) files inside a memory block: a header with
// the block's size and the count, then each path as a NUL-terminated UTF-8
// text. Built by the file manager's side, read by handlers with
// DragQueryFile, which reads no byte past the block.

#include <string>
#include <vector>

#include "platform/shell/DataObject.h"

namespace orv::shell {

// Asks DragQueryFile for the number of files.
inline constexpr UINT DRAG_QUERY_COUNT = 0xFFFFFFFFu;

// A new memory block holding `paths`; null when there is no memory. Throws
// std::invalid_argument for a path holding a NUL (no file name can).
MemoryBlock BuildDropList(const std::vector<std::string>& paths);

// With DRAG_QUERY_COUNT: the number of files. With a null buffer: the
// length of file `index` in bytes, without the terminator. Otherwise copies
// at most size - 1 bytes of it and a terminator, and gives the bytes copied
// (without the terminator): a caller that must not truncate asks for the
// length first. 0 for an index past the end or a block that is not a list.
UINT DragQueryFile(const void* dropList, UINT index, char* buffer, UINT size);

}  // namespace orv::shell
