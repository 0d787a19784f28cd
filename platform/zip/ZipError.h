#pragma once
// The failure of a ZIP operation: the archive cannot be made, opened or read,
// an entry name is unsafe, or an entry is larger than allowed.

#include <stdexcept>
#include <string>

namespace orv::zip {

class ZipError : public std::runtime_error {
public:
    enum class Kind {
        CannotCreate,   // the archive cannot be written
        CannotOpen,     // not a readable archive (also: the file cannot be opened)
        UnsafeName,     // an entry name that is not one safe file name
        TooLarge,       // an entry exceeds the size limit
        CannotExtract,  // reading the entry or writing its file failed, or the target exists
    };
    ZipError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

}  // namespace orv::zip
