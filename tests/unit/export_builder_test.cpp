/*
 * Pins the exact text of the HTML and plain-text exports, the line endings of the exported file,
 * and the names proposed for export and dump files. Both builders take an ExportTable, whose
 * headings, widths and cells belong together by column index. Expected strings are compared whole
 * in most tests, so even a changed tab or line feed fails. Times are passed in as std::tm values,
 * so no result depends on the clock.
 */
#include "views/details/export_builder.h"

#include <gtest/gtest.h>

namespace veyra {
namespace {

// std::tm counts years from 1900 and months from 0, so December 2026 is stored as 126 and 11. The
// weekday and day of the year stay 0 and are not valid for the date.
std::tm Time(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

// The page's fixed parts, spelled out here on their own so that a change in
// the program shows as a difference.
const std::wstring kHead =
    L"<!doctype html><html><head><meta charset=\"gb18030\">\t\t\t <title>Quelt Task Manager</title>"
    L"\t\t\t <style type=\"text/css\">\t\t\t body,td,th {font-size: 13px;}\t\t\t .table-c table"
    L"{border-right:1px solid #555;border-bottom:1px solid #555}\t\t\t .table-c table td"
    L"{border-left:1px solid #555;border-top:1px solid #555}\t\t\t </style>\t\t\t </head>\n"
    L"\t\t\t <body>\t\t\t <p align=\"center\" style=\"font-size: 36px\">Quelt Task Manager</p>\n"
    L"\t\t\t <p align=\"center\" style=\"font-size: 15px\">";
const std::wstring kTableStart =
    L"</p>\n\t\t\t <div class=\"table-c\">\t\t\t <table  border=0  align=\"center\" "
    L"cellpadding=\"5\" cellspacing=\"0\">";
const std::wstring kTail = L"</table></div>\n<p>&nbsp;</p><p>&nbsp;</p></body>\n</html>";

// Name, a hidden PID column, a description; the second row's description is
// empty and its row is short.
ExportTable SmallTable() {
    ExportTable t;
    t.headings = {L"名称", L"PID", L"描述"};
    t.widths = {123, 0, 123};
    // The hidden column still needs its cell: without "4" the description would move into the PID
    // position and vanish.
    t.rows = {{L"System", L"4", L"NT Kernel && System"}, {L"<a>.exe", L"8"}};
    return t;
}

// Text that already looks like an entity is escaped again, so the page shows the cell exactly as
// it was.
TEST(ExportBuilder, EscapesOnlyAmpersandAndAngleBrackets) {
    const struct {
        std::wstring in, out;
    } cases[] = {
        {L"NT Kernel && System", L"NT Kernel &amp;&amp; System"},
        {L"<b>x</b>", L"&lt;b&gt;x&lt;/b&gt;"},
        {L"&amp;", L"&amp;amp;"},
        {L"\"quoted\" 'single' 中文", L"\"quoted\" 'single' 中文"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeHtml(c.in), c.out);
}

// Text of 60 or more characters gets no space at all, so a long cell runs straight into the next
// one.
TEST(ExportBuilder, PadsToSixtyWithoutCutting) {
    EXPECT_EQ(PadColumn(L""), std::wstring(60, L' '));
    EXPECT_EQ(PadColumn(L"名称"), L"名称" + std::wstring(58, L' '));
    const std::wstring sixty(60, L'x'), seventy(70, L'y');
    EXPECT_EQ(PadColumn(sixty), sixty);
    EXPECT_EQ(PadColumn(seventy), seventy);
}

// The short second row still gets an empty cell for its missing description, which keeps the grid
// complete.
TEST(ExportBuilder, HtmlForm) {
    const std::wstring expected =
        kHead + L"(2026-12-14 11:30:52)" + kTableStart +
        L"<tr style=\"background-color: #666;color: #fff;\">\n<td>名称</td><td>描述</td></tr>"
        L"<tr>\n<td>System</td><td>NT Kernel &amp;&amp; System</td>\n</tr>\n"
        L"<tr>\n<td>&lt;a&gt;.exe</td><td></td>\n</tr>\n" +
        kTail;
    EXPECT_EQ(BuildHtmlExport(SmallTable(), L"(2026-12-14 11:30:52)"), expected);
}

TEST(ExportBuilder, HtmlOfAnEmptyTableIsStillAPage) {
    EXPECT_EQ(BuildHtmlExport({}, L"(t)"),
              kHead + L"(t)" + kTableStart +
                  L"<tr style=\"background-color: #666;color: #fff;\">\n</tr>" + kTail);
}

// A cell missing from a short row becomes ten dashes here, where the HTML form leaves it empty.
// The last column is padded too.
TEST(ExportBuilder, TextForm) {
    // Only for text of up to 60 characters: a longer one would make the unsigned subtraction wrap
    // to a huge count.
    const auto pad = [](const std::wstring& s) { return s + std::wstring(60 - s.size(), L' '); };
    const std::wstring expected = pad(L"名称") + pad(L"描述") + L"\n\n" + pad(L"System") +
                                  pad(L"NT Kernel && System") + L"\n" + pad(L"<a>.exe") +
                                  pad(L"----------") + L"\n";
    EXPECT_EQ(BuildTextExport(SmallTable()), expected);
}

// A column is written when its width is above 0: 1 counts as much as 500, while 0 and -3 both hide
// it.
TEST(ExportBuilder, ColumnsAreWrittenInIndexOrderWhateverTheirWidth) {
    ExportTable t;
    t.headings = {L"A", L"B", L"C", L"D"};
    t.widths = {1, 0, 500, -3};
    t.rows = {{L"a", L"b", L"c", L"d"}};
    const std::wstring html = BuildHtmlExport(t, L"");
    EXPECT_NE(html.find(L"<td>A</td><td>C</td></tr>"), std::wstring::npos);
    EXPECT_NE(html.find(L"<tr>\n<td>a</td><td>c</td>\n</tr>\n"), std::wstring::npos);
    EXPECT_EQ(html.find(L"<td>b</td>"), std::wstring::npos);
    EXPECT_EQ(html.find(L"<td>d</td>"), std::wstring::npos);
    const std::wstring text = BuildTextExport(t);
    EXPECT_EQ(text, PadColumn(L"A") + PadColumn(L"C") + L"\n\n" + PadColumn(L"a") +
                        PadColumn(L"c") + L"\n");
}

// A carriage return already present is kept and another added, and every document, even an empty
// one, ends with an extra "\r\r\n".
TEST(ExportBuilder, FileTextHasCarriageReturnsBeforeEveryLineFeed) {
    const struct {
        std::wstring document, file;
    } cases[] = {
        {L"a\nb", L"a\r\nb\r\r\n"},
        {L"", L"\r\r\n"},
        {L"\n\n", L"\r\n\r\n\r\r\n"},
        {L"中\r\n", L"中\r\r\n\r\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExportFileText(c.document), c.file);
}

// Only the end of the path decides, so ".html" in a folder name or before another extension does
// not count.
TEST(ExportBuilder, HtmlIsChosenByExtensionInAnyCase) {
    const struct {
        const wchar_t* path;
        bool html;
    } cases[] = {
        {L"C:\\x\\report.HTML", true},
        {L"report.html", true},
        {L"report.Html", true},
        {L"report.txt", false},
        {L"report", false},
        {L"report.htm", false},
        {L"report.xhtml", false},
        {L"C:\\a.html\\report", false},
        {L"report.html.txt", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsHtmlFileName(c.path), c.html) << c.path;
}

// The dump name spells out the month in English, while the export name uses digits; both pad
// single digits with a zero.
TEST(ExportBuilder, TimeTextsAndProposedNames) {
    const struct {
        std::tm time;
        std::wstring timeText, exportName, dumpName;
    } cases[] = {
        {Time(2026, 12, 14, 11, 30, 52), L"(2026-12-14 11:30:52)", L"Veyra_(20261214-113052)",
         L"notepad(14-December-2026 113052)"},
        {Time(2027, 1, 5, 9, 3, 7), L"(2027-01-05 09:03:07)", L"Veyra_(20270105-090307)",
         L"notepad(05-January-2027 090307)"},
        {Time(2030, 9, 30, 0, 0, 0), L"(2030-09-30 00:00:00)", L"Veyra_(20300930-000000)",
         L"notepad(30-September-2030 000000)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExportTimeText(c.time), c.timeText);
        EXPECT_EQ(ProposedExportName(c.time), c.exportName);
        EXPECT_EQ(ProposedDumpName(L"notepad.exe", c.time), c.dumpName);
    }
}

// The cut goes by count, not by extension: "System" becomes "Sy", and a name of four characters or
// fewer leaves only the time stamp.
TEST(ExportBuilder, DumpNameDropsTheLastFourCharacters) {
    const std::tm t = Time(2026, 12, 14, 11, 30, 52);
    const std::wstring stamp = L"(14-December-2026 113052)";
    const struct {
        std::wstring name, stem;
    } cases[] = {
        {L"notepad.exe", L"notepad"},
        {L"vhelper_😀Ω.exe", L"vhelper_😀Ω"},
        {L"System", L"Sy"},
        {L"a.ex", L""},
        {L"", L""},
        {L"odd:name.exe", L"oddname"},
    };
    for (const auto& c : cases) {
        const std::wstring name = ProposedDumpName(c.name, t);
        EXPECT_EQ(name, c.stem + stamp);
        // Windows does not allow a colon in a file name, so one from the process name must not get
        // through.
        EXPECT_EQ(name.find(L':'), std::wstring::npos);
    }
}

}  // namespace
}  // namespace veyra
