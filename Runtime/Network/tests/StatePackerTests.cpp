/*
 * Tests the packer that writes values as differences from a previous state and builds the new
 * state that serves as the next reference. Reader and writer must make the same Serialize calls in
 * the same order against equal previous states, because an unchanged value costs a single bit and
 * its content comes from the state. The tests go from single floats through full round trips and
 * cut-off input to a real transform.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/tests/GameObjectTestFixture.h"
#include "Runtime/Network/StatePacker.h"

using netkit::BitStream;

namespace
{
// Packs one float against a previous state holding `previous` and reports bits and kept value.
struct FloatResult
{
    size_t bits;
    bool changed;
    // What the new state holds afterwards. It is the reference for the next comparison, so it
    // differs from the packed value when the change was too small to send.
    float kept;
};

// The previous state is just the raw bytes of one float, and the kept value is read back from the
// new state in the same layout.
FloatResult PackFloatAgainst(float previous, float now, float threshold)
{
    std::vector<uint8_t> before(sizeof(float));
    memcpy(before.data(), &previous, sizeof(float));
    BitStream s;
    std::vector<uint8_t> after;
    StatePacker packer(s, &after, before.data(), before.size(), false);
    packer.Serialize(now, threshold);
    float kept;
    memcpy(&kept, after.data(), sizeof(float));
    return FloatResult{ s.GetNumberOfBitsUsed(), packer.HasChanged(), kept };
}
}

TEST(StatePacker, FloatThresholdsDecideWhatIsSent)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float previous, now, threshold;
        size_t bits;
        bool changed;
        float kept;
    };
    // A sent float costs 33 bits, one for the change and 32 for the value; an unsent one costs 1.
    // Moving from 1.0 to 1.005 stays under 0.01, so 1.0 is kept. A difference equal to the
    // threshold is sent, as with 0.5, and therefore a threshold of 0 sends even an equal value.
    // NaN is sent although no comparison with it holds.
    const Case cases[] = {
        { 1.0F, 1.02F, 0.01F, 33, true, 1.02F },
        { 1.0F, 1.005F, 0.01F, 1, false, 1.0F },
        // The kept reference does not drift: another 0.008 is 0.013 from it.
        { 1.0F, 1.013F, 0.01F, 33, true, 1.013F },
        { 0.0F, 0.5F, 0.5F, 33, true, 0.5F },
        { 0.0F, nan, 0.5F, 33, true, nan },
        { 2.0F, 2.0F, 0.0F, 33, true, 2.0F },
    };
    for (const Case& c : cases)
    {
        FloatResult r = PackFloatAgainst(c.previous, c.now, c.threshold);
        EXPECT_EQ(c.bits, r.bits) << c.previous << " -> " << c.now;
        EXPECT_EQ(c.changed, r.changed) << c.previous << " -> " << c.now;
        // NaN never compares equal, not even to itself, so it needs its own check.
        if (std::isnan(c.kept))
            EXPECT_TRUE(std::isnan(r.kept));
        else
            EXPECT_EQ(c.kept, r.kept) << c.previous << " -> " << c.now;
    }
}

TEST(StatePacker, ZeroValuesAgainstAnEmptyStateCostOneBitAndReadBackAsZero)
{
    BitStream s;
    std::vector<uint8_t> written;
    {
        // With no previous state the values are compared against zero, so all six calls count as
        // unchanged and write one bit each.
        StatePacker packer(s, &written, nullptr, 0, false);
        uint32_t u = 0;
        float f = 0.0F;
        NetworkViewID id;
        uint8_t b = 0;
        bool flag = false;
        uint8_t block[4] = { 0, 0, 0, 0 };
        packer.Serialize(u);
        packer.Serialize(f, 0.01F);
        packer.Serialize(id);
        packer.Serialize(b);
        packer.Serialize(flag);
        packer.Serialize(block, 4);
        EXPECT_FALSE(packer.HasChanged());
    }
    EXPECT_EQ(6u, s.GetNumberOfBitsUsed());
    // In call order: integer, float, view ID, byte, bool, then the block as a 4-byte length
    // followed by its 4 bytes. Unchanged values are stored too, so the new state is complete by
    // itself.
    EXPECT_EQ(4u + 4u + 12u + 1u + 1u + 4u + 4u, written.size());

    std::vector<uint8_t> read;
    StatePacker reader(s, &read, nullptr, 0, true);
    // Everything starts out non-zero, so the zeros checked below must have been written by the
    // reader.
    uint32_t u = 7;
    float f = 7.0F;
    NetworkViewID id = NetworkViewID::Allocated(7);
    uint8_t b = 7;
    bool flag = true;
    uint8_t block[4] = { 7, 7, 7, 7 };
    reader.Serialize(u);
    reader.Serialize(f, 0.01F);
    reader.Serialize(id);
    reader.Serialize(b);
    reader.Serialize(flag);
    reader.Serialize(block, 4);
    EXPECT_TRUE(reader.HasReadOK());
    EXPECT_EQ(0u, u);
    EXPECT_EQ(0.0F, f);
    EXPECT_EQ(NetworkViewID(), id);
    EXPECT_EQ(0, b);
    EXPECT_FALSE(flag);
    EXPECT_EQ(0, block[3]);
    EXPECT_EQ(written, read);
}

TEST(StatePacker, DeltaRoundTripOfEveryKind)
{
    std::vector<uint8_t> previous, next;
    // Two states: the second changes some values and keeps others.
    struct Values
    {
        bool flag;
        uint8_t byte;
        uint32_t word;
        int32_t signedWord;
        float f;
        Vector3f v;
        Quaternionf q;
        NetworkViewID id;
        char text[6];
    };
    // From the first state to the second, the byte, the signed word, the vector's y, the ID and
    // the text change. The other values stay, so in the second round the reader has to take them
    // from its own previous state.
    const Values states[] = {
        { true, 3, 70000, -5, 1.5F, Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), NetworkViewID::Allocated(51), "abc" },
        { true, 4, 70000, -6, 1.5F, Vector3f(1, 2.5F, 3), Quaternionf(0, 0, 0, 1), NetworkViewID::Scene(3, 2), "abd" },
    };
    // Each end keeps its own chain of states. The first round runs against an empty state, the
    // second against the result of the first.
    std::vector<uint8_t> sentState, receivedState;
    for (const Values& v : states)
    {
        Values w = v;
        BitStream s;
        std::vector<uint8_t> newSent;
        StatePacker writer(s, &newSent, sentState.data(), sentState.size(), false);
        writer.Serialize(w.flag);
        writer.Serialize(w.byte);
        writer.Serialize(w.word);
        writer.Serialize(w.signedWord);
        writer.Serialize(w.f, 0.01F);
        writer.Serialize(w.v, 0.01F);
        writer.Serialize(w.q, 0.01F);
        writer.Serialize(w.id);
        writer.Serialize(reinterpret_cast<uint8_t*>(w.text), 6);
        EXPECT_TRUE(writer.HasChanged());
        // The state just written becomes the reference for the next round; the receiving end does
        // the same below.
        sentState.swap(newSent);

        Values r{};
        std::vector<uint8_t> newReceived;
        StatePacker reader(s, &newReceived, receivedState.data(), receivedState.size(), true);
        reader.Serialize(r.flag);
        reader.Serialize(r.byte);
        reader.Serialize(r.word);
        reader.Serialize(r.signedWord);
        reader.Serialize(r.f, 0.01F);
        reader.Serialize(r.v, 0.01F);
        reader.Serialize(r.q, 0.01F);
        reader.Serialize(r.id);
        reader.Serialize(reinterpret_cast<uint8_t*>(r.text), 6);
        ASSERT_TRUE(reader.HasReadOK());
        // Leftover bits would mean that reader and writer disagree on the width of some value.
        EXPECT_EQ(0u, s.GetNumberOfUnreadBits());
        receivedState.swap(newReceived);
        // The two ends must match byte for byte, or the next difference would be applied to a
        // different reference than it was made from.
        EXPECT_EQ(sentState, receivedState);
        EXPECT_EQ(v.byte, r.byte);
        EXPECT_EQ(v.signedWord, r.signedWord);
        EXPECT_EQ(v.v.y, r.v.y);
        EXPECT_EQ(v.id, r.id);
        EXPECT_STREQ(v.text, r.text);
    }
}

// Other kinds put a value after their change bit. For a bool, one bit together with the previous
// byte already settles the result, so all four combinations cost the same.
TEST(StatePacker, ABoolCostsOneBitChangedOrNot)
{
    for (bool previous : { false, true })
    {
        for (bool now : { false, true })
        {
            uint8_t before = previous;
            BitStream s;
            std::vector<uint8_t> after;
            StatePacker packer(s, &after, &before, 1, false);
            bool value = now;
            packer.Serialize(value);
            EXPECT_EQ(1u, s.GetNumberOfBitsUsed());
            EXPECT_EQ(previous != now, packer.HasChanged());
        }
    }
}

TEST(StatePacker, ShortStreamsAndTruncatedPreviousStatesAreSafe)
{
    // Every read of an empty stream fails; none crashes or leaves garbage.
    BitStream empty;
    // The reader accepts a null new state, so a stream can be read without keeping a reference for
    // later.
    StatePacker reader(empty, nullptr, nullptr, 0, true);
    uint32_t u = 1;
    float f = 1.0F;
    uint8_t block[8];
    NetworkViewID id;
    reader.Serialize(u);
    reader.Serialize(f);
    reader.Serialize(block, 8);
    reader.Serialize(id);
    EXPECT_FALSE(reader.HasReadOK());

    // A previous state cut in the middle of a block's bytes.
    std::vector<uint8_t> previous = { 6, 0, 0, 0, 'a', 'b' };
    BitStream s;
    // A single false bit marks the block as unchanged, which sends the reader to the shortened
    // previous state. It finds 'a' and 'b' there and fills the rest with zeros.
    s.WriteBit(false);
    std::vector<uint8_t> next;
    StatePacker delta(s, &next, previous.data(), previous.size(), true);
    uint8_t text[6];
    delta.Serialize(text, 6);
    EXPECT_TRUE(delta.HasReadOK());
    EXPECT_EQ('b', text[1]);
    EXPECT_EQ(0, text[2]);
}

TEST(StatePacker, ABoolReadFromAnEndedDeltaStreamKeepsThePreviousState)
{
    for (bool previous : { false, true })
    {
        const uint8_t before = previous;
        BitStream empty;
        std::vector<uint8_t> next;
        StatePacker reader(empty, &next, &before, 1, true);
        // Starts as the opposite of the previous value, so a reader that left it untouched would
        // fail the check. The new state must also carry the old byte, which keeps it usable as a
        // reference.
        bool value = !previous;
        reader.Serialize(value);
        EXPECT_FALSE(reader.HasReadOK());
        EXPECT_EQ(previous, value);
        EXPECT_EQ(std::vector<uint8_t>{before}, next);
    }
}

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class ComponentStateTest : public GameObjectTest
{
};

TEST_F(ComponentStateTest, AnUnchangedTransformCostsTenBitsAndAMovedOneArrives)
{
    GameObject& go = NewGameObject("Mover");
    Transform& t = go.GetComponent<Transform>();
    t.SetLocalPosition(Vector3f(1, 2, 3));

    BitStream first;
    std::vector<uint8_t> state;
    StatePacker initial(first, &state, nullptr, 0, false);
    EXPECT_TRUE(SerializeTransformState(t, initial));

    BitStream second;
    std::vector<uint8_t> next;
    StatePacker unchanged(second, &next, state.data(), state.size(), false);
    EXPECT_FALSE(SerializeTransformState(t, unchanged));
    // One unchanged bit for each of the ten values a transform packs.
    EXPECT_EQ(10u, second.GetNumberOfBitsUsed());

    GameObject& copy = NewGameObject("Copy");
    Transform& c = copy.GetComponent<Transform>();
    std::vector<uint8_t> received;
    // Reads the first stream against an empty previous state, because that is what it was written
    // against. The state built here must equal the sender's.
    StatePacker apply(first, &received, nullptr, 0, true);
    SerializeTransformState(c, apply);
    EXPECT_EQ(Vector3f(1, 2, 3), c.GetLocalPosition());
    EXPECT_EQ(state, received);

    // Non-numbers from a peer never reach the transform.
    BitStream hostile;
    for (int i = 0; i < 10; ++i)
        hostile.WriteFloat(std::numeric_limits<float>::quiet_NaN());
    StatePacker bad(hostile, nullptr, nullptr, 0, true);
    SerializeTransformState(c, bad);
    // Still the position applied from the first stream, so the bad input has changed nothing in
    // it.
    EXPECT_EQ(Vector3f(1, 2, 3), c.GetLocalPosition());
}
