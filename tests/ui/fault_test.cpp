// Veyra when the machine does not play along: a settings file that is read-only, truncated,
// empty or held open by another program; a dump or export whose file cannot be written; a
// process that ends between being listed and being asked about; no notification area. In every
// case the program keeps going, shows what it shows for a value it cannot read (or the English
// box of a failed command), and saves every setting it can.
//
// Faults Wine cannot make, and what stands in for them:
//  - A process that refuses OpenProcess: Wine lets every process of the session open every
//    other. tests/win/fault_test.cpp gives the dump routine a process id that cannot be opened,
//    and DumpOfAProcessGoneBeforeTheQueryKeepsVeyraGoing a process that ends under the command.
//  - PDH failing: Wine has no per-process counters at all, so every test under Wine runs with
//    PDH failing; tests/win (ProcessInfo.PrivateWorkingSet) checks the fallback reads.
//  - WMI unavailable: Wine's WMI runs in the calling process, there is no service to stop;
//    tests/win/fault_test.cpp makes the queries fail instead.

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

#include "driver.h"

namespace veyra::ui {
namespace {

constexpr int kTabControlId = 1001;
constexpr int kProcessesTab = 0;
constexpr int kDetailsTab = 3;
constexpr int kDetailsListId = 1016;
constexpr int kDetailsPidColumn = 2;
constexpr UINT kCmdSpeedHigh = 32783;
constexpr UINT kCmdDumpMini = 32936;
constexpr UINT kCmdSave = 32942;

const std::wstring kHelperLifetime = L"120000";

// Opens a file the way another program holding it does: no sharing at all, so Veyra can neither
// read it nor replace it until the handle goes.
UniqueHandle LockFile(const std::wstring& path) {
    return UniqueHandle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// A record that differs from the defaults where a test can see it.
veyra::SettingsRecord DetailsAtLowSpeed() {
    veyra::SettingsRecord record = veyra::MakeDefaultSettings();
    record.moreDetails = 1;
    record.selectedTab = kDetailsTab;
    record.updateInterval = 4.0f;  // Low
    return record;
}

// Veyra's shown tab, once its window is up.
int ShownTab(HWND main) {
    HWND tabs = FindControl(main, kTabControlId);
    return tabs ? TabSelection(tabs) : -1;
}

// ---- the settings file ------------------------------------------------------------------

enum class FileFault { kReadOnly, kTruncated, kEmpty, kLockedAtStart, kLockedAtExit };

struct SettingsFaultCase {
    const char* name;
    FileFault fault;
    bool readsTheFile;   // Veyra starts with the file's settings (else with the defaults)
    bool savesOnExit;    // the file holds Veyra's settings afterwards (else it is unchanged)
};

void PrintTo(const SettingsFaultCase& c, std::ostream* os) { *os << c.name; }

class SettingsFileFault : public ::testing::TestWithParam<SettingsFaultCase> {
protected:
    TempDir dir_;
    VeyraProcess veyra_;
};

// The file asks for the Details tab at Low speed; the run switches to High. A file Veyra could
// not read leaves it with the defaults (the Processes tab); a file it could not write keeps its
// bytes; any other file ends up a valid file with High speed in it.
TEST_P(SettingsFileFault, VeyraRunsAndSavesWhatItCan) {
    const SettingsFaultCase& c = GetParam();
    const std::wstring path = dir_.File(L"Veyra.CFG");
    std::vector<uint8_t> original = SettingsFileBytes(DetailsAtLowSpeed());
    if (c.fault == FileFault::kTruncated) original.resize(1000);
    if (c.fault == FileFault::kEmpty) original.clear();
    ASSERT_TRUE(WriteFileBytes(path, original));
    const bool savesOnExit = c.savesOnExit;
    if (c.fault == FileFault::kReadOnly) {
        ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
        // Wine run as root would let a write or a replacement through (the Unix permission the
        // attribute maps to does not bind root): the file stays as it is because the user made
        // it read-only, not because the system refuses.
        UniqueHandle probe(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (probe) std::printf("[ fault    ] read-only is not enforced here: the attribute alone keeps it\n");
    }

    UniqueHandle lock;
    if (c.fault == FileFault::kLockedAtStart) {
        lock = LockFile(path);
        ASSERT_TRUE(lock) << "cannot hold the settings file";
    }
    ASSERT_TRUE(veyra_.Start(dir_.Path()));
    HWND main = veyra_.MainWindow();
    ASSERT_NE(main, nullptr) << "no main window";
    EXPECT_EQ(Eventually([&] { return ShownTab(main); }, c.readsTheFile ? kDetailsTab : kProcessesTab),
              c.readsTheFile ? kDetailsTab : kProcessesTab);
    lock.Reset();

    ASSERT_TRUE(SendCommand(main, kCmdSpeedHigh));
    ASSERT_TRUE(WaitUntilIdle(main));
    if (c.fault == FileFault::kLockedAtExit) {
        lock = LockFile(path);
        ASSERT_TRUE(lock);
    }
    ASSERT_TRUE(veyra_.Close(Millis(15000))) << "Veyra did not end";
    EXPECT_EQ(veyra_.ExitCode(), std::optional<DWORD>(0));
    lock.Reset();
    if (c.fault == FileFault::kReadOnly) {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            << "the settings file is no longer read-only";
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }

    const std::optional<std::vector<uint8_t>> after = ReadFileBytes(path);
    ASSERT_TRUE(after.has_value()) << "the settings file is gone";
    if (savesOnExit) {
        const std::optional<veyra::SettingsRecord> saved = veyra_.Settings();
        ASSERT_TRUE(saved.has_value()) << "the saved file is not valid (" << after->size() << " bytes)";
        EXPECT_EQ(saved->updateInterval, 0.5f);
    } else {
        EXPECT_EQ(*after, original) << "a file Veyra could not write has changed";
    }
    // No half-written replacement is left beside it.
    EXPECT_FALSE(FileExists(path + L".new"));
}

INSTANTIATE_TEST_SUITE_P(
    , SettingsFileFault,
    ::testing::Values(
        SettingsFaultCase{"ReadOnly", FileFault::kReadOnly, true, false},
        SettingsFaultCase{"Truncated", FileFault::kTruncated, false, true},
        SettingsFaultCase{"Empty", FileFault::kEmpty, false, true},
        // Unreadable at start: the defaults, and the run's settings replace the file later.
        SettingsFaultCase{"LockedAtStart", FileFault::kLockedAtStart, false, true},
        SettingsFaultCase{"LockedAtExit", FileFault::kLockedAtExit, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- files of the Details commands ------------------------------------------------------

class DetailsFault : public ::testing::Test {
protected:
    void SetUp() override {
        list_ = StartOnTab(veyra_, dir_.Path(), kDetailsTab, kDetailsListId, &main_);
        ASSERT_NE(list_, nullptr) << "Veyra did not come up on its Details tab";
        view_ = GetParent(list_);
    }

    int RowOf(DWORD pid) const {
        int found = -1;
        const std::wstring text = std::to_wstring(pid);
        WaitFor([&] {
            const int rows = ListRowCount(list_);
            for (int r = 0; r < rows; ++r) {
                if (CellText(list_, r, kDetailsPidColumn) == text) {
                    found = r;
                    return true;
                }
            }
            return false;
        }, Millis(10000), Millis(100));
        return found;
    }

    // One pass over the table, no waiting.
    bool Listed(DWORD pid) const {
        const std::wstring text = std::to_wstring(pid);
        const int rows = ListRowCount(list_);
        for (int r = 0; r < rows; ++r)
            if (CellText(list_, r, kDetailsPidColumn) == text) return true;
        return false;
    }

    bool SelectPid(DWORD pid) const {
        return WaitFor([&] {
            const int row = RowOf(pid);
            if (row < 0 || !SelectRow(list_, row)) return false;
            const std::vector<int> selected = SelectedRows(list_);
            return selected.size() == 1 &&
                   CellText(list_, selected[0], kDetailsPidColumn) == std::to_wstring(pid);
        });
    }

    // The save dialog a command opened, answered with `path`.
    bool AnswerSaveDialog(const std::wstring& path) const {
        return veyra::ui::AnswerSaveDialog(veyra_.Pid(), path, main_).has_value();
    }

    // A message box of Veyra other than its main window, within `timeout`.
    std::optional<MessageBoxInfo> VeyraMessageBox(Millis timeout) const {
        std::optional<MessageBoxInfo> box = FindMessageBox(veyra_.Pid(), timeout);
        if (box && box->hwnd == main_) return std::nullopt;
        return box;
    }

    TempDir dir_;
    VeyraProcess veyra_;
    HWND main_ = nullptr;
    HWND list_ = nullptr;
    HWND view_ = nullptr;
};

// The chosen file is held open by another program: the export cannot create it. Nothing is
// written and nothing is reported; the program goes on.
TEST_F(DetailsFault, ExportIntoAFileThatCannotBeWrittenIsSilent) {
    const std::wstring path = dir_.File(L"held.txt");
    const std::vector<uint8_t> mine = {'m', 'i', 'n', 'e'};
    ASSERT_TRUE(WriteFileBytes(path, mine));
    UniqueHandle lock = LockFile(path);
    ASSERT_TRUE(lock);

    ASSERT_TRUE(SendCommand(main_, kCmdSave));
    ASSERT_TRUE(AnswerSaveDialog(path)) << "no save dialog";
    ASSERT_TRUE(WaitUntilIdle(main_, Millis(60000)));
    EXPECT_FALSE(VeyraMessageBox(Millis(1500)).has_value()) << "a failed export was reported";
    lock.Reset();
    EXPECT_EQ(ReadFileBytes(path), std::optional<std::vector<uint8_t>>(mine));
    EXPECT_GT(ListRowCount(list_), 0);
    EXPECT_TRUE(WaitUntilIdle(main_));
}

// The same for a dump: the process opens, the file does not; silent.
TEST_F(DetailsFault, DumpIntoAFileThatCannotBeWrittenIsSilent) {
    Process helper;
    ASSERT_TRUE(StartHelper(helper, {L"--exit-after", kHelperLifetime}));
    ASSERT_TRUE(SelectPid(helper.Pid())) << "helper " << helper.Pid() << " not listed";
    const std::wstring path = dir_.File(L"held.DMP");
    const std::vector<uint8_t> mine = {'m', 'i', 'n', 'e'};
    ASSERT_TRUE(WriteFileBytes(path, mine));
    UniqueHandle lock = LockFile(path);
    ASSERT_TRUE(lock);

    ASSERT_TRUE(SendCommand(view_, kCmdDumpMini));
    ASSERT_TRUE(AnswerSaveDialog(path)) << "no save dialog";
    ASSERT_TRUE(WaitUntilIdle(main_, Millis(60000)));
    EXPECT_FALSE(VeyraMessageBox(Millis(1500)).has_value()) << "a failed dump file was reported";
    lock.Reset();
    EXPECT_EQ(ReadFileBytes(path), std::optional<std::vector<uint8_t>>(mine));
    EXPECT_TRUE(helper.Running());
}

// The helper is listed and selected, then ends while the save dialog is open: the dump asks
// about a process that is gone. If nothing holds the ended process any more, OpenProcess fails
// as for a process that refuses to open and the English box says so; while some handle keeps
// the ended process's object (the test's own does, and Veyra's table may), the open succeeds,
// the dump itself fails and that is not reported. Either way Veyra goes on and the row goes.
TEST_F(DetailsFault, DumpOfAProcessGoneBeforeTheQueryKeepsVeyraGoing) {
    Process helper;
    ASSERT_TRUE(StartHelper(helper, {L"--exit-after", kHelperLifetime}));
    const DWORD pid = helper.Pid();
    ASSERT_TRUE(SelectPid(pid)) << "helper " << pid << " not listed";
    ASSERT_TRUE(SendCommand(view_, kCmdDumpMini));
    // The dialog is up once its window is; end the helper before answering it.
    ASSERT_TRUE(WaitFor([&] {
        for (HWND w : TopLevelWindows(veyra_.Pid(), true))
            if (w != main_ && ClassName(w) == L"#32770") return true;
        return false;
    })) << "no save dialog";
    helper.KillTree();
    ASSERT_TRUE(helper.WaitExit());

    ASSERT_TRUE(AnswerSaveDialog(dir_.File(L"gone.DMP")));
    ASSERT_TRUE(WaitUntilIdle(main_, Millis(60000)));
    if (const std::optional<MessageBoxInfo> box = VeyraMessageBox(Millis(1500))) {
        EXPECT_EQ(box->caption, L"Dump Process");
        EXPECT_NE(box->text.find(L"Access is denied"), std::wstring::npos) << Narrow(box->text);
        PressDialogButton(box->hwnd, IDOK);
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(box->hwnd); }));
    }
    helper = Process();  // lets go of the ended process
    EXPECT_TRUE(WaitFor([&] { return !Listed(pid); }, Millis(10000))) << "the ended helper is still listed";
    EXPECT_TRUE(WaitUntilIdle(main_));
}

// ---- the notification area --------------------------------------------------------------

// Under Wine on a bare X display there may be no notification area for the icon to go to (no
// tray window, or one that nothing shows). Veyra must start, answer and close all the same;
// whether the session had one is printed, so a run shows which case it checked.
TEST(NotificationAreaFault, VeyraRunsWhateverTheNotificationAreaIs) {
    const HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
    std::printf("[ fault    ] notification area: %s\n",
                tray ? (IsWindowVisible(tray) ? "shown" : "hidden") : "none");
    TempDir dir;
    VeyraProcess veyra;
    ASSERT_TRUE(veyra.Start(dir.Path(), DefaultSettingsFileBytes()));
    HWND main = veyra.MainWindow();
    ASSERT_NE(main, nullptr);
    // A couple of ticks redraw the icon (or fail to): the window still answers.
    ASSERT_TRUE(SendCommand(main, kCmdSpeedHigh));
    for (int i = 0; i < 3; ++i) {
        const Deadline tick(Millis(600));
        WaitFor([&] { return tick.Expired(); }, Millis(700));
        EXPECT_TRUE(WaitUntilIdle(main, Millis(3000)));
    }
    // Minimising with nowhere to show an icon must not lose the window for good.
    ShowWindowAsync(main, SW_MINIMIZE);
    EXPECT_TRUE(WaitUntilIdle(main));
    ShowWindowAsync(main, SW_RESTORE);
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(main) && !IsIconic(main); }));
    ASSERT_TRUE(veyra.Close(Millis(15000)));
    EXPECT_EQ(veyra.ExitCode(), std::optional<DWORD>(0));
    EXPECT_TRUE(veyra.Settings().has_value());
}

}  // namespace
}  // namespace veyra::ui
