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

// The list's extended styles, and without visual styles a plain border in
// place of the sunken edge.
void SetUpList(CCoolListCtrl& list);

// Shows the machine's totals (CPU, memory, disk, network of the load summary)
// above the four load columns from `firstLoadColumn` on, in the texts
// `format` gives for a column and a percentage. Only a column whose text or
// alarm state changed is drawn again; a column out of view is left alone.
using TotalFormat = std::wstring (*)(int column, double percent);
void ShowHeaderTotals(CCoolListCtrl& list, veyra::ColumnSetting* columns, int firstLoadColumn, TotalFormat format);

}  // namespace process_rows
