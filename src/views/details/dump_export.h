// The two Details commands that write files: a memory dump of the selected
// process, and the whole table as an HTML page or plain text.
#pragma once

#include "framework/win.h"
#include "procinfo/process_record.h"
#include "views/details/export_builder.h"

#include <cstdint>
#include <optional>
#include <string>

class CDetailsView;
class CQueltListCtrl;

namespace veyra {

// MiniDumpNormal, and MiniDumpWithFullMemory | MiniDumpWithHandleData.
inline constexpr int kMiniDumpType = 0;
inline constexpr int kFullDumpType = 6;
// OFN_PATHMUSTEXIST | OFN_CREATEPROMPT.
inline constexpr DWORD kSaveDialogFlags = 0x2800;
// GB18030: every character survives, and the page declares it.
inline constexpr UINT kExportCodePage = 54936;

// Asks for a file name and writes a dump of the record's process; an
// English box owned by the view tells when the process cannot be read.
void CreateDumpFile(CDetailsView& view, const RecordRef& record, bool full);

// Asks for a file name and writes the table there, refreshed with every
// column's current values; HTML when the name ends in ".html", else text.
void ExportDetails(CDetailsView& view);

// ---- the steps behind the commands, also used by the tests -------------------

// The platform's save dialog with a filter written "Name|*.ext|...||".
// Returns the chosen path, or nothing when cancelled.
std::optional<std::wstring> AskSaveFileName(const std::wstring& proposed,
                                            const std::wstring& defaultExtension,
                                            const std::wstring& filter);

enum class DumpResult { kWritten, kCannotOpenProcess, kCannotCreateFile, kWriteFailed };

// The rights a dump of that type reads the process with.
DWORD DumpRights(int dumpType);

// Opens the process with DumpRights, creates the file anew and writes the
// dump; a dump that fails is deleted again.
DumpResult WriteDumpFile(uint32_t pid, const std::wstring& path, int dumpType);
// The same through a handle the caller opened.
DumpResult WriteDumpWith(HANDLE process, uint32_t pid, const std::wstring& path, int dumpType);

// The list as it stands: headings read back from it, widths from the column
// table, cells in column index order, rows in list order.
ExportTable ReadExportTable(const CQueltListCtrl& list);

// The text in GB18030: through the system's code page where it has one, else
// through the Chinese code page and the encoding's own arithmetic.
std::string ToGb18030(const std::wstring& text);

// Writes the document as the export file: ExportFileText converted to
// GB18030, the file created anew. False when the file cannot be written.
bool WriteExportFile(const std::wstring& path, const std::wstring& document);

// The local time now, as the C runtime gives it.
std::tm LocalTimeNow();

}  // namespace veyra
