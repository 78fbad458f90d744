#pragma once
// The master server: a table server on the networking kit where running game servers register
// as hosts (one row per connection and table) and any game lists the hosts of a game type. A
// row is changed or removed only by the connection that made it, and goes when it disconnects.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "External/NetworkKit/Database.h"
#include "External/NetworkKit/NetworkKit.h"

class MasterServer
{
public:
    static constexpr unsigned short kDefaultPort = 23466;
    // Rows one connection may hold across all tables; a registration past it is refused.
    static constexpr size_t kMaxRowsPerConnection = 8;

    bool Start(unsigned short port, const char* bindAddress, unsigned short maxConnections = 256);
    void Stop();
    // Handles every waiting message; returns how many.
    int Update();
    unsigned short GetPort() const;
    size_t RowCount(const std::string& table) const;
    int GetUpdatesTaken() const { return m_UpdatesTaken; }
    int GetRegistrationsRefused() const { return m_RegistrationsRefused; }
    // The cells of the rows of a table, in row-identifier order.
    std::vector<std::vector<netkit::DatabaseCell>> RowCells(const std::string& table) const;

private:
    struct Row
    {
        netkit::SystemAddress owner;
        netkit::PeerGUID guid;
        std::vector<netkit::DatabaseCell> cells;
        double lastUpdate = 0;
    };
    typedef std::map<uint32_t, Row> Rows;

    void Handle(netkit::Packet& packet);
    void UpdateRow(const netkit::DatabaseRequest& request, const netkit::Packet& packet);
    void RemoveRow(const netkit::DatabaseRequest& request, const netkit::Packet& packet);
    void Query(const netkit::DatabaseRequest& request, const netkit::Packet& packet);
    void RemoveRowsOf(const netkit::SystemAddress& owner);
    size_t RowCountOf(const netkit::SystemAddress& owner) const;
    void DropIfEmpty(const std::string& table);
    void Reply(uint8_t id, const netkit::SystemAddress& target);

    netkit::Peer m_Peer;
    std::map<std::string, Rows> m_Tables;
    uint32_t m_NextRowID = 1;
    int m_UpdatesTaken = 0;
    int m_RegistrationsRefused = 0;
    // Connections whose refusal was logged (once each, so that a flood logs one line).
    std::set<netkit::SystemAddress> m_RefusalLogged;
    // Peers whose badly formed row updates were already reported (once each).
    std::set<netkit::SystemAddress> m_BadRowLogged;
};
