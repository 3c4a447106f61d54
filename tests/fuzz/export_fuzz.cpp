// Every cell of the Details table is outside text: a process names itself, a
// window title or a command line may hold anything, markup included. The
// exports must keep every cell inside its own cell and line.
#include <algorithm>

#include "fuzz_input.h"
#include "views/details/export_builder.h"

using namespace veyra;

namespace {

// The search resumes one unit after each hit, so overlapping matches count too.
size_t CountOf(std::wstring_view text, std::wstring_view what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::wstring_view::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

// The order of the reads fixes what each input byte means; reordering them makes saved inputs
// decode to other tables.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput in(data, size);
    ExportTable table;
    const size_t columns = in.Take<uint8_t>() % 9;
    size_t written = 0;
    for (size_t c = 0; c < columns; ++c) {
        // The remainder keeps the sign, so widths run from -2 to 2; only 1 and 2 count as written.
        const int width = static_cast<int>(in.Take<int8_t>()) % 3;  // negative, 0 or shown
        table.widths.push_back(width);
        table.headings.push_back(in.TakeText(200));
        if (width > 0) ++written;
    }
    const size_t rows = in.Take<uint8_t>() % 17;
    for (size_t r = 0; r < rows; ++r) {
        // A row holds 0 to columns + 2 cells, so it may be shorter or longer than the headings.
        // The cell count below still expects one cell per shown column: 2 shown and 3 rows give 8.
        std::vector<std::wstring> row(in.Take<uint8_t>() % (columns + 3));
        for (auto& cell : row) cell = in.TakeText(300);
        table.rows.push_back(std::move(row));
    }
    std::tm time{};
    time.tm_year = in.Take<uint8_t>() + 70;
    time.tm_mon = in.Take<uint8_t>() % 12;
    // The day ignores the month, so dates such as 31 February occur too.
    time.tm_mday = in.Take<uint8_t>() % 31 + 1;
    time.tm_hour = in.Take<uint8_t>() % 24;
    time.tm_min = in.Take<uint8_t>() % 60;
    time.tm_sec = in.Take<uint8_t>() % 61;
    const std::wstring processName = in.TakeText(300);

    const std::wstring html = BuildHtmlExport(table, ExportTimeText(time));
    // Escaped cells open no cell, row or tag of their own.
    VEYRA_FUZZ_CHECK(CountOf(html, L"<td>") == written * (rows + 1));
    // The tag is left open so that rows with attributes count as well.
    VEYRA_FUZZ_CHECK(CountOf(html, L"<tr") == rows + 1);
    for (const auto& heading : table.headings) {
        const std::wstring escaped = EscapeHtml(heading);
        VEYRA_FUZZ_CHECK(escaped.find_first_of(L"<>") == std::wstring::npos);
        VEYRA_FUZZ_CHECK(escaped.size() >= heading.size());
    }

    const std::wstring text = BuildTextExport(table);
    // A lower bound only: 2 shown columns and 3 rows need at least 5 + 2 * 60 * 4 = 485 units.
    size_t minimum = 2 + rows;
    for (size_t c = 0; c < columns; ++c)
        if (table.widths[c] > 0) minimum += 60 * (rows + 1);
    VEYRA_FUZZ_CHECK(text.size() >= minimum);

    for (const std::wstring* document : {&html, &text}) {
        const std::wstring file = ExportFileText(*document);
        // Each line feed must add one unit to the file, so 10 units with 2 feeds become 15.
        const size_t feeds = static_cast<size_t>(std::count(document->begin(), document->end(), L'\n'));
        VEYRA_FUZZ_CHECK(file.size() == document->size() + feeds + 3);
        VEYRA_FUZZ_CHECK(file.ends_with(L"\r\r\n"));
    }

    const std::wstring dumpName = ProposedDumpName(processName, time);
    // Windows file names cannot hold a colon, which the random process name may contain.
    VEYRA_FUZZ_CHECK(dumpName.find(L':') == std::wstring::npos);
    VEYRA_FUZZ_CHECK(ProposedExportName(time).find(L':') == std::wstring::npos);
    (void)IsHtmlFileName(processName);
    return 0;
}
