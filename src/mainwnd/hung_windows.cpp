/*
 * Works in two passes over a table the caller keeps between calls, so each hang is told once: the
 * first pass adds new hangs, the second drops entries that have ended.
 */
#include "mainwnd/hung_windows.h"

#include "framework/window.h"

namespace veyra {

void CheckHungWindows(std::map<HWND, DWORD>& table, const std::function<void(DWORD pid, bool hung)>& tell) {
    for (HWND w : fw::TopLevelWindows()) {
        if (::GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) continue;
        if (table.count(w) || !::IsHungAppWindow(w)) continue;
        DWORD pid = 0;
        ::GetWindowThreadProcessId(w, &pid);
        tell(pid, true);
        table[w] = pid;
    }
    for (auto it = table.begin(); it != table.end();) {
        // A destroyed window leaves the table without a `tell(pid, false)`.
        if (!::IsWindow(it->first)) {
            it = table.erase(it);
        } else if (!::IsHungAppWindow(it->first)) {
            tell(it->second, false);
            it = table.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace veyra
