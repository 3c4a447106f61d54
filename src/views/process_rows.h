// What the Processes and Users tabs do alike with the process rows of their
// grouped lists: the row menu's expand item, ending a row's process after
// asking, going to it on the Details tab, and the machine's totals above the
// load columns.
#pragma once

#include "app/settings_record.h"
#include "framework/win.h"
#include "procinfo/process_record.h"

#include <string>

class CCoolListCtrl;
class CDetailsView;

namespace process_rows {

// Labels the expand item of a row menu "展开" or, for an expanded row, "收起",
// and makes it the menu's default (bold) item. Relabelling an item clears its
// default state, so the default is set after the text.
void SetExpandItem(HMENU menu, UINT id, bool expanded);

// The confirmation box before ending `record`'s process, owned by the main
// window; on OK the process is ended with the exit code of an ended task.
void EndProcessAfterAsking(HWND fallbackOwner, const RecordRef& record, const std::wstring& imageName);

// Selects the Details row of `pid`, scrolls it into view and switches to the
// Details tab as a click on the tab would.
void GoToDetails(CDetailsView* details, uint32_t pid);

// Shows one load column's total in the list's header band: `text` (cut to
// what the band holds) and the value that colours it. Only a column whose
// text or alarm state changed is drawn again.
void ShowHeaderTotal(CCoolListCtrl& list, veyra::ColumnSetting& column, int index, const std::wstring& text,
                     double percent);

}  // namespace process_rows
