// The Details commands that change a running process: end it, end its tree,
// change its priority class, restrict its processors. Each acts on the record
// of the selected row.
#pragma once

#include "framework/dialog.h"
#include "procinfo/process_record.h"
#include "views/details/affinity_logic.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CDetailsView;
class ProcessTable;

namespace veyra {

// The exit code of every process this program ends.
inline constexpr UINT kEndedExitCode = 4;

// Asks, then ends the process. A process that cannot be ended is named in a
// box that says so; otherwise the row goes when the enumeration misses it.
void EndProcess(CDetailsView& view, const RecordRef& record);

// Asks on a worker thread of its own, then ends every descendant in
// ascending pid order and the process itself last; the processes that could
// not be ended are named in one box.
void EndProcessTree(CDetailsView& view, const RecordRef& record);

enum class EndOutcome {
    kEnded,    // the system took the request
    kGone,     // the process had ended already
    kRefused,  // the right to end it was refused, or the end itself
};

// Ends the record's process with kEndedExitCode. The record's handle has no
// right to end (asking for one with it would cost the handle for every
// process of another user), so the right is asked for now, by id: while the
// record's handle is open the id cannot pass to another process.
EndOutcome EndRecordProcess(const CProcessRecord& record);
// The same for a process known only by its id.
EndOutcome EndProcessById(uint32_t pid);

// Whether this program runs with an elevated token.
bool RunsElevated();

// The text of the box that tells which processes could not be ended, with
// the hint that running as administrator could help when `elevated` is false.
std::wstring EndRefusedText(const std::vector<std::wstring>& names, bool elevated);
// Shows that box (caption: the main window's title), owned by the main
// window, or by `owner` where there is none. Any thread.
void ShowEndRefused(HWND owner, const std::vector<std::wstring>& names);

// Asks with the confirmation box, ends the process and tells a refusal: the
// End task of the Processes and Users tabs.
void ConfirmAndEnd(HWND owner, const RecordRef& record, const std::wstring& name);

// The priority class a menu command sets, or 0 for other commands.
DWORD PriorityClassOfCommand(UINT command);

// Asks, then sets the priority class; a failure is shown in an English box
// owned by the view. Nothing happens for a record without a handle.
void ChangePriority(CDetailsView& view, const RecordRef& record, DWORD priorityClass);

// Runs the affinity dialog for the record.
void SetAffinity(CDetailsView& view, const RecordRef& record);

// ---- the system calls behind the commands, also used by the tests ----------

// The live parent of a process (opened for PROCESS_QUERY_INFORMATION), or
// nothing when it cannot be opened or queried, or has ended.
std::optional<uint32_t> LiveParentOf(uint32_t pid);

// The pids End process tree ends for `rootPid`, descendants first, root
// last. The table is locked only while its parent links are copied: the live
// queries run after.
std::vector<uint32_t> CollectProcessTree(ProcessTable& table, uint32_t rootPid);

// Ends every pid but the last by opening it, and the last (the root) as
// EndRecordProcess does, given the root's record handle. Returns the pids
// whose end was refused, in the order tried.
std::vector<uint32_t> TerminateProcessTree(const std::vector<uint32_t>& pids, HANDLE rootHandle);

bool ApplyPriorityClass(uint32_t pid, DWORD priorityClass);
bool ApplyAffinityMask(uint32_t pid, uint64_t mask);

// "your text" with its first "%s" replaced by `name`; the name is not read
// as a format.
std::wstring FormatWithName(const std::wstring& pattern, const std::wstring& name);

}  // namespace veyra

// Which processors a process may run on: "<All Processors>" and one check
// box per logical processor. OK applies the mask, silently.
class CSetAffinityDlg : public fw::Dialog {
public:
    // `handle` is used to read the current mask, `pid` to write the new one.
    CSetAffinityDlg(std::wstring processName, HANDLE handle, uint32_t pid, int cpuCount);

    // The mask OK applied, for the caller's interest; 0 when cancelled.
    uint64_t appliedMask() const { return appliedMask_; }

protected:
    bool OnInitDialog() override;
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    void OnOK() override;

private:
    HWND List() const;
    veyra::AffinityChecks ReadChecks() const;
    void WriteChecks(const veyra::AffinityChecks& checks);
    void OnItemChanged(const NMLISTVIEW& change);

    std::wstring processName_;
    HANDLE handle_;
    uint32_t pid_;
    int cpuCount_;
    bool updating_ = false;
    uint64_t appliedMask_ = 0;
};
