// Names, paths and titles are data: an "&" in them is a character like any other, drawn as it
// stands in the Details, Processes and compact lists, never taken for the mark of a keyboard
// prefix (which would hide it and underline the next letter). Two copies of a program without
// a version resource, "R&D tool.exe" and "RD tool.exe", are listed by their file names; on the
// screen the first name must be wider than the second by the "&".

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "driver.h"

namespace veyra::ui {
namespace {

constexpr int kProcessesTab = 0;
constexpr int kDetailsTab = 3;
constexpr int kProcessesListId = 1000;
constexpr int kDetailsListId = 1016;
constexpr int kCompactListId = 1028;
constexpr UINT kCmdSpeedPaused = 32786;
// An "&" is several pixels wide in any font a list uses; an underline adds none.
constexpr int kAmpersandMinWidth = 3;

std::wstring CurrentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return Widen(std::string(info->test_suite_name()) + "." + info->name());
}

// The screen rectangle of a cell's label.
std::optional<RECT> CellScreenRect(HWND list, int row, int column) {
    RemoteBuffer remote(WindowPid(list), sizeof(RECT));
    RECT r{};
    r.top = column;
    r.left = LVIR_LABEL;
    LRESULT ok = 0;
    if (!remote.Write(0, &r, sizeof r) ||
        !SendWithTimeout(list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(remote.Address()),
                         &ok) ||
        !ok || !remote.Read(0, &r, sizeof r))
        return std::nullopt;
    RECT client = ClientRect(list);
    r.right = std::min(r.right, client.right);
    MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// From the first to the last inked column of a screen rectangle: the drawn width of what it
// shows (the row's icon and its text; the icon is the same for both copies).
int InkWidth(const RECT& screen) {
    const int width = screen.right - screen.left;
    const std::vector<uint32_t> pixels = ScreenPixels(screen);
    const auto columns = InkColumns(pixels, width, 0, screen.bottom - screen.top);
    return columns.empty() ? 0 : columns.back().second - columns.front().first;
}

class DataText : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t system[MAX_PATH] = {};
        GetSystemDirectoryW(system, MAX_PATH);
        const std::wstring notepad = JoinPath(system, L"notepad.exe");
        ASSERT_TRUE(FileExists(notepad)) << Narrow(notepad);
        const struct {
            TempDir* dir;
            const wchar_t* name;
            Process* process;
        } copies[] = {{&withDir_, L"R&D tool.exe", &with_}, {&withoutDir_, L"RD tool.exe", &without_}};
        for (const auto& c : copies) {
            const std::wstring copy = c.dir->File(c.name);
            ASSERT_TRUE(CopyFileW(notepad.c_str(), copy.c_str(), FALSE)) << Narrow(copy);
            ASSERT_TRUE(c.process->Start(copy, {}, c.dir->Path())) << Narrow(copy);
            const DWORD pid = c.process->Pid();
            ASSERT_TRUE(WaitFor([&] { return !TopLevelWindows(pid, true).empty(); }, kFirstWindowTimeout))
                << Narrow(c.name) << " showed no window";
        }
    }

    // The rows whose column `column` reads `with` and `without`, once both are listed.
    bool FindRows(HWND list, int column, const std::wstring& with, const std::wstring& without, int& withRow,
                  int& withoutRow) const {
        return WaitFor(
            [&] {
                withRow = withoutRow = -1;
                const Table table = ReadList(list);
                for (size_t r = 0; r < table.size(); ++r) {
                    if (table[r].size() <= static_cast<size_t>(column)) continue;
                    if (table[r][column] == with) withRow = static_cast<int>(r);
                    if (table[r][column] == without) withoutRow = static_cast<int>(r);
                }
                return withRow >= 0 && withoutRow >= 0;
            },
            kFirstWindowTimeout, Millis(200));
    }

    // Both names as the list draws them; the "&" one must be the wider by the "&".
    void ExpectAmpersandDrawn(HWND main, HWND list, int column, const std::wstring& with, const std::wstring& without,
                              const std::wstring& shot) {
        int withRow = -1, withoutRow = -1;
        ASSERT_TRUE(FindRows(list, column, with, without, withRow, withoutRow))
            << "the two copies are not both listed as " << Narrow(with) << " and " << Narrow(without);
        // Nothing re-sorts or highlights the rows while they are read.
        ASSERT_TRUE(SendCommand(main, kCmdSpeedPaused));
        ASSERT_TRUE(WaitUntilIdle(main));
        ASSERT_TRUE(FindRows(list, column, with, without, withRow, withoutRow));
        for (int row : {withRow, withoutRow}) SendWithTimeout(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
        RealMove({0, 0});
        SetForegroundWindow(main);
        ASSERT_TRUE(WaitUntilIdle(main));
        const std::optional<RECT> a = CellScreenRect(list, withRow, column);
        const std::optional<RECT> b = CellScreenRect(list, withoutRow, column);
        ASSERT_TRUE(a && b);
        SaveWindowPng(main, JoinPath(OutputDir(CurrentTestName()), shot));
        const int withWidth = InkWidth(*a), withoutWidth = InkWidth(*b);
        EXPECT_GT(withoutWidth, 0) << "nothing drawn for " << Narrow(without);
        EXPECT_GE(withWidth - withoutWidth, kAmpersandMinWidth)
            << Narrow(with) << " is drawn " << withWidth << " pixels wide, " << Narrow(without) << " " << withoutWidth
            << ": the \"&\" is missing";
    }

    TempDir withDir_, withoutDir_, veyraDir_;
    Process with_, without_;
    VeyraProcess veyra_;
};

TEST_F(DataText, DetailsListDrawsAnAmpersandInANameAsItStands) {
    HWND main = nullptr;
    HWND list = StartOnTab(veyra_, veyraDir_.Path(), kDetailsTab, kDetailsListId, &main);
    ASSERT_TRUE(list);
    ExpectAmpersandDrawn(main, list, 0, L"R&D tool.exe", L"RD tool.exe", L"details_ampersand.png");
}

TEST_F(DataText, ProcessesListDrawsAnAmpersandInANameAsItStands) {
    HWND main = nullptr;
    HWND list = StartOnTab(veyra_, veyraDir_.Path(), kProcessesTab, kProcessesListId, &main);
    ASSERT_TRUE(list);
    ExpectAmpersandDrawn(main, list, 0, L"R&D tool", L"RD tool", L"processes_ampersand.png");
}

TEST_F(DataText, CompactListDrawsAnAmpersandInANameAsItStands) {
    veyra::SettingsRecord record = veyra::MakeDefaultSettings();
    record.moreDetails = 0;
    ASSERT_TRUE(veyra_.Start(veyraDir_.Path(), SettingsFileBytes(record)));
    HWND main = veyra_.MainWindow();
    ASSERT_TRUE(main);
    HWND list = FindControl(main, kCompactListId);
    ASSERT_TRUE(list);
    ExpectAmpersandDrawn(main, list, 0, L"R&D tool", L"RD tool", L"compact_ampersand.png");
}

}  // namespace
}  // namespace veyra::ui
