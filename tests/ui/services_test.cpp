// The Services tab as a user meets it: Veyra started in full mode on that tab, its list read from
// outside and compared with what the service manager of the prefix says, the print spooler
// started and stopped from outside and through the tab's commands, a start that the manager
// refuses, and the PID sort.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cwctype>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "driver.h"

namespace veyra::ui {
namespace {

constexpr int kServicesTab = 4;
constexpr int kTabControlId = 1001;
constexpr int kServiceListId = 1003;
constexpr UINT kCmdStart = 32888;
constexpr UINT kCmdStop = 32889;
constexpr UINT kCmdGoToDetails = 32893;
constexpr int kDetailsTab = 3;

constexpr int kColName = 0, kColPid = 1, kColDescription = 2, kColStatus = 3;
const wchar_t kRunning[] = L"正在运行";
const wchar_t kStopped[] = L"已停止";
constexpr wchar_t kSpooler[] = L"Spooler";

// One refresh period of the tab, and a margin for a loaded machine.
constexpr Millis kRefresh{2000};
constexpr Millis kMargin{1500};

std::wstring Lower(std::wstring s) {
    std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return s;
}

std::wstring CurrentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return Widen(std::string(info->test_suite_name()) + "." + info->name());
}

// ---- the service manager, read and driven directly --------------------------------------------

struct ScmService {
    std::wstring name, displayName;
    DWORD state = 0, pid = 0;
};

std::vector<ScmService> ScmServices() {
    std::vector<ScmService> out;
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE);
    if (!scm) return out;
    DWORD needed = 0, count = 0, resume = 0;
    EnumServicesStatusExW(scm, SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_STATE_ALL, nullptr, 0, &needed, &count,
                          &resume, nullptr);
    std::vector<uint64_t> block(needed / 8 + 64);
    resume = 0;
    if (EnumServicesStatusExW(scm, SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_STATE_ALL,
                              reinterpret_cast<BYTE*>(block.data()), static_cast<DWORD>(block.size() * 8), &needed,
                              &count, &resume, nullptr)) {
        const auto* e = reinterpret_cast<const ENUM_SERVICE_STATUS_PROCESSW*>(block.data());
        for (DWORD i = 0; i < count; ++i)
            out.push_back({e[i].lpServiceName, e[i].lpDisplayName, e[i].ServiceStatusProcess.dwCurrentState,
                           e[i].ServiceStatusProcess.dwProcessId});
    }
    CloseServiceHandle(scm);
    return out;
}

class Service {
public:
    explicit Service(const wchar_t* name, DWORD access = SERVICE_START | SERVICE_STOP | SERVICE_QUERY_STATUS |
                                                         SERVICE_CHANGE_CONFIG | SERVICE_QUERY_CONFIG) {
        scm_ = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        if (scm_) service_ = OpenServiceW(scm_, name, access);
    }
    ~Service() {
        if (service_) CloseServiceHandle(service_);
        if (scm_) CloseServiceHandle(scm_);
    }
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;
    bool Valid() const { return service_ != nullptr; }
    SERVICE_STATUS_PROCESS Status() const {
        SERVICE_STATUS_PROCESS s{};
        DWORD needed = 0;
        QueryServiceStatusEx(service_, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&s), sizeof s, &needed);
        return s;
    }
    bool Start() const { return StartServiceW(service_, 0, nullptr) != FALSE; }
    bool Stop() const {
        SERVICE_STATUS s{};
        return ControlService(service_, SERVICE_CONTROL_STOP, &s) != FALSE;
    }
    bool WaitFor(DWORD state) const {
        return veyra::ui::WaitFor([&] { return Status().dwCurrentState == state && (state != SERVICE_RUNNING || Status().dwProcessId); },
                                  Millis(15000));
    }
    DWORD StartType() const {
        std::vector<uint64_t> buffer(1024);
        DWORD needed = 0;
        auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
        return QueryServiceConfigW(service_, config, 8192, &needed) ? config->dwStartType : SERVICE_NO_CHANGE;
    }
    bool SetStartType(DWORD type) const {
        return ChangeServiceConfigW(service_, SERVICE_NO_CHANGE, type, SERVICE_NO_CHANGE, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr) != FALSE;
    }

private:
    SC_HANDLE scm_ = nullptr;
    SC_HANDLE service_ = nullptr;
};

// ---- the fixture --------------------------------------------------------------------------

class ServicesTabTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(spooler_.Valid()) << "the spooler cannot be opened";
        spoolerWasRunning_ = spooler_.Status().dwCurrentState == SERVICE_RUNNING;
        startType_ = spooler_.StartType();
    }
    void TearDown() override {
        if (startType_ != SERVICE_NO_CHANGE && spooler_.StartType() != startType_) spooler_.SetStartType(startType_);
        const bool running = spooler_.Status().dwCurrentState == SERVICE_RUNNING;
        if (running && !spoolerWasRunning_) {
            spooler_.Stop();
            spooler_.WaitFor(SERVICE_STOPPED);
        } else if (!running && spoolerWasRunning_) {
            spooler_.Start();
            spooler_.WaitFor(SERVICE_RUNNING);
        }
    }

    bool Start() {
        list_ = StartOnTab(veyra_, dir_.Path(), kServicesTab, kServiceListId, &main_);
        if (!list_) {
            ADD_FAILURE() << "Veyra did not start on the Services tab"
                          << (veyra_.Running() ? "" : " (Veyra.exe ended)");
            return false;
        }
        view_ = GetParent(list_);
        return WaitFor([&] { return ListRowCount(list_) > 0; });
    }

    std::vector<std::wstring> Column(int column) {
        std::vector<std::wstring> texts;
        for (const auto& row : ReadList(list_)) texts.push_back(column < static_cast<int>(row.size()) ? row[column] : L"");
        return texts;
    }
    int RowOf(const std::wstring& name) {
        const std::vector<std::wstring> names = Column(kColName);
        for (size_t r = 0; r < names.size(); ++r)
            if (Lower(names[r]) == Lower(name)) return static_cast<int>(r);
        return -1;
    }
    std::wstring Cell(int row, int column) {
        const Table table = ReadList(list_);
        if (row < 0 || row >= static_cast<int>(table.size()) || column >= static_cast<int>(table[row].size())) return L"?";
        return table[row][column];
    }
    // Scrolls the spooler's row into view and selects it; its index.
    int ShowSpoolerRow() {
        const int row = RowOf(kSpooler);
        if (row < 0) return row;
        SendWithTimeout(list_, LVM_ENSUREVISIBLE, row, FALSE);
        SelectRow(list_, row);
        return row;
    }
    // The spooler's state and pid cells once they show `state` (and the pid when running).
    bool RowShows(int row, const wchar_t* state, Millis timeout) {
        return WaitFor(
            [&] {
                const SERVICE_STATUS_PROCESS s = spooler_.Status();
                const std::wstring pid = s.dwCurrentState == SERVICE_RUNNING ? std::to_wstring(s.dwProcessId) : L"";
                return Cell(row, kColStatus) == state && Cell(row, kColPid) == pid;
            },
            timeout, Millis(100));
    }

    // A message box of Veyra (its main window is a dialog too, so it is left out), polled until
    // `timeout`.
    std::optional<MessageBoxInfo> MessageBoxOfVeyra(Millis timeout = kDefaultTimeout) const {
        std::optional<MessageBoxInfo> found;
        WaitFor(
            [&] {
                for (HWND w : TopLevelWindows(veyra_.Pid(), true)) {
                    if (w == main_ || ClassName(w) != L"#32770" || !GetDlgItem(w, 0xFFFF)) continue;
                    MessageBoxInfo info;
                    info.hwnd = w;
                    info.caption = WindowText(w);
                    info.text = WindowText(GetDlgItem(w, 0xFFFF));
                    found = info;
                    return true;
                }
                return false;
            },
            timeout);
        return found;
    }

    TempDir dir_;
    VeyraProcess veyra_;
    HWND main_ = nullptr, list_ = nullptr, view_ = nullptr;
    Service spooler_{kSpooler};
    bool spoolerWasRunning_ = false;
    DWORD startType_ = SERVICE_NO_CHANGE;
};

TEST_F(ServicesTabTest, ListsEveryServiceOfTheManagerWithItsState) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(ListHeaderTexts(list_),
              (std::vector<std::wstring>{L"名称", L"PID", L"描述", L"状态", L"启动类型", L"组"}));
    // A service that starts after the fill (Veyra's own WMI queries start one) shows its new
    // state at the next refresh: the reading is repeated until it agrees or two refreshes passed.
    std::vector<ScmService> scm;
    Table table;
    WaitFor(
        [&] {
            scm = ScmServices();
            table = ReadList(list_);
            if (table.size() != scm.size()) return false;
            for (size_t i = 0; i < scm.size(); ++i) {
                const std::vector<std::wstring>& row = table[scm.size() - 1 - i];
                if (scm[i].state == SERVICE_RUNNING && row[kColPid] != std::to_wstring(scm[i].pid)) return false;
                if (scm[i].state == SERVICE_STOPPED && !row[kColPid].empty()) return false;
            }
            return true;
        },
        kRefresh * 2 + kMargin, Millis(200));
    ASSERT_FALSE(scm.empty());
    ASSERT_EQ(table.size(), scm.size());
    // Each service went to the top as it came: the manager's order turned round.
    for (size_t i = 0; i < scm.size(); ++i) {
        const std::vector<std::wstring>& row = table[scm.size() - 1 - i];
        EXPECT_EQ(row[kColName], scm[i].name);
        EXPECT_EQ(row[kColDescription], scm[i].displayName);
        if (scm[i].state == SERVICE_RUNNING) {
            EXPECT_EQ(row[kColStatus], kRunning) << Narrow(scm[i].name);
            EXPECT_EQ(row[kColPid], std::to_wstring(scm[i].pid)) << Narrow(scm[i].name);
        } else if (scm[i].state == SERVICE_STOPPED) {
            EXPECT_EQ(row[kColStatus], kStopped) << Narrow(scm[i].name);
            EXPECT_EQ(row[kColPid], L"") << Narrow(scm[i].name);
        }
    }
}

TEST_F(ServicesTabTest, RowFollowsTheServiceWithinOneRefresh) {
    if (spoolerWasRunning_) {
        ASSERT_TRUE(spooler_.Stop());
        ASSERT_TRUE(spooler_.WaitFor(SERVICE_STOPPED));
    }
    ASSERT_TRUE(Start());
    const int row = ShowSpoolerRow();
    ASSERT_GE(row, 0);
    ASSERT_TRUE(RowShows(row, kStopped, kRefresh + kMargin));

    ASSERT_TRUE(spooler_.Start());
    ASSERT_TRUE(spooler_.WaitFor(SERVICE_RUNNING));
    EXPECT_TRUE(RowShows(row, kRunning, kRefresh + kMargin))
        << "state " << Narrow(Cell(row, kColStatus)) << ", pid " << Narrow(Cell(row, kColPid));

    ASSERT_TRUE(spooler_.Stop());
    ASSERT_TRUE(spooler_.WaitFor(SERVICE_STOPPED));
    EXPECT_TRUE(RowShows(row, kStopped, kRefresh + kMargin))
        << "state " << Narrow(Cell(row, kColStatus)) << ", pid " << Narrow(Cell(row, kColPid));
}

TEST_F(ServicesTabTest, StartAndStopCommandsActOnlyInTheRightState) {
    if (spoolerWasRunning_) {
        ASSERT_TRUE(spooler_.Stop());
        ASSERT_TRUE(spooler_.WaitFor(SERVICE_STOPPED));
    }
    ASSERT_TRUE(Start());
    const int row = ShowSpoolerRow();
    ASSERT_GE(row, 0);

    // Stop on a stopped service: nothing, and no box.
    ASSERT_TRUE(SendCommand(view_, kCmdStop));
    ASSERT_TRUE(WaitUntilIdle(main_));
    EXPECT_FALSE(MessageBoxOfVeyra(Millis(500)));

    ASSERT_TRUE(SendCommand(view_, kCmdStart));
    ASSERT_TRUE(spooler_.WaitFor(SERVICE_RUNNING)) << "the Start command did not start the spooler";
    EXPECT_TRUE(RowShows(row, kRunning, kRefresh + kMargin));
    const DWORD pid = spooler_.Status().dwProcessId;

    // Start on a running service: nothing, and no box; the same process keeps running.
    ASSERT_TRUE(SendCommand(view_, kCmdStart));
    ASSERT_TRUE(WaitUntilIdle(main_));
    EXPECT_FALSE(MessageBoxOfVeyra(Millis(500)));
    EXPECT_EQ(spooler_.Status().dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_EQ(spooler_.Status().dwProcessId, pid);

    ASSERT_TRUE(SendCommand(view_, kCmdStop));
    EXPECT_TRUE(spooler_.WaitFor(SERVICE_STOPPED)) << "the Stop command did not stop the spooler";
    EXPECT_TRUE(RowShows(row, kStopped, kRefresh + kMargin));
}

TEST_F(ServicesTabTest, AStartTheManagerRefusesShowsTheEnglishBox) {
    if (spoolerWasRunning_) {
        ASSERT_TRUE(spooler_.Stop());
        ASSERT_TRUE(spooler_.WaitFor(SERVICE_STOPPED));
    }
    ASSERT_TRUE(spooler_.SetStartType(SERVICE_DISABLED));
    ASSERT_TRUE(Start());
    ASSERT_GE(ShowSpoolerRow(), 0);
    ASSERT_TRUE(SendCommand(view_, kCmdStart));
    const std::optional<MessageBoxInfo> box = MessageBoxOfVeyra();
    ASSERT_TRUE(box) << "no message box";
    EXPECT_EQ(box->text, L"Start service error.");
    EXPECT_EQ(box->caption, WindowText(main_));
    EXPECT_TRUE(PressDialogButton(box->hwnd, IDOK));
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(box->hwnd); }));
    EXPECT_EQ(spooler_.Status().dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
}

TEST_F(ServicesTabTest, PidHeadingSortsByNumberWithEmptyCellsFirst) {
    ASSERT_TRUE(Start());
    HWND header = nullptr;
    LRESULT h = 0;
    ASSERT_TRUE(SendWithTimeout(list_, LVM_GETHEADER, 0, 0, &h));
    header = reinterpret_cast<HWND>(h);
    RemoteBuffer remote(WindowPid(header), sizeof(RECT));
    LRESULT ok = 0;
    RECT r{};
    ASSERT_TRUE(SendWithTimeout(header, HDM_GETITEMRECT, kColPid, reinterpret_cast<LPARAM>(remote.Address()), &ok));
    ASSERT_TRUE(ok && remote.Read(0, &r, sizeof r));
    auto values = [&] {
        std::vector<long> v;
        for (const std::wstring& t : Column(kColPid)) v.push_back(t.empty() ? 0 : std::wcstol(t.c_str(), nullptr, 10));
        return v;
    };
    // Each service's name with the PID text the list must show for it: empty when stopped.
    using PidTexts = std::vector<std::pair<std::wstring, std::wstring>>;
    auto pidTextsOf = [](const std::vector<ScmService>& scm) {
        PidTexts v;
        for (const ScmService& service : scm)
            v.emplace_back(service.name, service.state == SERVICE_RUNNING ? std::to_wstring(service.pid) : L"");
        return v;
    };
    auto listShows = [&](const PidTexts& expected) {
        const Table table = ReadList(list_);
        for (const auto& [name, pid] : expected) {
            bool found = false;
            for (const auto& row : table)
                if (row[kColName] == name) found = row[kColPid] == pid;
            if (!found) return false;
        }
        return true;
    };
    // The manager's PIDs at a moment the list showed every one of them, with no service between
    // states (a pending service keeps its old texts until it settles); nothing when that moment
    // did not come within the wait.
    auto settledPids = [&]() -> std::optional<PidTexts> {
        std::optional<PidTexts> seen;
        WaitFor([&] {
            const std::vector<ScmService> scm = ScmServices();
            for (const ScmService& service : scm)
                if (service.state != SERVICE_RUNNING && service.state != SERVICE_STOPPED) return false;
            const PidTexts texts = pidTextsOf(scm);
            if (!listShows(texts)) return false;
            seen = texts;
            return true;
        }, kRefresh * 3);
        return seen;
    };
    auto click = [&] {
        ClickClient(header, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        for (int i = 0; i < 4; ++i) WaitUntilIdle(main_);
    };
    // Clicks the heading once the list is settled. Wine starts and stops some services on its own
    // (Veyra's own WMI queries start one): a cell that changes after the sort keeps its place, so
    // a reading counts only when the manager and every cell stayed as they were from before the
    // click to after the reading.
    // The click is posted, and the idle waits are sent messages, which Veyra answers before it
    // takes posted ones: the reading is taken once it shows the order, or after a deadline.
    auto sortedReading = [&](std::vector<long>& shown, bool ascending) {
        const std::optional<PidTexts> before = settledPids();
        click();
        WaitFor([&] {
            shown = values();
            return ascending ? std::is_sorted(shown.begin(), shown.end()) : std::is_sorted(shown.rbegin(), shown.rend());
        }, Millis(3000));
        return before && pidTextsOf(ScmServices()) == *before && listShows(*before);
    };
    std::vector<long> shown;
    for (int attempt = 0; attempt < 6 && !sortedReading(shown, true); ++attempt) {
        click();  // back to descending, so that the next click sorts ascending again
    }
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << ::testing::PrintToString(shown);
    EXPECT_EQ(shown.front(), 0) << "a stopped service (empty PID) sorts as 0";
    for (int attempt = 0; attempt < 6 && !sortedReading(shown, false); ++attempt) {
        click();
    }
    EXPECT_TRUE(std::is_sorted(shown.rbegin(), shown.rend())) << ::testing::PrintToString(shown);
}

TEST_F(ServicesTabTest, GoToDetailsShowsTheDetailsTab) {
    ASSERT_TRUE(Start());
    ASSERT_GE(ShowSpoolerRow(), 0);
    HWND tab = FindControl(main_, kTabControlId);
    ASSERT_TRUE(SendCommand(view_, kCmdGoToDetails));
    EXPECT_EQ(Eventually([&] { return TabSelection(tab); }, kDetailsTab), kDetailsTab);
    EXPECT_TRUE(WaitFor([&] { return !IsVisible(list_); })) << "the Services list is still shown";
}

// Rows scrolled into view are refreshed at once, not only by the timer, which acts only while
// the tab is shown: here the list is scrolled while another tab is in front.
TEST_F(ServicesTabTest, ScrollingRefreshesTheRowsThatComeIntoView) {
    if (spoolerWasRunning_) {
        ASSERT_TRUE(spooler_.Stop());
        ASSERT_TRUE(spooler_.WaitFor(SERVICE_STOPPED));
    }
    ASSERT_TRUE(Start());
    // Low enough that the list scrolls.
    const RECT frame = WindowRect(main_);
    ASSERT_TRUE(SetWindowPos(main_, nullptr, 0, 0, frame.right - frame.left, 320, SWP_NOMOVE | SWP_NOZORDER));
    // The views follow the new size through posted messages.
    LRESULT perPage = 0;
    EXPECT_TRUE(WaitFor([&] {
        return SendWithTimeout(list_, LVM_GETCOUNTPERPAGE, 0, 0, &perPage) && perPage < ListRowCount(list_);
    })) << "the list does not scroll: " << perPage << " rows per page";
    const int row = ShowSpoolerRow();
    ASSERT_GE(row, 0);
    ASSERT_TRUE(RowShows(row, kStopped, kRefresh + kMargin));
    HWND tab = FindControl(main_, kTabControlId);
    ASSERT_TRUE(ClickTab(tab, kDetailsTab));
    ASSERT_TRUE(WaitFor([&] { return !IsVisible(list_); }));
    ASSERT_TRUE(spooler_.Start());
    ASSERT_TRUE(spooler_.WaitFor(SERVICE_RUNNING));
    // Two refresh periods without the tab: the row keeps its old state.
    EXPECT_FALSE(RowShows(row, kRunning, kRefresh * 2)) << "the row changed while the tab was hidden";
    // A click on the scroll bar's arrow: one line down, and the end of the scroll.
    ASSERT_TRUE(SendWithTimeout(list_, WM_VSCROLL, SB_LINEDOWN, 0));
    ASSERT_TRUE(SendWithTimeout(list_, WM_VSCROLL, SB_ENDSCROLL, 0));
    EXPECT_TRUE(RowShows(row, kRunning, Millis(500))) << "no refresh after the scroll";
}

// The row menu as a user works it: a right click on the spooler's row and the items' access keys
// ("启动(&S)", "停止(&T)"); Start is grayed for a running service and does nothing.
TEST_F(ServicesTabTest, RowMenuStartsAndStopsTheService) {
    if (spoolerWasRunning_) {
        ASSERT_TRUE(spooler_.Stop());
        ASSERT_TRUE(spooler_.WaitFor(SERVICE_STOPPED));
    }
    ASSERT_TRUE(Start());
    const int row = ShowSpoolerRow();
    ASSERT_GE(row, 0);
    auto openMenu = [&] {
        SetForegroundWindow(main_);
        const std::optional<RECT> r = ListRowRect(list_, row);
        if (!r) return false;
        POINT at{(r->left + r->right) / 2, (r->top + r->bottom) / 2};
        ClientToScreen(list_, &at);
        if (WindowFromPoint(at) != list_) {
            ADD_FAILURE() << "the row is covered at " << at.x << "," << at.y << " by class "
                          << Narrow(ClassName(WindowFromPoint(at)));
            return false;
        }
        // A click that reaches a window just being activated may go unanswered: a user clicks again.
        for (int attempt = 0; attempt < 3; ++attempt)
            if (RealRightClick(at) && WaitFor([&] { return OpenPopupMenu(veyra_.Pid()) != nullptr; }, Millis(3000)))
                return true;
        return false;
    };
    auto closed = [&] { return WaitFor([&] { return OpenPopupMenu(veyra_.Pid()) == nullptr; }); };

    ASSERT_TRUE(openMenu()) << "no menu on the row";
    ASSERT_TRUE(RealKeys({'S'}));
    ASSERT_TRUE(closed());
    ASSERT_TRUE(spooler_.WaitFor(SERVICE_RUNNING)) << "Start from the menu did not start the spooler";
    const DWORD pid = spooler_.Status().dwProcessId;
    EXPECT_TRUE(RowShows(row, kRunning, kRefresh + kMargin));

    ASSERT_TRUE(openMenu());
    // For inspection: Start grayed, the rest enabled.
    SaveScreenPng(JoinPath(OutputDir(CurrentTestName()), L"menu-running.png"));
    RealKeys({'S'});  // grayed
    RealKeys({VK_ESCAPE});
    ASSERT_TRUE(closed());
    ASSERT_TRUE(WaitUntilIdle(main_));
    EXPECT_EQ(spooler_.Status().dwProcessId, pid) << "a grayed Start restarted the spooler";

    ASSERT_TRUE(openMenu());
    ASSERT_TRUE(RealKeys({'T'}));
    ASSERT_TRUE(closed());
    EXPECT_TRUE(spooler_.WaitFor(SERVICE_STOPPED)) << "Stop from the menu did not stop the spooler";
    EXPECT_TRUE(RowShows(row, kStopped, kRefresh + kMargin));
}

// A picture for inspection; with VEYRA_SCREENSHOTS set it also becomes docs/services.png.
TEST_F(ServicesTabTest, Screenshot) {
    ASSERT_TRUE(Start());
    const int row = ShowSpoolerRow();
    EXPECT_GE(row, 0);
    SendWithTimeout(list_, LVM_ENSUREVISIBLE, 0, FALSE);
    const std::wstring path = JoinPath(OutputDir(CurrentTestName()), L"services.png");
    ASSERT_TRUE(SaveWindowPng(main_, path));
    ASSERT_TRUE(PictureSize(path));
    std::cout << "screenshot: " << Narrow(path) << "\n";
    if (std::getenv("VEYRA_SCREENSHOTS")) {
        const std::wstring docs = JoinPath(SourceDir(), L"docs");
        CreateDirectoryW(docs.c_str(), nullptr);
        EXPECT_TRUE(CopyFileW(path.c_str(), JoinPath(docs, L"services.png").c_str(), FALSE));
    }
}

}  // namespace
}  // namespace veyra::ui
