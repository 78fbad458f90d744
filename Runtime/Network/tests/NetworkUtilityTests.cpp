/*
 * Checks the network helpers for address wire forms, interface listing, name resolution and ping.
 * The address and resolution tests work on literal values, while the interface and ping tests
 * depend on the host and so check bounds instead of exact results.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstring>

#include "Runtime/Network/NetworkUtility.h"
#include "tests/fixtures/LogCapture.h"

using netkit::BitStream;
using netkit::SystemAddress;

TEST(NetworkUtility, AddressesTravelInvertedWithABigEndianPort)
{
    SystemAddress a;
    ASSERT_TRUE(a.SetBinaryAddress("192.168.1.20"));
    a.port = 0x1234;
    BitStream s;
    WriteSystemAddress(s, a);
    // Each address byte goes out complemented, so 192 becomes 63, while the port stays as it is
    // with its high byte first. 0x1234 is 4660 in the text form below.
    const uint8_t expected[] = { uint8_t(~192), uint8_t(~168), uint8_t(~1), uint8_t(~20), 0x12, 0x34 };
    ASSERT_EQ(sizeof(expected), s.GetNumberOfBytesUsed());
    EXPECT_EQ(0, memcmp(expected, s.GetData(), sizeof(expected)));
    SystemAddress back;
    ASSERT_TRUE(ReadSystemAddress(s, back));
    EXPECT_EQ(a, back);
    EXPECT_EQ("192.168.1.20|4660", back.ToString());

    // Five bytes hold the address but only half the port. The failed read has to leave the offset
    // at 0, not after the address.
    BitStream cut(expected, 5);
    EXPECT_FALSE(ReadSystemAddress(cut, back));
    EXPECT_EQ(0u, cut.GetReadOffset());
}

TEST(NetworkUtility, InterfaceAddressesLeaveOutLoopback)
{
    char addresses[kMaxInterfaceAddresses][kInterfaceAddressLength];
    int n = GetInterfaceAddresses(addresses);
    ASSERT_GE(n, 0);
    ASSERT_LE(n, int(kMaxInterfaceAddresses));
    for (int i = 0; i < n; ++i)
    {
        in_addr parsed;
        EXPECT_EQ(1, inet_pton(AF_INET, addresses[i], &parsed)) << addresses[i];
        EXPECT_STRNE("127.0.0.1", addresses[i]);
    }
    // Slots past the returned count must hold empty strings.
    for (int i = n; i < int(kMaxInterfaceAddresses); ++i)
        EXPECT_EQ(0, addresses[i][0]);
}

TEST(NetworkUtility, ResolveKeepsASetAddressAndReportsFailures)
{
    LogCapture log;
    SystemAddress set;
    set.SetBinaryAddress("10.1.2.3");
    // An address that is already set wins over the name, which could not resolve: the .invalid
    // domain is reserved for that.
    EXPECT_TRUE(ResolveAddress(set, "name.invalid", "unused"));
    EXPECT_EQ("10.1.2.3", set.ToString(false));

    // An address of 0 counts as unset even though the port is given, so here the name is used.
    SystemAddress empty(0, 80);
    EXPECT_TRUE(ResolveAddress(empty, "127.0.0.1", "unused"));
    EXPECT_EQ("127.0.0.1", empty.ToString(false));

    SystemAddress unknown(0, 80);
    EXPECT_FALSE(ResolveAddress(unknown, "", "Cannot resolve the test host"));
    EXPECT_TRUE(log.Contains("Cannot resolve the test host"));
}

namespace
{
bool CanOpenEchoSocket()
{
    // Hosts differ in which kind they allow an ordinary process, so either one is enough.
    for (int type : { SOCK_DGRAM, SOCK_RAW })
    {
        int s = socket(AF_INET, type, IPPROTO_ICMP);
        if (s >= 0)
        {
            close(s);
            return true;
        }
    }
    return false;
}
}

TEST(NetworkUtility, ThePingWorkerMeasuresLoopbackAndReleasesItsRecord)
{
    if (!CanOpenEchoSocket())
        GTEST_SKIP() << "this host lets the process open no ICMP socket";
    PingRecord* record = new PingRecord("127.0.0.1");
    // This extra reference keeps the record readable after the worker has finished with it; the
    // Release below gives it back.
    record->Retain();
    NetworkPing(record);
    EXPECT_TRUE(record->GetIsDone());
    EXPECT_GE(record->GetTime(), 0);
    EXPECT_LT(record->GetTime(), 1000);
    record->Release();

    LogCapture log;
    PingRecord* empty = new PingRecord("");
    empty->Retain();
    NetworkPing(empty);
    EXPECT_FALSE(empty->GetIsDone());
    EXPECT_TRUE(log.Contains("No IP present in PingTime structure."));
    empty->Release();
}
