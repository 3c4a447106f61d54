#include "procinfo/process_record.h"

#include "framework/win.h"

void CProcessRecord::Release() {
    // acq_rel: the thread that frees the record sees every write made through
    // the references released before.
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

CProcessRecord::~CProcessRecord() {
    if (handle) ::CloseHandle(handle);
}
