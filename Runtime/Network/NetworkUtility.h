#pragma once
// Small services of the networking layer: interface addresses, name resolution, the engine
// messages, the address encoding inside engine messages and the ICMP ping worker.

#include <string>

#include "External/NetworkKit/NetworkKit.h"
#include "Runtime/Threads/Mutex.h"

struct MessageIdentifier;

// Entries of 16 zero-terminated characters; the loopback address is not listed.
enum
{
    kMaxInterfaceAddresses = 10,
    kInterfaceAddressLength = 16,
};
int GetInterfaceAddresses(char (*addresses)[kInterfaceAddressLength]);

// An address whose IPv4 part is set stays; otherwise the host is resolved into it.
bool ResolveAddress(netkit::SystemAddress& address, const std::string& host, const char* errorText);

void SendNetworkMessage(const MessageIdentifier& message, int argument);
void SendNetworkMessage(const MessageIdentifier& message);


// One queued round-trip measurement, shared by the queue and the worker.
class PingRecord
{
public:
    explicit PingRecord(const std::string& address);

    void Retain();
    // The release that drops the last reference frees the record.
    void Release();

    int GetTime();
    bool GetIsDone();
    std::string GetAddress();
    void SetTime(int milliseconds);
    void SetIsDone(bool done);

private:
    ~PingRecord() = default;

    int m_Time = -1;
    bool m_IsDone = false;
    std::string m_Address;
    int m_References = 1;
    Mutex m_Lock;
};

// The worker's thread entry: measures one record's round trip and releases the worker's reference.
void* NetworkPing(void* record);
