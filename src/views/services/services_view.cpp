/*
 * Shows the machine's Win32 services in a sortable, filterable list and keeps the state and PID of
 * the rows on screen current. Initialize sets up the list and starts a worker that reads the
 * listing, which comes back as a posted message for Fill to turn into rows. After that the timer,
 * the end of a scroll or a changed filter leads to RefreshRowsInView, whose worker asks for
 * statuses by service name and posts them back for ApplyStatuses. The workers hold only the window
 * handle and copied names, so the list and the view's fields are touched on the window thread.
 * Sorting and the commands read the cells back from the list, since no listing is kept.
 */
#include "views/services/services_view.h"

#include "app/shell_actions.h"
#include "app/veyra_app.h"
#include "framework/app.h"
#include "framework/dpi.h"
#include "framework/resources.h"
#include "framework/worker.h"
#include "views/services/service_control.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr UINT_PTR kTimerRefreshRows = 0;
// lParam: a StatusAnswers the view takes over.
constexpr UINT kMsgStatusesRead = WM_APP + 41;
// The service manager's listing, read on a worker: lParam owns a Listings.
constexpr UINT kMsgListingsRead = WM_APP + 42;

struct Listings {
    std::vector<veyra::ServiceListing> services;
};

// Each status travels with its service name, not a row number, because rows can move before the
// answer arrives. A service whose status could not be read is simply absent.
struct StatusAnswers {
    std::vector<std::pair<std::wstring, veyra::ServiceLiveStatus>> statuses;
};
constexpr UINT kRefreshPeriodMs = 2000;
// The sizes from here to the button's are unscaled: each goes through fw::DpiScaleOf before use.
constexpr int kRowIconSize = 22;
constexpr int kColumnWidth = 100;
constexpr int kNameColumnWidth = 150;
// The band below the list that holds the Open-services button.
constexpr int kListBottomGap = 49;
constexpr int kButtonLeft = 115;
// Measured from the bottom edge to the button's top: with a height of 25 the button ends 10 above
// the edge, and it begins 14 below the list (49 - 35).
constexpr int kButtonBottomGap = 35;
constexpr int kButtonWidth = 200;
constexpr int kButtonHeight = 25;

const wchar_t kStartFailed[] = L"Start service error.";
const wchar_t kStopFailed[] = L"Stop service error.";

// The order must follow ServiceStateTextIndex: state 1 (SERVICE_STOPPED) takes entry 0, state 7
// entry 6, and anything else the last entry.
constexpr UINT kStateTextIds[veyra::kServiceStateTextCount] = {
    IDS_SERVICE_STOPPED,          IDS_SERVICE_START_PENDING, IDS_SERVICE_STOP_PENDING,
    IDS_SERVICE_RUNNING,          IDS_SERVICE_CONTINUE_PENDING, IDS_SERVICE_PAUSE_PENDING,
    IDS_SERVICE_PAUSED,           IDS_SERVICE_UNKNOWN_STATE,
};
// Indexed by the start type itself, 0 to 4; the last entry serves every other value.
constexpr UINT kStartTypeTextIds[veyra::kStartTypeTextCount] = {
    IDS_START_BOOT, IDS_START_SYSTEM, IDS_START_AUTO, IDS_START_DEMAND, IDS_START_DISABLED, IDS_START_UNKNOWN,
};

// The texts of the sort column, read before LVM_SORTITEMS runs: the list must
// not be asked anything while it sorts. The item data of every row is its
// index into them.
struct SortKeys {
    std::vector<std::wstring> texts;
    int column;
    bool ascending;
};

// The list passes the item data of two rows, not their positions, so both are looked up in the
// texts gathered by Sort. An index out of range counts as an empty text. The result already
// includes the direction.
int CALLBACK CompareRows(LPARAM a, LPARAM b, LPARAM keysParam) {
    const auto* keys = reinterpret_cast<const SortKeys*>(keysParam);
    const auto at = [&](LPARAM index) -> const std::wstring& {
        // Static because the lambda returns a reference, which a local string would not outlive.
        static const std::wstring empty;
        const auto i = static_cast<size_t>(index);
        return i < keys->texts.size() ? keys->texts[i] : empty;
    };
    return veyra::CompareServiceCells(keys->column, at(a), at(b), keys->ascending,
                                      [](const std::wstring& x, const std::wstring& y) {
                                          return ::lstrcmpW(x.c_str(), y.c_str());
                                      });
}

std::wstring MessageBoxCaption() {
    HWND main = theApp().mainWindow;
    return main ? fw::WindowText(main) : fw::LoadStr(IDS_TITLE);
}

}  // namespace

bool CServiceList::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    // Dragging the scroll bar sends many messages but one SB_ENDSCROLL, so only that one counts;
    // the wheel has no such end, so each of its messages does.
    const bool scrollEnds = ((msg == WM_VSCROLL || msg == WM_HSCROLL) && LOWORD(wp) == SB_ENDSCROLL) ||
                            msg == WM_MOUSEWHEEL;
    if (!scrollEnds) return CMyNormalList::OnMessage(msg, wp, lp, result);
    // The list must scroll first: the callback works out which rows are on screen, and would
    // otherwise see the old ones.
    result = Default(msg, wp, lp);
    if (onScrollEnd) onScrollEnd();
    return true;
}

// The state and start-type texts are loaded once here, so filling and refreshing rows only index
// into them.
CServicesView::CServicesView() : CTabView(IDD_SERVICES) {
    for (int i = 0; i < veyra::kServiceStateTextCount; ++i) stateTexts_[i] = fw::LoadStr(kStateTextIds[i]);
    for (int i = 0; i < veyra::kStartTypeTextCount; ++i)
        startTypeTexts_[i] = fw::LoadStr(kStartTypeTextIds[i]);
    auto openServices = [] {
        ::ShellExecuteW(::GetDesktopWindow(), L"open", L"mmc.exe", L"services.msc", nullptr, SW_SHOW);
    };
    OnCommand(IDC_OPEN_SERVICES, openServices);
    OnCommand(ID_SERVICES_OPEN_SERVICES, openServices);
    OnCommand(ID_SERVICES_START, [this] { StartSelected(); });
    OnCommand(ID_SERVICES_STOP, [this] { StopSelected(); });
    OnCommand(ID_SERVICES_GO_TO_DETAILS, [] { ShowTab(kTabDetails); });
    OnCommand(ID_SERVICES_SEARCH_ONLINE, [this] { SearchSelectedOnline(); });
    // Restart (32890) is offered but does nothing.
}

void CServicesView::MakeRowIcons() {
    // The row icon's list sets the rows' height.
    const int iconSide = fw::DpiScaleOf(hwnd_)(kRowIconSize);
    fw::UniqueImageList icons(::ImageList_Create(iconSide, iconSide, ILC_COLOR32, 1, 1));
    // On failure the list keeps the image list it already has.
    if (!icons) return;
    fw::UniqueIcon icon(static_cast<HICON>(::LoadImageW(fw::Application::ResourceInstance(),
                                                        MAKEINTRESOURCEW(IDI_SERVICE), IMAGE_ICON, iconSide,
                                                        iconSide, 0)));
    // The image list keeps its own copy, so the icon can go at the end of this method. Without an
    // icon the empty image list still gives the rows their height.
    if (icon) ::ImageList_AddIcon(icons.get(), icon.get());
    // The list only borrows it; this view destroys it.
    ListView_SetImageList(list_.hwnd(), icons.get(), LVSIL_SMALL);
    // Last, because this assignment destroys the previous image list, which the control used until
    // the call above.
    rowIcons_ = std::move(icons);
}

void CServicesView::OnDpiChanged(int oldDpi, int newDpi) {
    if (!list_.hwnd()) return;
    MakeRowIcons();
    fw::RescaleColumnWidths(list_.hwnd(), oldDpi, newDpi);
}

// Nothing else is set up, and neither worker nor timer starts, when the list control cannot be
// attached. The columns are in place before Fill runs, since the posted listing waits for the
// message loop.
void CServicesView::Initialize() {
    if (!list_.AttachList(hwnd_, IDC_SERVICE_LIST)) return;
    // The header gets pointers to this view's fields, so SortByColumn need only change them and
    // repaint the header.
    list_.header.ascending = &ascending_;
    list_.header.sortColumn = &sortColumn_;
    list_.onScrollEnd = [this] { RefreshRowsInView(); };
    openServices_.AttachDlgItem(hwnd_, IDC_OPEN_SERVICES);

    ::SetWindowTheme(list_.hwnd(), L"explorer", nullptr);
    MakeRowIcons();
    ListView_SetExtendedListViewStyleEx(list_.hwnd(), LVS_EX_FLATSB, 0);
    list_.AddExtendedStyle(LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP |
                           LVS_EX_SUBITEMIMAGES);
    // The column titles are consecutive string resources in the order of ServiceColumn.
    for (int i = 0; i < veyra::kServiceColumnCount; ++i)
        list_.InsertColumn(i, fw::LoadStr(static_cast<UINT>(IDS_SERVICE_COL_FIRST + i)).c_str(),
                           fw::DpiScaleOf(hwnd_)(kColumnWidth));
    list_.SetColumnWidth(veyra::kServiceColName, fw::DpiScaleOf(hwnd_)(kNameColumnWidth));

    // keyColumns has one bit per column index: bits 0, 1, 2, 3 and 5 make 0x2F, and bit 4, the
    // start type, stays clear.
    rowFilter_.columnCount = veyra::kServiceColumnCount;
    // Name, description, PID, group and state are searched; the start type is not.
    rowFilter_.keyColumns = (1u << veyra::kServiceColName) | (1u << veyra::kServiceColDescription) |
                            (1u << veyra::kServiceColPid) | (1u << veyra::kServiceColGroup) |
                            (1u << veyra::kServiceColStatus);
    emptyNote_.Create(list_.hwnd(), fw::LoadStr(IDS_SEARCH_NO_MATCH));
    // The service manager answers slowly (a round trip to another process per
    // question): the listing is read off the window thread.
    const HWND view = hwnd_;
    // The worker captures the window handle and not this, so it never touches the view object,
    // which may be gone before the listing is read.
    fw::StartWorker([view] {
        auto listings = std::make_unique<Listings>();
        listings->services = veyra::ReadServiceListings();
        // The message owns the listing only once the post has succeeded; after a failed post the
        // unique_ptr still frees it. The release touches only the pointer, so it does not matter
        // if the window thread has already deleted the listing.
        if (::PostMessageW(view, kMsgListingsRead, 0, reinterpret_cast<LPARAM>(listings.get()))) listings.release();
    });

    // Where the system has no filemgmt.dll the call fails and may leave junk
    // behind: only a counted, non-null icon is taken.
    HICON small = nullptr;
    if (::ExtractIconExW(L"filemgmt.dll", 0, nullptr, &small, 1) > 0 && small) buttonIcon_.reset(small);
    // The button borrows the icon, which buttonIcon_ owns; it is null when none was extracted.
    openServices_.icon = buttonIcon_.get();
    ::SetTimer(hwnd_, kTimerRefreshRows, kRefreshPeriodMs, nullptr);
}

// Adds rows without clearing the list, so it relies on the single listing that Initialize asks
// for. Redrawing is off meanwhile, so the rows appear together.
void CServicesView::Fill(const std::vector<veyra::ServiceListing>& services) {
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, FALSE, 0);
    for (const veyra::ServiceListing& s : services) {
        // Every row goes to the top, so the list starts in the reverse of the
        // manager's order until the first sort.
        const int row = list_.InsertItem(0, s.name, 0);
        if (row < 0) continue;
        list_.SetItemText(row, veyra::kServiceColDescription, s.displayName);
        list_.SetItemText(row, veyra::kServiceColStatus,
                          stateTexts_[static_cast<size_t>(veyra::ServiceStateTextIndex(s.currentState))]);
        // The cell stays empty for 0, and an empty cell sorts as 0.
        if (s.processId != 0) list_.SetItemText(row, veyra::kServiceColPid, veyra::ServicePidText(s.processId));
        // Start type and group both come from the configuration; when that could not be read, both
        // cells stay empty.
        if (s.startType) {
            list_.SetItemText(row, veyra::kServiceColStartType,
                              startTypeTexts_[static_cast<size_t>(veyra::StartTypeTextIndex(*s.startType))]);
            // A path ending in "svchost.exe -k netsvcs -p" gives "netsvcs -p".
            list_.SetItemText(row, veyra::kServiceColGroup, veyra::ServiceGroupOfBinaryPath(s.binaryPath));
        }
    }
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list_.hwnd(), nullptr, TRUE);
}

// Lets the timer keep running while another tab is shown without asking the service manager about
// rows nobody sees.
bool CServicesView::IsShown() const {
    return theApp().currentView == hwnd_ && ::IsWindowVisible(hwnd_);
}

// The first and last row on screen; a row cut by the bottom edge counts.
std::pair<int, int> CServicesView::RowsInView() const {
    RECT client;
    ::GetClientRect(list_.hwnd(), &client);
    const int count = list_.ItemCount();
    const int top = std::max(ListView_GetTopIndex(list_.hwnd()), 0);
    // The page count covers only whole rows, so the search starts a little too far down and walks
    // back to the first row that meets the client area. With top 10 and 20 whole rows it starts at
    // 31; if row 30 is cut by the edge, 30 is the result. An empty list gives {0, -1}, over which
    // the callers' loops do nothing.
    int last = std::min(count - 1, top + ListView_GetCountPerPage(list_.hwnd()) + 1);
    for (; last >= top; --last) {
        RECT r{}, overlap;
        if (ListView_GetItemRect(list_.hwnd(), last, &r, LVIR_BOUNDS) && ::IntersectRect(&overlap, &r, &client))
            break;
    }
    return {top, last};
}

// Only one status worker runs at a time. Requests made meanwhile collapse into refreshAgain_, so
// three scrolls during one round cost one more round, not three. The kMsgStatusesRead handler ends
// the round.
void CServicesView::RefreshRowsInView() {
    if (!list_.hwnd()) return;
    if (refreshing_) {
        refreshAgain_ = true;
        return;
    }
    const auto [top, last] = RowsInView();
    std::vector<std::wstring> names;
    // The names are copied here because the worker must not ask the list.
    for (int row = top; row <= last; ++row) names.push_back(list_.ItemText(row, veyra::kServiceColName));
    // Must come before refreshing_ is set: without a worker no answer would arrive to clear it.
    if (names.empty()) return;
    refreshing_ = true;
    const HWND view = hwnd_;
    fw::StartWorker([view, names = std::move(names)] {
        auto answers = std::make_unique<StatusAnswers>();
        veyra::ServiceManagerConnection manager;
        if (manager)
            for (const std::wstring& name : names)
                if (const std::optional<veyra::ServiceLiveStatus> live = manager.LiveStatus(name))
                    answers->statuses.emplace_back(name, *live);
        // An empty answer still arrives: it ends the refresh.
        if (::PostMessageW(view, kMsgStatusesRead, 0, reinterpret_cast<LPARAM>(answers.get()))) answers.release();
    });
}

void CServicesView::ApplyStatuses(const std::vector<std::pair<std::wstring, veyra::ServiceLiveStatus>>& statuses) {
    // The rows may have moved (a sort, a scroll) since the question: they are
    // found again by name among the rows on screen now.
    const auto [top, last] = RowsInView();
    for (int row = top; row <= last; ++row) {
        const std::wstring name = list_.ItemText(row, veyra::kServiceColName);
        const auto it = std::find_if(statuses.begin(), statuses.end(),
                                     [&](const auto& answer) { return answer.first == name; });
        // The row came into view after the question, or its status could not be read; it keeps its
        // texts.
        if (it == statuses.end()) continue;
        const veyra::ServiceLiveStatus& live = it->second;
        // Pending states keep the row's old texts until they settle.
        if (live.currentState == SERVICE_RUNNING) {
            list_.SetItemText(row, veyra::kServiceColStatus,
                              stateTexts_[static_cast<size_t>(veyra::ServiceStateTextIndex(SERVICE_RUNNING))]);
            list_.SetItemText(row, veyra::kServiceColPid, std::to_wstring(static_cast<int32_t>(live.processId)));
        } else if (live.currentState == SERVICE_STOPPED) {
            list_.SetItemText(row, veyra::kServiceColStatus,
                              stateTexts_[static_cast<size_t>(veyra::ServiceStateTextIndex(SERVICE_STOPPED))]);
            list_.SetItemText(row, veyra::kServiceColPid, L"");
        }
    }
    // A service whose state changed may match the filter no more.
    if (!filter_.Empty()) Refilter();
}

void CServicesView::ApplyFilter(const veyra::SearchFilter& filter) {
    // Kept because the filter is applied again when the listing arrives and when statuses change.
    filter_ = filter;
    Refilter();
}

void CServicesView::Refilter() {
    // With an empty filter and no rows held back there is nothing to hide or bring back.
    if (!list_.hwnd() || (filter_.Empty() && rowFilter_.HeldCount() == 0)) return;
    const bool clearing = filter_.Empty();
    const CListRowFilter::Outcome outcome = rowFilter_.Apply(list_.hwnd(), filter_);
    // Rows brought back have to be put into the sort order again.
    if (outcome.restored) Sort();
    // The returning rows may have pushed the selected one out of sight.
    if (clearing && outcome.restored) {
        const int selected = list_.SelectedItem();
        if (selected >= 0) ListView_EnsureVisible(list_.hwnd(), selected, FALSE);
    }
    // Turned on only after sorting and scrolling, so the intermediate steps are not painted.
    if (outcome.redrawOff) ::SendMessageW(list_.hwnd(), WM_SETREDRAW, TRUE, 0);
    if (outcome.hidden || outcome.restored) {
        ::InvalidateRect(list_.hwnd(), nullptr, TRUE);
        // The rows on screen now are others: their states are asked for.
        RefreshRowsInView();
    }
    emptyNote_.Show(!filter_.Empty() && list_.ItemCount() == 0);
}

void CServicesView::SortByColumn(int column) {
    if (column < 0 || column >= veyra::kServiceColumnCount) return;
    // Compared before sortColumn_ is overwritten: a new column starts ascending, a second click on
    // the same one turns the order round.
    ascending_ = column != sortColumn_ ? true : !ascending_;
    sortColumn_ = column;
    Sort();
    ::InvalidateRect(list_.header.hwnd(), nullptr, TRUE);
}

// Earlier sorts and filtering move rows, so every row is numbered afresh before its text is taken.
// With PID cells "900", "" and "12" the rows get 0, 1 and 2, and ascending order leaves them as 1,
// 2, 0.
void CServicesView::Sort() {
    SortKeys keys{{}, sortColumn_, ascending_};
    const int count = list_.ItemCount();
    keys.texts.resize(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        item.lParam = row;
        ListView_SetItem(list_.hwnd(), &item);
        keys.texts[static_cast<size_t>(row)] = list_.ItemText(row, sortColumn_);
    }
    // The call returns only when the sort is done, so the keys may live on the stack.
    ListView_SortItems(list_.hwnd(), CompareRows, reinterpret_cast<LPARAM>(&keys));
}

void CServicesView::Layout(int width, int height) {
    if (!list_.hwnd()) return;
    // From (-1, -1) to one pixel past the right edge: the list's border hides
    // behind the view's own.
    const veyra::DpiScale px = fw::DpiScaleOf(hwnd_);
    // At 96 DPI and a height of 600 this is 551: the list is 552 high from -1, and the button
    // spans 565 to 590. In a window shorter than the band the list's height is held at 0.
    const int listBottom = height - px(kListBottomGap);
    fw::PlaceControl(list_.hwnd(), -1, -1, width + 2, std::max(listBottom + 1, 0));
    if (openServices_.hwnd())
        fw::PlaceControl(openServices_.hwnd(), px(kButtonLeft), height - px(kButtonBottomGap), px(kButtonWidth),
                         px(kButtonHeight));
}

void CServicesView::ShowContextMenu() {
    if (ListView_GetSelectedCount(list_.hwnd()) != 1) return;
    const int row = list_.SelectedItem();
    if (row < 0) return;
    // No menu for a service whose status cannot be read; Start and Stop ask
    // for their own rights and say when they are refused.
    veyra::ServiceManagerConnection manager;
    // Asked now, on the window thread, because the row's state text may be older than the last
    // change.
    const std::optional<veyra::ServiceLiveStatus> live =
        manager ? manager.LiveStatus(list_.ItemText(row, veyra::kServiceColName)) : std::nullopt;
    if (!live) return;
    fw::UniqueMenu menu(::LoadMenuW(fw::Application::ResourceInstance(), MAKEINTRESOURCEW(IDR_CONTEXT)));
    // The popup belongs to the loaded menu, which therefore has to live until TrackPopupMenu
    // returns.
    HMENU popup = menu ? ::GetSubMenu(menu.get(), POPUP_CONTEXT_SERVICES) : nullptr;
    if (!popup) return;
    const UINT gray = MF_BYCOMMAND | MF_DISABLED | MF_GRAYED;
    // Paused and pending services take the other branch, so Stop stays enabled for them, but the
    // command then answers kNotApplicable and nothing happens.
    if (live->currentState == SERVICE_STOPPED) {
        ::EnableMenuItem(popup, ID_SERVICES_STOP, gray);
        ::EnableMenuItem(popup, ID_SERVICES_GO_TO_DETAILS, gray);
        ::EnableMenuItem(popup, ID_SERVICES_RESTART, gray);
    } else {
        ::EnableMenuItem(popup, ID_SERVICES_START, gray);
    }
    // The chosen entry arrives at this window as a WM_COMMAND, for the handlers registered in the
    // constructor.
    POINT pt;
    ::GetCursorPos(&pt);
    ::TrackPopupMenu(popup, TPM_LEFTBUTTON, pt.x, pt.y, 0, hwnd_, nullptr);
}

void CServicesView::StartSelected() {
    const int row = list_.SelectedItem();
    if (row < 0) return;
    veyra::ServiceManagerConnection manager;
    // Only a refusal is reported: a service that is not stopped, or cannot be opened for another
    // reason, is passed over silently. The row changes with a later refresh, not here.
    if (manager.Start(list_.ItemText(row, veyra::kServiceColName)) == veyra::ServiceCommandResult::kFailed)
        fw::MessageBoxOver(hwnd_, kStartFailed, MessageBoxCaption().c_str(), MB_ICONWARNING);
}

void CServicesView::StopSelected() {
    const int row = list_.SelectedItem();
    if (row < 0) return;
    veyra::ServiceManagerConnection manager;
    // As with Start, kNotApplicable and kUnavailable show no message; a denied stop right counts
    // as kFailed and does.
    if (manager.Stop(list_.ItemText(row, veyra::kServiceColName)) == veyra::ServiceCommandResult::kFailed)
        fw::MessageBoxOver(hwnd_, kStopFailed, MessageBoxCaption().c_str(), MB_ICONWARNING);
}

void CServicesView::SearchSelectedOnline() {
    const int row = list_.SelectedItem();
    // The description column holds the display name, so the search text is the service name
    // followed by that.
    if (row >= 0)
        veyra::SearchOnline(veyra::ServiceSearchText(list_.ItemText(row, veyra::kServiceColName),
                                                     list_.ItemText(row, veyra::kServiceColDescription)));
}

bool CServicesView::OnNotify(NMHDR& hdr, LRESULT& result) {
    // The header's notifications are accepted beside the list's own, since column clicks come from
    // it.
    if (!list_.hwnd() || (hdr.hwndFrom != list_.hwnd() && hdr.hwndFrom != list_.Header())) return false;
    switch (hdr.code) {
        case HDN_ITEMCLICKW:
        case HDN_ITEMCLICKA:
            SortByColumn(reinterpret_cast<NMHEADERW&>(hdr).iItem);
            return fw::Handled(result);
        case LVN_ENDSCROLL:
            RefreshRowsInView();
            // Not marked as handled, so the notification still gets its usual treatment.
            return false;
        case NM_RCLICK:
            // A right click on the header opens no service menu.
            if (hdr.hwndFrom != list_.hwnd()) return false;
            ShowContextMenu();
            // Handled: no WM_CONTEXTMENU follows, so no second menu.
            result = TRUE;
            return true;
        default:
            return false;
    }
}

bool CServicesView::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_SIZE:
            Layout(LOWORD(lp), HIWORD(lp));
            return CTabView::OnMessage(msg, wp, lp, result);
        case WM_TIMER:
            if (wp != kTimerRefreshRows) return false;
            if (IsShown()) RefreshRowsInView();
            return fw::Handled(result);
        case kMsgListingsRead: {
            // Ownership is taken first, so the listing is freed however this case ends.
            const std::unique_ptr<Listings> listings(reinterpret_cast<Listings*>(lp));
            if (listings) Fill(listings->services);
            // A filter may have been set before the listing arrived, and Fill inserts every row.
            if (listings && !filter_.Empty()) Refilter();
            return fw::Handled(result);
        }
        case kMsgStatusesRead: {
            const std::unique_ptr<StatusAnswers> answers(reinterpret_cast<StatusAnswers*>(lp));
            // Cleared before the answers are applied: ApplyStatuses can refilter and ask for a new
            // refresh, which would otherwise only be noted for later.
            refreshing_ = false;
            if (answers) ApplyStatuses(answers->statuses);
            if (refreshAgain_) {
                // Cleared before the call, not after: if ApplyStatuses has already started a
                // round, RefreshRowsInView sets the flag again, and that request must not be lost.
                refreshAgain_ = false;
                RefreshRowsInView();
            }
            return fw::Handled(result);
        }
        case WM_NOTIFY:
            return OnNotify(*reinterpret_cast<NMHDR*>(lp), result);
        case WM_CONTEXTMENU:
            // Some list controls (Wine's) report a right click on a row only this way.
            if (reinterpret_cast<HWND>(wp) != list_.hwnd()) return false;
            ShowContextMenu();
            return fw::Handled(result);
        case WM_DESTROY:
            ::KillTimer(hwnd_, kTimerRefreshRows);
            return CTabView::OnMessage(msg, wp, lp, result);
        default:
            return CTabView::OnMessage(msg, wp, lp, result);
    }
}
