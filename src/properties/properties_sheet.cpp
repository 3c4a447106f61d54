/*
 * Builds a process's property sheet and runs it on a worker thread. Open hands the record and the
 * table to the worker, which constructs the sheet with its five pages and runs it. OnCreated then
 * adjusts the finished window and sizes it, and Layout places the tab control, the buttons and the
 * pages. OnMessage repeats Layout after each event that can resize the sheet or bring up a page
 * the sheet has placed by itself.
 */
#include "properties/properties_sheet.h"

#include "app/veyra_app.h"
#include "framework/com.h"
#include "framework/dpi.h"
#include "framework/resources.h"
#include "framework/worker.h"
#include "resource.h"

#include <cwchar>

namespace {

// Around the tab control, and the strip for OK and Cancel below it.
constexpr int kMargin = 12;
constexpr int kButtonStrip = 30;
constexpr int kButtonTop = 10;
constexpr int kButtonGap = 6;
constexpr UINT kApplyButton = 0x3021;  // the sheet's Apply Now button

// Returns a copy made under the table's lock, so the caption can be built after the lock is
// released.
std::wstring RecordName(const RecordRef& record, const std::shared_ptr<ProcessTable>& table) {
    std::lock_guard lock(table->Lock());
    return record->name;
}

int32_t RecordIconIndex(const RecordRef& record, const std::shared_ptr<ProcessTable>& table) {
    std::lock_guard lock(table->Lock());
    return record->iconIndex;
}

}  // namespace

// The parameter is copied into record_, not moved, because the pages initialised after it still
// read it.
CModelessPropertySheet::CModelessPropertySheet(RecordRef record,
                                               std::shared_ptr<ProcessTable> table)
    : fw::PropertySheet(Caption(RecordName(record, table), record->pid)),
      record_(record),
      iconIndex_(RecordIconIndex(record, table)),
      image_(record, table),
      performance_(record),
      modules_(record->pid),
      handles_(record->pid),
      threads_(record->pid) {
    addTemplateStyle =
        WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT | DS_3DLOOK;
    // The order of these calls is the order of the tabs.
    AddPage(image_);
    AddPage(performance_);
    AddPage(modules_);
    AddPage(handles_);
    AddPage(threads_);
}

std::wstring CModelessPropertySheet::Caption(const std::wstring& name, uint32_t pid) {
    return name + L" : " + std::to_wstring(pid) + L"  " + fw::LoadStr(IDS_PROPERTIES);
}

// The lambda owns both references, so record and table stay alive on the worker even if the caller
// drops its own. A missing record or table opens nothing.
void CModelessPropertySheet::Open(RecordRef record, std::shared_ptr<ProcessTable> table) {
    if (!record || !table) return;
    fw::StartWorker([record = std::move(record), table = std::move(table)] {
        // The shell's icon and file queries want an apartment on this thread.
        fw::ComApartment com;
        // Declared after the COM apartment, so the sheet and its pages are destroyed before the
        // apartment is left.
        CModelessPropertySheet sheet(record, table);
        sheet.Run(::GetDesktopWindow());
    });
}

void CModelessPropertySheet::OnCreated() {
    HMENU system = ::GetSystemMenu(hwnd_, FALSE);
    ::AppendMenuW(system, MF_STRING, SC_MINIMIZE, L"Minimize");
    ::AppendMenuW(system, MF_STRING, SC_MAXIMIZE, L"Maximize");
    ::SetWindowLongPtrW(
        hwnd_, GWL_STYLE,
        ::GetWindowLongPtrW(hwnd_, GWL_STYLE) | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME);

    // Without the application object or its image list the window keeps its default icon.
    if (CVeyraApp* app = dynamic_cast<CVeyraApp*>(fw::Application::Current());
        app && app->systemImageList)
        smallIcon_.reset(::ImageList_GetIcon(app->systemImageList, iconIndex_, ILD_NORMAL));
    // WM_SETICON does not take ownership, so smallIcon_ has to keep the icon for as long as the
    // window uses it.
    if (smallIcon_)
        ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.get()));

    ::ShowWindow(::GetDlgItem(hwnd_, kApplyButton), SW_HIDE);
    ::ShowWindow(::GetDlgItem(hwnd_, IDHELP), SW_HIDE);

    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const veyra::DpiScale px = fw::DpiScaleOf(hwnd_);
    const int width = px(kWidth), height = px(kHeight);
    // Centres in the work area, not the whole screen: at 96 DPI a work area 1920 wide starting at
    // 0 gives x = (1920 - 550) / 2 = 685.
    const int x = work.left + (work.right - work.left - width) / 2;
    const int y = work.top + (work.bottom - work.top - height) / 2;
    ::SetWindowPos(hwnd_, nullptr, x, y, width, height, SWP_NOZORDER | SWP_FRAMECHANGED);
    Layout();
}

void CModelessPropertySheet::Layout() {
    RECT client;
    ::GetClientRect(hwnd_, &client);
    const veyra::DpiScale px = fw::DpiScaleOf(hwnd_);
    const int margin = px(kMargin);
    const RECT area{client.left + margin, client.top + margin, client.right - margin,
                    client.bottom - margin - px(kButtonStrip)};
    HWND tab = TabControl();
    fw::PlaceControl(tab, area.left, area.top, area.right - area.left, area.bottom - area.top);

    // OK at the right edge of the tab control, Cancel to its left.
    int right = area.right;
    // Goes from right to left: with buttons 75 wide at 96 DPI, Cancel's right edge lies 75 + 6 =
    // 81 pixels left of OK's.
    for (int id : {IDOK, IDCANCEL}) {
        HWND button = ::GetDlgItem(hwnd_, id);
        if (!button) continue;
        RECT r;
        ::GetWindowRect(button, &r);
        const int w = r.right - r.left;
        fw::PlaceControl(button, right - w, area.bottom + px(kButtonTop), w, r.bottom - r.top);
        right -= w + px(kButtonGap);
    }

    // The rectangle starts in the tab control's own coordinates, is shrunk to the area below the
    // tabs, and is then shifted into the sheet's, because the pages are children of the sheet.
    RECT page{0, 0, area.right - area.left, area.bottom - area.top};
    TabCtrl_AdjustRect(tab, FALSE, &page);
    ::OffsetRect(&page, area.left, area.top);
    for (int i = 0; i < static_cast<int>(pages().size()); ++i) {
        HWND pageWindow = PropSheet_IndexToHwnd(hwnd_, i);
        if (!pageWindow) continue;  // not shown yet, so not made yet
        fw::PlaceControl(pageWindow, page.left, page.top, page.right - page.left, page.bottom - page.top);
    }
    if (HWND current = PropSheet_GetCurrentPageHwnd(hwnd_)) ::ShowWindow(current, SW_SHOW);
}

bool CModelessPropertySheet::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_SIZE:
            // The default handling comes first, so that Layout has the last word on where things
            // stand.
            result = Default(msg, wp, lp);
            Layout();
            return true;
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lp);
            // The scale is read on each request, so the minimum follows the DPI the window has
            // now.
            info->ptMinTrackSize = {fw::DpiScaleOf(hwnd_)(kWidth), fw::DpiScaleOf(hwnd_)(kHeight)};
            return fw::Handled(result);
        }
        case WM_NOTIFY:
            // A page shown for the first time is placed by the sheet at its
            // template size; stretch it like the others.
            if (reinterpret_cast<NMHDR*>(lp)->code != static_cast<UINT>(TCN_SELCHANGE))
                return false;
            result = Default(msg, wp, lp);
            Layout();
            return true;
        // A page chosen by message may also be made at this moment, so it needs the same
        // stretching as one chosen by a click.
        case PSM_SETCURSEL:
        case PSM_SETCURSELID:
            result = Default(msg, wp, lp);
            Layout();
            return true;
        default:
            return false;
    }
}
