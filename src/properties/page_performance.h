// The Performance page: one reading of the process's priority, memory and
// I/O counters, taken when the page is first shown. It does not refresh.
#pragma once

#include "framework/property_sheet.h"
#include "procinfo/process_info.h"

class CPropertiesPagePerformance : public fw::PropertyPage {
public:
    explicit CPropertiesPagePerformance(RecordRef record);

protected:
    void OnSetActive(bool first) override;

private:
    void ReadOnce();

    CProcessInfo info_;
    RecordRef record_;
};
