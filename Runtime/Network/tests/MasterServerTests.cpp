/*
 * Tests host registration and host lists with a master server, the interface to it and, where
 * needed, a game server, all in one process over loopback. A test acts on the interface or on a
 * raw connection, then runs frames until a condition holds, because answers take some frames to
 * arrive. Results are checked at both ends: the rows and counters of the master server, and the
 * notes, log lines and host list on the game's side. To show that something does not happen, a
 * test first runs a number of frames or waits for a later answer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "External/NetworkKit/Database.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/tests/NetworkTestWorld.h"
#include "tools/masterserver/MasterServer.h"

using namespace netkit;

namespace
{
// Gives a test a master server of its own and an interface that points at it.
class MasterServerTest : public NetworkTest
{
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        // Started before the address is built, since the port is asked from the running master
        // server.
        ASSERT_TRUE(m_Master.Start(0, "127.0.0.1"));
        m_Interface = static_cast<MasterServerInterface*>(
            Object::Produce(ClassID(MasterServerInterface), 0, kMemDefault, kCreateObjectDefault));
        SetManagerByIndex(ManagerContext::kMasterServerInterface, m_Interface);
        SystemAddress address;
        address.SetBinaryAddress("127.0.0.1");
        address.port = m_Master.GetPort();
        m_Interface->SetMasterServerAddress(address);
        m_Interface->SetBindAddress("127.0.0.1");
    }
    void TearDown() override
    {
        // The interface shuts down while the master server still runs, and the manager slot is
        // emptied before the object in it is destroyed.
        m_Interface->ShutdownOnQuit();
        NetworkTest::TearDown();
        SetManagerByIndex(ManagerContext::kMasterServerInterface, nullptr);
        DestroyOneObject(m_Interface);
        m_Master.Stop();
    }
    // A frame of the master server, every side and the interface.
    bool MasterFramesUntil(const std::function<bool()>& done)
    {
        // The master server and the interface are updated inside the predicate, so they get a turn
        // even when done returns true at once; that is how the tests below run a plain frame. The
        // server side, if there is one, is made current before the interface runs.
        return FramesUntil([&] {
            m_Master.Update();
            if (m_Server)
                Use(*m_Server);
            m_Interface->Update();
            return done();
        });
    }

    MasterServer m_Master;
    MasterServerInterface* m_Interface = nullptr;
};

// A well-formed host row of the given game name, each cell named after its column.
std::vector<DatabaseCell> HostRow(const std::string& gameName)
{
    std::vector<DatabaseCell> cells(kMasterServerHostColumnCount);
    for (size_t i = 0; i < cells.size(); ++i)
    {
        const MasterServerHostColumn& column = kMasterServerHostColumns[i];
        // Column 1 is the game name and other texts stay empty. The binary address is nine
        // characters padded with seven zeros to 16 bytes.
        if (column.type == DatabaseCell::kText)
            cells[i].SetText(i == 1 ? gameName : "");
        else if (column.type == DatabaseCell::kBinary)
            cells[i].SetBinary("127.0.0.1\0\0\0\0\0\0\0", 16);
        else
            cells[i].SetNumeric(1);
        cells[i].columnName = column.name;
    }
    return cells;
}
}

TEST_F(MasterServerTest, AServerRegistersIsListedUpdatedAndUnregistered)
{
    NetworkManager& server = StartServer("server", 7);
    // Made before the registration: a new manager starts by disconnecting, which unregisters.
    NetworkManager& client = NewSide("client");
    client.GetPeer().Startup(2, 0, "127.0.0.1");
    Use(server);
    m_Interface->RegisterHost("racing", "Fast laps", "no rules");
    ASSERT_TRUE(MasterFramesUntil([&] { return Noted("server:OnMasterServerEvent 3"); }));
    EXPECT_EQ(1u, m_Master.RowCount("racing"));
    EXPECT_GT(m_Interface->GetRowID(), 0);
    EXPECT_TRUE(m_Interface->IsRegistered());
    // The row reached the master server with every cell named after its column.
    const std::vector<DatabaseCell> stored = m_Master.RowCells("racing")[0];
    ASSERT_EQ(kMasterServerHostColumnCount, stored.size());
    for (size_t i = 0; i < stored.size(); ++i)
    {
        EXPECT_EQ(kMasterServerHostColumns[i].name, stored[i].columnName);
        EXPECT_EQ(kMasterServerHostColumns[i].type, stored[i].type) << stored[i].columnName;
    }

    m_Interface->QueryHostList("racing");
    ASSERT_TRUE(MasterFramesUntil([&] { return !m_Interface->GetHostList().empty(); }));
    const HostData& host = m_Interface->GetHostList()[0];
    EXPECT_EQ("racing", host.gameType);
    EXPECT_EQ("Fast laps", host.gameName);
    EXPECT_EQ("no rules", host.comment);
    // The server counts as a player itself, hence 1 with nobody connected and a limit of 8 for the
    // 7 given to StartServer.
    EXPECT_EQ(1, host.connectedPlayers);
    EXPECT_EQ(8, host.playerLimit);
    EXPECT_EQ(int(server.GetOwnPort()), host.port);
    EXPECT_FALSE(host.passwordProtected);
    EXPECT_EQ(server.GetPeer().GetGuid().ToString(), host.guid);

    // Unchanged, the host is not sent again at the interval; with a new player it is.
    m_Interface->SetUpdateInterval(1);
    int taken = m_Master.GetUpdatesTaken();
    // Ages the interface's times by 5 against an interval of 1, so an update would be due without
    // real waiting; the 20 frames give one time to arrive.
    m_Interface->AgeTimes(5);
    for (int i = 0; i < 20; ++i)
        MasterFramesUntil([] { return true; });
    EXPECT_EQ(taken, m_Master.GetUpdatesTaken());
    ASSERT_EQ(0, client.ClientConnect("127.0.0.1", m_ServerPort, ""));
    ASSERT_TRUE(FramesUntil([&] { return server.GetPlayerCount() == 1; }));
    m_Interface->AgeTimes(5);
    ASSERT_TRUE(MasterFramesUntil([&] { return m_Master.GetUpdatesTaken() > taken; }));
    // Cell 2 holds the connected players: the server and the new client make 2. The row count
    // below shows that the row was changed in place and not added again.
    ASSERT_TRUE(MasterFramesUntil([&] { return m_Master.RowCells("racing")[0][2].numeric == 2; }));
    EXPECT_EQ(1u, m_Master.RowCount("racing"));

    Use(server);
    m_Interface->UnregisterHost();
    ASSERT_TRUE(MasterFramesUntil([&] { return m_Master.RowCount("racing") == 0; }));
    EXPECT_FALSE(m_Interface->IsRegistered());
}

// A refused registration shows up twice, as an event with the number of its reason and as a log
// line, and no row reaches the master server.
TEST_F(MasterServerTest, RegistrationsNeedATypeANameAndARunningServer)
{
    struct Case
    {
        const char* type;
        const char* name;
        bool running;
        const char* note;
        const char* error;
    };
    const Case cases[] = {
        { "", "name", true, "OnMasterServerEvent 0", "Empty game type given during host registration, aborting" },
        { "type", "", true, "OnMasterServerEvent 1", "Empty game name given during host registration, aborting" },
        { "type", "name", false, "OnMasterServerEvent 2", "It's not possible to register a host until it is running." },
    };
    for (const Case& c : cases)
    {
        NetworkManager& side = c.running ? StartServer() : NewSide("idle");
        // Drops the notes of the case before, so that they cannot satisfy the check below.
        TakeNotes();
        m_Interface->RegisterHost(c.type, c.name, "");
        EXPECT_TRUE(Noted(std::string(m_Names.back()) + ":" + c.note)) << c.note;
        EXPECT_TRUE(Logged(c.error)) << c.error;
        Use(side);
        side.Disconnect(0, true);
    }
    EXPECT_EQ(0u, m_Master.RowCount("type"));

    m_Interface->QueryHostList("");
    EXPECT_TRUE(Logged("Empty game type given in QueryHostList(), aborting query."));
}

// A second registration right after the first is not sent, and a row cannot be changed or removed
// by a connection that did not make it.
TEST_F(MasterServerTest, TwoRegistrationsASecondApartMakeOneAndOnlyTheOwnerChangesARow)
{
    NetworkManager& server = StartServer();
    m_Interface->RegisterHost("racing", "First", "");
    // Waiting for the row identifier makes sure the first update is in the count taken next.
    ASSERT_TRUE(MasterFramesUntil([&] { return m_Interface->GetRowID() > 0; }));
    int taken = m_Master.GetUpdatesTaken();
    m_Interface->RegisterHost("racing", "Second", "");
    for (int i = 0; i < 20; ++i)
        MasterFramesUntil([] { return true; });
    EXPECT_EQ(taken, m_Master.GetUpdatesTaken());

    // Another connection names the row's identifier, then removes it: both are refused.
    RawPeer raw;
    ASSERT_TRUE(raw.Connect(m_Master.GetPort()));
    ASSERT_TRUE(MasterFramesUntil([&] { raw.Pump(); return !raw.received.empty(); }));
    DatabaseClient client;
    std::vector<DatabaseCell> cells = HostRow("Hijacked");
    const uint8_t version[3] = { 2, 0, 0 };
    // Uses the row's real identifier and well-formed cells, so what sets this apart from a proper
    // update is the connection it comes from.
    client.UpdateRow(raw.peer, version, "racing", "", 1, true, uint32_t(m_Interface->GetRowID()), cells, raw.target, false);
    client.RemoveRow(raw.peer, "racing", "", uint32_t(m_Interface->GetRowID()), raw.target, false);
    for (int i = 0; i < 20; ++i)
        MasterFramesUntil([] { return true; });
    ASSERT_EQ(1u, m_Master.RowCount("racing"));
    EXPECT_EQ("First", m_Master.RowCells("racing")[0][1].text);

    // The host's going removes its row.
    Use(server);
    server.GetPeer().Shutdown(100);
    EXPECT_TRUE(MasterFramesUntil([&] { return m_Master.RowCount("racing") == 0; }));
}

TEST_F(MasterServerTest, MalformedHostListsAreReportedAndIdleQueriesShutDown)
{
    StartServer();
    // A query for a type nobody registered.
    m_Interface->QueryHostList("nothing");
    ASSERT_TRUE(MasterFramesUntil([&] { return Logged("Unkown game type"); }));
    EXPECT_TRUE(m_Interface->GetPeer().IsActive());
    // Ages the interface by 25 and runs a frame, after which a peer whose query has been answered
    // is expected to be shut down.
    m_Interface->AgeTimes(25);
    MasterFramesUntil([] { return true; });
    EXPECT_FALSE(m_Interface->GetPeer().IsActive());

    // Answers of the master server with a row whose port is 0 and one that cannot be read.
    DatabaseTable table;
    table.columnNames.assign(13, "c");
    table.columnTypes.assign(13, 0);
    std::vector<DatabaseCell> row(13);
    row[5].SetText("Name");
    row[9].SetBinary("10.0.0.1\0\0\0\0\0\0\0\0", 16);
    // Name, address and guid are filled in, so port 0 is left as the reason to reject the row.
    row[10].SetNumeric(0);
    row[12].SetText("guid");
    table.rows.push_back(row);
    BitStream answer;
    answer.WriteUInt8(ID_DATABASE_QUERY_REPLY);
    SerializeTable(answer, table);
    Packet packet;
    packet.systemAddress = m_Interface->GetMasterServerAddress();
    packet.data = const_cast<uint8_t*>(answer.GetData());
    packet.length = uint32_t(answer.GetNumberOfBytesUsed());
    TakeNotes();
    m_Interface->ProcessPacket(packet);
    EXPECT_TRUE(Logged("Received malformed data in the host list from the master server"));
    EXPECT_TRUE(m_Interface->GetHostList().empty());
    // A table that can be read but has a bad row raises no event 4; the unreadable one below does.
    EXPECT_FALSE(Noted("server:OnMasterServerEvent 4"));

    const uint8_t unreadable[] = { ID_DATABASE_QUERY_REPLY, 0xFF, 0xFF, 0xFF, 0xFF };
    packet.data = const_cast<uint8_t*>(unreadable);
    packet.length = sizeof(unreadable);
    m_Interface->ProcessPacket(packet);
    EXPECT_TRUE(Noted("server:OnMasterServerEvent 4"));

    // The same answer from anyone else is not heard.
    TakeNotes();
    // One port up, the sender no longer matches the known master server address. The bytes are the
    // same as those that raised the event before.
    packet.systemAddress.port++;
    m_Interface->ProcessPacket(packet);
    EXPECT_FALSE(Noted("server:OnMasterServerEvent 4"));
}

TEST_F(MasterServerTest, OneConnectionHoldsABoundedNumberOfRowsAndForgedEventsRemoveNone)
{
    RawPeer raw;
    ASSERT_TRUE(raw.Connect(m_Master.GetPort()));
    ASSERT_TRUE(MasterFramesUntil([&] { raw.Pump(); return !raw.received.empty(); }));
    DatabaseClient client;
    std::vector<DatabaseCell> cells = HostRow("Flood");
    const uint8_t version[3] = { 2, 0, 0 };
    // Each update names another table and so asks for a new row; 50 of them must be refused.
    const size_t tables = MasterServer::kMaxRowsPerConnection + 50;
    for (size_t i = 0; i < tables; ++i)
        client.UpdateRow(raw.peer, version, "table" + std::to_string(i), "", 1, false, 0, cells, raw.target, false);
    ASSERT_TRUE(MasterFramesUntil([&] {
        raw.Pump();
        return m_Master.GetRegistrationsRefused() == int(tables - MasterServer::kMaxRowsPerConnection);
    }));
    size_t rows = 0;
    for (size_t i = 0; i < tables; ++i)
        rows += m_Master.RowCount("table" + std::to_string(i));
    EXPECT_EQ(MasterServer::kMaxRowsPerConnection, rows);

    // A payload that claims the connection went away removes nothing.
    const uint8_t forged[] = { ID_DISCONNECTION_NOTIFICATION };
    raw.peer.Send(forged, 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, raw.target, false);
    client.QueryTable(raw.peer, version, "table0", "", raw.target, false);
    // Cleared before the next Pump, so a reply found below answers this query, which was sent
    // after the forged message.
    raw.received.clear();
    ASSERT_TRUE(MasterFramesUntil([&] {
        raw.Pump();
        for (const auto& r : raw.received)
            if (r[0] == ID_DATABASE_QUERY_REPLY)
                return true;
        return false;
    }));
    EXPECT_EQ(1u, m_Master.RowCount("table0"));

    // A new connection has a share of its own.
    RawPeer other;
    ASSERT_TRUE(other.Connect(m_Master.GetPort()));
    ASSERT_TRUE(MasterFramesUntil([&] { other.Pump(); return !other.received.empty(); }));
    // The same table name gives a second row beside the first connection's, hence 2.
    client.UpdateRow(other.peer, version, "table0", "", 1, false, 0, cells, other.target, false);
    EXPECT_TRUE(MasterFramesUntil([&] { other.Pump(); return m_Master.RowCount("table0") == 2; }));
}

// The master server finds a row update's values by their columns' names, in any order, and
// refuses a row that lacks a column, names one twice or anything else, holds a value of another
// type, or comes as bare cells by position.
TEST_F(MasterServerTest, ARowIsReadByItsColumnNamesAndRefusedWithoutThem)
{
    struct Case
    {
        const char* name;
        std::function<void(std::vector<DatabaseCell>&)> change;
        bool taken;
    };
    // Naming cell 7 "Game name" repeats the name of cell 1 and leaves column 7 without a value,
    // while the number of cells stays right.
    const Case cases[] = {
        { "the columns in reverse order", [](std::vector<DatabaseCell>& c) { std::reverse(c.begin(), c.end()); }, true },
        { "a column missing", [](std::vector<DatabaseCell>& c) { c.pop_back(); }, false },
        { "a column named twice", [](std::vector<DatabaseCell>& c) { c[7].columnName = "Game name"; }, false },
        { "a column of no host", [](std::vector<DatabaseCell>& c) { c[7].columnName = "Score"; }, false },
        { "a port given as text", [](std::vector<DatabaseCell>& c) { c[6].SetText("80"); }, false },
        { "cells without names", [](std::vector<DatabaseCell>& c) { for (DatabaseCell& cell : c) cell.columnName.clear(); }, false },
    };
    const uint8_t version[3] = { 2, 0, 0 };
    DatabaseClient client;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RawPeer raw;
        ASSERT_TRUE(raw.Connect(m_Master.GetPort()));
        ASSERT_TRUE(MasterFramesUntil([&] { raw.Pump(); return !raw.received.empty(); }));
        std::vector<DatabaseCell> cells = HostRow(c.name);
        c.change(cells);
        int taken = m_Master.GetUpdatesTaken();
        // The master server runs in this process, so its refusal message can be caught from
        // standard error; the capture starts before the update is sent.
        testing::internal::CaptureStderr();
        client.UpdateRow(raw.peer, version, "rows", "", 1, false, 0, cells, raw.target, false);
        // A query after the update is answered after it.
        client.QueryTable(raw.peer, version, "rows", "", raw.target, false);
        raw.received.clear();
        ASSERT_TRUE(MasterFramesUntil([&] {
            raw.Pump();
            // A taken row gives a table to reply with, while after a refusal the table may be
            // unknown. Either answer shows that the update was dealt with.
            for (const auto& r : raw.received)
                if (r[0] == ID_DATABASE_QUERY_REPLY || r[0] == ID_DATABASE_UNKNOWN_TABLE)
                    return true;
            return false;
        }));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(!c.taken, said.find("a row update from ") != std::string::npos && said.find(" was refused") != std::string::npos)
            << said;
        EXPECT_EQ(c.taken ? taken + 1 : taken, m_Master.GetUpdatesTaken());
        ASSERT_EQ(c.taken ? 1u : 0u, m_Master.RowCount("rows"));
        if (c.taken)
        {
            // Reached by the reversed case alone: the stored row is back in the master server's
            // column order, with the game name at 1 and the binary address at 5.
            const std::vector<DatabaseCell> row = m_Master.RowCells("rows")[0];
            EXPECT_EQ(c.name, row[1].text);
            EXPECT_EQ("Game name", row[1].columnName);
            EXPECT_EQ(DatabaseCell::kBinary, row[5].type);
        }
        // The table has to be empty again before the next case counts its rows.
        raw.peer.Shutdown(100);
        ASSERT_TRUE(MasterFramesUntil([&] { return m_Master.RowCount("rows") == 0; })) << "the host's going removes its row";
    }
}
