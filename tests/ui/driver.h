// Driver for the end-to-end tests: starts Veyra (or the vhelper stand-in) in a temporary folder
// and works its windows from outside, the way a user or an accessibility tool would.
//
// Everything that waits takes a timeout and polls; nothing here sleeps and hopes. The first
// window of a program can take several seconds under Wine right after the prefix comes up, so
// first waits default to kFirstWindowTimeout.
//
// Controls of another process are read through messages. Where a message carries a pointer
// (tab items, list items, rectangles) the structure and its text buffer are placed in the
// target's address space (RemoteBuffer) and read back from there.
//
// Menus of another process cannot be read under Wine: their texts come from the executable's
// resources instead (LoadMenuResource).

#pragma once

#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/settings_record.h"

namespace veyra::ui {

using Millis = std::chrono::milliseconds;

constexpr Millis kFirstWindowTimeout{30000};
constexpr Millis kDefaultTimeout{10000};
constexpr Millis kDefaultPoll{50};

// Window property that marks Veyra's main window, and its private messages and controls.
inline constexpr wchar_t kMainWindowProperty[] = L"QUELT_VEYRA_001";

// ---- waiting -----------------------------------------------------------------------------

class Deadline {
public:
    explicit Deadline(Millis timeout);
    bool Expired() const;
    Millis Remaining() const;

private:
    std::chrono::steady_clock::time_point end_;
};

// Polls `condition` every `poll` until it holds (true) or `timeout` has passed (false). The
// condition is always tried at least once, and once more right at the deadline.
bool WaitFor(const std::function<bool()>& condition, Millis timeout = kDefaultTimeout,
             Millis poll = kDefaultPoll);

// Reads a value until it equals `expected` or `timeout` passes, and returns the last reading,
// so that an assertion on it shows what was really there:
//   EXPECT_EQ(Eventually([&] { return WindowText(button); }, std::wstring(L"OK")), L"OK");
template <class Read>
auto Eventually(Read read, const decltype(read())& expected, Millis timeout = kDefaultTimeout)
    -> decltype(read()) {
    auto value = read();
    WaitFor(
        [&] {
            value = read();
            return value == expected;
        },
        timeout);
    return value;
}

// ---- handles -----------------------------------------------------------------------------

class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE h) : handle_(h) {}
    ~UniqueHandle() { Reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept;

    HANDLE Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Release();
    void Reset(HANDLE h = nullptr);

private:
    HANDLE handle_ = nullptr;
};

// ---- text and paths ----------------------------------------------------------------------

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view text);

// "/a/b" (a Unix path, as the build passes it) becomes "Z:\a\b"; a Windows path is kept.
std::wstring ToWindowsPath(std::string_view path);

std::wstring VeyraExePath();   // the freshly built Veyra.exe
std::wstring HelperExePath();  // the freshly built vhelper.exe
// The same helper with a Chinese version block (description "维拉中文助手", company "远山软件").
std::wstring ChineseHelperExePath();
std::wstring SourceDir();      // the repository's root folder

// A folder under the build tree for files a test leaves for inspection (screenshots): its
// contents survive the run. `name` is usually "Suite.Test"; the folder is created.
std::wstring OutputDir(const std::wstring& name);

std::wstring JoinPath(const std::wstring& dir, const std::wstring& name);
bool FileExists(const std::wstring& path);
std::optional<std::vector<uint8_t>> ReadFileBytes(const std::wstring& path);
bool WriteFileBytes(const std::wstring& path, const std::vector<uint8_t>& bytes);

// A fresh folder under the temporary directory; it and its contents go when the object does.
// Declare it before the processes that run from it, so that they end first.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::wstring& Path() const { return path_; }
    std::wstring File(const std::wstring& name) const { return JoinPath(path_, name); }

private:
    std::wstring path_;
};

// ---- processes ---------------------------------------------------------------------------

// Quoting that CommandLineToArgvW and the C runtime read back as the same argument.
std::wstring QuoteArgument(const std::wstring& arg);

// A started program. The destructor ends it and everything it started, if still running.
class Process {
public:
    Process() = default;
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    Process(Process&&) noexcept = default;
    Process& operator=(Process&&) noexcept;

    bool Start(const std::wstring& exe, const std::vector<std::wstring>& args,
               const std::wstring& workDir = {});
    bool Started() const { return static_cast<bool>(process_); }
    DWORD Pid() const { return pid_; }
    HANDLE Handle() const { return process_.Get(); }
    bool Running() const;
    bool WaitExit(Millis timeout = kDefaultTimeout) const;
    std::optional<DWORD> ExitCode() const;  // nullopt while running or never started
    void Kill();                            // this process only
    void KillTree();                        // its descendants first, then itself

private:
    UniqueHandle process_;
    DWORD pid_ = 0;
    // Creation time as a process snapshot showed it right after the start (none if the process
    // was already gone), so that KillTree still tells its children from strangers once it ended.
    std::optional<int64_t> created_;
};

// One process of a snapshot of all running processes.
struct ProcessEntry {
    DWORD pid = 0;
    DWORD parent = 0;     // the id of the process that created it, which may be gone
    int64_t created = 0;  // creation time, FILETIME units
};

// All running processes with their parents and creation times, from one snapshot; empty if the
// list cannot be read.
std::vector<ProcessEntry> ProcessSnapshot();

// Every process of `snapshot` whose parent chain leads to `pid`, parents before their children.
// A process counts as a child only if it was created after its parent: Wine gives a freed process
// id to a new process soon, so an orphan whose dead parent had the id of a newer process would
// otherwise look like that process's child. Empty when `pid` is not in the snapshot.
std::vector<DWORD> DescendantPids(const std::vector<ProcessEntry>& snapshot, DWORD pid);
// The same from a fresh snapshot.
std::vector<DWORD> DescendantPids(DWORD pid);
// The executable's file name of a running process ("vhelper.exe"); empty when it is gone.
std::wstring ProcessName(DWORD pid);
// Whether a running process has an elevated token, as the system reports it to that process;
// nullopt when its token cannot be read. Wine elevates every program.
std::optional<bool> ProcessElevated(DWORD pid);

// Starts vhelper.exe with `args` and waits until it (and any children) reported ready.
bool StartHelper(Process& process, const std::vector<std::wstring>& args,
                 Millis timeout = kFirstWindowTimeout);
// The same with another build of the helper (ChineseHelperExePath).
bool StartHelperExe(Process& process, const std::wstring& exe, const std::vector<std::wstring>& args,
                    Millis timeout = kFirstWindowTimeout);

// Veyra.exe copied into a folder of its own, with its settings file beside it.
class VeyraProcess {
public:
    // Copies Veyra.exe into `dir` unless it is already there (a second start from the same
    // folder), writes `settings` as Veyra.CFG when given, and starts it.
    bool Start(const std::wstring& dir,
               const std::optional<std::vector<uint8_t>>& settings = std::nullopt,
               const std::vector<std::wstring>& args = {});

    // The top-level window of this process that carries kMainWindowProperty, once it is visible
    // and its thread has finished starting up (WaitUntilIdle); nullptr when none appeared within
    // `timeout`. The property is set while the window is still being built, so a window that
    // merely carries it may not show its start-up state yet.
    HWND MainWindow(Millis timeout = kFirstWindowTimeout) const;
    // Whether a window of this process carries kMainWindowProperty right now, shown or not.
    bool HasMainWindow() const;

    // Posts WM_CLOSE to the main window (shown or hidden) and waits for the process to end.
    bool Close(Millis timeout = kDefaultTimeout);
    void Kill() { process_.KillTree(); }
    bool WaitExit(Millis timeout = kDefaultTimeout) const { return process_.WaitExit(timeout); }
    bool Running() const { return process_.Running(); }
    std::optional<DWORD> ExitCode() const { return process_.ExitCode(); }
    DWORD Pid() const { return process_.Pid(); }

    const std::wstring& ExePath() const { return exe_; }
    std::wstring SettingsPath() const { return JoinPath(dir_, L"Veyra.CFG"); }
    std::optional<std::vector<uint8_t>> SettingsBytes() const;
    std::optional<veyra::SettingsRecord> Settings() const;  // parsed; nullopt if missing/invalid

private:
    Process process_;
    std::wstring dir_;
    std::wstring exe_;
};

// Veyra started from `dir` in full mode on tab `tab` (default settings otherwise), once that tab
// shows its list control `listId`. Returns the list, and the main window through `main`; nullptr
// when Veyra did not start, showed no window or another tab.
HWND StartOnTab(VeyraProcess& veyra, const std::wstring& dir, int tab, int listId,
                HWND* main = nullptr);

// ---- settings file -----------------------------------------------------------------------

// The bytes of a Veyra.CFG holding `record` (the defaults of a first start when omitted).
std::vector<uint8_t> SettingsFileBytes(const veyra::SettingsRecord& record);
std::vector<uint8_t> DefaultSettingsFileBytes();

// ---- windows -----------------------------------------------------------------------------

std::wstring WindowText(HWND hwnd);  // caption or control text (WM_GETTEXT, with a timeout)
std::wstring ClassName(HWND hwnd);
bool IsVisible(HWND hwnd);
RECT WindowRect(HWND hwnd);  // screen coordinates
RECT ClientRect(HWND hwnd);  // client coordinates (left and top 0)
DWORD WindowPid(HWND hwnd);

// The control with identifier `id`: a direct child if there is one, else the first descendant.
HWND FindControl(HWND parent, int id);
std::vector<HWND> Descendants(HWND parent);

std::vector<HWND> TopLevelWindows(DWORD pid, bool visibleOnly = false);
// The popup menu the process shows, or nullptr when none is open.
HWND OpenPopupMenu(DWORD pid);
// The first top-level window of `pid` whose caption is `title`, polled until `timeout`.
HWND WaitForTopLevelWindow(DWORD pid, std::wstring_view title, Millis timeout = kDefaultTimeout);
// Top-level windows that carry kMainWindowProperty, of any process.
std::vector<HWND> VeyraMainWindows();

// Returns once the thread of `hwnd` is back in its message loop, so that whatever it was
// handling (a posted command, a mode switch) has run to its end. A message that is still queued
// behind may run later: first wait for a sign that the work has started.
bool WaitUntilIdle(HWND hwnd, Millis timeout = kDefaultTimeout);

// Sends with a timeout so that a hung target cannot hang the test; false on timeout.
bool SendWithTimeout(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result = nullptr,
                     Millis timeout = Millis(5000));

// ---- registry (the 64-bit view) -----------------------------------------------------------

// A REG_SZ value; nothing when the key or the value is not there.
std::optional<std::wstring> RegistryString(HKEY root, const wchar_t* key, const wchar_t* name);
bool RegistryKeyExists(HKEY root, const wchar_t* key);

// ---- message boxes -----------------------------------------------------------------------

struct MessageBoxInfo {
    HWND hwnd = nullptr;
    std::wstring caption;
    std::wstring text;  // the texts of its static controls, joined by '\n'
};

// A dialog's caption and the texts of its static controls (icons and pictures left out).
MessageBoxInfo ReadMessageBox(HWND box);
// A top-level dialog (class "#32770") of `pid`, polled until `timeout`.
std::optional<MessageBoxInfo> FindMessageBox(DWORD pid, Millis timeout = kDefaultTimeout);
// Answers a save dialog of `pid` (any top-level dialog but `except` with a file name box) with
// `path`: typed into the box, then OK, and waits for the dialog to go. The name the dialog
// proposed; nothing when no such dialog came or it stayed.
std::optional<std::wstring> AnswerSaveDialog(DWORD pid, const std::wstring& path, HWND except = nullptr);
// Presses a button of a dialog as a click would (WM_COMMAND with BN_CLICKED to the dialog).
bool PressDialogButton(HWND dialog, int id);
// Same, by the button's text; '&' mnemonics are ignored on both sides.
bool PressDialogButton(HWND dialog, std::wstring_view text);

// ---- memory in another process -----------------------------------------------------------

// A block of memory allocated in another process, freed with the object.
class RemoteBuffer {
public:
    RemoteBuffer(DWORD pid, size_t size);
    ~RemoteBuffer();
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;

    bool Valid() const { return address_ != nullptr; }
    void* Address(size_t offset = 0) const { return static_cast<char*>(address_) + offset; }
    bool Write(size_t offset, const void* data, size_t size);
    bool Read(size_t offset, void* data, size_t size) const;
    // Reads a NUL-terminated UTF-16 string of at most `maxChars` from any address of the target.
    std::wstring ReadString(const void* remoteAddress, size_t maxChars) const;

private:
    UniqueHandle process_;
    void* address_ = nullptr;
};

// ---- tab control of another process ------------------------------------------------------

int TabCount(HWND tab);
std::vector<std::wstring> TabTexts(HWND tab);
int TabSelection(HWND tab);
std::optional<RECT> TabItemRect(HWND tab, int index);  // client coordinates of the tab control
// Clicks the item like a user does (button down and up at its centre).
bool ClickTab(HWND tab, int index);

// ---- list view of another process --------------------------------------------------------

using Table = std::vector<std::vector<std::wstring>>;  // rows x columns

int ListRowCount(HWND list);
int ListColumnCount(HWND list);
Table ReadList(HWND list);
std::vector<std::wstring> ListHeaderTexts(HWND list);
std::vector<int> ListColumnWidths(HWND list);
std::vector<int> SelectedRows(HWND list);
// One cell's text (up to 1023 characters), read in the list's own process; empty on failure.
std::wstring CellText(HWND list, int row, int column);
bool SelectRow(HWND list, int row);  // sets the selected and focused state of that row only
std::optional<RECT> ListRowRect(HWND list, int row);
// Screen rectangle of a header item (by index, not display position).
std::optional<RECT> HeaderItemScreenRect(HWND header, int item);
// Client rectangle of one cell (for column 0 the whole row, as the list reports it).
std::optional<RECT> ListCellRect(HWND list, int row, int column);
bool ClickRow(HWND list, int row);  // a click on the row's label, like a user

// ---- input -------------------------------------------------------------------------------

// Posts WM_COMMAND with `id` (as from a menu or accelerator) to `hwnd`.
bool SendCommand(HWND hwnd, UINT id);
// Posts a left button down and up at a point of the window's client area.
bool ClickClient(HWND hwnd, POINT client);
// Clicks the centre of a button (or any control) with posted mouse messages.
bool ClickButton(HWND button);
// Real pointer input through the system's input queue, as a user's hand gives it: one event
// per flag of `events` (MOUSEEVENTF_MOVE, MOUSEEVENTF_LEFTDOWN …), all at a screen point.
bool RealMouse(POINT screen, std::initializer_list<DWORD> events);
// Moves the pointer to a screen point, without a click.
bool RealMove(POINT screen);
// Moves the pointer to a screen point and waits until it stays there and the window under it
// has taken in the motion; every press and release below does this first.
bool SettlePointer(POINT screen);
// Moves the pointer to a screen point and clicks there, with the left or the right button.
bool RealClick(POINT screen);
bool RealRightClick(POINT screen);
// Two clicks at a screen point, quick enough for the system to see a double-click.
bool RealDoubleClick(POINT screen);
// Drags from `from` to `to` with the left button held: a pause after the press, then small
// steps, paced like a hand, and the release at `to`.
bool RealDrag(POINT from, POINT to);
// Turns the mouse wheel at a screen point by `notches` (positive: away from the user, which
// scrolls up); with `horizontal` tilts it (positive: to the right).
bool RealWheel(POINT screen, int notches, bool horizontal = false);
// Drags the bottom-right corner of a top-level window's frame by (dx, dy), as a user resizes it.
bool RealResizeFrame(HWND window, int dx, int dy);
// Double-clicks the window's caption, which maximises it or restores it again.
bool RealDoubleClickCaption(HWND window);
// Presses and lets go of each key in turn (unlike RealKeyChord, which holds them together).
bool RealKeys(std::initializer_list<WORD> keys);
// Presses the keys in order and lets them go in reverse, as real input to the window with the
// keyboard focus (VK_CONTROL, VK_SHIFT, VK_TAB gives Ctrl+Shift+Tab).
bool RealKeyChord(std::initializer_list<WORD> keys);
// Types `text` as Unicode characters (KEYEVENTF_UNICODE) into the window with the keyboard focus.
bool RealType(std::wstring_view text);

// ---- resources of an executable ----------------------------------------------------------

struct MenuItem {
    UINT id = 0;  // 0 for popups and separators
    std::wstring text;
    bool popup = false;
    bool separator = false;
    std::vector<MenuItem> items;  // for a popup
};

// The menu resource `menuId` of `exe`, loaded as a data file and walked; nullopt if missing.
std::optional<std::vector<MenuItem>> LoadMenuResource(const std::wstring& exe, UINT menuId);
std::optional<std::wstring> LoadStringResource(const std::wstring& exe, UINT id);

// ---- pictures ----------------------------------------------------------------------------

// Brings the window to the front, waits until its picture on the screen is stable and saves
// its screen rectangle (frame included) as PNG.
bool SaveWindowPng(HWND hwnd, const std::wstring& path);
bool SaveScreenPng(const std::wstring& path);
// The pixels of a screen rectangle as it shows now, row by row from the top, 0x00RRGGBB; empty
// when the screen cannot be read.
std::vector<uint32_t> ScreenPixels(const RECT& screenRect);
// How many pixels of a screen rectangle stand out from its most common colour (text, outlines,
// a picture): a control whose picture is missing, erased by the background, shows none.
int InkPixelCount(const RECT& screenRect);
// Saves a screen rectangle (a crop of the screen, e.g. the notification area) as PNG.
bool SaveScreenRectPng(const RECT& screenRect, const std::wstring& path);
// Ink of text on a light background: the pixels darker than `threshold` (the mean of red,
// green and blue, 0..255).
inline constexpr int kInkThreshold = 100;
bool IsInk(uint32_t rgb, int threshold = kInkThreshold);
int InkCount(const std::vector<uint32_t>& pixels, int threshold = kInkThreshold);
// The rows (top, bottom exclusive) of a picture `width` pixels wide that hold ink, as bands
// of consecutive rows: the lines of text in a menu or a list, from the top.
std::vector<std::pair<int, int>> InkBands(const std::vector<uint32_t>& pixels, int width,
                                          int threshold = kInkThreshold);
// The columns (left, right exclusive) of a band of rows that hold ink, left to right.
std::vector<std::pair<int, int>> InkColumns(const std::vector<uint32_t>& pixels, int width, int top,
                                            int bottom, int threshold = kInkThreshold);
// How dark a picture is in all: the sum over its pixels of 255 less the mean of red, green and
// blue. Smoothed text leaves few fully dark pixels; this counts the grey ones too.
long long Darkness(const std::vector<uint32_t>& pixels);
// The darkness `text` leaves drawn in black on white in this process with `font`, as a screen
// shows it: what a control of another process draws with the same font can be held against it
// (the fonts and their smoothing are the prefix's, the same on both sides).
// `inkRows`, when given, gets how many rows from the first to the last that hold any ink
// (threshold 200).
long long RenderedTextDarkness(const std::wstring& text, const LOGFONTW& font, int* inkRows = nullptr);
// The font of menus (the system's non-client metrics).
LOGFONTW MenuFont();
// Whether the text of line `line` (0 for the first item) of an open popup menu is drawn in the
// bold of the menu font, as its default item is: its ink on the screen is held against `text`
// drawn here in the menu font, normal and bold. `detail` gets the three counts.
bool MenuLineIsBold(HWND popup, size_t line, const std::wstring& text, std::string* detail);
// Right-clicks at a screen point with the real pointer and waits for the popup menu of `pid`
// it opens. Under a loaded Wine a click now and then opens nothing; such a click is given
// again (up to `attempts` in all), each a little to the right and after the pointer has left,
// so that no two make a double-click. nullptr when no menu came.
HWND RightClickForMenu(DWORD pid, POINT at, int attempts = 3);
// Presses a menu item's access key while a popup menu of `pid` is open and waits for the
// menu to close. A loaded Wine can drop a key that comes the moment the menu shows; the key
// is given again (up to `attempts` in all) only while the menu is still open, so it never
// reaches the window behind. False when the menu stayed open.
bool ChooseMenuKey(DWORD pid, WORD key, int attempts = 3);
// Scrolls `row` of `list` into view, brings `main` to the front and right-clicks the row's
// label for its menu (RightClickForMenu). The menu, or nullptr; `at` gets the point clicked.
HWND OpenRowMenu(DWORD pid, HWND main, HWND list, int row, POINT* at = nullptr);
// A screen point in the middle of a list row's label, as a user would aim at it.
std::optional<POINT> RowScreenPoint(HWND list, int row);

// Width and height of a PNG (or any picture GDI+ decodes); nullopt if it does not decode.
std::optional<SIZE> PictureSize(const std::wstring& path);

}  // namespace veyra::ui

// Readable failure messages for the settings types.
namespace veyra {
void PrintTo(const Rect32& r, std::ostream* os);
void PrintTo(const GraphColors& c, std::ostream* os);
}  // namespace veyra
