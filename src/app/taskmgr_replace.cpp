/*
 * Turns command lines, the `Debugger` value and security descriptors in text form into decisions,
 * without calling Windows: the caller supplies each string. The functions that write switches and
 * the value are the counterparts of those that read them, so a change to one side needs the same
 * change on the other. For the check of who can change the program, PathsToCheck gives each path a
 * role, and SddlLetsOthersChange weighs that path's descriptor by the role. Text that cannot be
 * read falls on the strict side: a malformed switch is kInvalid, a malformed descriptor counts as
 * changeable.
 */
#include "app/taskmgr_replace.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace veyra {

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Folds a to z only, so paths that differ in the case of other letters compare as different. A
// slash equals a backslash: `C:/V/veyra.exe` matches `C:\V\VEYRA.EXE`.
wchar_t FoldAscii(wchar_t c) {
    if (c >= L'a' && c <= L'z') return static_cast<wchar_t>(c - L'a' + L'A');
    if (c == L'/') return L'\\';
    return c;
}

bool EqualsFolded(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

std::wstring_view Trim(std::wstring_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The quoting the C runtime reads back as `arg`: backslashes double only
// where a quote follows them.
std::wstring QuoteArgument(std::wstring_view arg) {
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // One pending backslash before a quote becomes 1 * 2 + 1 = 3: two read back as the
        // backslash, the third escapes the quote.
        if (c == L'"') backslashes = backslashes * 2 + 1;
        out.append(backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // The closing quote follows these, so they double as well; otherwise an argument ending in a
    // backslash would escape it and run on.
    out.append(backslashes * 2, L'\\');
    out += L'"';
    return out;
}

std::optional<uint32_t> ParseProcessId(std::wstring_view text) {
    // Ten digits are at most 9999999999, which fits 64 bits, so the sum below cannot overflow; the
    // range check after the loop then refuses 4294967296 and above.
    if (text.empty() || text.size() > 10) return std::nullopt;
    uint64_t value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - L'0');
    }
    if (value == 0 || value > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<uint32_t>(value);
}

// ---- security descriptors in their text form ----------------------------------

constexpr uint32_t kDelete = 0x00010000;
constexpr uint32_t kWriteDac = 0x00040000;
constexpr uint32_t kWriteOwner = 0x00080000;
constexpr uint32_t kGenericAll = 0x10000000;
constexpr uint32_t kGenericWrite = 0x40000000;
constexpr uint32_t kWriteData = 0x0002;   // a file's content; a new file in a folder
constexpr uint32_t kAppendData = 0x0004;  // appending; a new subfolder
constexpr uint32_t kDeleteChild = 0x0040;

uint32_t RightsThatMatter(PathRole role) {
    switch (role) {
        case PathRole::kProgram:
            return kWriteData | kAppendData | kDelete | kWriteDac | kWriteOwner | kGenericAll |
                   kGenericWrite;
        // Creating files counts here because Windows looks for a program's DLLs in its own folder.
        case PathRole::kProgramFolder:
            return kWriteData | kAppendData | kDeleteChild | kDelete | kWriteDac | kWriteOwner |
                   kGenericAll | kGenericWrite;
        // GENERIC_WRITE is left out as well: on a file or folder it stands for 0x00120116, which
        // holds none of the specific rights tested here.
        case PathRole::kAncestorFolder:
            // New files up there change nothing below; taking away or renaming does.
            return kDeleteChild | kDelete | kWriteDac | kWriteOwner | kGenericAll;
    }
    return ~0u;
}

struct RightName {
    wchar_t name[3];
    uint32_t mask;
};

// The bit counts, not the name: DC gives 0x0002, tested here as kWriteData, and DT gives 0x0040,
// tested as kDeleteChild. NR and NW add no bits but must be known, since they occur in the label
// entries of the S section and an unknown name makes the whole descriptor unreadable.
constexpr std::array<RightName, 27> kRightNames{{
    {L"GA", 0x10000000}, {L"GR", 0x80000000}, {L"GW", 0x40000000}, {L"GX", 0x20000000},
    {L"RC", 0x00020000}, {L"SD", 0x00010000}, {L"WD", 0x00040000}, {L"WO", 0x00080000},
    {L"RP", 0x00000010}, {L"WP", 0x00000020}, {L"CC", 0x00000001}, {L"DC", 0x00000002},
    {L"LC", 0x00000004}, {L"SW", 0x00000008}, {L"LO", 0x00000080}, {L"DT", 0x00000040},
    {L"CR", 0x00000100}, {L"FA", 0x001F01FF}, {L"FR", 0x00120089}, {L"FW", 0x00120116},
    {L"FX", 0x001200A0}, {L"KA", 0x000F003F}, {L"KR", 0x00020019}, {L"KW", 0x00020006},
    {L"KX", 0x00020019}, {L"NR", 0}, {L"NW", 0},
}};

// Rights come as a hexadecimal mask or as letter pairs run together: `SDWD` is 0x00010000 |
// 0x00040000 = 0x00050000. An empty text is a mask of 0, while an unknown pair is an error,
// because skipping it could hide a right.
std::optional<uint32_t> ParseRights(std::wstring_view text) {
    if (text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
        uint64_t value = 0;
        for (wchar_t c : text.substr(2)) {
            int digit = -1;
            if (c >= L'0' && c <= L'9') digit = c - L'0';
            if (c >= L'a' && c <= L'f') digit = c - L'a' + 10;
            if (c >= L'A' && c <= L'F') digit = c - L'A' + 10;
            if (digit < 0) return std::nullopt;
            value = value * 16 + static_cast<uint64_t>(digit);
            // Checked after each digit, so the value never grows past 36 bits, however long the
            // text is.
            if (value > 0xFFFFFFFFull) return std::nullopt;
        }
        return static_cast<uint32_t>(value);
    }
    if (text.size() % 2 != 0) return std::nullopt;
    uint32_t mask = 0;
    for (size_t i = 0; i < text.size(); i += 2) {
        const std::wstring_view pair = text.substr(i, 2);
        bool known = false;
        for (const RightName& r : kRightNames) {
            if (pair == r.name) {
                mask |= r.mask;
                known = true;
                break;
            }
        }
        if (!known) return std::nullopt;
    }
    return mask;
}

constexpr std::wstring_view kTrustedInstaller =
    L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// The system, the administrators, the installer service; the creator
// placeholders, which on the object itself stand for nobody.
bool IsTrusted(std::wstring_view sid) {
    // The text may name an account by its two-letter alias or by its full SID, so both are listed;
    // the installer service is listed by SID alone.
    for (std::wstring_view t : {std::wstring_view(L"SY"), std::wstring_view(L"S-1-5-18"),
                                std::wstring_view(L"BA"), std::wstring_view(L"S-1-5-32-544"),
                                kTrustedInstaller, std::wstring_view(L"CO"),
                                std::wstring_view(L"S-1-3-0"), std::wstring_view(L"CG"),
                                std::wstring_view(L"S-1-3-1")})
        if (EqualsFolded(sid, t)) return true;
    return false;
}

bool IsOwnerRights(std::wstring_view sid) { return sid == L"OW" || sid == L"S-1-3-4"; }

struct Ace {
    bool allows = false;
    bool inheritOnly = false;
    uint32_t mask = 0;
    std::wstring sid;
};

struct Descriptor {
    std::optional<std::wstring> owner;
    bool hasDacl = false;
    bool nullDacl = false;
    std::vector<Ace> dacl;
};

// A section's letter counts only with its colon, which tells the S of `S:` from the S of a SID
// such as `S-1-5-18`.
bool IsSectionStart(std::wstring_view s, size_t i) {
    return i + 1 < s.size() && s[i + 1] == L':' &&
           (s[i] == L'O' || s[i] == L'G' || s[i] == L'D' || s[i] == L'S');
}

// Moves `i` past the SID. An alias is exactly two characters and a full SID ends at the first
// character that is neither digit nor dash, so in `O:BAG:SY` the owner is BA and `i` stops at
// `G:`.
std::wstring ReadSid(std::wstring_view s, size_t& i) {
    const size_t start = i;
    if (i + 1 < s.size() && s[i] == L'S' && s[i + 1] == L'-') {
        i += 2;
        while (i < s.size() && ((s[i] >= L'0' && s[i] <= L'9') || s[i] == L'-')) ++i;
    } else {
        i = std::min(s.size(), i + 2);
    }
    return std::wstring(s.substr(start, i - start));
}

// In `A;OICI;FA;;;BA` the fields are type, flags, rights, two object GUIDs (empty here) and the
// account. The loop runs one step past the end so that the last field, which no semicolon closes,
// is stored too.
std::optional<Ace> ParseAce(std::wstring_view text) {
    std::vector<std::wstring_view> fields;
    size_t from = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == L';') {
            fields.push_back(text.substr(from, i - from));
            from = i + 1;
        }
    }
    if (fields.size() < 6) return std::nullopt;
    Ace ace;
    const std::wstring_view type = fields[0];
    ace.allows = type == L"A" || type == L"OA" || type == L"XA" || type == L"ZA";
    const std::wstring_view flags = fields[1];
    if (flags.size() % 2 != 0) return std::nullopt;
    // Flags are read pair by pair, since a plain search for IO would also find it across the pairs
    // of `CIOI` and drop an entry that applies.
    for (size_t i = 0; i < flags.size(); i += 2)
        if (flags.substr(i, 2) == L"IO") ace.inheritOnly = true;
    const auto mask = ParseRights(fields[2]);
    if (!mask) return std::nullopt;
    ace.mask = *mask;
    ace.sid = std::wstring(fields[5]);
    if (ace.sid.empty()) return std::nullopt;
    return ace;
}

std::optional<Descriptor> ParseSddl(std::wstring_view s) {
    Descriptor d;
    size_t i = 0;
    while (i < s.size()) {
        if (!IsSectionStart(s, i)) return std::nullopt;
        const wchar_t section = s[i];
        i += 2;
        if (section == L'O' || section == L'G') {
            std::wstring sid = ReadSid(s, i);
            if (sid.empty()) return std::nullopt;
            if (section == L'O') d.owner = std::move(sid);
            continue;
        }
        const size_t flagsStart = i;
        while (i < s.size() && s[i] != L'(' && !IsSectionStart(s, i)) ++i;
        const std::wstring_view flags = s.substr(flagsStart, i - flagsStart);
        std::vector<Ace> aces;
        // Entries of the S section are parsed as strictly as those of D, though only D's are kept.
        // An entry with parentheses inside it is cut at the first closing one; what remains is no
        // section start, so the descriptor is refused.
        while (i < s.size() && s[i] == L'(') {
            const size_t close = s.find(L')', i);
            if (close == std::wstring_view::npos) return std::nullopt;
            auto ace = ParseAce(s.substr(i + 1, close - i - 1));
            if (!ace) return std::nullopt;
            aces.push_back(std::move(*ace));
            i = close + 1;
        }
        if (section == L'D') {
            d.hasDacl = true;
            // A null DACL grants everyone full access, unlike an empty one, which grants nothing;
            // both leave `dacl` empty, so the difference needs its own flag.
            d.nullDacl = flags.find(L"NO_ACCESS_CONTROL") != std::wstring_view::npos;
            d.dacl = std::move(aces);
        }
    }
    return d;
}

}  // namespace

// Follows the C runtime's rules, so it undoes QuoteArgument. The result has at least one element,
// the program's name, which is empty for an empty line.
std::vector<std::wstring> SplitCommandLine(std::wstring_view line) {
    std::vector<std::wstring> args;
    size_t i = 0;
    // The program's name: no escapes, a quote runs to the next quote.
    std::wstring name;
    if (i < line.size() && line[i] == L'"') {
        const size_t close = line.find(L'"', i + 1);
        name = std::wstring(line.substr(i + 1, close == std::wstring_view::npos ? std::wstring_view::npos
                                                                               : close - i - 1));
        i = close == std::wstring_view::npos ? line.size() : close + 1;
    }
    while (i < line.size() && !IsBlank(line[i])) name += line[i++];
    args.push_back(std::move(name));

    for (;;) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        if (i >= line.size()) break;
        std::wstring arg;
        bool quoted = false;
        // Quotes only switch blanks on and off as separators, they do not end an argument: `a"b
        // c"d` is the one argument `ab cd`, and `""` is an empty one.
        while (i < line.size() && (quoted || !IsBlank(line[i]))) {
            size_t backslashes = 0;
            while (i < line.size() && line[i] == L'\\') {
                ++backslashes;
                ++i;
            }
            if (i < line.size() && line[i] == L'"') {
                // Half the backslashes before a quote are kept. Three give one backslash and a
                // literal quote; two give one backslash, and the quote opens or closes the
                // quoting.
                arg.append(backslashes / 2, L'\\');
                if (backslashes % 2 == 1) {
                    arg += L'"';
                } else if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
                    arg += L'"';  // "" inside quotes is one quote
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
                continue;
            }
            arg.append(backslashes, L'\\');
            if (i < line.size() && (quoted || !IsBlank(line[i]))) arg += line[i++];
        }
        args.push_back(std::move(arg));
    }
    return args;
}

StartRequest ParseStartCommandLine(std::wstring_view commandLine) {
    const std::vector<std::wstring> args = SplitCommandLine(commandLine);
    StartRequest request;
    if (args.size() < 2) return request;
    if (args[1] == kDebuggerSwitch) {
        // Set before the arguments are checked, so a wrong count, an empty path or a bad process
        // id stays kInvalid and does not pass for a usual start.
        request.mode = StartMode::kInvalid;
        if (args.size() == 3 && args[2] == L"off") {
            request.mode = StartMode::kSetDebugger;
        } else if (args.size() == 4 && args[2] == L"on" && !args[3].empty()) {
            request.mode = StartMode::kSetDebugger;
            request.debuggerOn = true;
            request.debuggerPath = args[3];
        }
        return request;
    }
    if (args[1] == kElevatedRestartSwitch) {
        request.mode = StartMode::kInvalid;
        if (args.size() == 3) {
            if (auto pid = ParseProcessId(args[2])) {
                request.mode = StartMode::kElevatedRestart;
                request.previousPid = *pid;
            }
        }
        return request;
    }
    return request;  // taskmgr.exe's own command line, or anything else: a usual start
}

// These are the arguments only; ParseStartCommandLine expects the program's name before them and
// so counts three for off and four for on.
std::wstring DebuggerSwitchArguments(bool on, std::wstring_view exePath) {
    std::wstring args(kDebuggerSwitch);
    if (!on) return args + L" off";
    return args + L" on " + QuoteArgument(exePath);
}

std::wstring ElevatedRestartArguments(uint32_t pid) {
    return std::wstring(kElevatedRestartSwitch) + L" " + std::to_wstring(pid);
}

// Nothing is escaped, because DebuggerProgram reads up to the next quote and takes backslashes as
// they are; a path holding a quote would not read back.
std::wstring DebuggerValueText(std::wstring_view exePath) {
    return L"\"" + std::wstring(exePath) + L"\"";
}

std::wstring DebuggerProgram(std::wstring_view value) {
    value = Trim(value);
    if (!value.empty() && value.front() == L'"') {
        value.remove_prefix(1);
        return std::wstring(value.substr(0, value.find(L'"')));
    }
    // Without quotes the name may hold blanks, so it ends at the first `.exe` followed by a blank
    // or the end: `C:\My Tools\T.exe /x` gives `C:\My Tools\T.exe`. Without such an ending the
    // whole value is taken.
    for (size_t i = 0; i + 4 <= value.size(); ++i) {
        if (EqualsFolded(value.substr(i, 4), L".EXE") && (i + 4 == value.size() || IsBlank(value[i + 4])))
            return std::wstring(value.substr(0, i + 4));
    }
    return std::wstring(value);
}

// An empty path matches nothing, not even another empty one, so a value that names no program is
// never taken for ours.
bool SamePath(std::wstring_view a, std::wstring_view b) { return !a.empty() && EqualsFolded(a, b); }

bool DebuggerNamesExe(std::wstring_view value, std::wstring_view exePath) {
    return SamePath(DebuggerProgram(value), exePath);
}

// Goes from the program up to the root. `C:\V\Veyra.exe` gives itself as kProgram, `C:\V` as
// kProgramFolder and `C:\` as kAncestorFolder. `\\srv\share\V\Veyra.exe` has its top at 11 and
// ends with `\\srv\share`, as a server's name alone is no folder.
std::vector<CheckedPath> PathsToCheck(std::wstring_view exePath) {
    std::vector<CheckedPath> paths;
    const bool unc = exePath.substr(0, 2) == L"\\\\";
    // A network path's top is \\server\share: the first two names after the leading pair.
    size_t top = 0;
    if (unc) {
        const size_t server = exePath.find(L'\\', 2);
        top = server == std::wstring_view::npos ? exePath.size() : exePath.find(L'\\', server + 1);
        if (top == std::wstring_view::npos) top = exePath.size();
    }
    std::wstring_view path = exePath;
    PathRole role = PathRole::kProgram;
    while (!path.empty()) {
        paths.push_back({std::wstring(path), role});
        role = role == PathRole::kProgram ? PathRole::kProgramFolder : PathRole::kAncestorFolder;
        if (unc && path.size() <= top) break;
        if (path.size() == 3 && path[1] == L':' && path[2] == L'\\') break;  // "C:\"
        const size_t cut = path.find_last_of(L'\\');
        if (cut == std::wstring_view::npos) break;
        if (unc && cut < top) break;
        // The root keeps its backslash: "C:" alone names the drive's current folder.
        path = (cut == 2 && path[1] == L':') ? path.substr(0, 3) : path.substr(0, cut);
    }
    return paths;
}

// For `O:SYD:(A;;FA;;;BA)(A;;0x1200a9;;;BU)` and kProgram the answer is false: the administrators
// are trusted, and the users' mask shares no bit with the rights that matter. With FA for BU it
// would be true.
bool SddlLetsOthersChange(std::wstring_view sddl, PathRole role) {
    const std::optional<Descriptor> d = ParseSddl(sddl);
    // Whatever leaves the question open, such as unreadable text or a missing owner or DACL, is
    // answered as changeable.
    if (!d || !d->owner || !d->hasDacl || d->nullDacl) return true;
    const uint32_t matters = RightsThatMatter(role);
    const bool ownerTrusted = IsTrusted(*d->owner);
    bool ownerRightsListed = false;
    for (const Ace& ace : d->dacl) {
        if (ace.inheritOnly) continue;  // for what is created inside, not for this object
        // Noted before the test of type and rights, since even an entry that grants nothing
        // replaces the owner's implied right to change the DACL.
        if (IsOwnerRights(ace.sid)) ownerRightsListed = true;
        // Entries that deny are passed over and not set against those that allow, so the answer
        // can err only towards changeable.
        if (!ace.allows || !(ace.mask & matters)) continue;
        const bool trusted = IsOwnerRights(ace.sid) ? ownerTrusted : IsTrusted(ace.sid);
        if (!trusted) return true;
    }
    // Without an owner-rights entry the owner may always change the DACL.
    return !ownerTrusted && !ownerRightsListed;
}

}  // namespace veyra
