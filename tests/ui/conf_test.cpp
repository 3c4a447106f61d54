// VeyraConf as a user meets it: started directly or through Veyra's Settings command, reading
// Veyra.CFG, editing a colour in the colour selection dialog, saving with Apply or OK and
// telling the task manager that started it to reload its colours.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "driver.h"

namespace veyra::ui {
namespace {

constexpr int kListId = 1000;
constexpr int kApplyId = 3;
constexpr int kSingleInstanceId = 1004;
constexpr int kColorBoxId = 1001;
constexpr std::array<int, 4> kEditIds{1002, 1003, 1004, 1005};  // alpha, red, green, blue
constexpr UINT kCmdSettings = 32940;

const std::wstring kConfTitle = L"参数设置";
const std::wstring kColorTitle = L"颜色选择";
const std::wstring kBoxCaption = L"VeyraConf";
const std::wstring kRangeMessage = L"Enter an integer between 0 and 255.";

std::wstring CurrentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return Widen(std::string(info->test_suite_name()) + "." + info->name());
}

std::wstring ConfExePath() { return ToWindowsPath(VEYRA_UI_CONF_EXE); }

// VeyraConf copied into `dir`, as it lies beside Veyra.exe.
bool CopyConfInto(const std::wstring& dir) {
    const std::wstring exe = JoinPath(dir, L"VeyraConf.exe");
    return FileExists(exe) || CopyFileW(ConfExePath().c_str(), exe.c_str(), TRUE);
}

// A record in which every colour differs from the defaults, so that whatever is shown or
// written can only have come from the file.
veyra::SettingsRecord CustomRecord() {
    veyra::SettingsRecord r = veyra::MakeDefaultSettings();
    for (int g = 0; g < 4; ++g) {
        auto& c = r.graphColors[g];
        const auto k = static_cast<uint32_t>(g + 1);
        c.background = 0x00010203 * k;
        c.border = 0x00102030 * k;
        c.grid = 0x00203040 * k;
        c.gridAlpha = static_cast<uint8_t>(10 * k);
        c.lineA = 0x80000000 | (0x00112233 * k);
        c.fillA = 0x20000000 | (0x00050607 * k);
        c.lineB = 0xC0000000 | (0x00030201 * k);
        c.fillB = 0x10000000 | (0x00070605 * k);
    }
    r.updateInterval = 4.0f;
    r.detailsWindowRect = {40, 30, 760, 650};
    r.compactWindowRect = {60, 50, 560, 580};
    r.singleInstance = 1;
    return r;
}

// Empty when the file holds exactly `expected`; otherwise where it differs, which a dump of
// 1526 bytes would not show.
std::string FileDifference(const std::wstring& path, const std::vector<uint8_t>& expected) {
    const auto actual = ReadFileBytes(path);
    if (!actual) return "no file";
    if (*actual == expected) return {};
    std::string why = "size " + std::to_string(actual->size()) + " (expected " + std::to_string(expected.size()) + ")";
    for (size_t i = 0; i < std::min(actual->size(), expected.size()); ++i)
        if ((*actual)[i] != expected[i]) {
            why += ", first difference at offset " + std::to_string(i) + ": " + std::to_string((*actual)[i]) +
                   " instead of " + std::to_string(expected[i]);
            break;
        }
    return why;
}

// The file as expected, polled until it is or the time is up; empty when it matched.
std::string FileBecomes(const std::wstring& path, const std::vector<uint8_t>& expected) {
    return Eventually([&] { return FileDifference(path, expected); }, std::string());
}

// A message box of VeyraConf (caption "VeyraConf"), told apart from its two dialogs, which are
// dialogs of the same class.
std::optional<MessageBoxInfo> FindConfBox(DWORD pid, Millis timeout = kDefaultTimeout) {
    std::optional<MessageBoxInfo> found;
    WaitFor(
        [&] {
            for (HWND hwnd : TopLevelWindows(pid, true)) {
                if (ClassName(hwnd) != L"#32770" || WindowText(hwnd) != kBoxCaption) continue;
                found = ReadMessageBox(hwnd);
                return true;
            }
            return false;
        },
        timeout);
    return found;
}

std::vector<std::wstring> Row(const std::wstring& name, const veyra::GraphColors& c) {
    auto rgb = [](uint32_t v) {
        return L"RGB(" + std::to_wstring(v & 0xFF) + L"," + std::to_wstring(v >> 8 & 0xFF) + L"," +
               std::to_wstring(v >> 16 & 0xFF) + L")";
    };
    auto argb = [](uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
        return L"ARGB(" + std::to_wstring(a) + L"," + std::to_wstring(r) + L"," + std::to_wstring(g) +
               L"," + std::to_wstring(b) + L")";
    };
    auto packed = [&](uint32_t v) { return argb(v >> 24, v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF); };
    return {name,
            rgb(c.background),
            rgb(c.border),
            argb(c.gridAlpha, c.grid & 0xFF, c.grid >> 8 & 0xFF, c.grid >> 16 & 0xFF),
            packed(c.lineA),
            packed(c.fillA),
            packed(c.lineB),
            packed(c.fillB)};
}

Table ExpectedTable(const veyra::SettingsRecord& r) {
    const wchar_t* names[] = {L"CPU", L"Memory", L"Disk", L"Network"};
    Table t;
    for (int g = 0; g < 4; ++g) t.push_back(Row(names[g], r.graphColors[g]));
    return t;
}

// The preferences dialog of a running VeyraConf, once it is shown and idle.
HWND ConfDialog(DWORD pid, Millis timeout = kFirstWindowTimeout) {
    HWND dialog = WaitForTopLevelWindow(pid, kConfTitle, timeout);
    if (!dialog || !WaitFor([&] { return IsVisible(dialog); }) || !WaitUntilIdle(dialog)) return nullptr;
    return dialog;
}

// A double-click in one cell of the colour list, as a user's second click delivers it.
bool DoubleClickCell(HWND list, int row, int column) {
    const auto rowRect = ListRowRect(list, row);
    if (!rowRect) return false;
    const std::vector<int> widths = ListColumnWidths(list);
    if (column >= static_cast<int>(widths.size())) return false;
    int x = rowRect->left;
    for (int i = 0; i < column; ++i) x += widths[static_cast<size_t>(i)];
    x += widths[static_cast<size_t>(column)] / 2;
    const LPARAM at = MAKELPARAM(x, (rowRect->top + rowRect->bottom) / 2);
    return PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at) && PostMessageW(list, WM_LBUTTONUP, 0, at);
}

std::array<std::wstring, 4> EditTexts(HWND colorDialog) {
    std::array<std::wstring, 4> texts;
    for (size_t i = 0; i < kEditIds.size(); ++i) texts[i] = WindowText(FindControl(colorDialog, kEditIds[i]));
    return texts;
}

// Replaces an edit's text as typing over a selection does. The dialog may answer with a modal
// box while handling the change, so the send is not waited for to the end.
void TypeInto(HWND edit, const std::wstring& text) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL, 1000,
                        &ignored);
}

// Opens the colour dialog on one cell of the list.
HWND OpenColorDialog(DWORD pid, HWND list, int row, int column) {
    if (!DoubleClickCell(list, row, column)) return nullptr;
    HWND dialog = WaitForTopLevelWindow(pid, kColorTitle);
    if (!dialog || !WaitFor([&] { return IsVisible(dialog); }) || !WaitUntilIdle(dialog)) return nullptr;
    return dialog;
}

// Presses a button of the colour dialog and waits until the dialog is gone, so that the next
// double-click reaches a list whose modal loop has ended.
bool CloseColorDialog(HWND color, int id) {
    return PressDialogButton(color, id) && WaitFor([&] { return !IsWindow(color); });
}

class ConfTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (HasFailure()) SaveScreenPng(JoinPath(OutputDir(CurrentTestName()), L"failure.png"));
    }

    // Starts VeyraConf from the test folder, with `settings` as Veyra.CFG when given.
    void StartConf(const std::optional<std::vector<uint8_t>>& settings) {
        ASSERT_TRUE(CopyConfInto(dir_.Path()));
        if (settings) {
            ASSERT_TRUE(WriteFileBytes(SettingsPath(), *settings));
        }
        ASSERT_TRUE(conf_.Start(dir_.File(L"VeyraConf.exe"), {}, dir_.Path()));
    }

    std::wstring SettingsPath() const { return dir_.File(L"Veyra.CFG"); }

    TempDir dir_;
    Process conf_;
};

TEST_F(ConfTest, ShowsTheFileAndApplyWritesItBackWhole) {
    const veyra::SettingsRecord record = CustomRecord();
    ASSERT_NO_FATAL_FAILURE(StartConf(SettingsFileBytes(record)));
    HWND dialog = ConfDialog(conf_.Pid());
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(FindConfBox(conf_.Pid(), Millis(300)).has_value()) << "a valid file brings no box";

    HWND list = FindControl(dialog, kListId);
    EXPECT_EQ(ListHeaderTexts(list), (std::vector<std::wstring>{L"Item", L"Background", L"Border", L"Grid",
                                                               L"LineA", L"FillA", L"LineB", L"FillB"}));
    EXPECT_EQ(ListColumnWidths(list), (std::vector<int>{90, 125, 125, 125, 125, 125, 125, 125}));
    EXPECT_EQ(ReadList(list), ExpectedTable(record));
    HWND check = FindControl(dialog, kSingleInstanceId);
    LRESULT checked = 0;
    ASSERT_TRUE(SendWithTimeout(check, BM_GETCHECK, 0, 0, &checked));
    EXPECT_EQ(checked, BST_CHECKED);
    SaveWindowPng(dialog, JoinPath(OutputDir(CurrentTestName()), L"conf_dialog.png"));

    // Nothing is written before Apply; Apply writes the record as read, with only the option
    // changed, byte for byte as Veyra writes the same record.
    ASSERT_TRUE(DeleteFileW(SettingsPath().c_str()));
    ASSERT_TRUE(SendWithTimeout(check, BM_SETCHECK, BST_UNCHECKED, 0));
    ASSERT_TRUE(PressDialogButton(dialog, kApplyId));
    veyra::SettingsRecord expected = record;
    expected.singleInstance = 0;
    EXPECT_EQ(FileBecomes(SettingsPath(), SettingsFileBytes(expected)), "");
    EXPECT_TRUE(IsVisible(dialog)) << "Apply leaves the dialog open";

    // OK saves as well and ends the program.
    ASSERT_TRUE(DeleteFileW(SettingsPath().c_str()));
    ASSERT_TRUE(PressDialogButton(dialog, IDOK));
    EXPECT_TRUE(conf_.WaitExit());
    EXPECT_EQ(FileDifference(SettingsPath(), SettingsFileBytes(expected)), "");
}

TEST_F(ConfTest, CancelWritesNothing) {
    const std::vector<uint8_t> bytes = SettingsFileBytes(CustomRecord());
    ASSERT_NO_FATAL_FAILURE(StartConf(bytes));
    HWND dialog = ConfDialog(conf_.Pid());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(DeleteFileW(SettingsPath().c_str()));
    ASSERT_TRUE(PressDialogButton(dialog, IDCANCEL));
    EXPECT_TRUE(conf_.WaitExit());
    EXPECT_FALSE(FileExists(SettingsPath()));
}

struct BadFileCase {
    const char* name;
    std::optional<std::vector<uint8_t>> bytes;  // nothing: no file at all
    friend void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<uint8_t> WrongMagic() {
    std::vector<uint8_t> b = SettingsFileBytes(CustomRecord());
    b[veyra::kSignatureBytes] ^= 1;
    return b;
}

std::vector<uint8_t> Truncated() {
    std::vector<uint8_t> b = SettingsFileBytes(CustomRecord());
    b.resize(b.size() - 1);
    return b;
}

class ConfBadFile : public ConfTest, public ::testing::WithParamInterface<BadFileCase> {};

// After the ":(" box the dialog shows the colours of a first start, and Apply writes a valid
// file with them rather than a record of zeroes.
TEST_P(ConfBadFile, SadBoxThenDefaults) {
    ASSERT_NO_FATAL_FAILURE(StartConf(GetParam().bytes));
    const auto box = FindConfBox(conf_.Pid(), kFirstWindowTimeout);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, L":(");
    ASSERT_TRUE(PressDialogButton(box->hwnd, IDOK));

    HWND dialog = ConfDialog(conf_.Pid());
    ASSERT_NE(dialog, nullptr);
    const veyra::SettingsRecord defaults = veyra::MakeDefaultSettings();
    EXPECT_EQ(ReadList(FindControl(dialog, kListId)), ExpectedTable(defaults));
    SaveWindowPng(dialog, JoinPath(OutputDir(CurrentTestName()), L"conf_dialog_defaults.png"));
    ASSERT_TRUE(PressDialogButton(dialog, kApplyId));
    EXPECT_EQ(FileBecomes(SettingsPath(), SettingsFileBytes(defaults)), "");
}

INSTANTIATE_TEST_SUITE_P(Files, ConfBadFile,
                         ::testing::Values(BadFileCase{"Missing", std::nullopt},
                                           BadFileCase{"WrongMagic", WrongMagic()},
                                           BadFileCase{"Truncated", Truncated()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfTest, ColourDialogEditsOneCellAndRejectsOutOfRange) {
    veyra::SettingsRecord record = CustomRecord();
    ASSERT_NO_FATAL_FAILURE(StartConf(SettingsFileBytes(record)));
    HWND dialog = ConfDialog(conf_.Pid());
    ASSERT_NE(dialog, nullptr);
    HWND list = FindControl(dialog, kListId);

    // The grid of the memory row: its blend alpha comes with it.
    HWND color = OpenColorDialog(conf_.Pid(), list, 1, 3);
    ASSERT_NE(color, nullptr);
    const auto& grid = record.graphColors[1];
    EXPECT_EQ(EditTexts(color), (std::array<std::wstring, 4>{std::to_wstring(grid.gridAlpha),
                                                             std::to_wstring(grid.grid & 0xFF),
                                                             std::to_wstring(grid.grid >> 8 & 0xFF),
                                                             std::to_wstring(grid.grid >> 16 & 0xFF)}));
    SaveWindowPng(color, JoinPath(OutputDir(CurrentTestName()), L"color_dialog.png"));

    // 300 brings the range message; the edit then shows the old number again.
    HWND red = FindControl(color, kEditIds[1]);
    const std::wstring oldRed = WindowText(red);
    TypeInto(red, L"300");
    auto box = FindConfBox(conf_.Pid());
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, kRangeMessage);
    ASSERT_TRUE(PressDialogButton(box->hwnd, IDOK));
    EXPECT_EQ(Eventually([&] { return WindowText(red); }, oldRed), oldRed);
    // A cleared edit is out of range too.
    TypeInto(FindControl(color, kEditIds[3]), L"");
    box = FindConfBox(conf_.Pid());
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, kRangeMessage);
    ASSERT_TRUE(PressDialogButton(box->hwnd, IDOK));
    const std::wstring oldBlue = std::to_wstring(grid.grid >> 16 & 0xFF);
    EXPECT_EQ(Eventually([&] { return WindowText(FindControl(color, kEditIds[3])); }, oldBlue), oldBlue);

    // Typed numbers go into the cell on OK: colour into `grid`, alpha into `gridAlpha`.
    TypeInto(FindControl(color, kEditIds[0]), L"7");
    TypeInto(red, L"200");
    TypeInto(FindControl(color, kEditIds[2]), L"100");
    TypeInto(FindControl(color, kEditIds[3]), L"50");
    EXPECT_FALSE(FindConfBox(conf_.Pid(), Millis(300)).has_value());
    ASSERT_TRUE(CloseColorDialog(color, IDOK));
    EXPECT_EQ(Eventually([&] { return ReadList(list)[1][3]; }, std::wstring(L"ARGB(7,200,100,50)")),
              L"ARGB(7,200,100,50)");

    // The border drops the alpha it was given.
    color = OpenColorDialog(conf_.Pid(), list, 2, 2);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(WindowText(FindControl(color, kEditIds[0])), L"255");
    TypeInto(FindControl(color, kEditIds[0]), L"9");
    TypeInto(FindControl(color, kEditIds[1]), L"1");
    TypeInto(FindControl(color, kEditIds[2]), L"2");
    TypeInto(FindControl(color, kEditIds[3]), L"3");
    ASSERT_TRUE(CloseColorDialog(color, IDOK));
    EXPECT_EQ(Eventually([&] { return ReadList(list)[2][2]; }, std::wstring(L"RGB(1,2,3)")), L"RGB(1,2,3)");

    // Cancel changes nothing; the item column opens with zeroes and changes nothing either.
    color = OpenColorDialog(conf_.Pid(), list, 0, 4);
    ASSERT_NE(color, nullptr);
    TypeInto(FindControl(color, kEditIds[1]), L"1");
    ASSERT_TRUE(CloseColorDialog(color, IDCANCEL));
    color = OpenColorDialog(conf_.Pid(), list, 0, 0);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(EditTexts(color), (std::array<std::wstring, 4>{L"0", L"0", L"0", L"0"}));
    TypeInto(FindControl(color, kEditIds[1]), L"99");
    ASSERT_TRUE(CloseColorDialog(color, IDOK));

    record.graphColors[1].grid = 0x00326400 | 200;
    record.graphColors[1].gridAlpha = 7;
    record.graphColors[2].border = 0x00030201;
    EXPECT_EQ(ReadList(list), ExpectedTable(record));
    ASSERT_TRUE(PressDialogButton(dialog, IDOK));
    EXPECT_TRUE(conf_.WaitExit());
    EXPECT_EQ(FileDifference(SettingsPath(), SettingsFileBytes(record)), "");
}

TEST_F(ConfTest, ColourBoxPicksWithTheMouse) {
    ASSERT_NO_FATAL_FAILURE(StartConf(SettingsFileBytes(CustomRecord())));
    HWND dialog = ConfDialog(conf_.Pid());
    ASSERT_NE(dialog, nullptr);
    HWND color = OpenColorDialog(conf_.Pid(), FindControl(dialog, kListId), 0, 1);  // CPU background
    ASSERT_NE(color, nullptr);
    HWND box = FindControl(color, kColorBoxId);
    const std::wstring red = WindowText(FindControl(color, kEditIds[1]));

    // The square's top-left corner: blue 0, green 255, at the square's current red.
    ASSERT_TRUE(ClickClient(box, {1, 1}));
    using Edits = std::array<std::wstring, 4>;
    EXPECT_EQ(Eventually([&] { return EditTexts(color); }, Edits{L"255", red, L"255", L"0"}),
              (Edits{L"255", red, L"255", L"0"}));

    // The top of the red bar is red 254, and it reaches the pick from the next pick on, once the
    // square has been painted with it.
    // Sent rather than posted, so the box is invalid when the send returns; a user's next click
    // comes after the repaint, which posted clicks would overtake.
    ASSERT_TRUE(SendWithTimeout(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(285, 1)));
    ASSERT_TRUE(SendWithTimeout(box, WM_LBUTTONUP, 0, MAKELPARAM(285, 1)));
    ASSERT_TRUE(WaitFor([&] { return !GetUpdateRect(box, nullptr, FALSE); }));
    ASSERT_TRUE(ClickClient(box, {1, 1}));
    EXPECT_EQ(Eventually([&] { return EditTexts(color); }, Edits{L"255", L"254", L"255", L"0"}),
              (Edits{L"255", L"254", L"255", L"0"}));

    // The alpha bar: alpha = x - 1.
    ASSERT_TRUE(ClickClient(box, {101, 285}));
    EXPECT_EQ(Eventually([&] { return EditTexts(color)[0]; }, std::wstring(L"100")), L"100");
    SaveWindowPng(color, JoinPath(OutputDir(CurrentTestName()), L"color_dialog_picked.png"));
    ASSERT_TRUE(CloseColorDialog(color, IDCANCEL));
}

// The colour box picks only with a press that began in it. The double-click that opens the
// dialog leaves the button down over whatever the dialog put under the pointer; moving on to
// the box and letting go there picks nothing. A press in the box and a drag still pick.
TEST_F(ConfTest, ColourBoxIgnoresAPressThatBeganOutsideIt) {
    ASSERT_NO_FATAL_FAILURE(StartConf(SettingsFileBytes(CustomRecord())));
    HWND dialog = ConfDialog(conf_.Pid());
    ASSERT_NE(dialog, nullptr);
    HWND list = FindControl(dialog, kListId);
    SetForegroundWindow(dialog);
    ASSERT_TRUE(WaitUntilIdle(dialog));
    // The CPU row's Border cell (column 2), hit as a user's double-click hits it.
    const auto rowRect = ListRowRect(list, 0);
    ASSERT_TRUE(rowRect);
    const std::vector<int> widths = ListColumnWidths(list);
    ASSERT_GE(widths.size(), 3u);
    POINT cell{rowRect->left + widths[0] + widths[1] + widths[2] / 2, (rowRect->top + rowRect->bottom) / 2};
    ClientToScreen(list, &cell);
    ASSERT_TRUE(SettlePointer(cell));
    ASSERT_TRUE(RealMouse(cell, {MOUSEEVENTF_MOVE, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MOUSEEVENTF_LEFTDOWN}));
    HWND color = WaitForTopLevelWindow(conf_.Pid(), kColorTitle);
    ASSERT_NE(color, nullptr) << "no colour dialog";
    ASSERT_TRUE(WaitFor([&] { return IsVisible(color); }) && WaitUntilIdle(color));
    const std::array<std::wstring, 4> opened = EditTexts(color);
    HWND box = FindControl(color, kColorBoxId);
    const RECT boxRect = WindowRect(box);
    // Still holding the button: over the square, then let go there.
    const POINT square{boxRect.left + 60, boxRect.top + 200};
    for (int step = 1; step <= 4; ++step)
        ASSERT_TRUE(RealMouse({cell.x + (square.x - cell.x) * step / 4, cell.y + (square.y - cell.y) * step / 4},
                              {MOUSEEVENTF_MOVE}));
    ASSERT_TRUE(SettlePointer(square));
    ASSERT_TRUE(RealMouse(square, {MOUSEEVENTF_MOVE, MOUSEEVENTF_LEFTUP}));
    ASSERT_TRUE(WaitUntilIdle(color));
    EXPECT_FALSE(WaitFor([&] { return EditTexts(color) != opened; }, Millis(1500)))
        << "a press that began outside the box picked a colour";
    EXPECT_EQ(EditTexts(color), opened);
    SaveWindowPng(color, JoinPath(OutputDir(CurrentTestName()), L"color_dialog_after_release.png"));

    // A press in the square and a drag across it pick the colour where the button is let go.
    const POINT from{boxRect.left + 1 + 10, boxRect.top + 1 + 10};
    const POINT to{boxRect.left + 1 + 100, boxRect.top + 1 + 50};
    ASSERT_TRUE(SettlePointer(from));
    ASSERT_TRUE(RealMouse(from, {MOUSEEVENTF_MOVE, MOUSEEVENTF_LEFTDOWN}));
    ASSERT_TRUE(RealMouse({(from.x + to.x) / 2, (from.y + to.y) / 2}, {MOUSEEVENTF_MOVE}));
    ASSERT_TRUE(SettlePointer(to));
    ASSERT_TRUE(RealMouse(to, {MOUSEEVENTF_MOVE, MOUSEEVENTF_LEFTUP}));
    // Blue = x - 1, green = 256 - y at the box's client point (101, 51).
    using Edits = std::array<std::wstring, 4>;
    const Edits picked{opened[0], opened[1], L"205", L"100"};
    EXPECT_EQ(Eventually([&] { return EditTexts(color); }, picked), picked);
    ASSERT_TRUE(CloseColorDialog(color, IDCANCEL));
}

// Veyra starts VeyraConf from its own folder; Apply there reaches the running Veyra, which takes
// the new colours and keeps its window, speed and the rest of its record.
TEST_F(ConfTest, SettingsCommandStartsItAndApplyReloadsVeyrasColours) {
    const veyra::SettingsRecord record = CustomRecord();
    ASSERT_TRUE(CopyConfInto(dir_.Path()));
    VeyraProcess veyra;
    ASSERT_TRUE(veyra.Start(dir_.Path(), SettingsFileBytes(record)));
    HWND main = veyra.MainWindow();
    ASSERT_NE(main, nullptr);

    ASSERT_TRUE(SendCommand(main, kCmdSettings));
    HWND dialog = nullptr;
    DWORD confPid = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            for (DWORD pid : DescendantPids(veyra.Pid()))
                for (HWND w : TopLevelWindows(pid, true))
                    if (WindowText(w) == kConfTitle) {
                        dialog = w;
                        confPid = pid;
                        return true;
                    }
            return false;
        },
        kFirstWindowTimeout))
        << "VeyraConf did not open from the Settings command";
    ASSERT_TRUE(WaitUntilIdle(dialog));
    EXPECT_EQ(ProcessName(confPid), L"VeyraConf.exe");

    // The CPU line becomes opaque red.
    HWND color = OpenColorDialog(confPid, FindControl(dialog, kListId), 0, 4);
    ASSERT_NE(color, nullptr);
    const std::array<const wchar_t*, 4> red{L"255", L"255", L"0", L"0"};
    for (size_t i = 0; i < red.size(); ++i) TypeInto(FindControl(color, kEditIds[i]), red[i]);
    ASSERT_TRUE(CloseColorDialog(color, IDOK));
    ASSERT_TRUE(WaitUntilIdle(main));
    const RECT before = WindowRect(main);
    ASSERT_TRUE(PressDialogButton(dialog, kApplyId));

    veyra::SettingsRecord applied = record;
    applied.graphColors[0].lineA = 0xFFFF0000;
    ASSERT_EQ(FileBecomes(veyra.SettingsPath(), SettingsFileBytes(applied)), "");
    ASSERT_TRUE(WaitUntilIdle(main));
    const RECT after = WindowRect(main);
    EXPECT_TRUE(EqualRect(&before, &after)) << "Apply moved or resized Veyra";
    ASSERT_TRUE(PressDialogButton(dialog, IDCANCEL));
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }));

    // Veyra writes its live record when it closes: the colours it reloaded, its own speed.
    ASSERT_TRUE(veyra.Close());
    const auto saved = veyra.Settings();
    ASSERT_TRUE(saved.has_value());
    for (int g = 0; g < 4; ++g) {
        SCOPED_TRACE("graphColors[" + std::to_string(g) + "]");
        EXPECT_EQ(saved->graphColors[g], applied.graphColors[g]);
    }
    EXPECT_EQ(saved->updateInterval, 4.0f);
    EXPECT_EQ(saved->singleInstance, 1);
}

// The option takes effect at Veyra's next start when VeyraConf saves while Veyra is closed.
TEST_F(ConfTest, SingleInstanceOffLetsTwoVeyrasStart) {
    ASSERT_NO_FATAL_FAILURE(StartConf(SettingsFileBytes(CustomRecord())));
    HWND dialog = ConfDialog(conf_.Pid());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(SendWithTimeout(FindControl(dialog, kSingleInstanceId), BM_SETCHECK, BST_UNCHECKED, 0));
    ASSERT_TRUE(PressDialogButton(dialog, IDOK));
    ASSERT_TRUE(conf_.WaitExit());

    VeyraProcess first, second;
    ASSERT_TRUE(first.Start(dir_.Path()));
    ASSERT_NE(first.MainWindow(), nullptr);
    ASSERT_TRUE(second.Start(dir_.Path()));
    EXPECT_NE(second.MainWindow(), nullptr) << "the second Veyra did not open a window of its own";
    EXPECT_TRUE(first.Running());
    EXPECT_TRUE(second.Running());
}

}  // namespace
}  // namespace veyra::ui
