// The adapters' counters read from /proc/net/dev under Wine against the
// interface table that the Performance tab reads otherwise: the same
// interfaces under the same names, and counters that agree.

// The sockets headers must come before <windows.h>.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include "views/performance/unix_net_counters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool UnderWine() {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TEST(UnixNetCounters, OpensOnlyUnderWine) {
    UnixNetCounters counters;
    EXPECT_EQ(counters.Open(), UnderWine());
    EXPECT_EQ(counters.IsOpen(), UnderWine());
}

TEST(UnixNetCounters, EveryReadStartsFromTheTop) {
    UnixNetCounters counters;
    if (!counters.Open()) GTEST_SKIP() << "not under Wine";
    std::vector<veyra::NetDevCounters> first, second;
    ASSERT_TRUE(counters.Read(first));
    ASSERT_TRUE(counters.Read(second));
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].name, second[i].name);
    EXPECT_NE(veyra::FindNetDev(first, "lo"), nullptr);
}

// Read, table, read: the table's octets lie between the two reads of every
// interface, under the name its alias gives.
TEST(UnixNetCounters, AgreesWithTheInterfaceTable) {
    UnixNetCounters counters;
    if (!counters.Open()) GTEST_SKIP() << "not under Wine";
    std::vector<veyra::NetDevCounters> before, after;
    ASSERT_TRUE(counters.Read(before));
    MIB_IF_TABLE2* table = nullptr;
    ASSERT_EQ(::GetIfTable2(&table), static_cast<DWORD>(NO_ERROR));
    ASSERT_TRUE(counters.Read(after));
    int compared = 0;
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const MIB_IF_ROW2& entry = table->Table[i];
        if (entry.Type != IF_TYPE_ETHERNET_CSMACD && entry.Type != IF_TYPE_IEEE80211) continue;
        const std::string name = UnixNetCounters::NameOfAlias(entry.Alias);
        const veyra::NetDevCounters* early = veyra::FindNetDev(before, name);
        const veyra::NetDevCounters* late = veyra::FindNetDev(after, name);
        ASSERT_NE(early, nullptr) << name;
        ASSERT_NE(late, nullptr) << name;
        EXPECT_LE(early->received, entry.InOctets) << name;
        EXPECT_LE(entry.InOctets, late->received) << name;
        EXPECT_LE(early->sent, entry.OutOctets) << name;
        EXPECT_LE(entry.OutOctets, late->sent) << name;
        ++compared;
    }
    ::FreeMibTable(table);
    EXPECT_GT(compared, 0) << "no Ethernet interface in the table";
}

TEST(UnixNetCounters, NameOfAlias) {
    struct Case {
        const wchar_t* alias;
        const char* name;
    };
    const Case cases[] = {
        {L"eth0", "eth0"},
        {L"wlp2s0", "wlp2s0"},
        {L"br-3f2a.100", "br-3f2a.100"},
        {L"", ""},
        {nullptr, ""},
        {L"\u4ee5\u592a\u7f51", ""},  // a Windows alias such as "以太网" is never a Linux name
        {L"Local Area Connection", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(UnixNetCounters::NameOfAlias(c.alias), c.name);
}

}  // namespace
