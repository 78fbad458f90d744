// Control IDs handed out by hint lists.
#include <gtest/gtest.h>

#include "Runtime/GUI/GUIState.h"

namespace
{
const int A = 100, B = 200;

class IDListTest : public ::testing::Test
{
protected:
    // IDs come from a counter shared between lists. Putting it back to 1 makes the absolute
    // numbers expected below hold whichever test ran before.
    void SetUp() override { GetInGameWindowsIDList().m_NextControlID = 1; }
};

TEST_F(IDListTest, SameHintsInTheSameOrderGiveTheSameIDs)
{
    IDList list;
    EXPECT_EQ(1, list.CalculateNextFromHintList(A));
    EXPECT_EQ(2, list.CalculateNextFromHintList(B));
    EXPECT_EQ(3, list.CalculateNextFromHintList(A));
    list.ResetIdx();
    EXPECT_EQ(1, list.CalculateNextFromHintList(A));
    EXPECT_EQ(2, list.CalculateNextFromHintList(B));
    EXPECT_EQ(3, list.CalculateNextFromHintList(A));

    // Another list never hands out the same ID.
    IDList other;
    EXPECT_EQ(4, other.CalculateNextFromHintList(A));
}

TEST_F(IDListTest, AskingOutOfOrderAppends)
{
    IDList list;
    list.CalculateNextFromHintList(A);
    list.CalculateNextFromHintList(B);
    list.ResetIdx();
    // The list holds A:1 and B:2, and its index is back at 0. Asking for B passes over A, returns
    // the stored 2 and leaves the index at 2. A now lies behind the index, so the next request
    // appends a third pair with ID 3 instead of reusing 1.
    EXPECT_EQ(2, list.CalculateNextFromHintList(B));
    EXPECT_EQ(2, list.GetIdx());
    EXPECT_EQ(3, list.CalculateNextFromHintList(A));
    EXPECT_EQ(3u, list.GetIDs().size());

    // Skipping backwards changes nothing; forwards stops on the pair.
    list.SkipToControlID(1);
    EXPECT_EQ(3, list.GetIdx());
    list.ResetIdx();
    list.SkipToControlID(2);
    EXPECT_EQ(1, list.GetIdx());
    list.FreeStorage();
    EXPECT_TRUE(list.GetIDs().empty());
}
} // namespace
