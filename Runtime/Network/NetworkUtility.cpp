/*
 * Lists the machine's IPv4 addresses, resolves host names, broadcasts network messages to objects
 * and measures ICMP round trips. A ping runs in NetworkPing, which reports only through a
 * reference-counted PingRecord: it resets the record, sends one echo request, waits for the reply
 * and stores the outcome. The record's accessors each take its mutex, so another thread can poll
 * while the ping blocks. Whoever starts a ping must hold a reference for it, because NetworkPing
 * gives one up on every exit.
 */
#include "Runtime/Network/NetworkUtility.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/LogAssert.h"

// The caller must supply kMaxInterfaceAddresses rows, since all of them are zeroed first. Returns
// how many were filled, from row 0 without gaps; a failed query gives 0.
int GetInterfaceAddresses(char (*addresses)[kInterfaceAddressLength])
{
    std::memset(addresses, 0, kMaxInterfaceAddresses * kInterfaceAddressLength);
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
    {
        std::perror("Error getting interface addresses");
        return 0;
    }
    int count = 0;
    for (ifaddrs* i = list; i && count < kMaxInterfaceAddresses; i = i->ifa_next)
    {
        // An interface may have no address at all, so the null test must precede the family test.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP))
            continue;
        const in_addr& a = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr;
        if (!inet_ntop(AF_INET, &a, addresses[count], kInterfaceAddressLength))
        {
            std::printf("%s: inet_ntop failed!\n", i->ifa_name);
            std::memset(addresses[count], 0, kInterfaceAddressLength);
            continue;
        }
        if (std::strcmp(addresses[count], "127.0.0.1") == 0)
        {
            // The text was written before it could be compared, so the row is wiped; count stays
            // put and the next interface reuses it.
            std::memset(addresses[count], 0, kInterfaceAddressLength);
            continue;
        }
        ++count;
    }
    freeifaddrs(list);
    return count;
}

bool ResolveAddress(netkit::SystemAddress& address, const std::string& host, const char* errorText)
{
    // 0 and 0xFFFFFFFF both count as unset. Any other value is kept and host is not looked up.
    if (address.binaryAddress != 0 && address.binaryAddress != 0xFFFFFFFFu)
        return true;
    std::string text;
    if (!netkit::ResolveHostName(host.c_str(), text) || !address.SetBinaryAddress(text.c_str()))
    {
        ErrorString(errorText);
        return false;
    }
    return true;
}

void SendNetworkMessage(const MessageIdentifier& message, int argument)
{
    SendMessageToEveryone(message, MessageData::FromInt(argument));
}

void SendNetworkMessage(const MessageIdentifier& message)
{
    SendMessageToEveryone(message, MessageData());
}


PingRecord::PingRecord(const std::string& address) : m_Address(address) {}

void PingRecord::Retain()
{
    Mutex::AutoLock lock(m_Lock);
    ++m_References;
}

void PingRecord::Release()
{
    // The mutex is a member, so it has to be unlocked before the delete destroys it; an AutoLock
    // would still hold it then.
    m_Lock.Lock();
    bool last = --m_References == 0;
    m_Lock.Unlock();
    if (last)
        delete this;
}

int PingRecord::GetTime()
{
    Mutex::AutoLock lock(m_Lock);
    return m_Time;
}

bool PingRecord::GetIsDone()
{
    Mutex::AutoLock lock(m_Lock);
    return m_IsDone;
}

std::string PingRecord::GetAddress()
{
    Mutex::AutoLock lock(m_Lock);
    return m_Address;
}

void PingRecord::SetTime(int milliseconds)
{
    Mutex::AutoLock lock(m_Lock);
    m_Time = milliseconds;
}

void PingRecord::SetIsDone(bool done)
{
    Mutex::AutoLock lock(m_Lock);
    m_IsDone = done;
}

namespace
{
const int kEchoSize = 64;

// Ones' complement sum of big-endian 16-bit words; an odd last byte counts as a high byte.
uint16_t InternetChecksum(const uint8_t* data, int length)
{
    uint32_t sum = 0;
    for (int i = 0; i + 1 < length; i += 2)
        sum += uint32_t(data[i]) << 8 | data[i + 1];
    if (length & 1)
        sum += uint32_t(data[length - 1]) << 8;
    // Folds the carries back into the low 16 bits. The request built below sums to 0x9B148, which
    // folds to 0xB151 and gives the checksum 0x4EAE.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

// A datagram ICMP socket needs the process's group in the kernel's ping range; a raw one needs
// the raw-socket privilege. Either serves; the raw one also sees the request itself.
int OpenEchoSocket(bool& raw)
{
    raw = false;
    int s = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (s >= 0)
        return s;
    raw = true;
    return socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
}

// Receives until an echo reply arrives; the byte count of the ICMP part, 0 or -1.
int ReceiveEchoReply(int s, bool raw)
{
    // The extra 60 bytes hold the longest IP header, 15 words of 4 bytes, which a raw socket
    // delivers ahead of the ICMP part.
    uint8_t buffer[kEchoSize + 60];
    for (;;)
    {
        ssize_t n = recv(s, buffer, raw ? sizeof(buffer) : kEchoSize, 0);
        if (n <= 0 || !raw)
            return int(n);
        // The low four bits give the header length in 32-bit words: 0x45 means 20 bytes, so the
        // ICMP type is at buffer[20]. Type 0 is an echo reply; other messages are skipped.
        int header = (buffer[0] & 0x0F) * 4;
        if (n > header && buffer[header] == 0)
            return int(n - header);
    }
}
}

void* NetworkPing(void* userData)
{
    PingRecord* record = static_cast<PingRecord*>(userData);
    record->SetTime(-1);
    record->SetIsDone(false);
    std::string address = record->GetAddress();
    if (address.empty())
    {
        ErrorString("No IP present in PingTime structure.");
        record->Release();
        return nullptr;
    }
    bool raw = false;
    int s = OpenEchoSocket(raw);
    if (s < 0)
    {
        std::perror("Ping: Error creating socket");
        record->Release();
        return nullptr;
    }
    // Bounds each receive to one second; on expiry recv returns -1.
    timeval timeout{ 1, 0 };
    sockaddr_in target{};
    target.sin_family = AF_INET;
    if (setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0)
    {
        std::perror("Ping: Error setting socket options");
        close(s);
        record->Release();
        return nullptr;
    }
    if (inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1 ||
        connect(s, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0)
    {
        std::perror("Ping: Error during connect");
        close(s);
        record->Release();
        return nullptr;
    }
    uint8_t echo[kEchoSize] = {};
    // Type 8 is an echo request. The checksum bytes must still be zero when the sum is taken, and
    // the fill leaves the last byte zero.
    echo[0] = 8;
    std::memset(echo + 8, 'X', 55);
    uint16_t checksum = InternetChecksum(echo, kEchoSize);
    echo[2] = uint8_t(checksum >> 8);
    echo[3] = uint8_t(checksum);
    uint64_t start = netkit::GetTimeMS();
    if (send(s, echo, kEchoSize, 0) != kEchoSize)
    {
        std::perror("Ping: Error sending ICMP packet");
        close(s);
        record->Release();
        return nullptr;
    }
    // Stays -1 if receiving fails or times out, and the record is still marked done.
    int time = -1;
    int received = ReceiveEchoReply(s, raw);
    if (received < 0)
        std::perror("Ping: Error receiving ICMP packet response. Possibly a timeout.");
    else if (received == 0)
    {
        std::printf("Ping: Nothing to receive\n");
        close(s);
        record->Release();
        return nullptr;
    }
    else
        time = int(netkit::GetTimeMS() - start);
    if (close(s) != 0)
        std::perror("Ping: Error closing socket");
    // The time goes in before the done flag, so a poller that sees done reads the final time.
    record->SetTime(time);
    record->SetIsDone(true);
    record->Release();
    return nullptr;
}
