#include "views/details/dump_export.h"

#include "app/veyra_app.h"
#include "framework/access_gate.h"
#include "framework/handles.h"
#include "views/details/details_view.h"
#include "views/details/gb18030.h"

#include <commdlg.h>
#include <dbghelp.h>

#include <ctime>
#include <vector>

namespace veyra {

namespace {

const wchar_t kDumpFilter[] = L"Dump File (*.DMP)|*.DMP||";
const wchar_t kExportFilter[] = L"HTML File (*.Html)|*.html|Text File (*.TXT)|*.TXT||";
const wchar_t kDumpFailed[] = L"The operation could not be completed!\n Access is denied";
const wchar_t kDumpFailedCaption[] = L"Dump Process";

constexpr UINT kChineseCodePage = 936;
// Headings are read back from the list into a buffer of this many characters.
constexpr int kHeadingChars = 128;
// Room for a long path in the save dialog.
constexpr size_t kPathChars = 32768;

std::wstring HeadingOf(HWND list, int column) {
    wchar_t text[kHeadingChars] = {};
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT;
    c.pszText = text;
    c.cchTextMax = kHeadingChars;
    if (!ListView_GetColumn(list, column, &c)) return {};
    return text;
}

// The two-byte code of a character in the Chinese code page, 0 for none.
uint16_t ChineseCodePageCode(wchar_t c) {
    char bytes[4] = {};
    BOOL usedDefault = FALSE;
    const int n = ::WideCharToMultiByte(kChineseCodePage, WC_NO_BEST_FIT_CHARS, &c, 1, bytes,
                                        sizeof bytes, nullptr, &usedDefault);
    if (n != 2 || usedDefault) return 0;
    return static_cast<uint16_t>((static_cast<uint8_t>(bytes[0]) << 8) |
                                 static_cast<uint8_t>(bytes[1]));
}

}  // namespace

std::string ToGb18030(const std::wstring& text) {
    if (text.empty()) return {};
    const int size =
        ::WideCharToMultiByte(kExportCodePage, 0, text.data(), static_cast<int>(text.size()),
                              nullptr, 0, nullptr, nullptr);
    if (size > 0) {
        std::string bytes(static_cast<size_t>(size), '\0');
        ::WideCharToMultiByte(kExportCodePage, 0, text.data(), static_cast<int>(text.size()),
                              bytes.data(), size, nullptr, nullptr);
        return bytes;
    }
    // Systems without the code page (Wine) still have the Chinese one it
    // extends; the rest is arithmetic.
    return EncodeGb18030(text, ChineseCodePageCode);
}

std::tm LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    return local ? *local : std::tm{};
}

std::optional<std::wstring> AskSaveFileName(const std::wstring& proposed,
                                            const std::wstring& defaultExtension,
                                            const std::wstring& filter) {
    // The dialog wants the filter's parts separated by NULs.
    std::wstring filterParts = filter;
    for (wchar_t& c : filterParts)
        if (c == L'|') c = L'\0';
    std::vector<wchar_t> path(kPathChars, L'\0');
    proposed.copy(path.data(), std::min(proposed.size(), path.size() - 1));

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = nullptr;
    ofn.lpstrFilter = filterParts.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = path.data();
    ofn.nMaxFile = static_cast<DWORD>(path.size());
    ofn.lpstrDefExt = defaultExtension.c_str();
    ofn.Flags = kSaveDialogFlags | OFN_EXPLORER;
    if (!::GetSaveFileNameW(&ofn)) return std::nullopt;
    return std::wstring(path.data());
}

// ---- dump ------------------------------------------------------------------------

DWORD DumpRights(int dumpType) {
    // The handle data of a full dump is read by duplicating each handle.
    return PROCESS_QUERY_INFORMATION | PROCESS_VM_READ |
           ((dumpType & MiniDumpWithHandleData) ? PROCESS_DUP_HANDLE : 0);
}

DumpResult WriteDumpFile(uint32_t pid, const std::wstring& path, int dumpType) {
    fw::UniqueHandle process(fw::OpenProcessWith(DumpRights(dumpType), pid));
    if (!process) return DumpResult::kCannotOpenProcess;
    return WriteDumpWith(process.get(), pid, path, dumpType);
}

DumpResult WriteDumpWith(HANDLE process, uint32_t pid, const std::wstring& path, int dumpType) {
    fw::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return DumpResult::kCannotCreateFile;
    const BOOL written =
        ::MiniDumpWriteDump(process, pid, file.get(), static_cast<MINIDUMP_TYPE>(dumpType),
                            nullptr, nullptr, nullptr);
    if (written) return DumpResult::kWritten;
    // A dump that failed half-way is no dump: nothing can read it.
    file.reset();
    ::DeleteFileW(path.c_str());
    return DumpResult::kWriteFailed;
}

void CreateDumpFile(CDetailsView& view, const RecordRef& record, bool full) {
    std::wstring name;
    {
        std::lock_guard lock(view.table().Lock());
        name = record->name;
    }
    const auto path = AskSaveFileName(ProposedDumpName(name, LocalTimeNow()), L"DMP", kDumpFilter);
    if (!path) return;
    // A file that cannot be created is not reported (the save dialog has
    // already checked the folder).
    const DumpResult result = WriteDumpFile(record->pid, *path, full ? kFullDumpType : kMiniDumpType);
    if (result == DumpResult::kCannotOpenProcess || result == DumpResult::kWriteFailed)
        fw::MessageBoxOver(view.hwnd(), kDumpFailed, kDumpFailedCaption, MB_ICONERROR);
}

// ---- export ----------------------------------------------------------------------

ExportTable ReadExportTable(const CQueltListCtrl& list) {
    ExportTable table;
    const int columns = list.columnCount;
    for (int c = 0; c < columns; ++c) {
        table.headings.push_back(HeadingOf(list.hwnd(), c));
        table.widths.push_back(list.columns ? list.columns[c].width : list.ColumnWidth(c));
    }
    const int rows = list.ItemCount();
    table.rows.reserve(static_cast<size_t>(rows > 0 ? rows : 0));
    for (int row = 0; row < rows; ++row) {
        std::vector<std::wstring> cells;
        cells.reserve(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c)
            cells.push_back(table.widths[static_cast<size_t>(c)] > 0 ? list.ItemText(row, c) : L"");
        table.rows.push_back(std::move(cells));
    }
    return table;
}

bool WriteExportFile(const std::wstring& path, const std::wstring& document) {
    const std::string bytes = ToGb18030(ExportFileText(document));
    fw::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    return ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                       nullptr) &&
           written == bytes.size();
}

void ExportDetails(CDetailsView& view) {
    const auto path = AskSaveFileName(ProposedExportName(LocalTimeNow()), L"Html", kExportFilter);
    if (!path) return;

    // Every process is written, whatever the search box hides.
    view.ShowEveryRow(true);
    CQueltListCtrl& list = view.list();
    const int rows = list.ItemCount();
    const bool html = IsHtmlFileName(*path);
    // The text form also brings the slowly changing facts up to date. That
    // writes the rows' first CPU text again, so it comes before the figures.
    if (!html)
        for (int row = 0; row < rows; ++row) view.StaticFill(row);

    // Every column gets current values: the in-view flags decide what a row
    // update writes, so all are set for the pass and put back after it. The
    // CPU figures are those of the last tick, as the list shows them: a
    // second measurement a moment after the tick would read another source
    // over a sliver of time.
    veyra::DetailColumnSetting* columns = theApp().settings.detailColumns;
    veyra::DetailColumnSetting saved[kDetailColumnCount];
    std::copy(columns, columns + kDetailColumnCount, saved);
    for (int c = 0; c < kDetailColumnCount; ++c) columns[c].shown = 1;
    for (int row = 0; row < rows; ++row) view.UpdateRow(row, true);
    std::copy(saved, saved + kDetailColumnCount, columns);

    const ExportTable table = ReadExportTable(list);
    view.ShowEveryRow(false);
    WriteExportFile(*path, html ? BuildHtmlExport(table, ExportTimeText(LocalTimeNow()))
                                : BuildTextExport(table));
}

}  // namespace veyra
