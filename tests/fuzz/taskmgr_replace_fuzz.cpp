// The command line of a start is outside data (whoever starts taskmgr.exe chooses what follows
// Veyra's name), and so is a security descriptor's text. The target splits its bytes into a
// command line, a path and a descriptor, and checks that the private switches are taken only
// in their exact forms, that a path survives the round trip through the arguments Veyra writes
// for its elevated copy, and that the walk up a path ends at its top.
#include "app/taskmgr_replace.h"
#include "fuzz_input.h"

using namespace veyra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput in(data, size);
    const std::wstring line = in.TakeText();
    const std::wstring path = in.TakeText(600);
    const std::wstring sddl = in.TakeRestAsText();

    const std::vector<std::wstring> args = SplitCommandLine(line);
    VEYRA_FUZZ_CHECK(!args.empty());
    const StartRequest request = ParseStartCommandLine(line);
    const bool privateSwitch = args.size() > 1 && (args[1] == kDebuggerSwitch || args[1] == kElevatedRestartSwitch);
    VEYRA_FUZZ_CHECK(privateSwitch == (request.mode != StartMode::kNormal));
    if (request.mode == StartMode::kSetDebugger) {
        VEYRA_FUZZ_CHECK(args[1] == kDebuggerSwitch);
        VEYRA_FUZZ_CHECK(args.size() == (request.debuggerOn ? 4u : 3u));
        VEYRA_FUZZ_CHECK(!request.debuggerOn || (!request.debuggerPath.empty() && request.debuggerPath == args[3]));
    }
    if (request.mode == StartMode::kElevatedRestart) VEYRA_FUZZ_CHECK(request.previousPid != 0);

    // Any path that holds no quote and no NUL comes back from the arguments as it went in.
    if (!path.empty() && path.find(L'"') == std::wstring::npos && path.find(L'\0') == std::wstring::npos) {
        const StartRequest back = ParseStartCommandLine(L"Veyra.exe " + DebuggerSwitchArguments(true, path));
        VEYRA_FUZZ_CHECK(back.mode == StartMode::kSetDebugger && back.debuggerOn && back.debuggerPath == path);
        VEYRA_FUZZ_CHECK(DebuggerNamesExe(DebuggerValueText(path), path));
    }

    const std::wstring program = DebuggerProgram(line);
    VEYRA_FUZZ_CHECK(program.size() <= line.size() && line.find(program) != std::wstring::npos);

    const std::vector<CheckedPath> paths = PathsToCheck(path);
    VEYRA_FUZZ_CHECK(path.empty() == paths.empty());
    for (size_t i = 0; i < paths.size(); ++i) {
        VEYRA_FUZZ_CHECK(path.compare(0, paths[i].path.size(), paths[i].path) == 0);
        if (i > 0) VEYRA_FUZZ_CHECK(paths[i].path.size() < paths[i - 1].path.size());
        VEYRA_FUZZ_CHECK(paths[i].role == (i == 0   ? PathRole::kProgram
                                           : i == 1 ? PathRole::kProgramFolder
                                                    : PathRole::kAncestorFolder));
    }

    for (PathRole role : {PathRole::kProgram, PathRole::kProgramFolder, PathRole::kAncestorFolder})
        VEYRA_FUZZ_CHECK(SddlLetsOthersChange(sddl, role) == SddlLetsOthersChange(sddl, role));
    return 0;
}
