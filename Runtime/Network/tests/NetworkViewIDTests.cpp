/*
 * Covers the wire and text forms of view IDs and the allocator that ties batches of IDs to
 * players. An ID is written in the shortest form that fits, and a batch number times the batch
 * size gives the first ID of that batch. The expected owners and widths below follow from these
 * two rules.
 */
#include <gtest/gtest.h>

#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/NetworkViewIDAllocator.h"

using netkit::BitStream;

TEST(NetworkViewID, WireFormsTakeTheirWidthAndReadBack)
{
    struct Case
    {
        NetworkViewID id;
        size_t bits;
    };
    // The rows sit on the edges of the forms. A scene ID fits 16 bits only while the index is at
    // most 1023 and the prefix at most 15, so prefix 20 alone forces 32 bits. Allocated IDs switch
    // between 16383 and 20000.
    const Case cases[] = {
        { NetworkViewID::Scene(5, 3), 16 },
        { NetworkViewID::Scene(1023, 15), 16 },
        { NetworkViewID::Scene(5, 20), 32 },
        { NetworkViewID::Scene(1024, 0), 32 },
        { NetworkViewID::Scene(16383, 32767), 32 },
        { NetworkViewID::Allocated(100), 16 },
        { NetworkViewID::Allocated(16383), 16 },
        { NetworkViewID::Allocated(20000), 32 },
        { NetworkViewID::Allocated(536870911), 32 },
        { NetworkViewID(), 16 },
    };
    for (const Case& c : cases)
    {
        BitStream s;
        c.id.Write(s);
        EXPECT_EQ(c.bits, s.GetNumberOfBitsUsed()) << c.id.ToString();
        // Starts as a different ID, so a Read that left it alone would be caught.
        NetworkViewID back = NetworkViewID::Scene(77, 7);
        ASSERT_TRUE(back.Read(s)) << c.id.ToString();
        EXPECT_EQ(c.id, back) << c.id.ToString();
        EXPECT_EQ(0u, s.GetNumberOfUnreadBits());
    }
}

TEST(NetworkViewID, IDsBeyondTheFormsGoOutLongAndReadAsZero)
{
    BitStream s;
    NetworkViewID::Allocated(600000000).Write(s);
    NetworkViewID::Scene(20000, 1).Write(s);
    NetworkViewID::Allocated(9).Write(s);
    // The first two IDs are too large for the 32-bit form and take 64 bits each. Their values are
    // lost, but the reader still consumes all their bits, so the third ID reads back correctly.
    // The scene ID keeps its kind and becomes scene 0.
    EXPECT_EQ(64u + 64u + 16u, s.GetNumberOfBitsUsed());
    NetworkViewID a, b, c;
    ASSERT_TRUE(a.Read(s) && b.Read(s) && c.Read(s));
    EXPECT_EQ(NetworkViewID(), a);
    EXPECT_EQ(NetworkViewID::Scene(0, 0), b);
    EXPECT_EQ(NetworkViewID::Allocated(9), c);
}

TEST(NetworkViewID, ShortStreamsReadNothing)
{
    // One bit short of the smallest form. The failed read resets the ID to zero and leaves the
    // read offset at the start.
    BitStream fifteen;
    fifteen.WriteBits(0, 15);
    NetworkViewID id = NetworkViewID::Allocated(3);
    EXPECT_FALSE(id.Read(fifteen));
    EXPECT_EQ(NetworkViewID(), id);
    EXPECT_EQ(0u, fifteen.GetReadOffset());

    // A 32-bit form cut after 20 bits.
    BitStream full;
    NetworkViewID::Allocated(20000).Write(full);
    BitStream cut;
    cut.WriteBitsFrom(full, 0, 20);
    EXPECT_FALSE(id.Read(cut));
    EXPECT_EQ(0u, cut.GetReadOffset());
}

TEST(NetworkViewID, TextForms)
{
    EXPECT_EQ("SceneID: 5 Level Prefix: 3", NetworkViewID::Scene(5, 3).ToString());
    EXPECT_EQ("AllocatedID: 120", NetworkViewID::Allocated(120).ToString());
}

TEST(NetworkViewIDAllocator, ServerRecordsOwnersAndClientsKnowTheirBatches)
{
    NetworkViewIDAllocator server;
    server.Reset(50, 100, 0, 0);
    // With 50 IDs to a batch, batch 1 covers 50 to 99 and batch 2 covers 100 to 149. So 99 belongs
    // to player 1, 100 to player 2, and 150 lies in a batch nobody has, which gives -1.
    EXPECT_EQ(0, server.AssignBatch(1));
    EXPECT_EQ(1, server.AssignBatch(1));
    EXPECT_EQ(2, server.AssignBatch(2));
    EXPECT_EQ(1, server.FindOwner(NetworkViewID::Allocated(99)));
    EXPECT_EQ(2, server.FindOwner(NetworkViewID::Allocated(100)));
    EXPECT_EQ(-1, server.FindOwner(NetworkViewID::Allocated(150)));
    EXPECT_EQ(0, server.FindOwner(NetworkViewID::Scene(3)));

    NetworkViewIDAllocator client;
    client.Reset(50, 100, 0, 2);
    EXPECT_TRUE(client.AddOwnBatch(2));
    EXPECT_FALSE(client.AddOwnBatch(2));
    EXPECT_EQ(2, client.FindOwner(NetworkViewID::Allocated(120)));
    // ID 20 lies in batch 0, which this client does not own. It answers 0 here, where the server
    // answers -1 for an unassigned batch.
    EXPECT_EQ(0, client.FindOwner(NetworkViewID::Allocated(20)));
    EXPECT_EQ(50u, client.FreeIDCount());
    EXPECT_EQ(NetworkViewID::Allocated(100), client.AllocateViewID());
    EXPECT_EQ(NetworkViewID::Allocated(101), client.AllocateViewID());
}

TEST(NetworkViewIDAllocator, TheIDSpaceAndZeroBatchSizesAreRefused)
{
    NetworkViewIDAllocator a;
    a.Reset(0, 100, 0, 1);
    EXPECT_EQ(-1, a.AssignBatch(1));
    EXPECT_FALSE(a.AddOwnBatch(0));
    EXPECT_EQ(-1, a.FindOwner(NetworkViewID::Allocated(5)));

    a.Reset(50, 100, 0, 1);
    // The highest batch accepted is the one whose last ID, the quotient times 50 minus 1, stays
    // below the limit.
    EXPECT_FALSE(a.AddOwnBatch(NetworkViewIDAllocator::kMaxAllocatedID / 50));
    EXPECT_TRUE(a.AddOwnBatch(NetworkViewIDAllocator::kMaxAllocatedID / 50 - 1));

    // Batch 0 never hands out the zero ID.
    NetworkViewIDAllocator b;
    // Two IDs to a batch leave only 1 once 0 is skipped, so the second allocation finds nothing
    // and returns the zero ID.
    b.Reset(2, 100, 0, 1);
    b.AddOwnBatch(0);
    EXPECT_EQ(NetworkViewID::Allocated(1), b.AllocateViewID());
    EXPECT_EQ(NetworkViewID(), b.AllocateViewID());
}
