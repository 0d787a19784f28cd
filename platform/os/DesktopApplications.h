#pragma once
// The desktop's applications as freedesktop.org desktops keep them:
// the .desktop entries of the "applications" folders under
// XDG_DATA_HOME and XDG_DATA_DIRS, the MIME types each declares, the
// defaults, additions and removals of mimeapps.list, and an entry's Exec
// line turned into an argument vector for one file. This is what an "open
// with" chooser lists, as Windows' own dialog lists the programs registered
// for a type.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orv::os {

struct DesktopApplication {
    std::string id;               // the desktop file ID: "org.example.Viewer.desktop"
    std::string name;             // Name in the locale asked for, else the plain Name
    std::string exec;             // Exec with the string escapes resolved
    std::string icon;             // Icon: a theme name or an absolute path
    std::filesystem::path file;   // the entry's file
    std::vector<std::string> mimeTypes;
};

// Where to look, most important first.
struct ApplicationSearch {
    std::vector<std::filesystem::path> dataDirs;    // each may hold applications/
    std::vector<std::filesystem::path> configDirs;  // each may hold mimeapps.list
    // XDG_DATA_HOME (~/.local/share) then XDG_DATA_DIRS (/usr/local/share,
    // /usr/share); XDG_CONFIG_HOME (~/.config) then XDG_CONFIG_DIRS (/etc/xdg).
    // Read afresh on every call.
    static ApplicationSearch fromEnvironment();
};

// The [Desktop Entry] group of `file` as an application, or nothing when it
// is no application to offer (another Type, Hidden, NoDisplay, Terminal, no
// Exec, or a TryExec program that is not there). `locale` as "pt_BR": Name[pt_BR],
// then Name[pt], then Name.
std::optional<DesktopApplication> readDesktopEntry(const std::filesystem::path& file, const std::string& id,
                                                   const std::string& locale);

// The applications that open a file of `mimeTypes` (its type first, then the
// types it derives from): the defaults of mimeapps.list, then its added
// associations, then every entry that declares one of the types; removed
// associations are left out, and each application comes once. An entry in a
// more important folder hides one of the same ID in a later folder.
std::vector<DesktopApplication> applicationsForTypes(const std::vector<std::string>& mimeTypes,
                                                     const ApplicationSearch& search, const std::string& locale);

// The argument vector that runs `exec` (an Exec value) on the one file
// `path`: the line is split into arguments first (double quotes group, a
// backslash escapes inside them), and only then are the field codes replaced
// inside each argument, so the path is always one whole argument whatever
// it holds: %f and %F give the path, %u and %U its file: URI, %% a percent
// sign; every other code is dropped (an argument that was only such a code
// goes away). A line with no file code gets the path as its last argument.
// Throws std::invalid_argument on an empty line or an unclosed quote.
std::vector<std::string> execArguments(const std::string& exec, const std::string& path);

// `path` (absolute) as a file: URI, each byte outside the unreserved set and
// '/' percent-encoded.
std::string fileUri(const std::string& path);

}  // namespace orv::os
