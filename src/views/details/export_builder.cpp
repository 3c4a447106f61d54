/*
 * Turns an ExportTable into the HTML page or the padded text, and builds the time text and file
 * names that go with them. Both builders walk the columns by the number of headings and ask
 * Written and Cell about each, so a hidden column is missing from the heading line and the rows
 * alike. The time is passed in by the caller. ExportFileText runs on the finished document, before
 * its conversion to bytes.
 */
#include "views/details/export_builder.h"

#include <cstdio>

namespace veyra {

namespace {

constexpr size_t kColumnPad = 60;
constexpr wchar_t kEmptyCell[] = L"----------";

// Ends inside an open paragraph: BuildHtmlExport puts the time text next, and kHtmlTableStart
// closes that paragraph. The declared charset has to match the encoding the page is written in.
constexpr wchar_t kHtmlHead[] =
    L"<!doctype html><html><head><meta charset=\"gb18030\">\t\t\t <title>Quelt Task "
    L"Manager</title>\t\t\t <style type=\"text/css\">\t\t\t body,td,th {font-size: "
    L"13px;}\t\t\t .table-c table{border-right:1px solid #555;border-bottom:1px solid "
    L"#555}\t\t\t .table-c table td{border-left:1px solid #555;border-top:1px solid "
    L"#555}\t\t\t </style>\t\t\t </head>\n\t\t\t <body>\t\t\t <p align=\"center\" "
    L"style=\"font-size: 36px\">Quelt Task Manager</p>\n\t\t\t <p align=\"center\" "
    L"style=\"font-size: 15px\">";
constexpr wchar_t kHtmlTableStart[] =
    L"</p>\n\t\t\t <div class=\"table-c\">\t\t\t <table  border=0  align=\"center\" "
    L"cellpadding=\"5\" cellspacing=\"0\">";
constexpr wchar_t kHtmlHeadingRowStart[] = L"<tr style=\"background-color: #666;color: #fff;\">\n";
constexpr wchar_t kHtmlTail[] = L"</table></div>\n<p>&nbsp;</p><p>&nbsp;</p></body>\n</html>";

constexpr const char* kMonthNames[12] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};

// A widths list shorter than the headings hides the columns it does not reach, so it is not read
// past its end.
bool Written(const ExportTable& table, size_t column) {
    return column < table.widths.size() && table.widths[column] > 0;
}

// The result is a reference, so the empty string returned for a missing cell is static and
// outlives the call.
const std::wstring& Cell(const std::vector<std::wstring>& row, size_t column) {
    static const std::wstring empty;
    return column < row.size() ? row[column] : empty;
}

// Formats with the narrow printf and widens the ASCII result, so the texts are
// the same wherever wchar_t has another size.
template <typename... Args>
std::wstring Format(const char* format, Args... args) {
    char buffer[128];
    int n = std::snprintf(buffer, sizeof buffer, format, args...);
    if (n < 0) return {};
    // snprintf returns the length it wanted, not the length it wrote; 128 or more is cut to the
    // 127 characters that fit before the terminator.
    if (static_cast<size_t>(n) >= sizeof buffer) n = sizeof buffer - 1;
    return std::wstring(buffer, buffer + n);
}

// "%X" of the C locale.
std::wstring ClockText(const std::tm& t) {
    return Format("%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
}

std::wstring WithoutColons(std::wstring text) {
    std::erase(text, L':');
    return text;
}

}  // namespace

// Looks at each input character once, so the ampersand of an entity just written is not escaped
// again. Quotes pass through because the results go between td tags, not into attribute values.
std::wstring EscapeHtml(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        switch (c) {
            case L'&':
                out += L"&amp;";
                break;
            case L'<':
                out += L"&lt;";
                break;
            case L'>':
                out += L"&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::wstring PadColumn(std::wstring_view text) {
    std::wstring out(text);
    if (out.size() < kColumnPad) out.append(kColumnPad - out.size(), L' ');
    return out;
}

// The time text goes in without escaping, so it must hold no markup characters.
std::wstring BuildHtmlExport(const ExportTable& table, std::wstring_view timeText) {
    std::wstring html = kHtmlHead;
    html += timeText;
    html += kHtmlTableStart;
    html += kHtmlHeadingRowStart;
    for (size_t c = 0; c < table.headings.size(); ++c)
        if (Written(table, c)) html += L"<td>" + EscapeHtml(table.headings[c]) + L"</td>";
    html += L"</tr>";
    for (const auto& row : table.rows) {
        html += L"<tr>\n";
        for (size_t c = 0; c < table.headings.size(); ++c)
            if (Written(table, c)) html += L"<td>" + EscapeHtml(Cell(row, c)) + L"</td>";
        html += L"\n</tr>\n";
    }
    html += kHtmlTail;
    return html;
}

std::wstring BuildTextExport(const ExportTable& table) {
    std::wstring text;
    for (size_t c = 0; c < table.headings.size(); ++c)
        if (Written(table, c)) text += PadColumn(table.headings[c]);
    text += L"\n\n";
    for (const auto& row : table.rows) {
        for (size_t c = 0; c < table.headings.size(); ++c) {
            if (!Written(table, c)) continue;
            // A missing cell and an empty one both become the ten dashes plus 50 blanks, which
            // keeps the later columns in place.
            const std::wstring& cell = Cell(row, c);
            text +=
                PadColumn(cell.empty() ? std::wstring_view(kEmptyCell) : std::wstring_view(cell));
        }
        text += L"\n";
    }
    return text;
}

std::wstring ExportFileText(std::wstring_view document) {
    std::wstring out;
    out.reserve(document.size() + document.size() / 16 + 4);
    const auto put = [&out](wchar_t c) {
        if (c == L'\n') out += L'\r';
        out += c;
    };
    for (wchar_t c : document) put(c);
    put(L'\r');
    put(L'\n');
    return out;
}

bool IsHtmlFileName(std::wstring_view path) {
    // The last dot decides: "page.html.txt" has the extension "txt" and gets the text form.
    const size_t dot = path.find_last_of(L'.');
    if (dot == std::wstring_view::npos) return false;
    const std::wstring_view ext = path.substr(dot + 1);
    // A dot in a folder name is no extension.
    if (ext.find_first_of(L"\\/") != std::wstring_view::npos) return false;
    constexpr std::wstring_view kHtml = L"html";
    if (ext.size() != kHtml.size()) return false;
    for (size_t i = 0; i < ext.size(); ++i) {
        wchar_t c = ext[i];
        // Folds only A to Z, so the answer does not depend on the locale.
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != kHtml[i]) return false;
    }
    return true;
}

// A tm counts years from 1900 and months from 0: 126 and 11 come out as 2026 and 12.
std::wstring ExportTimeText(const std::tm& t) {
    return Format("(%04d-%02d-%02d ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday) + ClockText(t) +
           L")";
}

std::wstring ProposedExportName(const std::tm& t) {
    return WithoutColons(L"Veyra_" +
                         Format("(%04d%02d%02d-", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday) +
                         ClockText(t) + L")");
}

std::wstring ProposedDumpName(std::wstring_view processName, const std::tm& t) {
    // A name of four characters or fewer leaves an empty stem, and the proposal then starts with
    // the bracket.
    const std::wstring_view stem =
        processName.substr(0, processName.size() > 4 ? processName.size() - 4 : 0);
    // A month outside 0 to 11 gives an empty name instead of an index outside the table.
    const char* month = t.tm_mon >= 0 && t.tm_mon < 12 ? kMonthNames[t.tm_mon] : "";
    // The format writes no colon here, so those removed can only come from the process name.
    return WithoutColons(std::wstring(stem) + Format("(%02d-%s-%04d %02d%02d%02d)", t.tm_mday,
                                                     month, t.tm_year + 1900, t.tm_hour, t.tm_min,
                                                     t.tm_sec));
}

}  // namespace veyra
