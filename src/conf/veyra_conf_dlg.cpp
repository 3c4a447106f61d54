/*
 * Runs the preferences dialog: it loads the settings file beside the program, shows the graph
 * colours in a list, lets a double-click edit one colour, and writes the file back. Edits go to
 * `rowColors_`, to whose elements the list items point, and reach `record` only in Save. After a
 * successful write Save posts a message to a window of the parent process so that it rereads the
 * file. OnInitDialog fixes the order: the settings are loaded before the list is filled, and the
 * list is attached before the first layout.
 */
#include "conf/veyra_conf_dlg.h"

#include "conf/color_sel_dlg.h"
#include "conf/conf_colors.h"
#include "conf/conf_messages.h"
#include "conf_resource.h"
#include "framework/app.h"
#include "framework/dpi.h"
#include "framework/file_io.h"

#include <vector>

namespace {

const wchar_t kProgramName[] = L"VeyraConf";

// The size of the whole window including its borders, which is what Place later passes back to
// SetWindowPos.
SIZE WindowSize(HWND hwnd) {
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    return {r.right - r.left, r.bottom - r.top};
}

void Place(HWND hwnd, const veyra::Rect32& r) {
    ::SetWindowPos(hwnd, nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

// Returns 0 when the id can't be found, which FindParentProcessWindow takes to mean no parent.
DWORD ParentProcessId() {
    // The documented 48-byte basic information of a 64-bit process; the
    // parent's id is its last field.
    struct BasicInformation {
        LONG exitStatus;
        void* pebBaseAddress;
        ULONG_PTR affinityMask;
        LONG basePriority;
        ULONG_PTR uniqueProcessId;
        ULONG_PTR inheritedFromUniqueProcessId;
    };
    // Each LONG is followed by four bytes of padding, so the six fields take eight bytes apiece. A
    // 32-bit build stops here instead of reading the parent's id from the wrong offset.
    static_assert(sizeof(BasicInformation) == 48);
    using QueryFn = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
    // The module is already loaded in the process and this call adds no reference, so there is
    // nothing to free.
    HMODULE ntdll = ::GetModuleHandleW(L"NTDLL.DLL");
    auto query = ntdll ? reinterpret_cast<QueryFn>(reinterpret_cast<void*>(
                             ::GetProcAddress(ntdll, "NtQueryInformationProcess")))
                       : nullptr;
    if (!query) return 0;
    BasicInformation info{};
    ULONG got = 0;
    // Information class 0 is the basic information, and a negative status means failure.
    if (query(::GetCurrentProcess(), 0, &info, sizeof info, &got) < 0) return 0;
    return static_cast<DWORD>(info.inheritedFromUniqueProcessId);
}

// A write that succeeds but stores fewer bytes than asked for counts as a failure.
bool WriteAll(HANDLE file, const std::vector<uint8_t>& bytes) {
    DWORD wrote = 0;
    return ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) &&
           wrote == bytes.size();
}

// First the way Veyra writes the file, so a failed write never leaves half a
// file. A reader that has the file open at that moment (the task manager
// rereading it after the previous Apply) makes the replacement fail, but not a
// rewrite in place that shares the file with it; such a reader sees at worst a
// short file, which no reader takes for a valid one.
bool WriteSettingsFile(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    if (fw::WriteFileReplacing(path, bytes)) return true;
    // A read-only file is the user's choice, not a reader in the way.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // If the attributes can't be read, for example because the file doesn't exist yet, the rewrite
    // below is still tried.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
    // CREATE_ALWAYS empties an existing file at once, so a write that fails after this point has
    // already lost the old content. That is why this is only the second attempt.
    fw::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && WriteAll(file.get(), bytes);
}

}  // namespace

// Replaces the file name and keeps the folder: C:\Tools\VeyraConf.exe gives C:\Tools\Veyra.CFG.
std::wstring SettingsPathBeside(const std::wstring& exePath) {
    const size_t slash = exePath.find_last_of(L'\\');
    return (slash == std::wstring::npos ? std::wstring() : exePath.substr(0, slash)) + L"\\Veyra.CFG";
}

// Walks the top-level windows from the top of the Z order and returns the first visible one that
// belongs to the parent process and isn't a tool window. A null result is normal, for instance
// when the parent shows no window; Save then sends no message.
HWND FindParentProcessWindow() {
    const DWORD parent = ParentProcessId();
    if (parent == 0) return nullptr;
    for (HWND w = ::GetWindow(::GetDesktopWindow(), GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(w) || (::GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOOLWINDOW)) continue;
        DWORD pid = 0;
        ::GetWindowThreadProcessId(w, &pid);
        if (pid == parent) return w;
    }
    return nullptr;
}

CVeyraConfDlg::CVeyraConfDlg() : fw::Dialog(IDD_VEYRACONF_DIALOG) {
    // Apply saves and leaves the dialog open, whereas OnOK saves and closes it.
    OnCommand(IDC_APPLY, [this] { Save(); });
}
CVeyraConfDlg::~CVeyraConfDlg() = default;

bool CVeyraConfDlg::OnInitDialog() {
    HINSTANCE inst = fw::Application::ResourceInstance();
    bigIcon_.reset(static_cast<HICON>(::LoadImageW(inst, MAKEINTRESOURCEW(IDR_CONF_MAINFRAME), IMAGE_ICON,
                                                   ::GetSystemMetrics(SM_CXICON),
                                                   ::GetSystemMetrics(SM_CYICON), 0)));
    smallIcon_.reset(static_cast<HICON>(::LoadImageW(inst, MAKEINTRESOURCEW(IDR_CONF_MAINFRAME),
                                                     IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                                     ::GetSystemMetrics(SM_CYSMICON), 0)));
    ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_.get()));
    ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.get()));

    wchar_t exe[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, exe, MAX_PATH);
    // LoadSettings and Save both use this path, so it has to be set before either of them runs.
    settingsPath = SettingsPathBeside(exe);
    LoadSettings();
    taskManagerWindow = FindParentProcessWindow();
    FillList();

    RECT client;
    ::GetClientRect(hwnd_, &client);
    // Layout does nothing until the list is attached, so any WM_SIZE that came earlier had no
    // effect and the first arrangement is made here.
    Layout(client.right, client.bottom);
    return true;
}

void CVeyraConfDlg::LoadSettings() {
    const auto bytes = fw::ReadFileBytes(settingsPath, veyra::kSettingsFileSize);
    // A file that can't be read and one that can't be parsed end the same way, with the message
    // and the defaults.
    const auto parsed = bytes ? veyra::ParseSettings(*bytes) : std::nullopt;
    if (parsed) {
        record = *parsed;
        return;
    }
    ::MessageBoxW(hwnd_, L":(", kProgramName, MB_OK);
    // Without a usable file the defaults stand in, so Apply writes a valid file
    // with the colours of a first start rather than a record of zeroes.
    record = veyra::MakeDefaultSettings();
}

void CVeyraConfDlg::FillList() {
    list_.AttachDlgItem(hwnd_, IDC_COLOR_LIST);
    ListView_SetExtendedListViewStyleEx(list_.hwnd(),
                                        LVS_EX_FLATSB | LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT,
                                        LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT);
    for (int column = 0; column < veyra::kConfColumnCount; ++column) {
        const auto& info = veyra::ConfColumnAt(column);
        // The caption widths are scaled here because the table holds them unscaled.
        list_.InsertColumn(column, info.caption, fw::DpiScaleOf(hwnd_)(info.width), LVCFMT_LEFT);
    }
    for (int row = 0; row < veyra::kConfRowCount; ++row) {
        // The list shows and edits this copy. Each item carries the address of its element, which
        // EditColor casts back, so the elements must not move while the list has items.
        rowColors_[static_cast<size_t>(row)] = record.graphColors[row];
        list_.InsertItem(row, veyra::ConfRowName(row), -1,
                         reinterpret_cast<LPARAM>(&rowColors_[static_cast<size_t>(row)]));
        // Starts at 1 because InsertItem has already set the text of column 0.
        for (int column = 1; column < veyra::kConfColumnCount; ++column)
            list_.SetItemText(row, column, veyra::ConfCellText(rowColors_[static_cast<size_t>(row)], column));
    }
    ::SendDlgItemMessageW(hwnd_, IDC_SINGLE_INSTANCE, BM_SETCHECK,
                          record.singleInstance ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool CVeyraConfDlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_NOTIFY: {
            const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
            // Other notifications, and double-clicks from other controls, go on to the base class.
            // The structure is read as NMITEMACTIVATE only after the sender and the code match.
            if (hdr->hwndFrom != list_.hwnd() || hdr->code != NM_DBLCLK) break;
            const auto* item = reinterpret_cast<const NMITEMACTIVATE*>(lp);
            EditColor(item->iItem, item->iSubItem);
            return fw::Handled(result);
        }
        case WM_SIZE:
            Layout(LOWORD(lp), HIWORD(lp));
            return fw::Handled(result);
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lp);
            // Windows asks for this limit in pixels while the window is being resized, so the 96
            // DPI constants are scaled to the window's current DPI.
            info->ptMinTrackSize = {fw::DpiScaleOf(hwnd_)(veyra::kConfMinTrackWidth),
                                    fw::DpiScaleOf(hwnd_)(veyra::kConfMinTrackHeight)};
            return fw::Handled(result);
        }
        case WM_PAINT:
            // A window that isn't minimized is left to the base class, so PaintIconic has to
            // return before it opens a paint DC.
            if (PaintIconic()) return fw::Handled(result);
            break;
        default:
            break;
    }
    return fw::Dialog::OnMessage(msg, wp, lp, result);
}

bool CVeyraConfDlg::PaintIconic() {
    if (!::IsIconic(hwnd_)) return false;
    fw::PaintDc dc(hwnd_);
    RECT client;
    ::GetClientRect(hwnd_, &client);
    // Adding 1 before halving rounds an odd gap up: a client width of 101 and an icon width of 32
    // give 35.
    const int cx = ::GetSystemMetrics(SM_CXICON), cy = ::GetSystemMetrics(SM_CYICON);
    ::SendMessageW(hwnd_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.get()), 0);
    ::DrawIcon(dc.get(), (client.right - cx + 1) / 2, (client.bottom - cy + 1) / 2, bigIcon_.get());
    return true;
}

// Opens the editor on one cell and stores the result in the row's working copy, so nothing reaches
// the file before Save. A double-click below the last row gives row -1 and is ignored. For column
// 0 StoreEditorColor returns false, and the cell text stays as it is.
void CVeyraConfDlg::EditColor(int row, int column) {
    if (row < 0) return;
    auto* colors = reinterpret_cast<veyra::GraphColors*>(list_.ItemData(row));
    if (!colors) return;
    const veyra::ArgbBytes start = veyra::EditorColorForColumn(*colors, column);
    CColorSelDlg dialog(start.alpha, start.red, start.green, start.blue);
    if (dialog.DoModal(hwnd_) != IDOK) return;
    const veyra::ArgbBytes picked{dialog.alpha, dialog.red, dialog.green, dialog.blue};
    if (veyra::StoreEditorColor(*colors, column, picked))
        list_.SetItemText(row, column, veyra::ConfCellText(*colors, column));
}

// Gathers the rows and the check box into `record` and writes it as a whole. Fields that the
// dialog doesn't show keep the values they were loaded with.
void CVeyraConfDlg::Save() {
    for (int row = 0; row < veyra::kConfRowCount; ++row)
        record.graphColors[row] = rowColors_[static_cast<size_t>(row)];
    record.singleInstance =
        ::SendDlgItemMessageW(hwnd_, IDC_SINGLE_INSTANCE, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
    record.magic = veyra::kSettingsMagic;
    // The message must follow the write, because the receiver answers it by rereading the file.
    // After a failed write there is nothing new to read, so none is posted.
    if (!WriteSettingsFile(settingsPath, veyra::SerializeSettings(record))) return;
    // Posting returns at once, so a busy task manager can't hold up this dialog.
    if (taskManagerWindow) ::PostMessageW(taskManagerWindow, veyra::kMsgReloadTaskManagerColors, 0, 0);
}

void CVeyraConfDlg::OnOK() {
    Save();
    EndDialog(IDOK);
}

void CVeyraConfDlg::Layout(int width, int height) {
    HWND ok = ::GetDlgItem(hwnd_, IDOK);
    HWND picture = ::GetDlgItem(hwnd_, IDC_CONF_PICTURE);
    if (!ok || !list_.hwnd()) return;  // sizes before the controls are set up
    // The sizes are measured from the controls on each call, not stored. OK sets the size for all
    // three buttons and the picture keeps its own, so repeated layouts don't change them.
    const SIZE button = WindowSize(ok);
    const SIZE pictureSize = WindowSize(picture);
    const veyra::ConfLayout l =
        veyra::LayoutConfDialog(width, height, button.cx, button.cy, pictureSize.cx, pictureSize.cy,
                                fw::WindowDpi(hwnd_));
    Place(::GetDlgItem(hwnd_, IDCANCEL), l.cancel);
    Place(ok, l.ok);
    Place(::GetDlgItem(hwnd_, IDC_APPLY), l.apply);
    Place(list_.hwnd(), l.list);
    Place(picture, l.picture);
    ::InvalidateRect(hwnd_, nullptr, TRUE);
}
