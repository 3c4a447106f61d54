// The adapters' byte counters read where Wine reads them itself. Under Wine,
// GetIfTable2 is answered by a device driver in another process: every call
// is a round trip through the server that costs the machine milliseconds,
// twice a second at the High speed. The counters it reports are the Linux
// kernel's, which /proc/net/dev lists for every interface in one read of a
// file kept open. On Windows the reader never opens and the table is asked.
#pragma once

#include "views/performance/kernel_disks.h"
#include "views/performance/net_dev.h"

#include <string>
#include <vector>

class UnixNetCounters {
public:
    // Opens /proc/net/dev when the program runs under Wine; false otherwise,
    // or when the file cannot be opened.
    bool Open();
    bool IsOpen() const { return file_.IsOpen(); }
    // The counters as they are now; false (and `out` emptied) when the read
    // fails or finds no interface.
    bool Read(std::vector<veyra::NetDevCounters>& out);

    // The interface name of a table row's alias as /proc/net/dev writes it;
    // empty when it is not plain ASCII (it cannot be found there then).
    static std::string NameOfAlias(const wchar_t* alias);

private:
    veyra::UnixTextFile file_;
    std::string text_;
};
