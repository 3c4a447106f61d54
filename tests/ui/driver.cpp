/*
 * Lets test code run a Win32 program in another process, work its windows and check what it shows.
 * A process is started and its window found first; that window handle then leads to controls, and
 * each control is read through messages that carry a timeout. Where a control message takes a
 * pointer, the request is written into memory allocated inside the target process, the message is
 * sent, and the answer is copied back from there. Input takes two ways: posted messages go to one
 * named window, while SendInput events land wherever the real pointer or the keyboard focus is, so
 * the latter need the window in front. Pictures are copied from the screen, so they too show
 * whatever lies on top, and waiting is mostly done by polling a condition against a steady-clock
 * deadline.
 */
#include "driver.h"

#include <commctrl.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <map>
#include <ostream>
#include <set>
#include <thread>
#include <utility>

// mingw's GDI+ headers use unqualified min and max.
using std::max;
using std::min;
#include <objidl.h>
#include <gdiplus.h>

#include "../helpers/start_process.h"

namespace veyra::ui {

namespace {

// Paths of the build, passed in by the build system as UTF-8 Unix paths.
#ifndef VEYRA_UI_VEYRA_EXE
#error "VEYRA_UI_VEYRA_EXE must name the built Veyra.exe"
#endif
#ifndef VEYRA_UI_HELPER_EXE
#error "VEYRA_UI_HELPER_EXE must name the built vhelper.exe"
#endif
#ifndef VEYRA_UI_SOURCE_DIR
#error "VEYRA_UI_SOURCE_DIR must name the source tree"
#endif
#ifndef VEYRA_UI_OUTPUT_DIR
#error "VEYRA_UI_OUTPUT_DIR must name a folder for test output"
#endif

// Room for text, in characters, placed behind the request structure in a remote buffer. It is also
// passed on as cchTextMax, so a longer text comes back cut.
constexpr size_t kRemoteTextChars = 1024;

// Drops each single ampersand and turns a doubled one into one, so "&Yes" compares equal to "Yes"
// and "A&&B" gives "A&B". An ampersand at the very end vanishes.
std::wstring StripMnemonics(std::wstring_view text) {
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&') {
            // The comma keeps both steps under the if: the extra increment skips the second
            // ampersand, which would otherwise be looked at again.
            if (i + 1 < text.size() && text[i + 1] == L'&') out.push_back(L'&'), ++i;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

// Makes missing parents first, by recursion. An existing folder counts as success; an existing
// file of that name, or an empty path, as failure.
bool CreateDirectories(const std::wstring& path) {
    if (path.empty()) return false;
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    size_t cut = path.find_last_of(L'\\');
    // Stops at the drive root: in "C:\a" the last backslash has index 2, so no attempt is made to
    // create "C:". In "C:\a\b" it has index 4, and "C:\a" is handled first.
    if (cut != std::wstring::npos && cut > 2) {
        if (!CreateDirectories(path.substr(0, cut))) return false;
    }
    // Another process can create the folder between the attribute check above and this call, so
    // "already exists" is success here.
    return CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// Deletes as much as it can and goes on after a failure. True means that everything went, the
// folder itself included, so a caller can simply call again after false.
bool RemoveTree(const std::wstring& path) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(JoinPath(path, L"*").c_str(), &data);
    bool ok = true;
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring child = JoinPath(path, name);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                // The call stands left of && so that it runs even when ok is already false; the
                // other way round, the first failure would stop all later deletions.
                ok = RemoveTree(child) && ok;
            } else {
                // DeleteFileW refuses a file with the read-only attribute, so the attributes are
                // reset first.
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                ok = DeleteFileW(child.c_str()) && ok;
            }
        } while (FindNextFileW(find, &data));
        // An open search handle keeps the folder in use, so it is closed before RemoveDirectoryW.
        FindClose(find);
    }
    return RemoveDirectoryW(path.c_str()) && ok;
}

// Carries the filter into the EnumWindows callback and the matches out of it. A pid of 0 lets the
// windows of every process through.
struct EnumState {
    DWORD pid = 0;
    bool visibleOnly = false;
    std::vector<HWND> windows;
};

// Returns TRUE for windows it rejects as well, because FALSE would end the enumeration early.
BOOL CALLBACK CollectTopLevel(HWND hwnd, LPARAM lp) {
    auto* state = reinterpret_cast<EnumState*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (state->pid != 0 && pid != state->pid) return TRUE;
    if (state->visibleOnly && !IsWindowVisible(hwnd)) return TRUE;
    state->windows.push_back(hwnd);
    return TRUE;
}

BOOL CALLBACK CollectChildren(HWND hwnd, LPARAM lp) {
    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
    return TRUE;
}

// The window is known by a property attached to it, so neither its title nor its class matters.
HWND FindMainWindowOf(DWORD pid) {
    for (HWND hwnd : TopLevelWindows(pid)) {
        if (GetPropW(hwnd, kMainWindowProperty) != nullptr) return hwnd;
    }
    return nullptr;
}

// Packs x into the low word and y into the high word, 16 bits each, as mouse messages expect: (10,
// 20) becomes 0x0014000A.
LPARAM PointParam(POINT p) {
    return MAKELPARAM(p.x, p.y);
}

// Integer halves: left 10, right 30, top 20, bottom 41 give (20, 30). The result is in the same
// coordinates as the rectangle.
POINT Centre(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// ---- process snapshot ----

// The fields read below, at the offsets of the 64-bit layout.
static_assert(offsetof(SYSTEM_PROCESS_INFORMATION, NextEntryOffset) == 0x00);
static_assert(offsetof(SYSTEM_PROCESS_INFORMATION, CreateTime) == 0x20);
static_assert(offsetof(SYSTEM_PROCESS_INFORMATION, UniqueProcessId) == 0x50);
static_assert(offsetof(SYSTEM_PROCESS_INFORMATION, InheritedFromUniqueProcessId) == 0x58);

constexpr ULONG kSystemProcessInformation = 5;
constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);

// The result is nullopt when the id is not in the snapshot, which DescendantsIn takes as "no
// descendants can be named".
std::optional<int64_t> CreationTime(const std::vector<ProcessEntry>& snapshot, DWORD pid) {
    for (const ProcessEntry& e : snapshot) {
        if (e.pid == pid) return e.created;
    }
    return std::nullopt;
}

// The descendants of `pid` (created at `rootCreated`) in `snapshot`, parents before children.
std::vector<DWORD> DescendantsIn(const std::vector<ProcessEntry>& snapshot, DWORD pid,
                                 std::optional<int64_t> rootCreated) {
    std::vector<DWORD> out;
    // Without the root's creation time, its own children cannot be told from those of an earlier
    // process with the same id, so none are reported.
    if (!rootCreated) return out;
    std::multimap<DWORD, const ProcessEntry*> children;
    for (const ProcessEntry& e : snapshot) {
        // An entry that names itself as its parent, such as one with both ids zero, would
        // otherwise turn up as its own child.
        if (e.pid != e.parent) children.emplace(e.parent, &e);
    }
    // Parent ids can form a loop once ids have been reused; this set ends such a walk. The root is
    // in it from the start, so it is not listed as its own descendant.
    std::set<DWORD> seen{pid};
    std::vector<std::pair<DWORD, int64_t>> frontier{{pid, *rootCreated}};
    while (!frontier.empty()) {
        // Copied rather than referenced, because pop_back destroys the element on the next line.
        const auto [parent, parentCreated] = frontier.back();
        frontier.pop_back();
        auto [first, last] = children.equal_range(parent);
        for (auto it = first; it != last; ++it) {
            // For a parent created at time 900, an entry created at 500 is skipped, while one
            // created at 900 or later is followed.
            const ProcessEntry& child = *it->second;
            // Started by an earlier holder of the parent's id, now dead: not ours.
            if (child.created < parentCreated) continue;
            if (!seen.insert(child.pid).second) continue;
            // A child is listed before it is put on the frontier, so its own children can only
            // come after it. KillTree depends on this order when it walks the list backwards.
            out.push_back(child.pid);
            frontier.emplace_back(child.pid, child.created);
        }
    }
    return out;
}

// ---- GDI+ and screen capture ----

bool EnsureGdiplus() {
    // The static local runs the startup once, on the first call. A failure is remembered too, and
    // later calls return false without another try.
    static const bool started = [] {
        ULONG_PTR token = 0;
        Gdiplus::GdiplusStartupInput input;
        // The token is kept for the life of the test process; GDI+ goes with the process.
        return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    }();
    return started;
}

// GDI+ names an encoder by its CLSID when saving, so the installed encoders are searched for the
// one with the PNG MIME type.
std::optional<CLSID> PngEncoder() {
    UINT count = 0;
    UINT bytes = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) {
        return std::nullopt;
    }
    // Sized by the byte count GDI+ asks for, not by count times the structure size: the strings
    // the entries point to lie in the same block.
    std::vector<uint8_t> buffer(bytes);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, bytes, codecs) != Gdiplus::Ok) return std::nullopt;
    for (UINT i = 0; i < count; ++i) {
        if (codecs[i].MimeType && std::wstring_view(codecs[i].MimeType) == L"image/png") {
            return codecs[i].Clsid;
        }
    }
    return std::nullopt;
}

// Owns a GDI bitmap handle and deletes it at the end of its life. It can be moved but not copied,
// since two owners would delete the handle twice. An empty one stands for a failed capture.
class Bitmap {
public:
    explicit Bitmap(HBITMAP b = nullptr) : bitmap_(b) {}
    ~Bitmap() {
        if (bitmap_) DeleteObject(bitmap_);
    }
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    Bitmap(Bitmap&& other) noexcept : bitmap_(std::exchange(other.bitmap_, nullptr)) {}
    Bitmap& operator=(Bitmap&& other) noexcept {
        // The old handle goes into other and is deleted when other is destroyed.
        std::swap(bitmap_, other.bitmap_);
        return *this;
    }
    HBITMAP Get() const { return bitmap_; }

private:
    HBITMAP bitmap_;
};

// Spans all monitors, not only the primary one. Left and top are negative when a monitor lies to
// the left of or above the primary.
RECT ScreenBounds() {
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return RECT{x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// Copies the area as the screen shows it, including anything that covers the window. An empty or
// inverted rectangle and a GDI failure both give an empty Bitmap.
Bitmap CaptureScreenRect(const RECT& r) {
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return Bitmap();
    HDC screen = GetDC(nullptr);
    if (!screen) return Bitmap();
    HDC memory = CreateCompatibleDC(screen);
    // Made to match the screen DC: a fresh memory DC holds a monochrome bitmap, and one made to
    // match that would lose the colours.
    Bitmap bitmap(CreateCompatibleBitmap(screen, width, height));
    bool ok = memory && bitmap.Get();
    if (ok) {
        HGDIOBJ old = SelectObject(memory, bitmap.Get());
        // CAPTUREBLT brings layered windows into the copy as well.
        ok = BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY | CAPTUREBLT);
        // The bitmap must leave the DC before it is used further: GetDIBits requires that it is
        // not selected into one.
        SelectObject(memory, old);
    }
    if (memory) DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return ok ? std::move(bitmap) : Bitmap();
}

// Gives one 32-bit value per pixel, row by row from the top, with blue in the lowest byte. Width
// and height must be those of the bitmap; a failed read gives an empty vector.
std::vector<uint32_t> Pixels(const Bitmap& bitmap, int width, int height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height asks for rows from top to bottom, so pixel (x, y) is at y * width + x. A
    // positive one would turn the picture upside down.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    int lines = GetDIBits(screen, bitmap.Get(), 0, height, pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (lines != height) pixels.clear();
    return pixels;
}

// An empty bitmap gives false, so callers can hand over a capture without checking it first.
bool SavePng(const Bitmap& bitmap, const std::wstring& path) {
    if (!bitmap.Get() || !EnsureGdiplus()) return false;
    std::optional<CLSID> encoder = PngEncoder();
    if (!encoder) return false;
    Gdiplus::Bitmap image(bitmap.Get(), nullptr);
    if (image.GetLastStatus() != Gdiplus::Ok) return false;
    return image.Save(path.c_str(), &*encoder, nullptr) == Gdiplus::Ok;
}

// Captures `area` until two captures in a row are the same (the window has finished painting)
// or a short deadline passes, and returns the last capture.
Bitmap CaptureWhenStable(const RECT& area) {
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    Bitmap last = CaptureScreenRect(area);
    std::vector<uint32_t> lastPixels = Pixels(last, width, height);
    // With pauses of 150 ms this allows about twenty captures. An area that keeps changing, such
    // as one with a blinking caret, still yields its last capture.
    Deadline deadline(Millis(3000));
    while (!deadline.Expired()) {
        std::this_thread::sleep_for(Millis(150));
        Bitmap next = CaptureScreenRect(area);
        std::vector<uint32_t> nextPixels = Pixels(next, width, height);
        // A failed capture ends the loop while the previous good one is still in last.
        if (!next.Get()) break;
        // Worked out before the moves below, which empty nextPixels. Two failed reads would both
        // be empty and compare equal, hence the test for emptiness.
        const bool same = !nextPixels.empty() && nextPixels == lastPixels;
        last = std::move(next);
        lastPixels = std::move(nextPixels);
        if (same) break;
    }
    return last;
}

}  // namespace

// ---- waiting -----------------------------------------------------------------------------

Deadline::Deadline(Millis timeout) : end_(std::chrono::steady_clock::now() + timeout) {}

// Measured on the steady clock, so a change of the system time neither cuts a wait short nor
// stretches it.
bool Deadline::Expired() const {
    return std::chrono::steady_clock::now() >= end_;
}

// Clamped at zero, so the result can go straight into a sleep. Fractions of a millisecond are cut
// off, so it can be zero just before Expired turns true.
Millis Deadline::Remaining() const {
    auto left = std::chrono::duration_cast<Millis>(end_ - std::chrono::steady_clock::now());
    return std::max(left, Millis(0));
}

// Polls until the condition holds or the time is up. The condition runs at least once, even with a
// timeout of zero. A timeout of 250 ms with a poll of 100 ms looks at about 0, 100, 200 and 250
// ms. Time spent inside the condition is not cut off, so it should return quickly.
bool WaitFor(const std::function<bool()>& condition, Millis timeout, Millis poll) {
    Deadline deadline(timeout);
    for (;;) {
        if (condition()) return true;
        if (deadline.Expired()) return false;
        std::this_thread::sleep_for(std::min(poll, deadline.Remaining()));
        // A last look after the sleep that used up the time, so that a change during that sleep
        // still counts.
        if (deadline.Expired()) return condition();
    }
}

// ---- handles -----------------------------------------------------------------------------

UniqueHandle& UniqueHandle::operator=(UniqueHandle&& other) noexcept {
    // Release empties other before Reset closes the handle held here, so the moved handle has one
    // owner throughout.
    if (this != &other) Reset(other.Release());
    return *this;
}

// Gives the handle up without closing it; closing it is then the caller's task.
HANDLE UniqueHandle::Release() {
    return std::exchange(handle_, nullptr);
}

// Both null and INVALID_HANDLE_VALUE mean "no handle", since Win32 functions differ in which one
// they return on failure. Neither is passed to CloseHandle.
void UniqueHandle::Reset(HANDLE h) {
    if (handle_ && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = h;
}

// ---- text and paths ----------------------------------------------------------------------

std::wstring Widen(std::string_view utf8) {
    // The conversion call reports a length of zero as an error, so empty text is answered here.
    if (utf8.empty()) return {};
    // The first call only counts. Because the length is passed explicitly, no terminator is
    // counted and the string gets its exact size.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// Works in two calls like Widen: one to learn the size in bytes, one to convert.
std::string Narrow(std::wstring_view text) {
    if (text.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

// "/home/a/b.exe" becomes "Z:\home\a\b.exe". A path without a leading slash only has its slashes
// turned and gets no drive.
std::wstring ToWindowsPath(std::string_view path) {
    std::wstring wide = Widen(path);
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    // Wine maps the Unix root to drive Z:.
    if (!path.empty() && path.front() == '/') wide = L"Z:" + wide;
    return wide;
}

std::wstring VeyraExePath() {
    return ToWindowsPath(VEYRA_UI_VEYRA_EXE);
}
std::wstring HelperExePath() {
    return ToWindowsPath(VEYRA_UI_HELPER_EXE);
}
std::wstring ChineseHelperExePath() {
    return ToWindowsPath(VEYRA_UI_HELPER_ZH_EXE);
}
std::wstring SourceDir() {
    return ToWindowsPath(VEYRA_UI_SOURCE_DIR);
}

// Makes the folder on demand and returns its path whether or not that worked. "menu/open" becomes
// "menu_open", so names that differ only in replaced characters share a folder.
std::wstring OutputDir(const std::wstring& name) {
    std::wstring safe = name;
    for (wchar_t& c : safe) {
        // wcschr also matches the terminator of its string, so a null character inside the name is
        // replaced as well.
        if (wcschr(L"\\/:*?\"<>|", c)) c = L'_';
    }
    std::wstring dir = JoinPath(ToWindowsPath(VEYRA_UI_OUTPUT_DIR), safe);
    CreateDirectories(dir);
    return dir;
}

// Adds a backslash only where dir does not already end in a separator; an empty dir returns the
// name alone.
std::wstring JoinPath(const std::wstring& dir, const std::wstring& name) {
    if (dir.empty()) return name;
    if (dir.back() == L'\\' || dir.back() == L'/') return dir + name;
    return dir + L"\\" + name;
}

bool FileExists(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// An empty file gives an empty vector and a failure gives nullopt, so callers can tell the two
// apart.
std::optional<std::vector<uint8_t>> ReadFileBytes(const std::wstring& path) {
    // Shares reading, writing and deleting, so the file can be opened while the program under test
    // still has it open for writing.
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::nullopt;
    LARGE_INTEGER size;
    // Files above 64 << 20 = 67,108,864 bytes count as failures. The limit also keeps the size
    // within the DWORD that ReadFile takes.
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart > (64 << 20)) return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!bytes.empty() &&
        (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
         read != bytes.size())) {
        return std::nullopt;
    }
    return bytes;
}

// CREATE_ALWAYS empties an existing file at once, so its old content is gone even if the write
// then fails. A short write is reported as failure.
bool WriteFileBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    return WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) &&
           written == bytes.size();
}

// Creating the folder is itself the test for a free name: CreateDirectoryW fails if the name is
// taken, and the next attempt uses a new counter value. After a hundred failures path_ stays
// empty.
TempDir::TempDir() {
    static LONG counter = 0;
    wchar_t base[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, base);
    // When the buffer is too small GetTempPathW returns the size it needs and base holds no usable
    // path, so a length of MAX_PATH or more falls back to the drive root.
    std::wstring root = (n > 0 && n < MAX_PATH) ? std::wstring(base, n) : L"C:\\";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring candidate =
            JoinPath(root, L"veyra-ui-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                               std::to_wstring(InterlockedIncrement(&counter)) + L"-" +
                               std::to_wstring(GetTickCount64() % 100000));
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            path_ = candidate;
            return;
        }
    }
}

TempDir::~TempDir() {
    // An empty path must not reach RemoveTree: joined with "*" it would name the contents of the
    // current folder.
    if (path_.empty()) return;
    // A program that has just ended may hold its image file for a moment longer.
    WaitFor([&] { return RemoveTree(path_); }, Millis(5000), Millis(100));
}

// ---- processes ---------------------------------------------------------------------------

std::wstring QuoteArgument(const std::wstring& arg) {
    // The quoting follows the rules by which the C runtime splits a command line. An empty
    // argument needs quotes too, or it would vanish between its neighbours.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are plain characters unless a quote follows them. Before a quote each one is
        // doubled and one more escapes the quote, so a single backslash before a quote becomes
        // three; before other characters the run is copied as it is.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    // Backslashes at the end now stand before the closing quote, so they are doubled; otherwise
    // the last one would escape it and the next argument would be drawn into this one.
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

// Takes the whole tree down, so children a test leaves behind do not outlive the object.
Process::~Process() {
    if (Started()) KillTree();
}

// Ends the tree held so far before taking over the other one, while its handle, id and creation
// time are still at hand.
Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        if (Started()) KillTree();
        process_ = std::move(other.process_);
        pid_ = std::exchange(other.pid_, 0);
        created_ = std::exchange(other.created_, std::nullopt);
    }
    return *this;
}

// Ends the tree of an earlier start first, so one object can be started again and again. On
// success it holds the process handle, the id and the creation time that KillTree needs later.
bool Process::Start(const std::wstring& exe, const std::vector<std::wstring>& args,
                    const std::wstring& workDir) {
    if (Started()) KillTree();
    // Under Wine the first program that asks for the desktop window starts the desktop process
    // (explorer.exe /desktop) as its child, and that process ends about a second after the last
    // program on the desktop, so between tests it comes and goes. Asking here first makes the
    // test its parent: in the started program's tree DescendantPids would count it and KillTree
    // would end it, taking the windows of every later program down with it.
    GetDesktopWindow();
    // The program's own path comes first on the command line, because the started program takes
    // the first item as its name.
    std::wstring commandLine = QuoteArgument(exe);
    for (const auto& a : args) commandLine += L" " + QuoteArgument(a);
    PROCESS_INFORMATION pi{};
    int lost = 0;
    const bool started = vtest::StartProcess(
        exe, commandLine, 0, workDir.empty() ? nullptr : workDir.c_str(), pi, &lost);
    if (lost > 0) {
        std::cerr << "note: Wine lost " << lost << " start(s) of " << Narrow(exe)
                  << (started ? "; a later one worked\n" : "\n");
    }
    if (!started) {
        pid_ = 0;
        return false;
    }
    // The thread handle is not used and would leak. The process handle is kept for waiting, for
    // the exit code and to hold on to the id.
    CloseHandle(pi.hThread);
    process_.Reset(pi.hProcess);
    pid_ = pi.dwProcessId;
    // A process that is already missing from this snapshot leaves created_ empty; KillTree then
    // ends only the root.
    created_ = CreationTime(ProcessSnapshot(), pid_);
    return true;
}

// A wait of zero milliseconds is a poll: a process handle is signalled once the process has ended,
// so a timeout means it still runs.
bool Process::Running() const {
    return Started() && WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT;
}

// A process that was not started counts as ended. False covers both a timeout and a failed wait.
bool Process::WaitExit(Millis timeout) const {
    if (!Started()) return true;
    return WaitForSingleObject(process_.Get(), static_cast<DWORD>(timeout.count())) ==
           WAIT_OBJECT_0;
}

std::optional<DWORD> Process::ExitCode() const {
    // Running is asked first because GetExitCodeProcess also succeeds for a live process and then
    // gives 259, STILL_ACTIVE, as if it were an exit code.
    if (!Started() || Running()) return std::nullopt;
    DWORD code = 0;
    if (!GetExitCodeProcess(process_.Get(), &code)) return std::nullopt;
    return code;
}

void Process::Kill() {
    if (!Running()) return;
    TerminateProcess(process_.Get(), 1);
    // TerminateProcess only starts the ending. Waiting here means that the process is normally
    // gone, and its files released, when Kill returns.
    WaitExit(Millis(5000));
}

// Also works when the root has already ended by itself: Kill then does nothing and the descendants
// are still ended. The list is taken before the root is killed, so a process started after that
// moment is not in it.
void Process::KillTree() {
    if (!Started()) return;
    // The creation time taken at the start still names the children once the root has ended:
    // our handle keeps its id from being given to another process.
    std::vector<DWORD> descendants = DescendantsIn(ProcessSnapshot(), pid_, created_);
    Kill();
    // Deepest first, so that no parent starts a replacement while we work.
    for (auto it = descendants.rbegin(); it != descendants.rend(); ++it) {
        // SYNCHRONIZE is needed for the wait below. An id that cannot be opened, for example
        // because its process has just ended, is passed over.
        UniqueHandle child(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, *it));
        if (!child) continue;
        TerminateProcess(child.Get(), 1);
        WaitForSingleObject(child.Get(), 5000);
    }
}

// From SystemProcessInformation: Toolhelp has no creation times, and GetProcessTimes on another
// process returns the caller's own times under Wine.
std::vector<ProcessEntry> ProcessSnapshot() {
    using QueryFn = LONG(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
    // Looked up once, on the first call. If the function is not found, each snapshot comes back
    // empty.
    static const auto query = reinterpret_cast<QueryFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    std::vector<ProcessEntry> out;
    if (!query) return out;
    // ULONG_PTR elements keep the entries' pointer-sized fields aligned.
    std::vector<ULONG_PTR> buffer(64 * 1024 / sizeof(ULONG_PTR));
    // The list can grow between the call that sized it and the next one: a few more tries.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const auto bytes = static_cast<ULONG>(buffer.size() * sizeof(ULONG_PTR));
        ULONG needed = 0;
        const LONG status = query(kSystemProcessInformation, buffer.data(), bytes, &needed);
        if (status == kStatusInfoLengthMismatch) {
            // Takes the larger of the size asked for and twice the old one, plus room for new
            // processes. From 65,536 bytes with 100,000 asked for, that is 131,072 + 16,384 =
            // 147,456 bytes. Doubling still makes progress if needed comes back as zero.
            buffer.resize((std::max(needed, bytes * 2) + 16 * 1024) / sizeof(ULONG_PTR));
            continue;
        }
        // Error codes are negative as a signed number. The length mismatch is one of them, so it
        // has to be handled before this test.
        if (status < 0) return out;
        const auto* base = reinterpret_cast<const uint8_t*>(buffer.data());
        // Entries vary in length, because each is followed by its thread data, so the step is the
        // offset stored in the entry and not the structure size. The condition keeps the fields
        // read below inside the buffer.
        for (size_t offset = 0; offset + sizeof(SYSTEM_PROCESS_INFORMATION) <= bytes;) {
            const auto* entry = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(base + offset);
            out.push_back({static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(entry->UniqueProcessId)),
                           static_cast<DWORD>(
                               reinterpret_cast<ULONG_PTR>(entry->InheritedFromUniqueProcessId)),
                           entry->CreateTime.QuadPart});
            // An offset of zero marks the last entry; without this test the loop would read the
            // same entry for ever.
            if (entry->NextEntryOffset == 0) break;
            offset += entry->NextEntryOffset;
        }
        return out;
    }
    // Still too small after eight sizes: the caller gets an empty list, the same as for a failed
    // query.
    return out;
}

// Takes the root's creation time from the same snapshot, so a root that has already ended gives an
// empty list. KillTree passes the time it stored at the start instead.
std::vector<DWORD> DescendantPids(const std::vector<ProcessEntry>& snapshot, DWORD pid) {
    return DescendantsIn(snapshot, pid, CreationTime(snapshot, pid));
}

std::vector<DWORD> DescendantPids(DWORD pid) {
    return DescendantPids(ProcessSnapshot(), pid);
}

// Gives the file name without its folder, or an empty string when no process has the id.
std::wstring ProcessName(DWORD pid) {
    UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return {};
    PROCESSENTRY32W entry{};
    // The call checks this size and fails if it is not set.
    entry.dwSize = sizeof(entry);
    for (BOOL ok = Process32FirstW(snapshot.Get(), &entry); ok;
         ok = Process32NextW(snapshot.Get(), &entry)) {
        if (entry.th32ProcessID == pid) return entry.szExeFile;
    }
    return {};
}

// nullopt means that the process or its token could not be opened or read, which says nothing
// about elevation and must not be taken for false.
std::optional<bool> ProcessElevated(DWORD pid) {
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return std::nullopt;
    HANDLE token = nullptr;
    if (!OpenProcessToken(process.Get(), TOKEN_QUERY, &token)) return std::nullopt;
    // Closes the token on both of the returns below.
    UniqueHandle owned(token);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size)) return std::nullopt;
    return elevation.TokenIsElevated != 0;
}

bool StartHelper(Process& process, const std::vector<std::wstring>& args, Millis timeout) {
    return StartHelperExe(process, HelperExePath(), args, timeout);
}

// Starts the program with the name of a fresh event and waits until that event is set. The name
// combines this process's id with a counter, so parallel test runs and repeated starts do not
// share one.
bool StartHelperExe(Process& process, const std::wstring& exe, const std::vector<std::wstring>& args,
                    Millis timeout) {
    static LONG counter = 0;
    std::wstring name = L"veyra-ui-ready-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                        std::to_wstring(InterlockedIncrement(&counter));
    // Manual reset and not yet set. It is created before the start so that the name exists when
    // the new process looks for it.
    UniqueHandle ready(CreateEventW(nullptr, TRUE, FALSE, name.c_str()));
    if (!ready) return false;
    // In front: everything after --child-args belongs to the children.
    std::vector<std::wstring> all = {L"--ready-event", name};
    all.insert(all.end(), args.begin(), args.end());
    if (!process.Start(exe, all)) return false;
    // The order matters: index 0 is the ready event, so WAIT_OBJECT_0 means ready. A process that
    // ends early gives index 1, and the call fails at once instead of using up the timeout.
    HANDLE waits[2] = {ready.Get(), process.Handle()};
    return WaitForMultipleObjects(2, waits, FALSE, static_cast<DWORD>(timeout.count())) ==
           WAIT_OBJECT_0;
}

// Runs a copy of the program inside dir. The settings have to be on disk before the process
// starts; with nullopt, a settings file already in the folder stays as it is.
bool VeyraProcess::Start(const std::wstring& dir,
                         const std::optional<std::vector<uint8_t>>& settings,
                         const std::vector<std::wstring>& args) {
    dir_ = dir;
    exe_ = JoinPath(dir, L"Veyra.exe");
    // A copy already in the folder is used again, so a second start in the same dir keeps the
    // program and settings of the first.
    if (!FileExists(exe_) && !CopyFileW(VeyraExePath().c_str(), exe_.c_str(), TRUE)) {
        return false;
    }
    if (settings && !WriteFileBytes(SettingsPath(), *settings)) return false;
    return process_.Start(exe_, args, dir);
}

// Waits for a visible main window and then for its thread to answer, so the caller gets a window
// that is ready for messages. nullptr covers a timeout, an early end of the process and a window
// that does not answer.
HWND VeyraProcess::MainWindow(Millis timeout) const {
    HWND found = nullptr;
    if (!process_.Started()) return nullptr;
    WaitFor(
        [&] {
            found = FindMainWindowOf(process_.Pid());
            // A window that exists but is not yet shown does not count, so found is cleared and
            // the polling goes on.
            if (found && !IsWindowVisible(found)) found = nullptr;
            // Also stops when the process has ended, since no window can come from it any more.
            return found != nullptr || !process_.Running();
        },
        timeout);
    if (found && !WaitUntilIdle(found)) return nullptr;
    return found;
}

bool VeyraProcess::HasMainWindow() const {
    return process_.Started() && FindMainWindowOf(process_.Pid()) != nullptr;
}

bool VeyraProcess::Close(Millis timeout) {
    // Hidden or not: a window hidden in the notification area closes all the same.
    HWND hwnd = nullptr;
    WaitFor([&] { return (hwnd = FindMainWindowOf(process_.Pid())) != nullptr; }, Millis(2000));
    // Posted, not sent, so the call returns whatever the handler does. If the program stays open,
    // for instance behind a question, WaitExit runs out and the result is false.
    if (!hwnd || !PostMessageW(hwnd, WM_CLOSE, 0, 0)) return false;
    return process_.WaitExit(timeout);
}

std::optional<std::vector<uint8_t>> VeyraProcess::SettingsBytes() const {
    return ReadFileBytes(SettingsPath());
}

// A missing or unreadable file gives nullopt here; for bytes that were read, the answer is the
// parser's.
std::optional<veyra::SettingsRecord> VeyraProcess::Settings() const {
    std::optional<std::vector<uint8_t>> bytes = SettingsBytes();
    if (!bytes) return std::nullopt;
    return veyra::ParseSettings(*bytes);
}

// ---- settings file -----------------------------------------------------------------------

std::vector<uint8_t> SettingsFileBytes(const veyra::SettingsRecord& record) {
    return veyra::SerializeSettings(record);
}

std::vector<uint8_t> DefaultSettingsFileBytes() {
    return veyra::SerializeSettings(veyra::MakeDefaultSettings());
}

// ---- windows -----------------------------------------------------------------------------

bool SendWithTimeout(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result, Millis timeout) {
    DWORD_PTR out = 0;
    // SMTO_ABORTIFHUNG gives up at once on a window the system regards as hung. SMTO_BLOCK keeps
    // this thread from handling other sent messages while it waits.
    if (!SendMessageTimeoutW(hwnd, msg, wp, lp, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                             static_cast<UINT>(timeout.count()), &out)) {
        return false;
    }
    // Written only on success, so a caller's starting value survives a failed send. Several
    // readers below preset theirs to 0 or -1 and rely on that.
    if (result) *result = static_cast<LRESULT>(out);
    return true;
}

bool WaitUntilIdle(HWND hwnd, Millis timeout) {
    // A sent message is handled only when the receiving thread asks for its next message.
    return SendWithTimeout(hwnd, WM_NULL, 0, 0, nullptr, timeout);
}

// Asks with WM_GETTEXT because GetWindowTextW does not fetch the text of a control in another
// process. The system carries this message's buffer across processes, so no RemoteBuffer is
// needed.
std::wstring WindowText(HWND hwnd) {
    LRESULT length = 0;
    if (SendWithTimeout(hwnd, WM_GETTEXTLENGTH, 0, 0, &length) && length >= 0) {
        // One character more than the length, since the size given to WM_GETTEXT includes the
        // terminator: a text of 5 needs room for 6.
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        LRESULT copied = 0;
        if (SendWithTimeout(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                            &copied)) {
            // The text can change between the two messages, so the copied count is held between
            // zero and the length measured before.
            text.resize(static_cast<size_t>(std::clamp<LRESULT>(copied, 0, length)));
            return text;
        }
    }
    // A hung window still has the caption the system keeps for it.
    wchar_t buffer[1024];
    int n = InternalGetWindowText(hwnd, buffer, 1024);
    return std::wstring(buffer, n > 0 ? n : 0);
}

std::wstring ClassName(HWND hwnd) {
    wchar_t buffer[256];
    int n = GetClassNameW(hwnd, buffer, 256);
    return std::wstring(buffer, n > 0 ? n : 0);
}

bool IsVisible(HWND hwnd) {
    return IsWindowVisible(hwnd) != FALSE;
}

RECT WindowRect(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

// Left and top are zero, so the centre of this rectangle is directly a client point, as
// ClickButton uses it.
RECT ClientRect(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    return r;
}

// Gives 0 for a window that is gone. OpenProcess refuses that id, so a RemoteBuffer built from it
// gets no memory.
DWORD WindowPid(HWND hwnd) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    return pid;
}

// EnumChildWindows goes down through all levels by itself, so children of children are included
// without recursion here.
std::vector<HWND> Descendants(HWND parent) {
    std::vector<HWND> out;
    EnumChildWindows(parent, CollectChildren, reinterpret_cast<LPARAM>(&out));
    return out;
}

// GetDlgItem sees only direct children. If it finds none, the deeper levels are searched and the
// first window with the id is taken, so ids should be unique within the parent.
HWND FindControl(HWND parent, int id) {
    if (HWND direct = GetDlgItem(parent, id)) return direct;
    for (HWND child : Descendants(parent)) {
        if (GetDlgCtrlID(child) == id) return child;
    }
    return nullptr;
}

// A pid of 0 selects the windows of every process; VeyraMainWindows uses that.
std::vector<HWND> TopLevelWindows(DWORD pid, bool visibleOnly) {
    EnumState state;
    state.pid = pid;
    state.visibleOnly = visibleOnly;
    EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&state));
    return state.windows;
}

// "#32768" is the window class the system gives to open menus. nullptr means that the process
// shows no menu at the moment; there is no waiting here.
HWND OpenPopupMenu(DWORD pid) {
    for (HWND w : TopLevelWindows(pid, true))
        if (ClassName(w) == L"#32768") return w;
    return nullptr;
}

// The title has to match exactly. The list of windows is fetched anew on each poll, so windows
// created in the meantime are found.
HWND WaitForTopLevelWindow(DWORD pid, std::wstring_view title, Millis timeout) {
    HWND found = nullptr;
    WaitFor(
        [&] {
            for (HWND hwnd : TopLevelWindows(pid)) {
                if (WindowText(hwnd) == title) {
                    found = hwnd;
                    return true;
                }
            }
            return false;
        },
        timeout);
    return found;
}

std::vector<HWND> VeyraMainWindows() {
    std::vector<HWND> out;
    for (HWND hwnd : TopLevelWindows(0)) {
        if (GetPropW(hwnd, kMainWindowProperty) != nullptr) out.push_back(hwnd);
    }
    return out;
}

// ---- registry ----------------------------------------------------------------------------

std::optional<std::wstring> RegistryString(HKEY root, const wchar_t* key, const wchar_t* name) {
    // The size is given in bytes. A value that does not fit into 1024 characters with its
    // terminator, or is not of type REG_SZ, gives nullopt like a missing one. The 64-bit view is
    // read whatever the bitness of this program.
    wchar_t value[1024] = {};
    DWORD bytes = sizeof value;
    if (RegGetValueW(root, key, name, RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, value, &bytes) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(value);
}

bool RegistryKeyExists(HKEY root, const wchar_t* key) {
    HKEY opened = nullptr;
    // Asks for the same 64-bit view as RegistryString, so both look at the same keys.
    if (RegOpenKeyExW(root, key, 0, KEY_READ | KEY_WOW64_64KEY, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

// ---- message boxes -----------------------------------------------------------------------

MessageBoxInfo ReadMessageBox(HWND box) {
    MessageBoxInfo info;
    info.hwnd = box;
    info.caption = WindowText(box);
    for (HWND child : Descendants(box)) {
        // Message text sits in static controls. Class names ignore case in Windows, so the
        // comparison does too.
        if (_wcsicmp(ClassName(child).c_str(), L"Static") != 0) continue;
        const LONG_PTR type = GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK;
        // The icon of a message box is a static control as well and carries no message text.
        if (type == SS_ICON || type == SS_BITMAP) continue;
        std::wstring text = WindowText(child);
        if (text.empty()) continue;
        // Several text controls are joined by line breaks, with none before the first.
        if (!info.text.empty()) info.text += L"\n";
        info.text += text;
    }
    return info;
}

// "#32770" is the class of all standard dialogs, so the first visible dialog of the process is
// taken, whether a message box or another kind.
std::optional<MessageBoxInfo> FindMessageBox(DWORD pid, Millis timeout) {
    std::optional<MessageBoxInfo> found;
    WaitFor(
        [&] {
            for (HWND hwnd : TopLevelWindows(pid, true)) {
                if (ClassName(hwnd) != L"#32770") continue;
                found = ReadMessageBox(hwnd);
                return true;
            }
            return false;
        },
        timeout);
    return found;
}

// Returns the file name the dialog proposed, not the one entered. The except window lets a caller
// leave out a dialog that was open before. nullopt means that no such dialog appeared or that it
// did not close afterwards.
std::optional<std::wstring> AnswerSaveDialog(DWORD pid, const std::wstring& path, HWND except) {
    HWND dialog = nullptr, nameEdit = nullptr;
    WaitFor([&] {
        for (HWND w : TopLevelWindows(pid, true)) {
            if (w == except || ClassName(w) != L"#32770") continue;
            // The file name box: the edit of combo box cmb13 (0x47c), or edt1 (0x480).
            for (HWND c : Descendants(w)) {
                const int id = GetDlgCtrlID(c);
                if ((id == 0x47c || id == 0x480) && ClassName(c) == L"Edit") {
                    dialog = w;
                    nameEdit = c;
                    return true;
                }
            }
        }
        return false;
    });
    if (!dialog) return std::nullopt;
    // Read before the next line overwrites it.
    const std::wstring proposed = WindowText(nameEdit);
    SendWithTimeout(nameEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    PressDialogButton(dialog, IDOK);
    if (!WaitFor([&] { return !IsWindow(dialog) || !IsVisible(dialog); })) return std::nullopt;
    return proposed;
}

// Posts the notification that a click on the button would cause. Because it is posted, the caller
// is not held up if the handler opens another modal dialog; true only means that the message was
// queued.
bool PressDialogButton(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    if (!button) return false;
    return PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                        reinterpret_cast<LPARAM>(button)) != FALSE;
}

// Finds the button by its label with the ampersands stripped on both sides, so the caller need not
// know which letter is the access key, then presses it by id.
bool PressDialogButton(HWND dialog, std::wstring_view text) {
    const std::wstring wanted = StripMnemonics(text);
    for (HWND child : Descendants(dialog)) {
        if (_wcsicmp(ClassName(child).c_str(), L"Button") != 0) continue;
        if (StripMnemonics(WindowText(child)) != wanted) continue;
        return PressDialogButton(dialog, GetDlgCtrlID(child));
    }
    return false;
}

// ---- memory in another process -----------------------------------------------------------

RemoteBuffer::RemoteBuffer(DWORD pid, size_t size)
    : process_(OpenProcess(
          PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_QUERY_INFORMATION,
          FALSE, pid)) {
    if (process_) {
        // The memory belongs to the other process because a control follows the pointers in its
        // messages in its own address space. An address from this process would mean nothing
        // there.
        address_ =
            VirtualAllocEx(process_.Get(), nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    }
}

RemoteBuffer::~RemoteBuffer() {
    // MEM_RELEASE needs a size of 0 and frees the whole block. The process handle is a member, so
    // it is still open while this body runs.
    if (address_) VirtualFreeEx(process_.Get(), address_, 0, MEM_RELEASE);
}

// A partial copy counts as failure, so a control is not sent a half-written request.
bool RemoteBuffer::Write(size_t offset, const void* data, size_t size) {
    SIZE_T done = 0;
    return Valid() && WriteProcessMemory(process_.Get(), Address(offset), data, size, &done) &&
           done == size;
}

bool RemoteBuffer::Read(size_t offset, void* data, size_t size) const {
    SIZE_T done = 0;
    return Valid() && ReadProcessMemory(process_.Get(), Address(offset), data, size, &done) &&
           done == size;
}

// The address may lie outside this buffer, since a control can answer with a pointer to its own
// text. Reading ends at the terminator, at maxChars or at the first failed piece, and what was
// read until then is returned.
std::wstring RemoteBuffer::ReadString(const void* remoteAddress, size_t maxChars) const {
    // Read in small pieces: the string may end just before an unreadable page.
    std::wstring out;
    const auto* at = static_cast<const wchar_t*>(remoteAddress);
    constexpr size_t kChunk = 64;
    while (remoteAddress && out.size() < maxChars) {
        wchar_t chunk[kChunk];
        SIZE_T done = 0;
        // The last piece is cut to fit: for maxChars 100 the reads are 64 and then 36 characters.
        const size_t want = std::min(kChunk, maxChars - out.size());
        if (!ReadProcessMemory(process_.Get(), at + out.size(), chunk, want * sizeof(wchar_t),
                               &done) ||
            done == 0) {
            break;
        }
        const size_t got = done / sizeof(wchar_t);
        for (size_t i = 0; i < got; ++i) {
            if (chunk[i] == L'\0') return out;
            out.push_back(chunk[i]);
        }
    }
    return out;
}

// ---- tab control of another process ------------------------------------------------------

int TabCount(HWND tab) {
    // Zero means no tabs, while -1 means that the control did not answer.
    LRESULT n = 0;
    return SendWithTimeout(tab, TCM_GETITEMCOUNT, 0, 0, &n) ? static_cast<int>(n) : -1;
}

// One remote block serves all tabs: the TCITEMW at offset 0 and the text room right behind it. A
// tab that cannot be read gives an empty string, so positions in the result still match tab
// indices.
std::vector<std::wstring> TabTexts(HWND tab) {
    std::vector<std::wstring> texts;
    const int count = TabCount(tab);
    if (count <= 0) return texts;
    RemoteBuffer remote(WindowPid(tab), sizeof(TCITEMW) + kRemoteTextChars * sizeof(wchar_t));
    if (!remote.Valid()) return texts;
    auto* remoteText = static_cast<wchar_t*>(remote.Address(sizeof(TCITEMW)));
    for (int i = 0; i < count; ++i) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        // An address in the other process, stored for the control to use; it must not be
        // dereferenced here.
        item.pszText = remoteText;
        item.cchTextMax = static_cast<int>(kRemoteTextChars);
        // Clears the start of the text room for each tab; if the control writes nothing, the text
        // of the previous tab would otherwise be read again.
        const wchar_t empty = L'\0';
        LRESULT ok = 0;
        if (!remote.Write(0, &item, sizeof(item)) ||
            !remote.Write(sizeof(TCITEMW), &empty, sizeof(empty)) ||
            !SendWithTimeout(tab, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(remote.Address()),
                             &ok) ||
            !ok || !remote.Read(0, &item, sizeof(item))) {
            texts.emplace_back();
            continue;
        }
        // Uses the pointer from the structure read back, because the control may point it at its
        // own text instead of filling the buffer.
        texts.push_back(remote.ReadString(item.pszText, kRemoteTextChars));
    }
    return texts;
}

// The value -1 stands for both no selected tab and no answer.
int TabSelection(HWND tab) {
    LRESULT n = -1;
    return SendWithTimeout(tab, TCM_GETCURSEL, 0, 0, &n) ? static_cast<int>(n) : -1;
}

// The rectangle is in client coordinates of the tab control, which is what ClickTab passes on.
std::optional<RECT> TabItemRect(HWND tab, int index) {
    RemoteBuffer remote(WindowPid(tab), sizeof(RECT));
    RECT r{};
    LRESULT ok = 0;
    if (!SendWithTimeout(tab, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(remote.Address()),
                         &ok) ||
        !ok || !remote.Read(0, &r, sizeof(r))) {
        return std::nullopt;
    }
    return r;
}

bool ClickTab(HWND tab, int index) {
    std::optional<RECT> r = TabItemRect(tab, index);
    return r && ClickClient(tab, Centre(*r));
}

// ---- list view of another process --------------------------------------------------------

int ListRowCount(HWND list) {
    LRESULT n = 0;
    return SendWithTimeout(list, LVM_GETITEMCOUNT, 0, 0, &n) ? static_cast<int>(n) : -1;
}

// The header's item count is the quick way. If there is no header, or it reports no items, columns
// are asked for by index until one fails, up to 256.
int ListColumnCount(HWND list) {
    LRESULT header = 0;
    if (SendWithTimeout(list, LVM_GETHEADER, 0, 0, &header) && header) {
        LRESULT n = 0;
        if (SendWithTimeout(reinterpret_cast<HWND>(header), HDM_GETITEMCOUNT, 0, 0, &n) && n > 0) {
            return static_cast<int>(n);
        }
    }
    // No header to ask: probe the columns one by one.
    RemoteBuffer remote(WindowPid(list), sizeof(LVCOLUMNW));
    int count = 0;
    for (; count < 256; ++count) {
        // Written afresh for each column, since the control puts its answer into the same remote
        // structure.
        LVCOLUMNW column{};
        column.mask = LVCF_WIDTH;
        LRESULT ok = 0;
        if (!remote.Write(0, &column, sizeof(column)) ||
            !SendWithTimeout(list, LVM_GETCOLUMNW, count,
                             reinterpret_cast<LPARAM>(remote.Address()), &ok) ||
            !ok) {
            break;
        }
    }
    return count;
}

// Reads the list cell by cell into rows of equal length; a cell that cannot be read becomes an
// empty string. Each cell costs a message, and the list can change in between, so the table is not
// a single moment's state.
Table ReadList(HWND list) {
    Table table;
    const int rows = ListRowCount(list);
    // At least one column, because a list without columns still has item texts in column 0.
    const int columns = std::max(1, ListColumnCount(list));
    if (rows <= 0) return table;
    RemoteBuffer remote(WindowPid(list), sizeof(LVITEMW) + kRemoteTextChars * sizeof(wchar_t));
    if (!remote.Valid()) return table;
    auto* remoteText = static_cast<wchar_t*>(remote.Address(sizeof(LVITEMW)));
    table.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        std::vector<std::wstring> row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            LVITEMW item{};
            item.iSubItem = c;
            item.pszText = remoteText;
            item.cchTextMax = static_cast<int>(kRemoteTextChars);
            const wchar_t empty = L'\0';
            LRESULT length = 0;
            if (!remote.Write(0, &item, sizeof(item)) ||
                !remote.Write(sizeof(LVITEMW), &empty, sizeof(empty)) ||
                !SendWithTimeout(list, LVM_GETITEMTEXTW, r,
                                 reinterpret_cast<LPARAM>(remote.Address()), &length) ||
                !remote.Read(0, &item, sizeof(item))) {
                row.emplace_back();
                continue;
            }
            row.push_back(remote.ReadString(item.pszText, kRemoteTextChars));
        }
        table.push_back(std::move(row));
    }
    return table;
}

// The header is a window of its own inside the list. Texts come in index order, which differs from
// the order on screen once columns have been rearranged.
std::vector<std::wstring> ListHeaderTexts(HWND list) {
    std::vector<std::wstring> texts;
    LRESULT headerResult = 0;
    if (!SendWithTimeout(list, LVM_GETHEADER, 0, 0, &headerResult) || !headerResult) return texts;
    HWND header = reinterpret_cast<HWND>(headerResult);
    LRESULT count = 0;
    if (!SendWithTimeout(header, HDM_GETITEMCOUNT, 0, 0, &count) || count <= 0) return texts;
    RemoteBuffer remote(WindowPid(header), sizeof(HDITEMW) + kRemoteTextChars * sizeof(wchar_t));
    auto* remoteText = static_cast<wchar_t*>(remote.Address(sizeof(HDITEMW)));
    for (int i = 0; i < count; ++i) {
        HDITEMW item{};
        item.mask = HDI_TEXT;
        item.pszText = remoteText;
        item.cchTextMax = static_cast<int>(kRemoteTextChars);
        const wchar_t empty = L'\0';
        LRESULT ok = 0;
        if (!remote.Write(0, &item, sizeof(item)) ||
            !remote.Write(sizeof(HDITEMW), &empty, sizeof(empty)) ||
            !SendWithTimeout(header, HDM_GETITEMW, i, reinterpret_cast<LPARAM>(remote.Address()),
                             &ok) ||
            !ok || !remote.Read(0, &item, sizeof(item))) {
            texts.emplace_back();
            continue;
        }
        texts.push_back(remote.ReadString(item.pszText, kRemoteTextChars));
    }
    return texts;
}

std::vector<int> ListColumnWidths(HWND list) {
    std::vector<int> widths;
    const int columns = ListColumnCount(list);
    for (int c = 0; c < columns; ++c) {
        // A column that does not answer is listed with width 0, so indices still match the
        // columns.
        LRESULT width = 0;
        SendWithTimeout(list, LVM_GETCOLUMNWIDTH, c, 0, &width);
        widths.push_back(static_cast<int>(width));
    }
    return widths;
}

// Each answer is the starting point of the next question, and -1 starts before the first row. With
// rows 2 and 5 selected the answers are 2, 5 and -1, and the result is {2, 5}.
std::vector<int> SelectedRows(HWND list) {
    std::vector<int> rows;
    LRESULT at = -1;
    for (;;) {
        LRESULT next = -1;
        if (!SendWithTimeout(list, LVM_GETNEXTITEM, static_cast<WPARAM>(at), LVNI_SELECTED,
                             &next) ||
            next < 0 || next <= at) {
            break;
        }
        rows.push_back(static_cast<int>(next));
        at = next;
    }
    return rows;
}

// Reads one cell without fetching the whole table. An empty result means either an empty cell or a
// failure.
std::wstring CellText(HWND list, int row, int column) {
    constexpr size_t kChars = 1024;
    RemoteBuffer remote(WindowPid(list), sizeof(LVITEMW) + kChars * sizeof(wchar_t));
    auto* remoteText = static_cast<wchar_t*>(remote.Address(sizeof(LVITEMW)));
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = remoteText;
    item.cchTextMax = static_cast<int>(kChars);
    const wchar_t empty = L'\0';
    if (!remote.Valid() || !remote.Write(0, &item, sizeof(item)) ||
        !remote.Write(sizeof(LVITEMW), &empty, sizeof(empty)) ||
        !SendWithTimeout(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(remote.Address())))
        return {};
    return remote.ReadString(remoteText, kChars);
}

// Sets the selection by message, without mouse or keyboard, in two steps that share one remote
// structure. The result is the list's own answer to the second step.
bool SelectRow(HWND list, int row) {
    RemoteBuffer remote(WindowPid(list), sizeof(LVITEMW));
    LVITEMW item{};
    // The mask names the bits to change and state gives their new values, so a state of 0 clears
    // both.
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = 0;
    LRESULT ok = 0;
    // -1 addresses every row: clear the old selection first, as a click would.
    if (!remote.Write(0, &item, sizeof(item)) ||
        !SendWithTimeout(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>(remote.Address()), &ok)) {
        return false;
    }
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    if (!remote.Write(0, &item, sizeof(item)) ||
        !SendWithTimeout(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(remote.Address()),
                         &ok)) {
        return false;
    }
    return ok != 0;
}

std::optional<RECT> ListRowRect(HWND list, int row) {
    RemoteBuffer remote(WindowPid(list), sizeof(RECT));
    RECT r{};
    // LVM_GETITEMRECT takes its input from the left field: the part of the row that is wanted.
    // That is why the rectangle is written to the other process before the message goes out.
    r.left = LVIR_LABEL;
    LRESULT ok = 0;
    if (!remote.Write(0, &r, sizeof(r)) ||
        !SendWithTimeout(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(remote.Address()),
                         &ok) ||
        !ok || !remote.Read(0, &r, sizeof(r))) {
        return std::nullopt;
    }
    return r;
}

std::optional<RECT> HeaderItemScreenRect(HWND header, int item) {
    RemoteBuffer remote(WindowPid(header), sizeof(RECT));
    RECT r{};
    LRESULT ok = 0;
    if (!SendWithTimeout(header, HDM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(remote.Address()),
                         &ok) ||
        !ok || !remote.Read(0, &r, sizeof r))
        return std::nullopt;
    // Treats the rectangle as two points and maps both; nullptr as the target means the screen.
    MapWindowPoints(header, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The message takes two inputs inside the rectangle: the column in top and the wanted part in
// left. For column 0 the bounds are those of the whole row, not of the first cell.
std::optional<RECT> ListCellRect(HWND list, int row, int column) {
    RemoteBuffer remote(WindowPid(list), sizeof(RECT));
    RECT r{};
    r.top = column;
    r.left = LVIR_BOUNDS;
    LRESULT ok = 0;
    if (!remote.Write(0, &r, sizeof(r)) ||
        !SendWithTimeout(list, LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(remote.Address()), &ok) ||
        !ok || !remote.Read(0, &r, sizeof(r))) {
        return std::nullopt;
    }
    return r;
}

// Clicks the centre of the label, so the row is hit even in a list that does not react to clicks
// elsewhere in the row.
bool ClickRow(HWND list, int row) {
    std::optional<RECT> r = ListRowRect(list, row);
    return r && ClickClient(list, Centre(*r));
}

// ---- input -------------------------------------------------------------------------------

bool SendCommand(HWND hwnd, UINT id) {
    // A zero high word and a zero last parameter make it look like a menu choice rather than a
    // control's notification.
    return PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(id, 0), 0) != FALSE;
}

// Posts move, press and release to this one window. The real pointer stays where it is and the
// window need not be in front, but code that asks for the pointer's position sees the real one.
bool ClickClient(HWND hwnd, POINT client) {
    const LPARAM at = PointParam(client);
    return PostMessageW(hwnd, WM_MOUSEMOVE, 0, at) &&
           PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at) &&
           PostMessageW(hwnd, WM_LBUTTONUP, 0, at);
}

bool ClickButton(HWND button) {
    return ClickClient(button, Centre(ClientRect(button)));
}

// Sends one event per flag set, all at the same screen point. The events go through the system's
// input, so they reach whichever window is there.
bool RealMouse(POINT screen, std::initializer_list<DWORD> events) {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    // The divisions below use width - 1 and height - 1, which must not be zero.
    if (width <= 1 || height <= 1) return false;
    std::vector<INPUT> inputs;
    for (DWORD flags : events) {
        INPUT in{};
        in.type = INPUT_MOUSE;
        // Absolute positions run from 0 to 65535 across the primary screen. On a width of 1920, x
        // = 960 gives 960 * 65535 / 1919 = 32784 and x = 1919 gives 65535. The product is formed
        // in 64 bits so that it cannot overflow.
        in.mi.dx = static_cast<LONG>(static_cast<LONGLONG>(screen.x) * 65535 / (width - 1));
        in.mi.dy = static_cast<LONG>(static_cast<LONGLONG>(screen.y) * 65535 / (height - 1));
        in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
        inputs.push_back(in);
    }
    // SendInput returns how many events it inserted; fewer than asked means that input was
    // blocked.
    return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

bool RealMove(POINT screen) {
    return RealMouse(screen, {MOUSEEVENTF_MOVE});
}

// Under Wine a pointer move by SendInput also moves the X pointer, and the X
// server's answer, a motion event at the place moved to, reaches the window
// under it later and through that window's own process. One that comes in after
// the next press, from a move before it, turns a click into a drag back to the
// old place. So a press waits until the pointer stays where it was sent and the
// window under it has taken in every motion on the way.
bool SettlePointer(POINT screen) {
    // False comes only from a move that could not be sent. A pointer that is still elsewhere after
    // five rounds gives true.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!RealMove(screen)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        if (HWND under = WindowFromPoint(screen)) WaitUntilIdle(under, Millis(2000));
        POINT now{};
        if (GetCursorPos(&now) && now.x == screen.x && now.y == screen.y) return true;
    }
    // The window under the pointer may move it itself; the press goes ahead.
    return true;
}

bool RealClick(POINT screen) {
    // All events go in one SendInput call, so no other input can slip in between press and
    // release.
    return SettlePointer(screen) && RealMouse(screen, {MOUSEEVENTF_MOVE, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP});
}

// Both clicks are in the same call, so no delay on this side can push the second one past the
// double-click time.
bool RealDoubleClick(POINT screen) {
    return SettlePointer(screen) &&
           RealMouse(screen, {MOUSEEVENTF_MOVE, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MOUSEEVENTF_LEFTDOWN,
                              MOUSEEVENTF_LEFTUP});
}

// Presses, holds still, then moves in ten steps 40 ms apart, so the target sees a path of motions
// and not one jump.
bool RealDrag(POINT from, POINT to) {
    if (!SettlePointer(from) || !RealMouse(from, {MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTDOWN})) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    constexpr int kSteps = 10;
    for (int i = 1; i <= kSteps; ++i) {
        // Multiplies before dividing, so rounding does not add up: from 100 to 205, step 3 gives
        // 100 + 315 / 10 = 131, and step 10 lands exactly on the target.
        const POINT p{from.x + (to.x - from.x) * i / kSteps, from.y + (to.y - from.y) * i / kSteps};
        if (!RealMove(p)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    // The release where the drag ends, after the last motion on the way there.
    return SettlePointer(to) && RealMouse(to, {MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTUP});
}

// The wheel event carries no position of its own, so the pointer is placed first.
bool RealWheel(POINT screen, int notches, bool horizontal) {
    if (!SettlePointer(screen)) return false;
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = horizontal ? MOUSEEVENTF_HWHEEL : MOUSEEVENTF_WHEEL;
    // One notch is WHEEL_DELTA, 120. A negative count wraps in the unsigned field and is read back
    // as signed: -2 notches arrive as -240.
    in.mi.mouseData = static_cast<DWORD>(notches * WHEEL_DELTA);
    return SendInput(1, &in, sizeof(INPUT)) == 1;
}

bool RealRightClick(POINT screen) {
    return SettlePointer(screen) && RealMouse(screen, {MOUSEEVENTF_MOVE, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP});
}

// Drags the lower right corner by dx and dy, in up to three drags. True does not promise the size:
// a window held by its limits also gives true, so callers compare the rectangle themselves.
bool RealResizeFrame(HWND window, int dx, int dy) {
    const RECT start = WindowRect(window);
    const LONG right = start.right + dx, bottom = start.bottom + dy;
    const auto atTarget = [&](const RECT& now) { return now.right == right && now.bottom == bottom; };
    // A loaded machine now and then ends a drag short of where the pointer was let go: the rest
    // is dragged again, as a user would, while the frame still follows.
    RECT before = start;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Two pixels inside the corner: on the sizing border whatever its width.
        const POINT corner{before.right - 2, before.bottom - 2};
        // Each drag covers only what is still missing: with a target of 900 and a first drag that
        // ended at 860, the second moves by 40.
        if (!RealDrag(corner, {corner.x + (right - before.right), corner.y + (bottom - before.bottom)})) return false;
        // The last sizes can still be in the window's input queue when its thread answers as
        // idle: wait until the frame has its new size, or has come to rest (where its smallest or
        // largest size holds it, or short of the target).
        RECT last = WindowRect(window);
        int still = 0;
        WaitFor([&] {
            const RECT now = WindowRect(window);
            if (atTarget(now)) return true;
            // Counts equal readings in a row; ten of them at 30 ms apart mean about 300 ms without
            // a change.
            still = EqualRect(&now, &last) ? still + 1 : 0;
            last = now;
            return still >= 10;
        }, Millis(3000), Millis(30));
        const RECT now = WindowRect(window);
        // A drag that changed nothing means that the frame no longer follows, so another would be
        // useless.
        if (atTarget(now) || EqualRect(&now, &before)) break;
        before = now;
    }
    return true;
}

bool RealDoubleClickCaption(HWND window) {
    // The first row at the horizontal centre that the window itself calls its caption: a
    // maximised frame starts above the screen's edge, so the rectangle alone does not tell.
    const RECT r = WindowRect(window);
    const int x = (r.left + r.right) / 2;
    // Starts no higher than row 0, as rows above the screen cannot be clicked.
    for (int y = std::max<LONG>(r.top, 0); y < r.bottom; ++y) {
        LRESULT hit = HTNOWHERE;
        if (!SendWithTimeout(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), &hit)) return false;
        // The click goes a third of the caption height below the first caption row, away from the
        // sizing border above it.
        if (hit == HTCAPTION) return RealDoubleClick({x, y + GetSystemMetrics(SM_CYCAPTION) / 3});
    }
    return false;
}

// Presses and releases each key before the next one, so the keys form a sequence; RealKeyChord
// holds them together instead. They go to whichever window has the keyboard focus.
bool RealKeys(std::initializer_list<WORD> keys) {
    std::vector<INPUT> inputs;
    for (WORD key : keys) {
        INPUT down{};
        down.type = INPUT_KEYBOARD;
        down.ki.wVk = key;
        INPUT up = down;
        up.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(down);
        inputs.push_back(up);
    }
    return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

bool RealType(std::wstring_view text) {
    std::vector<INPUT> inputs;
    for (wchar_t c : text) {
        INPUT down{};
        down.type = INPUT_KEYBOARD;
        // With KEYEVENTF_UNICODE the character itself travels in the scan code field, so the
        // result does not depend on the keyboard layout. A character outside the basic plane goes
        // out as its two surrogate halves.
        down.ki.wScan = c;
        down.ki.dwFlags = KEYEVENTF_UNICODE;
        INPUT up = down;
        up.ki.dwFlags |= KEYEVENTF_KEYUP;
        inputs.push_back(down);
        inputs.push_back(up);
    }
    const auto count = static_cast<UINT>(inputs.size());
    // Empty text is a success without a call to SendInput.
    return count == 0 || SendInput(count, inputs.data(), sizeof(INPUT)) == count;
}

// Presses in the given order and releases in reverse: Ctrl, Shift, S goes down in that order and
// comes up as S, Shift, Ctrl, so modifiers are held for the whole stroke.
bool RealKeyChord(std::initializer_list<WORD> keys) {
    std::vector<INPUT> inputs;
    for (WORD key : keys) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = key;
        inputs.push_back(in);
    }
    for (auto it = keys.end(); it != keys.begin();) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        // The iterator starts one past the last key, so it is stepped back before it is read.
        in.ki.wVk = *--it;
        in.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(in);
    }
    const auto count = static_cast<UINT>(inputs.size());
    return SendInput(count, inputs.data(), sizeof(INPUT)) == count;
}

// ---- resources of an executable ----------------------------------------------------------

namespace {

// Maps an executable for its resources only: none of its code runs. The file is released at the
// end of the scope, so whatever is needed later must be copied out first.
class DataModule {
public:
    explicit DataModule(const std::wstring& path)
        : module_(LoadLibraryExW(path.c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~DataModule() {
        if (module_) FreeLibrary(module_);
    }
    DataModule(const DataModule&) = delete;
    DataModule& operator=(const DataModule&) = delete;
    HMODULE Get() const { return module_; }

private:
    HMODULE module_;
};

// Copies a menu, submenus included, into plain values that stay usable after the menu is
// destroyed. An item that cannot be read is left out.
std::vector<MenuItem> WalkMenu(HMENU menu) {
    std::vector<MenuItem> items;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        // No text buffer is set yet, so this call reports only the length of the text in cch.
        if (!GetMenuItemInfoW(menu, i, TRUE, &info)) continue;
        MenuItem item;
        item.separator = (info.fType & MFT_SEPARATOR) != 0;
        if (!item.separator && info.cch > 0) {
            // The length leaves out the terminator, but the size passed in must include it: "Open"
            // reports 4, needs room for 5, and the second call sets cch back to 4.
            std::wstring text(info.cch + 1, L'\0');
            info.dwTypeData = text.data();
            info.cch = static_cast<UINT>(text.size());
            if (GetMenuItemInfoW(menu, i, TRUE, &info)) {
                text.resize(info.cch);
                item.text = text;
            }
        }
        // An item that opens a submenu gets no id of its own in the result; ids are kept only for
        // plain items.
        if (info.hSubMenu) {
            item.popup = true;
            item.items = WalkMenu(info.hSubMenu);
        } else if (!item.separator) {
            item.id = info.wID;
        }
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace

std::optional<std::vector<MenuItem>> LoadMenuResource(const std::wstring& exe, UINT menuId) {
    DataModule module(exe);
    if (!module.Get()) return std::nullopt;
    HMENU menu = LoadMenuW(module.Get(), MAKEINTRESOURCEW(menuId));
    if (!menu) return std::nullopt;
    std::vector<MenuItem> items = WalkMenu(menu);
    // A menu that belongs to no window is not freed by the system while the process runs. Its
    // submenus go with it.
    DestroyMenu(menu);
    return items;
}

std::optional<std::wstring> LoadStringResource(const std::wstring& exe, UINT id) {
    DataModule module(exe);
    if (!module.Get()) return std::nullopt;
    wchar_t buffer[4096];
    int n = LoadStringW(module.Get(), id, buffer, 4096);
    // A length of zero stands for a missing string, so an empty entry in the table gives nullopt
    // too.
    if (n <= 0) return std::nullopt;
    return std::wstring(buffer, n);
}

// ---- pictures ----------------------------------------------------------------------------

bool SaveWindowPng(HWND hwnd, const std::wstring& path) {
    if (!IsWindow(hwnd)) return false;
    // The picture comes from the screen, so the window is raised and repainted first; otherwise
    // another window's pixels could end up in it.
    SetForegroundWindow(hwnd);
    BringWindowToTop(hwnd);
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    SendWithTimeout(hwnd, WM_NULL, 0, 0);
    RECT area = WindowRect(hwnd);
    RECT screen = ScreenBounds();
    // Cuts off what hangs over the edge of the screen, where there is nothing to copy. A window
    // that lies wholly outside gives false.
    if (!IntersectRect(&area, &area, &screen)) return false;
    return SavePng(CaptureWhenStable(area), path);
}

bool SaveScreenPng(const std::wstring& path) {
    return SavePng(CaptureWhenStable(ScreenBounds()), path);
}

std::vector<uint32_t> ScreenPixels(const RECT& screenRect) {
    std::vector<uint32_t> pixels = Pixels(CaptureScreenRect(screenRect), screenRect.right - screenRect.left,
                                          screenRect.bottom - screenRect.top);
    // The top byte has no defined value in this format, so it is cleared; equal colours then
    // compare equal as plain numbers.
    for (uint32_t& p : pixels) p &= 0x00FFFFFF;
    return pixels;
}

// Takes the most frequent colour as the background and counts the pixels that clearly differ from
// it. This works for light text on dark as well, unlike IsInk, which looks for dark pixels.
int InkPixelCount(const RECT& screenRect) {
    const std::vector<uint32_t> pixels = ScreenPixels(screenRect);
    std::map<uint32_t, int> counts;
    for (uint32_t p : pixels) ++counts[p];
    if (counts.empty()) return 0;
    const uint32_t background =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    const auto channel = [](uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); };
    int ink = 0;
    for (uint32_t p : pixels) {
        int diff = 0;
        for (int shift : {0, 8, 16}) diff = std::max(diff, std::abs(channel(p, shift) - channel(background, shift)));
        // The largest difference of a single channel decides. Against a background of F0F0F0,
        // F0F0C0 differs by 0x30 and counts, while F0F0C1 does not.
        if (diff >= 0x30) ++ink;
    }
    return ink;
}

bool SaveScreenRectPng(const RECT& screenRect, const std::wstring& path) {
    return SavePng(CaptureWhenStable(screenRect), path);
}

// Ink means that the mean of the three channels is below the threshold, compared as a sum to avoid
// rounding: for threshold 100, channels adding up to 299 are ink and 300 are not.
bool IsInk(uint32_t rgb, int threshold) {
    const int sum = static_cast<int>((rgb >> 16) & 0xFF) + static_cast<int>((rgb >> 8) & 0xFF) +
                    static_cast<int>(rgb & 0xFF);
    return sum < threshold * 3;
}

int InkCount(const std::vector<uint32_t>& pixels, int threshold) {
    return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [&](uint32_t p) { return IsInk(p, threshold); }));
}

// Returns runs of rows that contain ink, each as first row and one past the last: ink in rows 2, 3
// and 4 gives (2, 5). One blank row is enough to split a band.
std::vector<std::pair<int, int>> InkBands(const std::vector<uint32_t>& pixels, int width, int threshold) {
    std::vector<std::pair<int, int>> bands;
    if (width <= 0) return bands;
    const int height = static_cast<int>(pixels.size()) / width;
    int start = -1;
    // Runs one step past the last row. That extra step has no ink, so it closes a band that
    // reaches the bottom edge.
    for (int y = 0; y <= height; ++y) {
        bool ink = false;
        for (int x = 0; y < height && x < width && !ink; ++x) ink = IsInk(pixels[static_cast<size_t>(y * width + x)], threshold);
        if (ink && start < 0) start = y;
        if (!ink && start >= 0) {
            bands.emplace_back(start, y);
            start = -1;
        }
    }
    return bands;
}

// The same scan turned sideways: runs of columns with ink, looking only at rows from top up to but
// not including bottom. Both limits are first clamped to the picture.
std::vector<std::pair<int, int>> InkColumns(const std::vector<uint32_t>& pixels, int width, int top, int bottom,
                                            int threshold) {
    std::vector<std::pair<int, int>> columns;
    if (width <= 0) return columns;
    const int height = static_cast<int>(pixels.size()) / width;
    top = std::max(top, 0);
    bottom = std::min(bottom, height);
    int start = -1;
    for (int x = 0; x <= width; ++x) {
        bool ink = false;
        for (int y = top; x < width && y < bottom && !ink; ++y) ink = IsInk(pixels[static_cast<size_t>(y * width + x)], threshold);
        if (ink && start < 0) start = x;
        if (!ink && start >= 0) {
            columns.emplace_back(start, x);
            start = -1;
        }
    }
    return columns;
}

// Adds up how far each pixel is from white: white adds 0, black 255, 0x808080 adds 127. Smoothed
// edges count in part, so heavier strokes give a larger sum.
long long Darkness(const std::vector<uint32_t>& pixels) {
    long long sum = 0;
    for (uint32_t p : pixels) {
        const int mean = (static_cast<int>((p >> 16) & 0xFF) + static_cast<int>((p >> 8) & 0xFF) + static_cast<int>(p & 0xFF)) / 3;
        sum += 255 - mean;
    }
    return sum;
}

// Draws the text black on white off screen to get a reference for what the screen shows. The
// result is -1, and inkRows stays untouched, when the drawing surface could not be made. Text
// beyond 400 by 80 pixels is cut off.
long long RenderedTextDarkness(const std::wstring& text, const LOGFONTW& font, int* inkRows) {
    constexpr int kWidth = 400, kHeight = 80;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = kWidth;
    bi.bmiHeader.biHeight = -kHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    long long ink = -1;
    if (dc && bitmap && bits) {
        HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
        HFONT f = CreateFontIndirectW(&font);
        HGDIOBJ oldFont = SelectObject(dc, f);
        RECT all{0, 0, kWidth, kHeight};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        TextOutW(dc, 4, 4, text.c_str(), static_cast<int>(text.size()));
        // GDI may hold drawing calls back in a batch; they must be carried out before the bits are
        // read directly.
        GdiFlush();
        const auto* p = static_cast<const uint32_t*>(bits);
        const std::vector<uint32_t> pixels(p, p + kWidth * kHeight);
        ink = Darkness(pixels);
        if (inkRows) {
            // The higher threshold of 200 takes in lightly smoothed pixels. The height below runs
            // from the top of the first band to the end of the last, so a gap such as that under
            // the dot of an i is included.
            const auto bands = InkBands(pixels, kWidth, 200);
            *inkRows = bands.empty() ? 0 : bands.back().second - bands.front().first;
        }
        // Font and bitmap are taken out of the DC before they are deleted, since GDI objects
        // should not be deleted while selected.
        SelectObject(dc, oldFont);
        DeleteObject(f);
        SelectObject(dc, oldBitmap);
    }
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
    return ink;
}

LOGFONTW MenuFont() {
    NONCLIENTMETRICSW metrics{};
    // The call uses this size to tell which layout of the structure the caller has, so it must be
    // set first.
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    return metrics.lfMenuFont;
}

// Measures the darkness of one menu line and asks whether it is nearer to the text drawn bold or
// drawn normal. With normal 20000 and bold 28000, a line of 25000 is bold: 3000 away against 5000.
// The line number counts bands of ink from the top, starting at 0.
bool MenuLineIsBold(HWND popup, size_t line, const std::wstring& text, std::string* detail) {
    const RECT r = WindowRect(popup);
    // The frame's dark outer edge is no text: only the inside is read.
    const RECT inside{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
    const int width = inside.right - inside.left;
    const std::vector<uint32_t> pixels = ScreenPixels(inside);
    LOGFONTW font = MenuFont();
    int rows = 0;
    const long long normal = RenderedTextDarkness(text, font, &rows);
    font.lfWeight = FW_BOLD;
    int boldRows = 0;
    const long long bold = RenderedTextDarkness(text, font, &boldRows);
    // Uses the taller of the two renderings, so the strip read below is high enough for either
    // weight.
    rows = std::max(rows, boldRows);
    // Lines of text lie close together in a menu, so the lines are told apart by their
    // strokes' cores (threshold 100), and each line then read over the height the text has.
    const auto cores = InkBands(pixels, width);
    const auto lightRow = [&](int y) {
        for (int x = 0; x < width; ++x)
            if (IsInk(pixels[static_cast<size_t>(y * width + x)], 200)) return true;
        return false;
    };
    long long ink = -1;
    if (line < cores.size()) {
        // The line starts where its smoothed top does, above the cores.
        int top = cores[line].first;
        // The end of the line above is the limit, so growing upwards cannot take in its strokes.
        const int floor = line > 0 ? cores[line - 1].second : 0;
        while (top > floor && lightRow(top - 1)) --top;
        // One row more than the text needs, but not past the end of the picture.
        const int bottom = std::min(top + rows + 1, static_cast<int>(pixels.size()) / width);
        ink = Darkness(std::vector<uint32_t>(pixels.begin() + top * width, pixels.begin() + bottom * width));
    }
    if (detail)
        *detail = "menu line " + std::to_string(line) + " of " + std::to_string(cores.size()) + ": darkness " +
                  std::to_string(ink) + ", the text normal " + std::to_string(normal) + ", bold " + std::to_string(bold);
    // A darkness of -1 means that the line was not found. Where bold does not come out darker than
    // normal, the comparison says nothing, so the answer is false.
    return ink >= 0 && bold > normal && std::llabs(ink - bold) < std::llabs(ink - normal);
}

// Success is judged by a menu appearing, not by the click being sent, so a click that had no
// effect is followed by another.
HWND RightClickForMenu(DWORD pid, POINT at, int attempts) {
    HWND popup = nullptr;
    for (int attempt = 0; attempt < attempts && !popup; ++attempt) {
        // Before a repeat, the pointer moves away and a full double-click time passes, so the new
        // click is not joined to the last one.
        if (attempt > 0) {
            RealMove({at.x, at.y + 40});
            std::this_thread::sleep_for(Millis(GetDoubleClickTime()));
        }
        // Each attempt also goes further right by three double-click widths: with a width of 4 the
        // offsets are 0, 12 and 24 pixels.
        RealRightClick({at.x + attempt * 3 * GetSystemMetrics(SM_CXDOUBLECLK), at.y});
        WaitFor([&] { return (popup = OpenPopupMenu(pid)) != nullptr; }, Millis(3000));
    }
    return popup;
}

// Presses the key until no menu of the process is open. Each attempt first checks that a menu is
// there, so the key is not sent to whatever lies behind it; no menu at that point gives false.
bool ChooseMenuKey(DWORD pid, WORD key, int attempts) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (!OpenPopupMenu(pid) || !RealKeys({key})) return false;
        if (WaitFor([&] { return OpenPopupMenu(pid) == nullptr; }, Millis(3000))) return true;
    }
    return false;
}

// The order matters: the row is scrolled into view first, then the window is raised and given time
// to settle, and only then is the row's position read, since scrolling changes it.
HWND OpenRowMenu(DWORD pid, HWND main, HWND list, int row, POINT* at) {
    if (!SendWithTimeout(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE)) return nullptr;
    SetForegroundWindow(main);
    if (!WaitUntilIdle(main)) return nullptr;
    const std::optional<POINT> point = RowScreenPoint(list, row);
    if (!point) return nullptr;
    // Handed out before the click, so the caller has the point even if no menu opens.
    if (at) *at = *point;
    return RightClickForMenu(pid, *point);
}

// Converts from the list's client coordinates to the screen coordinates that the Real functions
// take. A row scrolled out of view gives a point outside the list.
std::optional<POINT> RowScreenPoint(HWND list, int row) {
    const std::optional<RECT> r = ListRowRect(list, row);
    if (!r) return std::nullopt;
    POINT p = Centre(*r);
    ClientToScreen(list, &p);
    return p;
}

std::optional<SIZE> PictureSize(const std::wstring& path) {
    // GDI+ objects can only be made after its startup, so this comes before the image is opened.
    if (!EnsureGdiplus()) return std::nullopt;
    Gdiplus::Bitmap image(path.c_str());
    if (image.GetLastStatus() != Gdiplus::Ok) return std::nullopt;
    return SIZE{static_cast<LONG>(image.GetWidth()), static_cast<LONG>(image.GetHeight())};
}

// Chooses the tab through the settings file written before the start, not by clicking. It returns
// the list only once the tab is selected and the list is visible; after a failure the process may
// still be running and stays with the caller's object.
HWND StartOnTab(VeyraProcess& veyra, const std::wstring& dir, int tab, int listId, HWND* main) {
    veyra::SettingsRecord settings = veyra::MakeDefaultSettings();
    settings.moreDetails = 1;
    settings.selectedTab = static_cast<uint8_t>(tab);
    if (!veyra.Start(dir, SettingsFileBytes(settings))) return nullptr;
    HWND window = veyra.MainWindow();
    // Set before the checks, so the caller also gets the main window when the tab or the list is
    // not found.
    if (main) *main = window;
    if (!window) return nullptr;
    constexpr int kTabControlId = 1001;
    HWND tabs = FindControl(window, kTabControlId);
    HWND list = FindControl(window, listId);
    if (!tabs || !list) return nullptr;
    return WaitFor([&] { return TabSelection(tabs) == tab && IsVisible(list); }) ? list : nullptr;
}

}  // namespace veyra::ui

namespace veyra {

// GoogleTest finds PrintTo through the namespace of the argument's type, so it has to stand in the
// same namespace as Rect32.
void PrintTo(const Rect32& r, std::ostream* os) {
    *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

// The width set by setw holds for one value only, so it is repeated for each colour. The alpha
// goes through int because a byte-sized value would be printed as a character.
void PrintTo(const GraphColors& c, std::ostream* os) {
    const auto flags = os->flags();
    *os << std::hex << std::setfill('0') << "{background " << std::setw(6) << c.background
        << ", border " << std::setw(6) << c.border << ", grid " << std::setw(6) << c.grid
        << ", gridAlpha " << std::dec << int{c.gridAlpha} << std::hex << ", lineA " << std::setw(8)
        << c.lineA << ", fillA " << std::setw(8) << c.fillA << ", lineB " << std::setw(8) << c.lineB
        << ", fillB " << std::setw(8) << c.fillB << "}";
    // std::hex stays in force on the stream, so without this, numbers printed later would come out
    // in hexadecimal.
    os->flags(flags);
}

}  // namespace veyra
