#pragma once
// The columns of a host's row in a master server's table, in the order a registering server
// sends them. Each cell of a row update carries its column's name; the cell's type is the
// column's. The master server tool reads rows by these names too.

#include <cstddef>

#include "External/NetworkKit/Database.h"

struct MasterServerHostColumn
{
    const char* name;
    netkit::DatabaseCell::Type type;
};

constexpr MasterServerHostColumn kMasterServerHostColumns[] = {
    { "NAT", netkit::DatabaseCell::kNumeric },
    { "Game name", netkit::DatabaseCell::kText },
    { "Connected players", netkit::DatabaseCell::kNumeric },
    { "Player limit", netkit::DatabaseCell::kNumeric },
    { "Password protected", netkit::DatabaseCell::kNumeric },
    { "IP address", netkit::DatabaseCell::kBinary },
    { "Port", netkit::DatabaseCell::kNumeric },
    { "Comment", netkit::DatabaseCell::kText },
};
constexpr size_t kMasterServerHostColumnCount = sizeof(kMasterServerHostColumns) / sizeof(kMasterServerHostColumns[0]);
