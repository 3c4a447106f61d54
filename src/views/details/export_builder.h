// The files the Details tab writes: the HTML and plain-text exports of the
// table, and the names proposed for an export and for a dump file. Pure C++:
// the window code reads the list into an ExportTable and converts the
// result to the file's code page.
//
// Strings are UTF-16 code units held in std::wstring, as on Windows;
// padding counts code units.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace veyra {

struct ExportTable {
    // One entry per column of the table, in column index order (not display
    // order). Only columns of width above 0 are written.
    std::vector<std::wstring> headings;
    std::vector<int> widths;
    // The cells of each row in column index order, rows in list order. A
    // row shorter than the headings has empty cells at its end.
    std::vector<std::vector<std::wstring>> rows;
};

// "&", "<" and ">" as "&amp;", "&lt;" and "&gt;"; everything else unchanged.
std::wstring EscapeHtml(std::wstring_view text);

// The text left-aligned in 60 blanks ("%-60s"); longer texts are not cut.
std::wstring PadColumn(std::wstring_view text);

// The page: a fixed head naming the program, `timeText` as its subtitle, and
// one table with a heading row.
std::wstring BuildHtmlExport(const ExportTable& table, std::wstring_view timeText);

// Heading line and one line per row, every cell padded to 60; an empty cell
// shows as "----------".
std::wstring BuildTextExport(const ExportTable& table);

// What goes into the file, before the conversion to its code page: the
// document, "\r\n", and every line feed as carriage return and line feed,
// the way a text-mode stream writes it (so the final "\r\n" becomes
// "\r\r\n").
std::wstring ExportFileText(std::wstring_view document);

// Whether a chosen file name asks for the HTML form: its extension is
// "html" in any case.
bool IsHtmlFileName(std::wstring_view path);

// The subtitle of the HTML export: "(%Y-%m-%d %X)" in the C locale, e.g.
// "(2026-12-14 11:30:52)".
std::wstring ExportTimeText(const std::tm& time);

// "Veyra_" and "(%Y%m%d-%X)" without its colons, e.g.
// "Veyra_(20261214-113052)".
std::wstring ProposedExportName(const std::tm& time);

// The process name less its last four characters (normally ".exe") and
// "(%d-%B-%Y %H%M%S)" with the C locale's month names, e.g.
// "notepad(14-December-2026 113052)". A colon, which would name an
// alternate stream of the file instead, never remains.
std::wstring ProposedDumpName(std::wstring_view processName, const std::tm& time);

}  // namespace veyra
