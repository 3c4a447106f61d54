/*
 * Checks the reading of interface counters from text laid out like Linux's /proc/net/dev.
 * ParseNetDev turns each well-formed line into a name with its received and sent bytes, in the
 * order of the text, and drops the others without giving up on the rest. FindNetDev then looks up
 * a name in that list and returns null when it is not there.
 */
#include "views/performance/net_dev.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veyra {
namespace {

// Neither heading line holds a colon, so both fall out by the same rule as the "no colon" case
// below.
constexpr const char* kHeading =
    "Inter-|   Receive                                                |  Transmit\n"
    " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls "
    "carrier compressed\n";

TEST(NetDev, ReadsReceivedAndSentBytesOfEveryInterface) {
    const std::string text = std::string(kHeading) +
                             "    lo:    1200      12    0    0    0     0          0         0     1200      12    0    0    0     0       0          0\n"
                             "  eth0: 98765432  54321    1    2    0     0          0         7 12345678   4321    0    0    0     0       0          0\n";
    // Received bytes are the first figure after the colon and sent bytes the ninth, behind eight
    // receive columns. The blanks that align the names are stripped.
    const std::vector<NetDevCounters> all = ParseNetDev(text);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].name, "lo");
    EXPECT_EQ(all[0].received, 1200u);
    EXPECT_EQ(all[0].sent, 1200u);
    EXPECT_EQ(all[1].name, "eth0");
    EXPECT_EQ(all[1].received, 98765432u);
    EXPECT_EQ(all[1].sent, 12345678u);
}

TEST(NetDev, CountersBeyondThirtyTwoBitsAndNoBlankAfterTheColon) {
    const std::vector<NetDevCounters> all =
        ParseNetDev("eth1:18446744073709551615 1 0 0 0 0 0 0 4294967296 1 0 0 0 0 0 0");
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].name, "eth1");
    // This is the largest 64-bit value; the sent figure is 2^32, which would read as 0 if cut to
    // 32 bits.
    EXPECT_EQ(all[0].received, 18446744073709551615u);
    EXPECT_EQ(all[0].sent, 4294967296u);
}

TEST(NetDev, LeavesOutWhatIsNotAnInterfaceLine) {
    struct Case {
        const char* what;
        const char* text;
    };
    // Figures that are not used count too: the x stands in the third column, yet the line is
    // dropped. The last figure is 2^64, one more than fits.
    const Case cases[] = {
        {"headings only", kHeading},
        {"empty", ""},
        {"no colon", "eth0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n"},
        {"empty name", "   : 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n"},
        {"cut short before the sent bytes", "eth0: 1 2 3 4 5 6 7 8\n"},
        {"a word among the figures", "eth0: 1 2 x 4 5 6 7 8 9 10\n"},
        {"a negative figure", "eth0: -1 2 3 4 5 6 7 8 9 10\n"},
        {"a figure too large", "eth0: 18446744073709551616 2 3 4 5 6 7 8 9 10\n"},
    };
    for (const Case& c : cases) EXPECT_TRUE(ParseNetDev(c.text).empty()) << c.what;
}

TEST(NetDev, KeepsTheGoodLinesAroundABadOne) {
    const std::vector<NetDevCounters> all =
        ParseNetDev("a: 1 0 0 0 0 0 0 0 2\r\nbroken: 1 2\nb: 3 0 0 0 0 0 0 0 4");  // CRLF, no final newline
    // Nine figures are enough, as nothing after the sent bytes is needed, and the carriage return
    // must not spoil the 2 before it.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].name, "a");
    EXPECT_EQ(all[0].sent, 2u);
    EXPECT_EQ(all[1].name, "b");
    EXPECT_EQ(all[1].received, 3u);
    ASSERT_NE(FindNetDev(all, "b"), nullptr);
    EXPECT_EQ(FindNetDev(all, "b")->sent, 4u);
    EXPECT_EQ(FindNetDev(all, "broken"), nullptr);
    EXPECT_EQ(FindNetDev(all, "c"), nullptr);
}

}  // namespace
}  // namespace veyra
