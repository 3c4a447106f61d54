/*
 * Shows the log-on programs as rows of a list and runs the row menu's commands on the selected
 * one. Initialize sets up the list and starts a worker, which reads the entries and posts them
 * back as one vector; OnEntries takes it over on the window thread. entries_ owns the entries and
 * keys_ holds the search key of each at the same index, while the rows only point at them. A
 * filter change can therefore rebuild the rows without reading the system again.
 */
#include "views/startup/startup_view.h"

#include "app/messages.h"
#include "app/shell_actions.h"
#include "app/veyra_app.h"
#include "framework/dpi.h"
#include "framework/resources.h"
#include "framework/worker.h"
#include "views/startup/startup_entries.h"

#include <algorithm>

using namespace veyra;

namespace {

// The worker's entries, handed to the window thread; lParam: the vector.
constexpr UINT kMsgStartupEntries = WM_APP + 40;

// The band above the list is lower than on the other heat-map tabs.
constexpr int kHeaderHeight = 45;
// Kept free below the list by Layout.
constexpr int kStripHeight = 49;
constexpr int kMinHeightForHeader = 110;
constexpr int kDefaultColumnWidth = 85;

enum StartupColumn : int { kColName = 0, kColStatus = 1, kColPublisher = 2, kColSource = 3, kColCommand = 4 };

// Status and Source are not named here and keep kDefaultColumnWidth.
constexpr struct {
    int column;
    int width;
} kInitialWidths[] = {{kColName, 200}, {kColCommand, 250}, {kColPublisher, 150}};

}  // namespace

CStartupView::CStartupView() : CTabView(IDD_STARTUP) {
    // The row menu's commands, each on the selected entry.
    auto onEntry = [this](UINT id, std::function<void(const StartupEntry&, int row)> action) {
        // The selection is looked up when the command runs, so without a selected row nothing
        // happens. The action is moved into the handler because the parameter is gone by then.
        OnCommand(id, [this, action = std::move(action)] {
            int row = -1;
            if (const StartupEntry* entry = SelectedEntry(&row)) action(*entry, row);
        });
    };
    onEntry(ID_STARTUP_OPEN_LOCATION, [](const StartupEntry& e, int) { OpenFileLocation(e.path); });
    onEntry(ID_STARTUP_PROPERTIES, [](const StartupEntry& e, int) { ShowFileProperties(e.path); });
    onEntry(ID_STARTUP_SEARCH_ONLINE, [this](const StartupEntry&, int row) { SearchOnline(list_.ItemText(row, kColName)); });
    // This can hold up the window thread while the editor starts. It needs a key path, so
    // OnContextMenu removes the item for folder entries, whose location is a folder.
    onEntry(ID_STARTUP_JUMP_TO_ENTRY, [](const StartupEntry& e, int) { JumpToRegistryEntry(e.location); });
}
CStartupView::~CStartupView() = default;

void CStartupView::Initialize() {
    CVeyraApp& app = theApp();
    if (!list_.AttachTo(hwnd_, IDC_STARTUP_LIST)) return;
    list_.AddExtendedStyle(LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
    ::SetWindowLongPtrW(list_.hwnd(), GWL_STYLE, ::GetWindowLongPtrW(list_.hwnd(), GWL_STYLE) | LVS_SHAREIMAGELISTS);
    if (!app.themeActive) {
        const LONG_PTR ex = ::GetWindowLongPtrW(list_.hwnd(), GWL_EXSTYLE);
        ::SetWindowLongPtrW(list_.hwnd(), GWL_EXSTYLE, ex & ~WS_EX_CLIENTEDGE);
        ::SetWindowLongPtrW(list_.hwnd(), GWL_STYLE, ::GetWindowLongPtrW(list_.hwnd(), GWL_STYLE) | WS_BORDER);
    }
    for (ColumnSetting& c : columns_) {
        c = ColumnSetting{};
        c.width = fw::DpiScaleOf(hwnd_)(kDefaultColumnWidth);
        c.inView = 1;
    }
    list_.InsertColumns(columns_, IDS_STARTUP_COL_FIRST, kColumnCount);
    // The image list belongs to the application; LVS_SHAREIMAGELISTS, set above, keeps the control
    // from destroying it along with itself.
    list_.SetImageList(app.systemImageList);
    list_.headerHeight = kHeaderHeight;
    list_.header.headerHeight = kHeaderHeight;
    for (const auto& w : kInitialWidths) {
        const int width = fw::DpiScaleOf(hwnd_)(w.width);
        list_.SetColumnWidth(w.column, width);
        // columns_ is kept in step with the widths the control really has.
        columns_[w.column].width = width;
    }
    // No column is marked as sorted: the tab does not sort.
    list_.sortColumn = -1;
    RECT client;
    ::GetClientRect(hwnd_, &client);
    Layout(client.right, client.bottom);
    emptyNote_.Create(list_.hwnd(), fw::LoadStr(IDS_SEARCH_NO_MATCH));
    // Started once the list has the columns and images that the rows of OnEntries need.
    StartFilling();
}

void CStartupView::Layout(int width, int height) {
    if (!list_.hwnd()) return;
    const veyra::DpiScale px = fw::DpiScaleOf(hwnd_);
    // Decided first, because the top of the list is taken from the band's height below.
    if (list_.header.hwnd()) list_.header.SetBandShown(height >= px(kMinHeightForHeader));
    const int bottom = height - px(kStripHeight);
    const int top = list_.HeaderBandHeight();
    // The list reaches one pixel past the view on the left and right. At 96 dpi a height of 600
    // gives a bottom of 551, so a band of 45 leaves 506 for the list; a height of 40 gives -9,
    // which the maximum turns into an empty list.
    fw::PlaceControl(list_.hwnd(), -1, top, width + 2, std::max(bottom - top, 0));
    list_.PlaceHeader();
    list_.UpdateColumnsInView();
    ::UpdateWindow(list_.hwnd());
}

// ---- filling ------------------------------------------------------------------------

void CStartupView::StartFilling() {
    // Only the window handle goes to the worker, not the view object, which may be gone when the
    // reading ends.
    HWND view = hwnd_;
    fw::StartWorker([view] {
        // COM (for the shortcuts) is set up and torn down on this thread.
        auto entries = std::make_unique<std::vector<StartupEntry>>(ReadStartupEntries());
        // A successful post hands the vector to the kMsgStartupEntries handler, so it is let go
        // here; after a failed one the pointer still frees it.
        if (::PostMessageW(view, kMsgStartupEntries, 0, reinterpret_cast<LPARAM>(entries.get()))) entries.release();
    });
}

void CStartupView::OnEntries(std::unique_ptr<std::vector<StartupEntry>> entries) {
    if (!list_.hwnd() || !entries) return;
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, FALSE, 0);
    for (StartupEntry& e : *entries) AddEntry(std::move(e));
    // Entries that come while a filter is set show only when they match.
    if (!filter_.Empty()) ShowMatchingEntries(nullptr);
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(hwnd_, nullptr, TRUE);
    ::InvalidateRect(list_.hwnd(), nullptr, TRUE);
    filled_ = true;
    // On the first fill ShowMatchingEntries ran while filled_ was still false and kept the note
    // hidden, so it is decided again here.
    if (!filter_.Empty()) emptyNote_.Show(list_.ItemCount() == 0);
}

void CStartupView::AddEntry(StartupEntry entry) {
    // Each entry gets its own allocation, so the address its row holds stays valid when entries_
    // grows.
    auto owned = std::make_unique<StartupEntry>(std::move(entry));
    InsertEntryRow(*owned);
    // The status cell stays empty: entries cannot be switched off here.
    keys_.push_back(BuildSearchKey({owned->name, owned->publisher, L"", owned->command}));
    // Must stay paired with the push to keys_, as ShowMatchingEntries reads both with one index.
    entries_.push_back(std::move(owned));
}

int CStartupView::InsertEntryRow(const StartupEntry& entry) {
    auto row = std::make_unique<ProcessRow>();
    row->category = 0;
    row->rowKind = 2;  // not expandable
    row->rowIcon = entry.iconIndex;
    // The row does not own the entry; SelectedEntry casts the pointer back to const.
    row->item = const_cast<StartupEntry*>(&entry);
    const int at = list_.InsertRow(list_.ItemCount(), std::move(row), entry.name);
    // ShowMatchingEntries takes a negative index as no row to select.
    if (at < 0) return at;
    list_.SetCellText(at, kColCommand, entry.command);
    list_.SetCellText(at, kColSource, entry.source);
    list_.SetCellText(at, kColPublisher, entry.publisher);
    return at;
}

void CStartupView::ApplyFilter(const SearchFilter& filter) {
    // Read before filter_ is overwritten: going from a set filter to an empty one must still
    // rebuild the list to bring hidden rows back.
    const bool wasFiltering = !filter_.Empty();
    filter_ = filter;
    if (!wasFiltering && filter_.Empty()) return;
    // The filter is already stored, so OnEntries can apply it later.
    if (!list_.hwnd()) return;
    // The pointer leads into entries_, not into a row, so it outlives the deletion of the rows.
    ShowMatchingEntries(SelectedEntry());
}

void CStartupView::ShowMatchingEntries(const StartupEntry* selected) {
    // A handful of entries, read once: the list is simply built again, in
    // the order they were read.
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, FALSE, 0);
    list_.DeleteAllItems();
    int selectedRow = -1;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (!filter_.Matches(keys_[i])) continue;
        const int row = InsertEntryRow(*entries_[i]);
        // Compared by address, since both Run keys may hold a value of the same name.
        if (entries_[i].get() == selected) selectedRow = row;
    }
    if (selectedRow >= 0) {
        ListView_SetItemState(list_.hwnd(), selectedRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(list_.hwnd(), selectedRow, FALSE);
    }
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list_.hwnd(), nullptr, TRUE);
    // Until filled_ is set, an empty list may only mean that the worker is still reading.
    emptyNote_.Show(!filter_.Empty() && filled_ && list_.ItemCount() == 0);
}

// ---- menu and commands -------------------------------------------------------------------

const StartupEntry* CStartupView::SelectedEntry(int* rowOut) const {
    const int row = list_.SelectedItem();
    // Written even when null is returned.
    if (rowOut) *rowOut = row;
    const ProcessRow* data = row >= 0 ? list_.Row(row) : nullptr;
    return data ? static_cast<const StartupEntry*>(data->item) : nullptr;
}

void CStartupView::OnContextMenu() {
    int row = -1;
    if (!SelectedEntry(&row)) return;
    // Loaded anew each time, so removing an item affects this showing only. The popup is part of
    // this menu and must not outlive it.
    fw::UniqueMenu menu(::LoadMenuW(fw::Application::ResourceInstance(), MAKEINTRESOURCEW(IDR_CONTEXT)));
    HMENU popup = menu ? ::GetSubMenu(menu.get(), POPUP_CONTEXT_STARTUP) : nullptr;
    if (!popup) return;
    // Entries cannot be switched off: "Disable" is there but never offered.
    ::EnableMenuItem(popup, ID_STARTUP_DISABLE, MF_BYCOMMAND | MF_DISABLED | MF_GRAYED);
    if (list_.ItemText(row, kColSource) != kStartupSourceRegistry)
        ::DeleteMenu(popup, ID_STARTUP_JUMP_TO_ENTRY, MF_BYCOMMAND);
    // The choice reaches hwnd_ as WM_COMMAND and so the handlers set in the constructor.
    POINT pt;
    ::GetCursorPos(&pt);
    ::TrackPopupMenu(popup, TPM_LEFTBUTTON, pt.x, pt.y, 0, hwnd_, nullptr);
}

bool CStartupView::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_SIZE:
            Layout(LOWORD(lp), HIWORD(lp));
            return CTabView::OnMessage(msg, wp, lp, result);
        case WM_NOTIFY: {
            const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
            if (hdr->hwndFrom == list_.hwnd() && hdr->code == NM_RCLICK) {
                OnContextMenu();
                return fw::Handled(result);
            }
            return CTabView::OnMessage(msg, wp, lp, result);
        }
        case kMsgStartupEntries:
            // Takes back the ownership the worker released, so the vector is freed even when
            // OnEntries returns early.
            OnEntries(std::unique_ptr<std::vector<StartupEntry>>(reinterpret_cast<std::vector<StartupEntry>*>(lp)));
            return fw::Handled(result);
        // The list and its header ask for expansion, sorting and the column
        // menu; this tab has none of them.
        case kMsgToggleExpand:
        case kMsgHeaderSort:
        case kMsgHeaderMenu:
        case kMsgRowClicked:
            return fw::Handled(result);
        default:
            return CTabView::OnMessage(msg, wp, lp, result);
    }
}
