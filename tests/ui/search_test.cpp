// The search box over the list tabs as a user meets it: a click into the box at the right end of
// the tab row, real typing (Unicode characters, so Chinese words are typed too), real clicks on
// rows and on the clear button, Esc, Enter and Ctrl+F; the lists are read from outside and the
// screen is looked at (the tint of the box, the note of a list without matches).

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cwctype>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "driver.h"

namespace veyra::ui {
namespace {

constexpr int kTabControlId = 1001;
constexpr int kSearchBoxId = 1080;
constexpr int kDetailsListId = 1016;
constexpr int kServicesListId = 1003;
constexpr int kStartupListId = 1044;
constexpr int kProcessesListId = 1000;
constexpr int kUsersListId = 1004;
constexpr int kTabProcesses = 0;
constexpr int kTabUsers = 2;
constexpr int kTabPerformance = 1;
constexpr int kProcessesColName = 0;
constexpr int kProcessesColPid = 4;
constexpr int kUsersColName = 0;
constexpr UINT kMsgToggleExpand = WM_USER + 102;
constexpr int kTabDetails = 3;
constexpr int kTabServices = 4;
constexpr int kTabStartup = 5;
constexpr int kDetailsColPid = 2;
constexpr int kServicesColName = 0;
constexpr COLORREF kFilteringColor = RGB(255, 243, 205);
constexpr wchar_t kCue[] = L"搜索名称、发布者、PID 或命令行";

// New processes show within this time on the Details tab.
constexpr Millis kAnnounce{2000};
constexpr Millis kDiagnosticWait{10000};

std::wstring CurrentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return Widen(std::string(info->test_suite_name()) + "." + info->name());
}

std::vector<std::wstring> ColumnTexts(HWND list, int column) {
    std::vector<std::wstring> texts;
    const int rows = ListRowCount(list);
    for (int r = 0; r < rows; ++r) texts.push_back(CellText(list, r, column));
    return texts;
}

int RowWithText(HWND list, int column, const std::wstring& text) {
    const std::vector<std::wstring> texts = ColumnTexts(list, column);
    const auto it = std::find(texts.begin(), texts.end(), text);
    return it == texts.end() ? -1 : static_cast<int>(it - texts.begin());
}

HWND FocusOf(HWND hwnd) {
    GUITHREADINFO info{sizeof info};
    return GetGUIThreadInfo(GetWindowThreadProcessId(hwnd, nullptr), &info) ? info.hwndFocus : nullptr;
}


// The share of a screen rectangle's pixels of one colour.
double ShareOf(const RECT& screen, COLORREF colour) {
    const std::vector<uint32_t> pixels = ScreenPixels(screen);
    if (pixels.empty()) return 0;
    const uint32_t rgb = (static_cast<uint32_t>(GetRValue(colour)) << 16) |
                         (static_cast<uint32_t>(GetGValue(colour)) << 8) | GetBValue(colour);
    const auto n = std::count(pixels.begin(), pixels.end(), rgb);
    return static_cast<double>(n) / static_cast<double>(pixels.size());
}

class SearchBoxTest : public ::testing::Test {
protected:
    // Veyra in full mode on `tab`, its list `listId` shown and its search box found.
    bool Start(int tab, int listId) {
        list_ = StartOnTab(veyra_, dir_.Path(), tab, listId, &main_);
        if (!list_) {
            ADD_FAILURE() << "Veyra did not come up on tab " << tab;
            return false;
        }
        tabs_ = FindControl(main_, kTabControlId);
        box_ = FindControl(main_, kSearchBoxId);
        if (!box_ || !WaitFor([&] { return IsVisible(box_); })) {
            ADD_FAILURE() << "no search box shows";
            return false;
        }
        return true;
    }

    // Clicks into the box's text (away from the clear button) and types `text`.
    bool TypeIntoBox(const std::wstring& text) {
        const RECT r = WindowRect(box_);
        // Under Wine the activation a click brings can arrive after the click itself, and the
        // dialog then gives the focus back to the control it had before (the list): the click
        // is given again until the focus stays in the box.
        bool inBox = false;
        for (int attempt = 0; attempt < 3 && !inBox; ++attempt) {
            if (!RealClick({r.left + 20, (r.top + r.bottom) / 2})) return false;
            inBox = WaitFor([&] { return FocusOf(main_) == box_; }, Millis(3000)) && WaitUntilIdle(main_) &&
                    GetForegroundWindow() == main_ && FocusOf(main_) == box_;
        }
        if (!inBox) {
            ADD_FAILURE() << "the focus does not stay in the box";
            return false;
        }
        // Typed keys go to the window in front: the click must have brought it there.
        if (!WaitFor([&] { return GetForegroundWindow() == main_; })) {
            ADD_FAILURE() << "Veyra's window is not in front";
            return false;
        }
        if (!WaitUntilIdle(main_)) return false;
        // A loaded Wine now and then drops typed keys while a helper's windows
        // come and go; they are typed again only while the box is still empty.
        const std::wstring before = WindowText(box_);
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0 && WindowText(box_) != before) break;
            // The late activation took the focus back to the list, with the keys.
            if (attempt > 0 && FocusOf(main_) != box_) {
                if (!RealClick({r.left + 20, (r.top + r.bottom) / 2})) return false;
                if (!WaitFor([&] { return FocusOf(main_) == box_; }) || !WaitUntilIdle(main_)) return false;
            }
            if (!RealType(text)) return false;
            if (WaitFor([&] { return WindowText(box_).find(text) != std::wstring::npos; }, Millis(3000)))
                return true;
        }
        HWND front = GetForegroundWindow();
        DWORD frontPid = 0;
        GetWindowThreadProcessId(front, &frontPid);
        ADD_FAILURE() << "the box holds \"" << Narrow(WindowText(box_)) << "\" after typing \""
                      << Narrow(text) << "\"; in front: \"" << Narrow(WindowText(front)) << "\" of pid "
                      << frontPid << " (Veyra " << veyra_.Pid() << "), focus " << (FocusOf(main_) == box_ ? "in the box" : "elsewhere: " + Narrow(ClassName(FocusOf(main_))) + " " + std::to_string(GetDlgCtrlID(FocusOf(main_))));
        return false;
    }

    // Selects everything in the box and types `text` over it.
    bool ReplaceText(const std::wstring& text) {
        if (!RealKeyChord({VK_CONTROL, 'F'})) return false;
        if (!WaitFor([&] { return FocusOf(main_) == box_; })) return false;
        return RealType(text) && WaitFor([&] { return WindowText(box_) == text; });
    }

    bool WaitForRows(HWND list, int column, const std::wstring& text, bool present,
                     Millis timeout = kAnnounce + kDiagnosticWait) {
        return WaitFor([&] { return (RowWithText(list, column, text) >= 0) == present; }, timeout);
    }

    // Veyra on the Processes tab with a helper of `windows` windows, its first retitled to
    // `title` (which nothing else of the helper holds), and the box holding the title in lower
    // case: the app is the one process row shown.
    void FindAppByItsWindowTitle(Process& app, int windows, const std::wstring& title, HWND& first);

    // The clear button at the right end of the box.
    POINT ClearButton() const {
        const RECT r = WindowRect(box_);
        return {r.right - GetSystemMetrics(SM_CXEDGE) - 9, (r.top + r.bottom) / 2};
    }

    // The box's inside, clear of its border, its text and the clear button.
    RECT BoxInside() const {
        RECT r = WindowRect(box_);
        const int h = r.bottom - r.top;
        return {r.right - h * 3, r.top + 4, r.right - h - 4, r.bottom - 4};
    }

    TempDir dir_;
    VeyraProcess veyra_;
    HWND main_ = nullptr;
    HWND tabs_ = nullptr;
    HWND list_ = nullptr;
    HWND box_ = nullptr;
};

TEST_F(SearchBoxTest, SitsAtTheRightEndOfTheTabRowWithItsHint) {
    ASSERT_TRUE(Start(kTabDetails, kDetailsListId));
    const RECT box = WindowRect(box_);
    const RECT client = ClientRect(main_);
    POINT clientRight{client.right, 0};
    ClientToScreen(main_, &clientRight);
    const std::optional<RECT> lastTab = TabItemRect(tabs_, TabCount(tabs_) - 1);
    ASSERT_TRUE(lastTab);
    POINT tabRight{lastTab->right, lastTab->top};
    ClientToScreen(tabs_, &tabRight);
    // Right of the last tab, within the tab strip's row, near the window's right edge.
    EXPECT_GT(box.left, tabRight.x);
    EXPECT_LE(box.right, clientRight.x);
    EXPECT_GT(box.right, clientRight.x - 30);
    EXPECT_LE(box.top, tabRight.y + lastTab->bottom - lastTab->top);
    EXPECT_GE(box.bottom, tabRight.y);
    EXPECT_GE(box.right - box.left, 150);
    // Empty: the hint shows in grey, no tint.
    EXPECT_EQ(WindowText(box_), L"");
    EXPECT_GT(InkPixelCount(box), 20) << "no hint is drawn";
    EXPECT_LT(ShareOf(BoxInside(), kFilteringColor), 0.1);
    const std::optional<std::wstring> cue = LoadStringResource(veyra_.ExePath(), 280);
    ASSERT_TRUE(cue);
    EXPECT_EQ(*cue, kCue);
}

TEST_F(SearchBoxTest, DetailsRowsNarrowToChineseDescriptionPidAndCommandLineWords) {
    Process zh, plain;
    ASSERT_TRUE(StartHelperExe(zh, ChineseHelperExePath(), {L"--title", L"Alpha7"}));
    ASSERT_TRUE(StartHelper(plain, {L"--title", L"Bravo7"}));
    ASSERT_TRUE(Start(kTabDetails, kDetailsListId));
    const std::wstring zhPid = std::to_wstring(zh.Pid()), plainPid = std::to_wstring(plain.Pid());
    ASSERT_TRUE(WaitForRows(list_, kDetailsColPid, zhPid, true));
    ASSERT_TRUE(WaitForRows(list_, kDetailsColPid, plainPid, true));
    const int everyRow = ListRowCount(list_);

    // A Chinese word of the description, typed.
    ASSERT_TRUE(TypeIntoBox(L"中文"));
    EXPECT_TRUE(WaitForRows(list_, kDetailsColPid, plainPid, false));
    EXPECT_TRUE(WaitForRows(list_, kDetailsColPid, zhPid, true));
    // Every row shown holds the word somewhere.
    for (const std::vector<std::wstring>& row : ReadList(list_)) {
        bool found = false;
        for (const std::wstring& cell : row) found = found || cell.find(L"中文") != std::wstring::npos;
        EXPECT_TRUE(found) << Narrow(row.empty() ? L"" : row[0]);
    }
    // While it filters the box is tinted.
    EXPECT_TRUE(WaitFor([&] { return ShareOf(BoxInside(), kFilteringColor) > 0.5; }));
    const std::wstring picture = JoinPath(OutputDir(CurrentTestName()), L"details_filtered.png");
    ASSERT_TRUE(SaveWindowPng(main_, picture));
    std::cout << "screenshot: " << Narrow(picture) << "\n";

    struct Case {
        std::wstring query;
        bool zhShown, plainShown;
    };
    const std::vector<Case> cases = {
        {zhPid, true, false},                  // the PID
        {L"bravo7", false, true},              // a word of the command line, in another case
        {L"ＢＲＡＶＯ７", false, true},       // in full-width letters
        {L"vhelper 维拉", true, false},        // two words, both needed
        {L"alpha7|bravo7", true, true},        // alternatives
        {L"alpha7 | bravo7", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.query));
        ASSERT_TRUE(ReplaceText(c.query));
        EXPECT_TRUE(WaitForRows(list_, kDetailsColPid, zhPid, c.zhShown));
        EXPECT_TRUE(WaitForRows(list_, kDetailsColPid, plainPid, c.plainShown));
    }

    // Cleared with the button: every row is back.
    ASSERT_TRUE(RealClick(ClearButton()));
    EXPECT_TRUE(WaitFor([&] { return WindowText(box_).empty(); }));
    EXPECT_TRUE(WaitFor([&] { return ListRowCount(list_) >= everyRow; }));
    EXPECT_TRUE(WaitFor([&] { return ShareOf(BoxInside(), kFilteringColor) < 0.1; }));
}

TEST_F(SearchBoxTest, NoMatchSaysSoAndANewMatchingProcessComesIn) {
    ASSERT_TRUE(Start(kTabDetails, kDetailsListId));
    ASSERT_TRUE(TypeIntoBox(L"charlie"));
    ASSERT_TRUE(WaitFor([&] { return ListRowCount(list_) == 0; }));
    // The note shows across the top of the empty list.
    const RECT list = WindowRect(list_);
    const RECT top{list.left + 2, list.top + 2, list.right - 2, list.top + 90};
    EXPECT_TRUE(WaitFor([&] { return InkPixelCount(top) > 40; })) << "no note in the empty list";
    const std::wstring picture = JoinPath(OutputDir(CurrentTestName()), L"no_match.png");
    ASSERT_TRUE(SaveWindowPng(main_, picture));
    std::cout << "screenshot: " << Narrow(picture) << "\n";

    // A process that matches appears as it would without the filter.
    Process helper;
    ASSERT_TRUE(StartHelper(helper, {L"--title", L"charlie9"}));
    EXPECT_TRUE(WaitForRows(list_, kDetailsColPid, std::to_wstring(helper.Pid()), true));
    EXPECT_EQ(ListRowCount(list_), 1);
}

TEST_F(SearchBoxTest, ClearingKeepsTheSelectedRowSelectedAndInView) {
    Process helper;
    ASSERT_TRUE(StartHelper(helper, {L"--title", L"Delta5"}));
    ASSERT_TRUE(Start(kTabDetails, kDetailsListId));
    const std::wstring pid = std::to_wstring(helper.Pid());
    ASSERT_TRUE(WaitForRows(list_, kDetailsColPid, pid, true));
    ASSERT_TRUE(TypeIntoBox(L"delta5"));
    ASSERT_TRUE(WaitFor([&] { return ListRowCount(list_) == 1; }));
    // Enter goes to the first row shown.
    ASSERT_TRUE(RealKeys({VK_RETURN}));
    EXPECT_TRUE(WaitFor([&] { return FocusOf(main_) == list_; }));
    ASSERT_TRUE(ClickRow(list_, 0));
    ASSERT_TRUE(WaitFor([&] { return SelectedRows(list_) == std::vector<int>{0}; }));

    // Esc clears the box and brings every row back; the row stays selected and shows.
    ASSERT_TRUE(RealKeyChord({VK_CONTROL, 'E'}));
    ASSERT_TRUE(WaitFor([&] { return FocusOf(main_) == box_; }));
    ASSERT_TRUE(RealKeys({VK_ESCAPE}));
    EXPECT_TRUE(WaitFor([&] { return WindowText(box_).empty() && ListRowCount(list_) > 1; }));
    int row = -1;
    EXPECT_TRUE(WaitFor([&] {
        row = RowWithText(list_, kDetailsColPid, pid);
        return row >= 0 && SelectedRows(list_) == std::vector<int>{row};
    }));
    const std::optional<RECT> rowRect = ListRowRect(list_, row);
    ASSERT_TRUE(rowRect);
    const RECT client = ClientRect(list_);
    EXPECT_GE(rowRect->top, 0);
    EXPECT_LE(rowRect->bottom, client.bottom) << "the selected row is out of view";
    // The second Esc, on the empty box, hands the focus back to the list.
    EXPECT_EQ(FocusOf(main_), box_);
    ASSERT_TRUE(RealKeys({VK_ESCAPE}));
    EXPECT_TRUE(WaitFor([&] { return FocusOf(main_) == list_; }));
}

TEST_F(SearchBoxTest, CtrlFFromTheListSelectsTheTextAndTypingThereStaysTheList) {
    ASSERT_TRUE(Start(kTabDetails, kDetailsListId));
    ASSERT_TRUE(TypeIntoBox(L"exe"));
    ASSERT_TRUE(WaitFor([&] { return ListRowCount(list_) > 0; }));
    ASSERT_TRUE(ClickRow(list_, 0));
    ASSERT_TRUE(WaitFor([&] { return FocusOf(main_) == list_; }));
    // Typing in the list selects by name and leaves the box alone.
    ASSERT_TRUE(RealType(L"w"));
    ASSERT_TRUE(WaitUntilIdle(main_));
    EXPECT_EQ(WindowText(box_), L"exe");
    ASSERT_TRUE(RealKeyChord({VK_CONTROL, 'F'}));
    ASSERT_TRUE(WaitFor([&] { return FocusOf(main_) == box_; }));
    LRESULT selection = 0;
    ASSERT_TRUE(SendWithTimeout(box_, EM_GETSEL, 0, 0, &selection));
    EXPECT_EQ(LOWORD(selection), 0);
    EXPECT_EQ(HIWORD(selection), 3) << "the box's text is not all selected";
    // Down goes to the first row shown, selected.
    ASSERT_TRUE(RealKeys({VK_DOWN}));
    EXPECT_TRUE(WaitFor([&] { return FocusOf(main_) == list_ && SelectedRows(list_) == std::vector<int>{0}; }));
}

TEST_F(SearchBoxTest, OneFilterForEveryListTabHiddenOnPerformanceAndInCompactMode) {
    ASSERT_TRUE(Start(kTabServices, kServicesListId));
    ASSERT_TRUE(WaitFor([&] { return RowWithText(list_, kServicesColName, L"Spooler") >= 0; }));
    ASSERT_TRUE(TypeIntoBox(L"spool"));
    EXPECT_TRUE(WaitFor([&] {
        const std::vector<std::wstring> names = ColumnTexts(list_, kServicesColName);
        return names == std::vector<std::wstring>{L"Spooler"};
    })) << "Services shows " << ListRowCount(list_) << " rows";
    const std::wstring picture = JoinPath(OutputDir(CurrentTestName()), L"services_filtered.png");
    ASSERT_TRUE(SaveWindowPng(main_, picture));
    std::cout << "screenshot: " << Narrow(picture) << "\n";

    // The Performance tab has no box; Ctrl+Tab from the box takes the focus along to the tab strip.
    ASSERT_TRUE(ClickTab(tabs_, kTabStartup));
    ASSERT_TRUE(RealKeyChord({VK_CONTROL, 'F'}));
    ASSERT_TRUE(WaitFor([&] { return FocusOf(main_) == box_; }));
    ASSERT_TRUE(ClickTab(tabs_, kTabDetails));
    ASSERT_TRUE(RealKeyChord({VK_CONTROL, 'F'}));
    ASSERT_TRUE(WaitFor([&] { return FocusOf(main_) == box_; }));
    ASSERT_TRUE(RealKeyChord({VK_CONTROL, VK_SHIFT, VK_TAB}));
    ASSERT_TRUE(RealKeyChord({VK_CONTROL, VK_SHIFT, VK_TAB}));
    EXPECT_TRUE(WaitFor([&] { return TabSelection(tabs_) == kTabPerformance && !IsVisible(box_); }));
    EXPECT_EQ(FocusOf(main_), tabs_) << "the focus stayed in the hidden box";
    // The Startup tab gets the same text, and says when nothing matches it.
    ASSERT_TRUE(ClickTab(tabs_, kTabStartup));
    HWND startup = FindControl(main_, kStartupListId);
    ASSERT_TRUE(startup);
    EXPECT_TRUE(WaitFor([&] { return IsVisible(box_) && WindowText(box_) == L"spool"; }));
    ASSERT_TRUE(ReplaceText(L"zzzz-none"));
    EXPECT_TRUE(WaitFor([&] { return ListRowCount(startup) == 0; }));
    const RECT list = WindowRect(startup);
    EXPECT_TRUE(WaitFor([&] { return InkPixelCount({list.left + 2, list.top + 2, list.right - 2, list.top + 80}) > 40; }))
        << "no note in the empty Startup list";
    // Back on Services the new text applies there too.
    ASSERT_TRUE(ClickTab(tabs_, kTabServices));
    EXPECT_TRUE(WaitFor([&] { return ListRowCount(list_) == 0; }));

    // Compact mode has no box; full mode brings it back with its text.
    HWND toggle = FindControl(main_, 1025);
    ASSERT_TRUE(toggle);
    ASSERT_TRUE(ClickButton(toggle));
    EXPECT_TRUE(WaitFor([&] { return !IsVisible(tabs_) && !IsVisible(box_); }));
    ASSERT_TRUE(ClickButton(toggle));
    EXPECT_TRUE(WaitFor([&] { return IsVisible(tabs_) && IsVisible(box_); }));
    EXPECT_EQ(WindowText(box_), L"zzzz-none");
}

// Whether the bytes hold `number` in decimal, with no digit right before or after it.
bool HoldsNumber(const std::vector<uint8_t>& bytes, DWORD number) {
    const std::string digits = std::to_string(number);
    const std::string text(bytes.begin(), bytes.end());
    for (size_t at = text.find(digits); at != std::string::npos; at = text.find(digits, at + 1)) {
        const bool before = at > 0 && std::isdigit(static_cast<unsigned char>(text[at - 1]));
        const size_t end = at + digits.size();
        const bool after = end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]));
        if (!before && !after) return true;
    }
    return false;
}

TEST_F(SearchBoxTest, FileSaveWritesEveryProcessWhileFiltered) {
    Process shown, hidden;
    ASSERT_TRUE(StartHelper(shown, {L"--title", L"November2"}));
    ASSERT_TRUE(StartHelper(hidden, {L"--title", L"Oscar2"}));
    ASSERT_TRUE(Start(kTabDetails, kDetailsListId));
    ASSERT_TRUE(WaitForRows(list_, kDetailsColPid, std::to_wstring(hidden.Pid()), true));
    ASSERT_TRUE(TypeIntoBox(L"november2"));
    ASSERT_TRUE(WaitFor([&] { return ListRowCount(list_) == 1; }));

    constexpr UINT kCmdSave = 32942;
    ASSERT_TRUE(SendCommand(main_, kCmdSave));
    const std::wstring path = dir_.File(L"all.txt");
    ASSERT_TRUE(AnswerSaveDialog(veyra_.Pid(), path, main_)) << "no save dialog";
    ASSERT_TRUE(WaitFor([&] { return FileExists(path); }, Millis(30000)));
    ASSERT_TRUE(WaitUntilIdle(main_, Millis(60000)));
    const std::optional<std::vector<uint8_t>> bytes = ReadFileBytes(path);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(HoldsNumber(*bytes, shown.Pid()));
    EXPECT_TRUE(HoldsNumber(*bytes, hidden.Pid())) << "a process the filter hides is missing from the file";
    EXPECT_TRUE(HoldsNumber(*bytes, veyra_.Pid()));
    // The list is filtered as before.
    EXPECT_TRUE(WaitFor([&] { return ListRowCount(list_) == 1; }));
    EXPECT_EQ(WindowText(box_), L"november2");
}

// The list of the Processes tab (other views have lists with the same id).
HWND ProcessesList(HWND main) {
    for (HWND child : Descendants(main))
        if (GetDlgCtrlID(child) == kProcessesListId && ClassName(child) == L"SysListView32" &&
            ListColumnCount(child) == 11)
            return child;
    return nullptr;
}

std::vector<int> RowsOfPid(HWND list, int pidColumn, DWORD pid) {
    std::vector<int> rows;
    const std::vector<std::wstring> pids = ColumnTexts(list, pidColumn);
    for (size_t r = 0; r < pids.size(); ++r)
        if (pids[r] == std::to_wstring(pid)) rows.push_back(static_cast<int>(r));
    return rows;
}

int CountProcessRows(HWND list) {
    int n = 0;
    for (const std::wstring& pid : ColumnTexts(list, kProcessesColPid)) n += pid.empty() ? 0 : 1;
    return n;
}

void SearchBoxTest::FindAppByItsWindowTitle(Process& app, int windows, const std::wstring& title, HWND& first) {
    ASSERT_TRUE(StartHelper(app, {L"--windows", std::to_wstring(windows)}));
    ASSERT_TRUE(Start(kTabProcesses, kProcessesListId));
    list_ = ProcessesList(main_);
    ASSERT_TRUE(list_);
    ASSERT_TRUE(WaitFor([&] { return !RowsOfPid(list_, kProcessesColPid, app.Pid()).empty(); },
                        kAnnounce + kDiagnosticWait));
    for (HWND w : TopLevelWindows(app.Pid(), true))
        if (WindowText(w) == L"vhelper 1") first = w;
    ASSERT_TRUE(first);
    ASSERT_TRUE(SetWindowTextW(first, title.c_str()));
    std::wstring query = title;
    for (wchar_t& c : query) c = static_cast<wchar_t>(std::towlower(c));
    ASSERT_TRUE(TypeIntoBox(query));
    ASSERT_TRUE(WaitFor([&] { return CountProcessRows(list_) == 1; }, kAnnounce + kDiagnosticWait))
        << CountProcessRows(list_) << " rows shown";
}

TEST_F(SearchBoxTest, ProcessesFindAChineseDescriptionAPublisherAndKeepTheirGroupHeaders) {
    Process zh, plain;
    ASSERT_TRUE(StartHelperExe(zh, ChineseHelperExePath(), {L"--windows", L"1", L"--title", L"Hotel3"}));
    ASSERT_TRUE(StartHelper(plain, {L"--title", L"India4"}));
    ASSERT_TRUE(Start(kTabProcesses, kProcessesListId));
    list_ = ProcessesList(main_);
    ASSERT_TRUE(list_);
    ASSERT_TRUE(WaitFor([&] { return !RowsOfPid(list_, kProcessesColPid, zh.Pid()).empty() &&
                                     !RowsOfPid(list_, kProcessesColPid, plain.Pid()).empty(); },
                        kAnnounce + kDiagnosticWait));
    // The description the lists show, found by a Chinese word of it.
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<int> rows = RowsOfPid(list_, kProcessesColPid, zh.Pid());
        return !rows.empty() && CellText(list_, rows[0], kProcessesColName).find(L"维拉中文助手") == 0;
    }, kAnnounce + kDiagnosticWait));
    ASSERT_TRUE(TypeIntoBox(L"中文助手"));
    EXPECT_TRUE(WaitFor([&] { return CountProcessRows(list_) == 1 && RowsOfPid(list_, kProcessesColPid, zh.Pid()).size() == 1; }))
        << CountProcessRows(list_) << " process rows shown";
    // The headers stay and count what they show.
    const std::vector<std::wstring> names = ColumnTexts(list_, kProcessesColName);
    EXPECT_NE(std::find(names.begin(), names.end(), L"应用 (1)"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), L"后台进程(0)"), names.end());
    const std::wstring picture = JoinPath(OutputDir(CurrentTestName()), L"processes_filtered.png");
    ASSERT_TRUE(SaveWindowPng(main_, picture));
    std::cout << "screenshot: " << Narrow(picture) << "\n";

    struct Case {
        std::wstring query;
        bool zhShown, plainShown;
    };
    const std::vector<Case> cases = {
        {L"远山", true, false},                           // the publisher
        {std::to_wstring(plain.Pid()), false, true},      // the PID
        {L"india4", false, true},                         // a word of the command line
        {L"hotel3|india4", true, true},                   // either
        {L"vhelper_zh.exe 远山", true, false},            // the image name and the publisher
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.query));
        ASSERT_TRUE(ReplaceText(c.query));
        EXPECT_TRUE(WaitFor([&] { return RowsOfPid(list_, kProcessesColPid, zh.Pid()).empty() != c.zhShown &&
                                         RowsOfPid(list_, kProcessesColPid, plain.Pid()).empty() != c.plainShown; }));
    }
}

TEST_F(SearchBoxTest, ProcessesShowAnAppByItsWindowTitleAndLetItGoWhenTheWindowIsRetitled) {
    Process app;
    HWND first = nullptr;
    ASSERT_NO_FATAL_FAILURE(FindAppByItsWindowTitle(app, 2, L"Juliet8", first));
    std::vector<int> rows = RowsOfPid(list_, kProcessesColPid, app.Pid());
    ASSERT_EQ(rows.size(), 1u);
    // Expanded (a click in the glyph area), the app lists the matching window only.
    const std::optional<RECT> rowRect = ListCellRect(list_, rows[0], kProcessesColName);
    ASSERT_TRUE(rowRect);
    POINT glyph{rowRect->left + 12, (rowRect->top + rowRect->bottom) / 2};
    ClientToScreen(list_, &glyph);
    // A click a loaded Wine drops is given again only while the app is still collapsed,
    // after the pointer has left, so that no two make a double-click.
    bool expanded = false;
    for (int attempt = 0; attempt < 3 && !expanded; ++attempt) {
        if (attempt > 0) {
            if (RowsOfPid(list_, kProcessesColPid, app.Pid()).size() != 1) break;
            RealMove({glyph.x, glyph.y + 60});
            std::this_thread::sleep_for(Millis(GetDoubleClickTime()));
        }
        ASSERT_TRUE(RealClick(glyph));
        expanded = WaitFor([&] {
            rows = RowsOfPid(list_, kProcessesColPid, app.Pid());
            return rows.size() == 2 && CellText(list_, rows[1], kProcessesColName) == L"Juliet8";
        }, Millis(4000));
    }
    EXPECT_TRUE(expanded) << rows.size() << " rows of the app";

    // Retitled out of the filter: the app leaves at a following refresh, and the list says so.
    ASSERT_TRUE(SetWindowTextW(first, L"Kilo"));
    EXPECT_TRUE(WaitFor([&] { return RowsOfPid(list_, kProcessesColPid, app.Pid()).empty(); },
                        kAnnounce + kDiagnosticWait));
    const RECT list = WindowRect(list_);
    EXPECT_TRUE(WaitFor([&] { return InkPixelCount({list.left + 2, list.top + 3 * 28 + 4, list.right - 2,
                                                    list.top + 3 * 28 + 60}) > 40; }))
        << "no note under the group headers";
    // Retitled into it again: it comes back.
    ASSERT_TRUE(SetWindowTextW(first, L"Juliet8 again"));
    EXPECT_TRUE(WaitFor([&] { return !RowsOfPid(list_, kProcessesColPid, app.Pid()).empty(); },
                        kAnnounce + kDiagnosticWait));
}

// Go to details of an app found by its window's title, which the Details tab does not search:
// the box empties, so that the process asked for shows there, selected.
TEST_F(SearchBoxTest, GoToDetailsOfARowTheDetailsFilterHidesEmptiesTheBox) {
    Process app;
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(FindAppByItsWindowTitle(app, 1, L"Lima5", window));
    const std::vector<int> rows = RowsOfPid(list_, kProcessesColPid, app.Pid());
    ASSERT_EQ(rows.size(), 1u);
    const std::optional<POINT> at = RowScreenPoint(list_, rows[0]);
    ASSERT_TRUE(at);
    ASSERT_TRUE(RightClickForMenu(veyra_.Pid(), *at)) << "no row menu";
    ASSERT_TRUE(ChooseMenuKey(veyra_.Pid(), 'G')) << "the menu did not take its key";

    HWND details = FindControl(main_, kDetailsListId);
    ASSERT_TRUE(details);
    EXPECT_TRUE(WaitFor([&] { return IsVisible(details); })) << "the Details tab is not shown";
    EXPECT_TRUE(WaitFor([&] { return WindowText(box_).empty(); })) << Narrow(WindowText(box_));
    const std::wstring pid = std::to_wstring(app.Pid());
    int row = -1;
    EXPECT_TRUE(WaitFor([&] {
        const std::vector<int> selected = SelectedRows(details);
        row = selected.size() == 1 ? selected[0] : -1;
        return row >= 0 && CellText(details, row, kDetailsColPid) == pid;
    })) << "the process's row is not the selected one";
    // On the screen: the box is no longer tinted, and the row is in view.
    EXPECT_LT(ShareOf(BoxInside(), kFilteringColor), 0.5) << "the box still looks filtering";
    const std::optional<RECT> r = ListRowRect(details, row);
    ASSERT_TRUE(r);
    RECT client{};
    GetClientRect(details, &client);
    EXPECT_TRUE(r->top >= 0 && r->bottom <= client.bottom) << "the row is out of view";
}

TEST_F(SearchBoxTest, UsersShowTheSessionWithItsMatchingProcesses) {
    Process helper;
    ASSERT_TRUE(StartHelper(helper, {L"--title", L"Lima6"}));
    ASSERT_TRUE(Start(kTabUsers, kUsersListId));
    ASSERT_TRUE(WaitFor([&] { return ListRowCount(list_) >= 1; }));
    const std::wstring user = CellText(list_, 0, kUsersColName);
    ASSERT_FALSE(user.empty());
    ASSERT_TRUE(PostMessageW(GetParent(list_), kMsgToggleExpand, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return ListRowCount(list_) > 3; }));
    const int expanded = ListRowCount(list_);

    // A process's name: the session and that process only.
    ASSERT_TRUE(TypeIntoBox(L"vhelper"));
    EXPECT_TRUE(WaitFor([&] {
        const std::vector<std::wstring> names = ColumnTexts(list_, kUsersColName);
        return names.size() == 2 && names[0] == user;
    })) << ListRowCount(list_) << " rows";
    // The user name: the session with all its processes.
    ASSERT_TRUE(ReplaceText(user));
    EXPECT_TRUE(WaitFor([&] { return ListRowCount(list_) == expanded; }));
    // Nothing: no row, and the note.
    ASSERT_TRUE(ReplaceText(L"mike-none"));
    EXPECT_TRUE(WaitFor([&] { return ListRowCount(list_) == 0; }));
    const RECT list = WindowRect(list_);
    EXPECT_TRUE(WaitFor([&] { return InkPixelCount({list.left + 2, list.top + 2, list.right - 2, list.top + 60}) > 40; }));
    // Cleared: everything as it was.
    ASSERT_TRUE(RealKeys({VK_ESCAPE}));
    EXPECT_TRUE(WaitFor([&] { return ListRowCount(list_) == expanded; }));
}

}  // namespace
}  // namespace veyra::ui
