/*
 * Each command follows the same path: take the name from the record or its row, ask the user, then
 * open the process anew by pid with just the right the change needs. The handle kept in the record
 * serves to tell an ended process, to guard a command or to read the current affinity, not to make
 * the change. Ending one process and ending a whole tree share one routine that separates a
 * process already gone from one that refused, and refusals alone reach the user. The tree command
 * does its asking and ending on a worker thread, so it gathers window data beforehand and takes
 * the table lock for short copies. The affinity dialog keeps its check boxes consistent through
 * its own change notifications, with a flag that stops it from answering itself.
 */
#include "views/details/process_control.h"

#include "app/veyra_app.h"
#include "controls/confirm_box.h"
#include "framework/access_gate.h"
#include "framework/controls.h"
#include "framework/handles.h"
#include "framework/resources.h"
#include "framework/worker.h"
#include "procinfo/process_info.h"
#include "procinfo/process_table.h"
#include "views/details/details_view.h"
#include "views/details/end_refusal.h"
#include "views/details/process_tree.h"
#include "resource.h"

namespace veyra {

namespace {

constexpr ULONG kProcessBasicInformation = 0;
// The exit status of a process that is still running (STATUS_PENDING).
constexpr LONG kStillRunning = 0x103;
// The list's client width less this is the width of its one column.
constexpr int kAffinityColumnMargin = 5;

const wchar_t kPriorityHeading[] = L"Do you want to change  the priority of ";
const wchar_t kPriorityMessage[] =
    L"Changing the priority of certain processes could cause system instability.";
const wchar_t kPriorityOk[] = L"Change priority";
const wchar_t kPriorityFailed[] = L"The operation could not be completed.\nAccess is denied.";
const wchar_t kPriorityFailedCaption[] = L"Unable to Change Priority";

HWND MainWindow() {
    return theApp().mainWindow;
}

std::wstring MainTitle() {
    return fw::WindowText(MainWindow());
}

// Returns a copy taken under the table lock, so callers can keep the name while a box is open
// without holding the lock.
std::wstring NameOf(CDetailsView& view, const RecordRef& record) {
    std::lock_guard lock(view.table().Lock());
    return record->name;
}

// The result can be null when neither source has the function; LiveParentOf tests for that before
// it calls.
NtQueryInformationProcessFn QueryInformationProcess() {
    if (auto query = NtQueryInformationProcessEntry()) return query;
    // Looked up once, on the first call that needs it. ntdll is loaded in every Windows process,
    // so GetModuleHandleW is enough and there is no module reference to release.
    static const auto fallback =
        reinterpret_cast<NtQueryInformationProcessFn>(reinterpret_cast<void*>(
            ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    return fallback;
}

}  // namespace

// Plain text replacement, so percent signs in the name stay as they are: "End %s?" with the name
// "a%sb" gives "End a%sb?". A pattern without "%s" comes back unchanged.
std::wstring FormatWithName(const std::wstring& pattern, const std::wstring& name) {
    std::wstring out = pattern;
    const size_t at = out.find(L"%s");
    if (at != std::wstring::npos) out.replace(at, 2, name);
    return out;
}

// ---- end process ---------------------------------------------------------------

namespace {

// A wait of zero milliseconds only polls: a process handle is signalled once the process has
// ended. A null handle, or a wait that fails, counts as "not known to have ended".
bool HasEnded(HANDLE process) {
    return process && ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
}

// For a process that refused to be ended: whether it had ended already (an
// ended process can still be opened while anyone holds a handle to it, and
// refuses to be ended again).
bool HadEnded(uint32_t pid, HANDLE kept) {
    // The kept handle is asked first because its answer does not depend on the exit code. The
    // query below reads the code, and STILL_ACTIVE is 259, a number a process may also exit with.
    if (HasEnded(kept)) return true;
    fw::UniqueHandle process(fw::OpenProcessWith(PROCESS_QUERY_LIMITED_INFORMATION, pid));
    DWORD code = 0;
    return process && ::GetExitCodeProcess(process.get(), &code) && code != STILL_ACTIVE;
}

// `kept`: a handle with SYNCHRONIZE that tells an ended process, or null.
EndOutcome EndById(uint32_t pid, HANDLE kept) {
    // Checked before the pid is used at all: an ended process needs no request, and asking would
    // only produce a refusal to sort out afterwards.
    if (HasEnded(kept)) return EndOutcome::kGone;
    fw::UniqueHandle process(fw::OpenProcessWith(PROCESS_TERMINATE, pid));
    // The last error has to be read before HadEnded runs, since that makes system calls of its own
    // which can overwrite it.
    if (!process) {
        // An id nobody has any more: the process ended and was cleaned up.
        if (::GetLastError() == ERROR_INVALID_PARAMETER) return EndOutcome::kGone;
        return HadEnded(pid, kept) ? EndOutcome::kGone : EndOutcome::kRefused;
    }
    // TerminateProcess only starts the end and returns without waiting, so kEnded does not mean
    // that the process has already disappeared.
    if (::TerminateProcess(process.get(), kEndedExitCode)) return EndOutcome::kEnded;
    return HadEnded(pid, kept) ? EndOutcome::kGone : EndOutcome::kRefused;
}

}  // namespace

// The record's handle is passed only to recognise a process that has ended; the right to end it
// comes from a new open by pid.
EndOutcome EndRecordProcess(const CProcessRecord& record) {
    return EndById(record.pid, record.handle);
}

EndOutcome EndProcessById(uint32_t pid) {
    return EndById(pid, nullptr);
}

bool RunsElevated() {
    // When the token cannot be opened or queried the answer is false, so the refusal text then
    // carries the hint about running as administrator.
    fw::UniqueHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put())) return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    return ::GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size) &&
           elevation.TokenIsElevated != 0;
}

std::wstring EndRefusedText(const std::vector<std::wstring>& names, bool elevated) {
    return EndRefusedMessage(fw::LoadStr(IDS_END_REFUSED), fw::LoadStr(IDS_END_REFUSED_ADMIN), names,
                             elevated);
}

void ShowEndRefused(HWND owner, const std::vector<std::wstring>& names) {
    // Callers pass their list of refusals unchecked; an empty one means there is nothing to tell.
    if (names.empty()) return;
    HWND main = MainWindow();
    ::MessageBoxW(main ? main : owner, EndRefusedText(names, RunsElevated()).c_str(),
                  MainTitle().c_str(), MB_OK | MB_ICONERROR);
}

void ConfirmAndEnd(HWND owner, const RecordRef& record, const std::wstring& name) {
    HWND main = MainWindow();
    const std::wstring heading = FormatWithName(fw::LoadStr(IDS_END_PROCESS_HEADING), name);
    const int answer =
        ConfirmBox(main ? main : owner, fw::LoadStr(IDS_END_PROCESS_MESSAGE), MainTitle(),
                   MB_OKCANCEL | MB_ICONINFORMATION, fw::LoadStr(IDS_END_PROCESS_OK), L"", heading);
    // Only a refusal is reported. A process that ended by itself while the box was open gives
    // kGone, which is what the user wanted anyway.
    if (answer == IDOK && EndRecordProcess(*record) == EndOutcome::kRefused)
        ShowEndRefused(owner, {name});
}

void EndProcess(CDetailsView& view, const RecordRef& record) {
    ConfirmAndEnd(view.hwnd(), record, NameOf(view, record));
}

// ---- end process tree ----------------------------------------------------------

std::optional<uint32_t> LiveParentOf(uint32_t pid) {
    fw::UniqueHandle process(fw::OpenProcessWith(PROCESS_QUERY_INFORMATION, pid));
    const auto query = QueryInformationProcess();
    if (!process || !query) return std::nullopt;
    ProcessBasicInfo info{};
    ULONG returned = 0;
    // NTSTATUS values below zero are errors and warnings; info is read only after the query has
    // succeeded.
    if (query(process.get(), kProcessBasicInformation, &info, sizeof info, &returned) < 0)
        return std::nullopt;
    // A process that has ended can still be opened while anyone holds a
    // handle to it (the table itself does until it notices); it is no link
    // of the tree any more.
    if (info.exitStatus != kStillRunning) return std::nullopt;
    // The system gives the parent id in a pointer-sized field; process ids fit in 32 bits, so the
    // cast loses nothing.
    return static_cast<uint32_t>(info.inheritedFromUniqueProcessId);
}

std::vector<uint32_t> CollectProcessTree(ProcessTable& table, uint32_t rootPid) {
    std::vector<ProcessLink> links;
    {
        // The block ends the lock before ProcessTreeToEnd starts, because LiveParentOf opens and
        // queries a process for each link and would hold up other users of the table.
        std::lock_guard lock(table.Lock());
        links.reserve(table.Size());
        for (const RecordRef& r : table.Records()) links.push_back({r->pid, r->parentPid});
    }
    return ProcessTreeToEnd(links, rootPid, LiveParentOf);
}

std::vector<uint32_t> TerminateProcessTree(const std::vector<uint32_t>& pids, HANDLE rootHandle) {
    std::vector<uint32_t> refused;
    if (pids.empty()) return refused;
    // Written as i + 1 < size so that the last pid is left out. For {8, 12, 4} the loop ends 8 and
    // 12 by id alone, and 4, the root, follows below with its handle.
    for (size_t i = 0; i + 1 < pids.size(); ++i)
        if (EndProcessById(pids[i]) == EndOutcome::kRefused) refused.push_back(pids[i]);
    // Only the root has a kept handle here, so it alone can be recognised as ended without opening
    // it again.
    if (EndById(pids.back(), rootHandle) == EndOutcome::kRefused) refused.push_back(pids.back());
    return refused;
}

void EndProcessTree(CDetailsView& view, const RecordRef& record) {
    // Read on the window thread: the worker touches windows only by messages.
    const std::wstring heading =
        FormatWithName(fw::LoadStr(IDS_END_TREE_HEADING), NameOf(view, record));
    const std::wstring message = fw::LoadStr(IDS_END_TREE_MESSAGE);
    const std::wstring okText = fw::LoadStr(IDS_END_TREE_OK);
    const std::wstring title = MainTitle();
    HWND main = MainWindow();
    HWND list = view.list().hwnd();
    // The worker keeps the table alive should the window close while its box
    // is open; the record reference keeps the root's handle open.
    std::shared_ptr<ProcessTable> table = view.SharedTable();
    // Everything is captured by value, as this function returns while the box may still be open.
    // The copied record reference is what keeps root->handle valid for the whole run.
    fw::StartWorker([=, root = record] {
        if (ConfirmBox(main, message, title, MB_OKCANCEL | MB_ICONWARNING, okText, L"", heading) !=
            IDOK)
            return;
        ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
        // The tree is collected after the answer, not before the box, so processes that started or
        // ended while the user was deciding are taken into account.
        const std::vector<uint32_t> refused =
            TerminateProcessTree(CollectProcessTree(*table, root->pid), root->handle);
        ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
        std::vector<std::wstring> names;
        {
            // The lock covers just the reading of names and is released before ShowEndRefused,
            // whose box stays open until the user closes it.
            std::lock_guard lock(table->Lock());
            for (uint32_t pid : refused) {
                // The root's name comes from the reference held here, so it is known even if the
                // table has dropped the record. Another pid that is no longer in the table is
                // shown as its number.
                const RecordRef r = pid == root->pid ? root : table->Find(pid);
                names.push_back(r ? r->name : std::to_wstring(pid));
            }
        }
        ShowEndRefused(main, names);
    });
}

// ---- priority ------------------------------------------------------------------

DWORD PriorityClassOfCommand(UINT command) {
    switch (command) {
        case ID_PRIORITY_REALTIME:
            return REALTIME_PRIORITY_CLASS;
        case ID_PRIORITY_HIGH:
            return HIGH_PRIORITY_CLASS;
        case ID_PRIORITY_ABOVE_NORMAL:
            return ABOVE_NORMAL_PRIORITY_CLASS;
        case ID_PRIORITY_NORMAL:
            return NORMAL_PRIORITY_CLASS;
        case ID_PRIORITY_BELOW_NORMAL:
            return BELOW_NORMAL_PRIORITY_CLASS;
        case ID_PRIORITY_LOW:
            return IDLE_PRIORITY_CLASS;
        // 0 is not a valid priority class, so a caller can use it to tell that the command was not
        // a priority one.
        default:
            return 0;
    }
}

bool ApplyPriorityClass(uint32_t pid, DWORD priorityClass) {
    fw::UniqueHandle process(fw::OpenProcessWith(PROCESS_SET_INFORMATION, pid));
    return process && ::SetPriorityClass(process.get(), priorityClass);
}

void ChangePriority(CDetailsView& view, const RecordRef& record, DWORD priorityClass) {
    // Tested before asking, so the user is not made to confirm a change for a record that has no
    // handle.
    if (!record->handle) return;
    // The name is appended, not put in place of a marker, so this heading needs no FormatWithName.
    const std::wstring heading = kPriorityHeading + NameOf(view, record);
    if (ConfirmBox(MainWindow(), kPriorityMessage, MainTitle(), MB_OKCANCEL | MB_ICONINFORMATION,
                   kPriorityOk, L"", heading) != IDOK)
        return;
    if (!ApplyPriorityClass(record->pid, priorityClass))
        fw::MessageBoxOver(view.hwnd(), kPriorityFailed, kPriorityFailedCaption, MB_ICONERROR);
}

// ---- affinity ------------------------------------------------------------------

bool ApplyAffinityMask(uint32_t pid, uint64_t mask) {
    fw::UniqueHandle process(fw::OpenProcessWith(PROCESS_SET_INFORMATION, pid));
    // The mask travels as 64 bits and is cut to pointer size here: a 32-bit build passes only the
    // low 32 bits on.
    return process && ::SetProcessAffinityMask(process.get(), static_cast<DWORD_PTR>(mask));
}

void SetAffinity(CDetailsView& view, const RecordRef& record) {
    // The name is the text of the selected row, not read from the record, so no table lock is
    // needed; with no selection it is empty.
    const int row = view.list().SelectedItem();
    const std::wstring name = row >= 0 ? view.list().ItemText(row, CDetailsView::kColName) : L"";
    int cpus = theApp().systemLoad.logicalProcessorCount.load();
    // Until the Performance tab has measured the machine, ask the system.
    if (cpus <= 0) {
        SYSTEM_INFO info{};
        ::GetSystemInfo(&info);
        cpus = static_cast<int>(info.dwNumberOfProcessors);
    }
    // The dialog borrows the handle and does not close it, so the record has to outlive DoModal.
    CSetAffinityDlg dialog(name, record->handle, record->pid, cpus);
    dialog.DoModal(MainWindow());
}

}  // namespace veyra

// ---- the affinity dialog ---------------------------------------------------------

CSetAffinityDlg::CSetAffinityDlg(std::wstring processName, HANDLE handle, uint32_t pid,
                                 int cpuCount)
    : fw::Dialog(IDD_AFFINITY),
      processName_(std::move(processName)),
      handle_(handle),
      pid_(pid),
      cpuCount_(cpuCount) {}

HWND CSetAffinityDlg::List() const {
    return ::GetDlgItem(hwnd_, IDC_AFFINITY_LIST);
}

veyra::AffinityChecks CSetAffinityDlg::ReadChecks() const {
    HWND list = List();
    const int count = ListView_GetItemCount(list);
    // One entry per row: entry 0 is "<All Processors>" and entry k + 1 is CPU k, the order in
    // which OnInitDialog inserts them.
    veyra::AffinityChecks checks(static_cast<size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i)
        checks[static_cast<size_t>(i)] = ListView_GetCheckState(list, i) != 0;
    return checks;
}

// Callers set updating_ around this call, because each check box set here sends LVN_ITEMCHANGED
// back to the dialog at once.
void CSetAffinityDlg::WriteChecks(const veyra::AffinityChecks& checks) {
    HWND list = List();
    for (size_t i = 0; i < checks.size(); ++i) {
        const int item = static_cast<int>(i);
        // Touching only the boxes that differ avoids needless notifications and repainting.
        if ((ListView_GetCheckState(list, item) != 0) != checks[i])
            ListView_SetCheckState(list, item, checks[i] ? TRUE : FALSE);
    }
    ::EnableWindow(::GetDlgItem(hwnd_, IDOK), veyra::AffinityCanApply(checks));
}

bool CSetAffinityDlg::OnInitDialog() {
    fw::CentreOver(hwnd_, ::GetWindow(hwnd_, GW_OWNER));
    HWND list = List();
    // Inserting rows and setting checks both raise item changes. Until the flag is cleared at the
    // end, OnItemChanged ignores them and no half-filled list is evaluated.
    updating_ = true;
    ::SetWindowTheme(list, L"explorer", nullptr);
    // The check box style has to be on before WriteChecks runs, as the list keeps check states as
    // state images that this style provides.
    ListView_SetExtendedListViewStyleEx(
        list, LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES,
        LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    RECT client{};
    ::GetClientRect(list, &client);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = client.right - client.left - veyra::kAffinityColumnMargin;
    column.pszText = const_cast<wchar_t*>(L"CPU");
    ListView_InsertColumn(list, 0, &column);

    // The list copies the text during the insert, so a temporary string is enough; the const_cast
    // only satisfies the structure, which is also used for reading.
    const auto insert = [list](int index, const std::wstring& text) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = index;
        item.pszText = const_cast<wchar_t*>(text.c_str());
        ListView_InsertItem(list, &item);
    };
    insert(0, L"<All Processors>");
    // CPU numbers start at 0 but rows are shifted by one: with 4 processors, rows 1 to 4 hold "CPU
    // 0" to "CPU 3".
    for (int k = 0; k < cpuCount_; ++k) insert(k + 1, L"CPU " + std::to_wstring(k));

    DWORD_PTR processMask = 0, systemMask = 0;
    // A missing handle or a failed query both give a mask of 0, so the dialog still opens, with no
    // processor taken from the process.
    if (!handle_ || !::GetProcessAffinityMask(handle_, &processMask, &systemMask)) processMask = 0;
    WriteChecks(veyra::ChecksFromAffinityMask(processMask, cpuCount_));

    // The text in the dialog template holds a "$" where the process name belongs. Only the first
    // one is replaced, and a text without it is kept as it is.
    std::wstring text = fw::WindowText(::GetDlgItem(hwnd_, IDC_AFFINITY_TEXT));
    const size_t dollar = text.find(L'$');
    if (dollar != std::wstring::npos) text.replace(dollar, 1, processName_);
    ::SetDlgItemTextW(hwnd_, IDC_AFFINITY_TEXT, text.c_str());
    updating_ = false;
    return true;
}

// The state image sits in bits 12 to 15: 0x1000 is an empty box, 0x2000 a checked one. Checking
// gives an XOR of 0x3000, which passes the mask 0xF000; selecting a checked row, 0x2000 to 0x2003,
// gives 0x0003 and is ignored.
void CSetAffinityDlg::OnItemChanged(const NMLISTVIEW& change) {
    // Only a check box that changed; selection and focus changes do not count.
    if (updating_ || !(change.uChanged & LVIF_STATE) ||
        ((change.uNewState ^ change.uOldState) & LVIS_STATEIMAGEMASK) == 0)
        return;
    // WriteChecks changes further boxes and so causes this method to be entered again; the flag
    // makes those nested calls return at once.
    updating_ = true;
    WriteChecks(veyra::ApplyAffinityCheckChange(ReadChecks(), change.iItem));
    updating_ = false;
}

bool CSetAffinityDlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    if (msg == WM_NOTIFY) {
        const auto& hdr = *reinterpret_cast<const NMHDR*>(lp);
        if (hdr.idFrom == IDC_AFFINITY_LIST && hdr.code == LVN_ITEMCHANGED) {
            OnItemChanged(*reinterpret_cast<const NMLISTVIEW*>(lp));
            return fw::Handled(result);
        }
    }
    return fw::Dialog::OnMessage(msg, wp, lp, result);
}

void CSetAffinityDlg::OnOK() {
    // Enter reaches here even while the button is disabled.
    const veyra::AffinityChecks checks = ReadChecks();
    if (!veyra::AffinityCanApply(checks)) return;
    // Stored before the dialog closes, so the caller can read it through appliedMask() after
    // DoModal; cancelling leaves it at 0.
    appliedMask_ = veyra::AffinityMaskFromChecks(checks);
    // Goes by pid because writing the mask needs PROCESS_SET_INFORMATION, which ApplyAffinityMask
    // asks for itself; handle_ is used only to read.
    veyra::ApplyAffinityMask(pid_, appliedMask_);
    EndDialog(IDOK);
}
