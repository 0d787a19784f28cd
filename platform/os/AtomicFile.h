#pragma once
// Replacing a file whole or not at all. The new bytes go to a temporary file
// created exclusively in the target's own folder (a rename never crosses file
// systems), are written in full and synced, and the temporary file is then
// renamed over the target and the folder synced, so that a crash or a failure
// at any step leaves the old file or the whole new one, never half of it. The
// temporary file is removed on every failure path.
//
// Locking is the caller's: a read-modify-write holds its own lock (flock on
// a lock file beside the target) around the call.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/RegularFile.h"

namespace orv::os {

// What names one file whatever the name: its device and inode.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& f) const noexcept {
        return std::hash<std::uint64_t>{}(f.inode * 0x9e3779b97f4a7c15ULL ^ f.device);
    }
};

// The file `path` names now, links followed (stat); nothing when the name
// leads to no file.
std::optional<FileIdentity> fileIdentity(const std::string& path);

// Where a replacement of `path` would write: the name itself, or, with
// `followLink`, the final target of its links, resolved as the replacement
// resolves them (a link that leads nowhere yet gives the name it leads to).
// Nothing when the links cannot be followed (a loop, a link the kernel would
// not follow for this user): the replacement would fail there.
std::optional<std::string> replacementTarget(const std::string& path, bool followLink);

struct ReplaceOptions {
    // The new file's permission bits, exactly (the umask does not narrow them)...
    unsigned mode = 0600;
    // ...unless this is set: then `mode` less the umask, as any file the user
    // creates (documents and signatures written for the user).
    bool applyUmask = false;
    // An existing target's permission bits pass to the new file; `mode` is
    // then only for a file that did not exist. Its owner and group pass too
    // where the process may give them (as root; a group only to one the
    // user belongs to); a group that cannot pass gets no more than others
    // get, and a set-user-ID or set-group-ID bit whose owner or group did
    // not pass is dropped.
    bool keepMode = false;
    // A target that is a symbolic link (or a chain of them): the file it
    // leads to is replaced, by a temporary file in that file's own folder,
    // and the link stays as it was; a link that leads to no file yet gets
    // it created there. A link is followed only where the kernel would
    // follow it for this user: not one another user owns in a sticky folder
    // open to everyone (EACCES at CreateTemporary). Off, the link itself is
    // replaced by the new file: for files whose links are never followed
    // (keys, stores). Ignored with mustNotExist, for which a link is a name
    // that exists.
    bool followLink = false;
    // Only a target that does not exist yet is created: one that appeared
    // meanwhile is kept, and the replacement fails at Rename with EEXIST.
    bool mustNotExist = false;
    // fsync the new file before the rename and the folder after it. Only a
    // file that is cheap to lose (a cache) turns this off.
    bool sync = true;
    // The files the operation read to make the new one (the document signed,
    // the signature a document came from): the file that would be replaced
    // (the link's final target when links are followed) must be none of
    // them, reached by any name, link or hard link. Checked before anything
    // is written and again just before the rename; a match fails at
    // TargetIsInput and leaves every file as it was.
    std::vector<std::string> notOnto{};
    // The same check for a caller that identified its inputs once: it gets
    // the identity of the file that would be replaced (at both moments, when
    // that file exists) and answers true to refuse it. One look at the
    // target, however many inputs the caller keeps.
    std::function<bool(const FileIdentity&)> refuseTarget{};
};

enum class ReplaceStep {
    None,             // replaced
    CreateTemporary,  // no temporary file could be made beside the target (read-only folder, missing folder)
    Write,            // a write to the temporary file failed (disk full, file size limit)
    Sync,             // fsync or close of the temporary file failed
    Rename,           // the temporary file could not take the target's name (a folder there, ...)
    ReadSource,       // replaceFileWithCopy: the source could not be read (see sourceError)
    Abandoned,        // the producer gave up
    TargetIsInput,    // the file to be replaced is one of `notOnto`
};

struct ReplaceResult {
    ReplaceStep failedAt = ReplaceStep::None;
    int systemError = 0;                            // errno behind the failed step
    FileReadError sourceError = FileReadError::None;  // for ReadSource
    bool ok() const { return failedAt == ReplaceStep::None; }
    // "cannot write <path>: <reason>", for exceptions and logs.
    std::string describe(const std::string& path) const;
};

// Appends bytes to the new file; false once a write has failed (errno then
// says why; later calls write nothing and the replacement fails at Write).
using ChunkWriter = std::function<bool(std::span<const std::uint8_t>)>;

ReplaceResult replaceFile(const std::string& path, std::span<const std::uint8_t> bytes, const ReplaceOptions& options = {});
ReplaceResult replaceFile(const std::string& path, std::string_view text, const ReplaceOptions& options = {});

// Bytes made in pieces (a large signature is never held whole): `produce`
// writes them through the writer it is given; returning false abandons the
// replacement. An exception from `produce` removes the temporary file and
// passes on.
ReplaceResult replaceFileWith(const std::string& path, const std::function<bool(const ChunkWriter&)>& produce,
                              const ReplaceOptions& options = {});

// A copy of the regular file `source` (at most `maxBytes`, read as
// readRegularFile would, in pieces) takes the place of `path`.
ReplaceResult replaceFileWithCopy(const std::string& path, const std::string& source, std::uint64_t maxBytes,
                                  const ReplaceOptions& options = {});

// True when `target` names, now, the same file as one of `inputs` (by
// device and inode; links in `target` are followed when `followLink`, as the
// replacement would follow them). A name that does not exist matches nothing.
bool replacesAnInput(const std::string& target, const std::vector<std::string>& inputs, bool followLink);

// Whether `name` (a last component) is the name of a temporary file the
// replacement makes: tests look for leftovers with it.
bool isReplacementTemporary(std::string_view name);

}  // namespace orv::os
