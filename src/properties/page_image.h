// The Image page: what the process's executable says about itself (icon,
// description, company, version), where it lies, how it was started, who
// started it and who owns it. Read once, when the page is created.
#pragma once

#include "framework/handles.h"
#include "framework/property_sheet.h"
#include "procinfo/process_table.h"

#include <memory>

class CPropertiesPageImage : public fw::PropertyPage {
public:
    CPropertiesPageImage(RecordRef record, std::shared_ptr<ProcessTable> table);

protected:
    bool OnInitDialog() override;
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void LoadIcons(const std::wstring& path);
    void StretchEdits(int width);

    RecordRef record_;
    std::shared_ptr<ProcessTable> table_;
    fw::UniqueIcon shellIcon_;  // the sheet's big icon
    fw::UniqueIcon largeIcon_;  // 48 x 48, shown on the page
};
