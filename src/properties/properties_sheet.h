// The property sheet of one process: Image, Performance, Modules, Handles and
// Threads pages in a window of its own on a thread of its own. The sheet keeps
// a reference to the process's record, so it stays valid for as long as the
// sheet is open, also after the process has ended and left the table.
#pragma once

#include "framework/handles.h"
#include "framework/property_sheet.h"
#include "procinfo/process_table.h"
#include "properties/page_image.h"
#include "properties/page_lists.h"
#include "properties/page_performance.h"

#include <memory>

class CModelessPropertySheet : public fw::PropertySheet {
public:
    // Sheets are this large at first and never smaller, in pixels.
    static constexpr int kWidth = 550;
    static constexpr int kHeight = 580;

    CModelessPropertySheet(RecordRef record, std::shared_ptr<ProcessTable> table);

    // Opens a sheet for `record` on a new thread, which ends when the sheet
    // closes. `table` is where the parent process is looked up.
    static void Open(RecordRef record, std::shared_ptr<ProcessTable> table);

    // "notepad.exe : 4242  属性"
    static std::wstring Caption(const std::wstring& name, uint32_t pid);

protected:
    void OnCreated() override;
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void Layout();

    RecordRef record_;
    int32_t iconIndex_ = 0;
    fw::UniqueIcon smallIcon_;
    CPropertiesPageImage image_;
    CPropertiesPagePerformance performance_;
    CPropertiesPageModules modules_;
    CPropertiesPageHandles handles_;
    CPropertiesPageThreads threads_;
};
