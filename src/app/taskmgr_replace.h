// Standing in for the system's Task Manager and running elevated: the private
// command lines Veyra gives an elevated copy of itself, the text of the
// `Debugger` value that sends taskmgr.exe's starts to Veyra, and the reading
// of file permissions that decides whether that value would be safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veyra {

// First argument of an elevated copy that only sets ("on <path>") or removes
// ("off") the value and exits with a Win32 error code (0 when done).
inline constexpr std::wstring_view kDebuggerSwitch = L"--veyra-taskmgr-debugger";
// First argument of the elevated copy that takes over from a running Veyra
// (whose process id follows): it must not hand over to that window.
inline constexpr std::wstring_view kElevatedRestartSwitch = L"--veyra-elevated-restart";

// The arguments of a command line as the C runtime reads them into argv,
// the program's own name first.
std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine);

enum class StartMode {
    kNormal,           // the task manager; any other arguments (taskmgr.exe's) are ignored
    kSetDebugger,      // only the registry change, then exit
    kElevatedRestart,  // the task manager, taking over from `previousPid`
    kInvalid,          // a private switch with arguments it does not take: exit, do nothing
};

struct StartRequest {
    StartMode mode = StartMode::kNormal;
    bool debuggerOn = false;
    std::wstring debuggerPath;  // with debuggerOn: the program the value is to name
    uint32_t previousPid = 0;
};

// What a start with this command line (GetCommandLineW's, program name
// included) is for. A private switch counts only as the first argument and
// only with exactly the arguments it takes.
StartRequest ParseStartCommandLine(std::wstring_view commandLine);

// The arguments (without the program name) that ask an elevated copy for the
// change, and those that start the copy taking over from `pid`.
std::wstring DebuggerSwitchArguments(bool on, std::wstring_view exePath);
std::wstring ElevatedRestartArguments(uint32_t pid);

// The `Debugger` value that names `exePath`: the path in quotes, so that a
// folder with blanks stays one program.
std::wstring DebuggerValueText(std::wstring_view exePath);
// The program a `Debugger` value starts: the quoted part, or else the text up
// to the first ".exe" that ends a word, or else the whole trimmed text.
std::wstring DebuggerProgram(std::wstring_view value);
// Whether two file paths name the same file as the file system compares
// names: ASCII letters in either case, '/' as '\'.
bool SamePath(std::wstring_view a, std::wstring_view b);
bool DebuggerNamesExe(std::wstring_view value, std::wstring_view exePath);

// What a path is to the program, for the rights that matter there.
enum class PathRole {
    kProgram,         // Veyra.exe: rewriting, deleting or renaming it
    kProgramFolder,   // its folder: new files beside it (libraries it would load), deletions
    kAncestorFolder,  // a folder above: renaming or deleting what is inside
};

struct CheckedPath {
    std::wstring path;
    PathRole role;
};
// The paths whose permissions decide who can change what runs as `exePath`:
// the program, its folder, and every folder above up to the drive's root
// ("C:\") or the share (\\server\share).
std::vector<CheckedPath> PathsToCheck(std::wstring_view exePath);

// Whether a security descriptor in the system's text form (owner and DACL)
// lets anyone but the system, the administrators and the installer service
// change the path in a way that matters for `role`. The file's owner may
// always rewrite the DACL, so an owner outside those three counts too.
// Denials are not weighed: a descriptor that needs one to be safe is taken as
// unsafe, and a text that cannot be read is unsafe as well.
bool SddlLetsOthersChange(std::wstring_view sddl, PathRole role);

}  // namespace veyra
