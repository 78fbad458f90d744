/*
 * Tests the intrusive list, dynamic_array and the memory pool through their public calls. The list
 * tests compare the values in order and then check the links themselves, because a forward walk
 * alone would not notice a broken back link. The array tests pin down exact capacities and who
 * owns the buffer, while the pool tests follow block counts and the order in which freed elements
 * come back.
 */
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "tests/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
// The links live in the ListElement base, so a list strings together the test's own objects, and
// one item can be in only one list at a time.
struct Item : public ListElement
{
    explicit Item(int v) : value(v) {}
    int value;
};

// Copies the values out in list order, so that a single comparison covers both order and count.
std::vector<int> Values(const List<Item>& list)
{
    std::vector<int> values;
    for (const Item& item : list)
        values.push_back(item.value);
    return values;
}

// The sentinel's invariants: links consistent both ways, empty points to itself.
void ExpectConsistent(const List<Item>& list)
{
    size_t forward = 0;
    for (auto it = list.begin(); it != list.end(); ++it)
    {
        // Each element is checked from both neighbours. At the ends of the list a neighbour is the
        // sentinel, so its links are covered too.
        ListElement* e = it.GetElement();
        EXPECT_EQ(e, e->GetNext()->GetPrev());
        EXPECT_EQ(e, e->GetPrev()->GetNext());
        ++forward;
    }
    EXPECT_EQ(forward, list.size());
    // The end iterator stands on the sentinel, which gives access to it without a separate
    // accessor.
    ListElement* root = list.end().GetElement();
    if (list.empty())
    {
        EXPECT_EQ(root, root->GetNext());
        EXPECT_EQ(root, root->GetPrev());
    }
}
}

TEST(List, PushBackInsertAndRemove)
{
    Item a(1), b(2), c(3), d(4);
    List<Item> list;
    EXPECT_TRUE(list.empty());
    list.push_back(a);
    list.push_back(c);
    // An iterator can be made straight from a node, and insert places the new element before it:
    // 1, 3 becomes 1, 2, 3, and the push_front below then puts 4 first.
    list.insert(List<Item>::iterator(&c), b);
    list.push_front(d);
    EXPECT_EQ((std::vector<int>{ 4, 1, 2, 3 }), Values(list));
    ExpectConsistent(list);

    // Inserting a node before itself changes nothing.
    list.insert(List<Item>::iterator(&b), b);
    EXPECT_EQ((std::vector<int>{ 4, 1, 2, 3 }), Values(list));

    b.RemoveFromList();
    // The second removal is deliberate: taking out an element that is in no list must do nothing.
    b.RemoveFromList();
    EXPECT_FALSE(b.IsInList());
    EXPECT_EQ(nullptr, b.GetNext());
    EXPECT_EQ((std::vector<int>{ 4, 1, 3 }), Values(list));
    ExpectConsistent(list);
}

TEST(List, PushBackMovesANodeFromAnotherList)
{
    Item a(1), b(2);
    List<Item> first, second;
    first.push_back(a);
    first.push_back(b);
    // No explicit removal comes first: push_back itself has to unlink the item from its old list,
    // or the first list would keep a link into the second.
    second.push_back(a);
    EXPECT_EQ((std::vector<int>{ 2 }), Values(first));
    EXPECT_EQ((std::vector<int>{ 1 }), Values(second));
    ExpectConsistent(first);
    ExpectConsistent(second);
}

TEST(List, AppendSwapAndClear)
{
    Item a(1), b(2), c(3), d(9);
    List<Item> left, right, empty;
    left.push_back(a);
    right.push_back(b);
    right.push_back(c);
    // Append moves the nodes instead of copying them, so the source list must end up empty and
    // still be usable.
    left.append(right);
    EXPECT_EQ((std::vector<int>{ 1, 2, 3 }), Values(left));
    EXPECT_TRUE(right.empty());
    ExpectConsistent(left);
    ExpectConsistent(right);

    // Swapping with an empty list is the delicate case: the outer nodes must be relinked to the
    // other sentinel, and the list that becomes empty must point to itself again.
    left.swap(empty);
    EXPECT_TRUE(left.empty());
    ExpectConsistent(left);
    EXPECT_EQ((std::vector<int>{ 1, 2, 3 }), Values(empty));
    ExpectConsistent(empty);

    right.push_back(d);
    // Here both sides hold elements, one against three, so both sentinels need new neighbours.
    empty.swap(right);
    EXPECT_EQ((std::vector<int>{ 9 }), Values(empty));
    EXPECT_EQ((std::vector<int>{ 1, 2, 3 }), Values(right));
    ExpectConsistent(empty);
    ExpectConsistent(right);

    // Clearing must unlink each node, not just reset the sentinel; otherwise the items would still
    // report that they are in a list.
    right.clear();
    EXPECT_TRUE(right.empty());
    EXPECT_FALSE(a.IsInList());
    EXPECT_FALSE(c.IsInList());
    ExpectConsistent(right);
}

TEST(List, ElementsLeaveTheirListWhenDestroyed)
{
    // The list is declared before its items and so outlives them. The temporary item must unlink
    // itself in its destructor, or the list would keep a pointer to a dead stack object.
    List<Item> list;
    Item a(1);
    list.push_back(a);
    {
        Item temporary(2);
        list.push_back(temporary);
        EXPECT_EQ(2U, list.size());
    }
    EXPECT_EQ((std::vector<int>{ 1 }), Values(list));
    ExpectConsistent(list);
}

TEST(List, NodesPointBackToTheirOwner)
{
    struct Owner
    {
        // The node is given its owner at construction, which is how GetData gets from a list entry
        // back to the object that contains it.
        Owner() : node(this) {}
        ListNode<Owner> node;
    };
    Owner owner;
    List<ListNode<Owner>> list;
    list.push_back(owner.node);
    EXPECT_EQ(&owner, list.front().GetData());
}

TEST(DynamicArray, PushBackDoublesTheCapacity)
{
    dynamic_array<int> array;
    std::vector<size_t> capacities;
    for (int i = 0; i < 5; ++i)
    {
        array.push_back(i);
        capacities.push_back(array.capacity());
    }
    // The first push allocates one element and each later growth doubles: 1, 2, 4, no growth for
    // the fourth push, then 8 for the fifth.
    EXPECT_EQ((std::vector<size_t>{ 1, 2, 4, 4, 8 }), capacities);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(i, array[i]);
    EXPECT_EQ(kMemDynamicArray, array.get_memory_label());
}

TEST(DynamicArray, ResizeUninitialized)
{
    struct Case { size_t initialCapacity; size_t newSize; bool doubleOnResize; size_t expectedCapacity; };
    // Doubling applies only while the request is below twice the capacity. From 4, a size of 5
    // gets 8, but 9 gets exactly 9; from 0 the double is 0, so 3 gets 3.
    const Case cases[] = {
        { 4, 5, true, 8 },
        { 4, 9, true, 9 },      // beyond double: exactly the size
        { 4, 5, false, 5 },
        { 4, 3, true, 4 },      // no growth
        { 0, 3, true, 3 },
    };
    for (const Case& c : cases)
    {
        dynamic_array<short> array(kMemTempAlloc);
        array.reserve(c.initialCapacity);
        array.resize_uninitialized(c.newSize, c.doubleOnResize);
        EXPECT_EQ(c.newSize, array.size());
        EXPECT_EQ(c.expectedCapacity, array.capacity()) << c.initialCapacity << " -> " << c.newSize;
    }
}

TEST(DynamicArray, ExternalMemoryIsCopiedOnGrowthAndNeverFreed)
{
    int foreign[3] = { 7, 8, 9 };
    {
        dynamic_array<int> array;
        array.assign_external(foreign, foreign + 3);
        EXPECT_FALSE(array.owns_data());
        // The capacity word also carries the not-owned bit, which capacity() must mask out to
        // report 3.
        EXPECT_EQ(3U, array.capacity());
        EXPECT_EQ(foreign, array.data());

        // The wrapped buffer is full, so this push copies it into an owned buffer of twice the
        // capacity, 6.
        array.push_back(10);
        EXPECT_TRUE(array.owns_data());
        EXPECT_NE(foreign, array.data());
        EXPECT_EQ(6U, array.capacity());
        EXPECT_EQ((std::vector<int>{ 7, 8, 9, 10 }), std::vector<int>(array.begin(), array.end()));
        // Writes to the owned copy; the check after the scope shows that the wrapped memory kept
        // its 7.
        array[0] = 0;
    }
    EXPECT_EQ(7, foreign[0]);

    dynamic_array<int> wrapped;
    wrapped.assign_external(foreign, foreign + 3);
    // Clearing a wrapper only forgets the pointer. Freeing it would hand a stack array to the
    // allocator.
    wrapped.clear();
    EXPECT_EQ(nullptr, wrapped.data());
    EXPECT_EQ(0U, wrapped.capacity());
    EXPECT_EQ(9, foreign[2]);
}

// A placed buffer takes the elements along, from owned or wrapped memory; one the engine's
// allocator cannot give (here past its largest block) leaves the array as it was.
TEST(DynamicArray, PlacedReserveKeepsTheElementsOrLeavesTheArrayAlone)
{
    int foreign[3] = { 7, 8, 9 };
    for (bool wrapped : { false, true })
    {
        dynamic_array<int> array;
        if (wrapped)
            array.assign_external(foreign, foreign + 3);
        else
            array.assign(foreign, foreign + 3);
#if !ORVEX_MEMORY_MANAGER_USES_C_LIBRARY
        const int* before = array.data();
        const size_t capacity = array.capacity();
        // With a 64-bit size_t this count passes the array's own limits, so the refusal has to
        // come from the allocator. A C library allocator might grant the 4 GiB, hence the
        // condition around this part.
        array.reserve_placed(size_t(1) << 30, 2048);
        EXPECT_EQ(before, array.data()) << wrapped;
        EXPECT_EQ(capacity, array.capacity()) << wrapped;
#endif

        // The capacity is exactly what was asked for, with no doubling, and the size stays at 3.
        array.reserve_placed(20000, 2048);
        EXPECT_TRUE(array.owns_data()) << wrapped;
        EXPECT_EQ(20000U, array.capacity()) << wrapped;
        EXPECT_EQ((std::vector<int>{ 7, 8, 9 }), std::vector<int>(array.begin(), array.end())) << wrapped;
    }
    EXPECT_EQ(7, foreign[0]);
}

TEST(DynamicArray, InsertEraseAndCopy)
{
    dynamic_array<int> array;
    for (int i = 0; i < 4; ++i)
        array.push_back(i);
    // 0, 1, 2, 3 becomes 0, 42, 1, 2, 3; erasing index 3 then removes the 2.
    array.insert(array.begin() + 1, 42);
    array.erase(array.begin() + 3);
    EXPECT_EQ((std::vector<int>{ 0, 42, 1, 3 }), std::vector<int>(array.begin(), array.end()));

    // Pushing an element of the array itself while it grows.
    dynamic_array<int> self;
    self.push_back(5);
    // Capacity goes from 1 to 2 here and to 4 on the next push, so both times the argument refers
    // into the buffer being replaced.
    self.push_back(self[0]);
    self.push_back(self[1]);
    EXPECT_EQ((std::vector<int>{ 5, 5, 5 }), std::vector<int>(self.begin(), self.end()));

    dynamic_array<int> copy(array);
    copy[0] = 99;
    EXPECT_EQ(0, array[0]);
    dynamic_array<int> moved(std::move(copy));
    EXPECT_EQ(99, moved[0]);
    // A moved-from array is left empty and not merely unspecified, which this test relies on.
    EXPECT_EQ(0U, copy.size());

    dynamic_array<int> filled;
    filled.resize_initialized(3, 6);
    EXPECT_EQ((std::vector<int>{ 6, 6, 6 }), std::vector<int>(filled.begin(), filled.end()));
    // Growth through resize fills with zeros, not with the 6 given earlier, and keeps the old
    // elements.
    filled.resize(5);
    EXPECT_EQ((std::vector<int>{ 6, 6, 6, 0, 0 }), std::vector<int>(filled.begin(), filled.end()));
    filled.resize(1);
    EXPECT_EQ(1u, filled.size());
}

TEST(MemoryPool, ElementSizeAndBlockLayout)
{
    // Expected values are built from the pointer size, so the table holds on 32-bit and 64-bit
    // builds alike.
    const int pointer = (int)sizeof(void*);
    struct Case { int elementSize, blockSize, expectedElementSize, expectedPerBlock; };
    const Case cases[] = {
        { 2, 16, pointer, 16 / pointer },     // raised to the size of the free-list link
        { pointer, 10 * pointer / 4, pointer, 2 },
        { 24, 100, 24, 4 },
        { 13, 26, 13, 2 },                    // unaligned element size
    };
    for (const Case& c : cases)
    {
        MemoryPool pool(false, "test", c.elementSize, c.blockSize);
        EXPECT_EQ(c.expectedElementSize, pool.GetElementSize());
        EXPECT_EQ(c.expectedPerBlock, pool.GetElementsPerBlock());

        // Every element of a block is handed out once and the elements do not overlap.
        std::set<char*> elements;
        for (int i = 0; i < c.expectedPerBlock; ++i)
        {
            char* e = static_cast<char*>(pool.Allocate());
            // An assertion rather than an expectation, because the memset below must not run on a
            // null pointer.
            ASSERT_NE(nullptr, e);
            // Filling the whole element before the next Allocate would damage a neighbour's
            // free-list link if the two overlapped.
            std::memset(e, 0xAB, c.expectedElementSize);
            elements.insert(e);
        }
        EXPECT_EQ((size_t)c.expectedPerBlock, elements.size());
        EXPECT_EQ(1U, pool.GetBlockCount());
    }
}

TEST(MemoryPool, GrowsByBlocksAndReusesTheLastFreedElement)
{
    MemoryPool pool(false, "test", 8, 16);
    ASSERT_EQ(2, pool.GetElementsPerBlock());
    void* a = pool.Allocate(8);
    void* b = pool.Allocate(8);
    EXPECT_EQ(1U, pool.GetBlockCount());
    // Two elements fill the 16-byte block, so the third request has to open a second one.
    void* c = pool.Allocate(8);
    EXPECT_EQ(2U, pool.GetBlockCount());
    ASSERT_TRUE(a && b && c);

    pool.Deallocate(a);
    pool.Deallocate(b);
    pool.Deallocate(c);
    pool.Deallocate(nullptr);
    // Freed elements come back last in, first out: c, b, a. No new block is needed, and the null
    // passed to Deallocate has not entered the free list.
    EXPECT_EQ(c, pool.Allocate(8));
    EXPECT_EQ(b, pool.Allocate(8));
    EXPECT_EQ(a, pool.Allocate(8));
    EXPECT_EQ(2U, pool.GetBlockCount());

    // This drops the blocks themselves, so a, b and c are dangling from here on. The pool stays
    // usable, and a request smaller than the element size is accepted.
    pool.DeallocateAll();
    EXPECT_EQ(0U, pool.GetBlockCount());
    EXPECT_NE(nullptr, pool.Allocate(4));
}

TEST(MemoryPool, RefusesRequestsLargerThanTheElement)
{
    // The capture must exist before the refused request, or the error would be logged without
    // being recorded.
    LogCapture log;
    MemoryPool pool(false, "test", 16, 64);
    EXPECT_EQ(nullptr, pool.Allocate(17));
    EXPECT_TRUE(log.Has("requested larger amount than block size! requested: 17, blocksize: 16", kError));
    // The size check comes before any growth, so a refused request costs no block.
    EXPECT_EQ(0U, pool.GetBlockCount());
}

TEST(MemoryPool, BlockSmallerThanAnElementGivesNothing)
{
    // A 16-byte block holds no complete 32-byte element, so the pool must return null instead of
    // an element that runs past its block.
    MemoryPool pool(false, "test", 32, 16);
    EXPECT_EQ(nullptr, pool.Allocate());
    EXPECT_EQ(0U, pool.GetBlockCount());
}
