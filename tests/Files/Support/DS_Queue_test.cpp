/*
 * Checks the first-in-first-out queue through its script functions and its C entry points, reading
 * head, tail and capacity directly. Live values sit in slots from head up to tail minus one.
 * Dequeuing advances head, and the tests fix the point at which storage is shifted back to slot 0.
 * The text form holds a version word, then tail, head and capacity, then every slot, and the
 * reader refuses positions that cannot fit. The last test fills one queue from a second thread
 * while the main thread creates more queues.
 */
#include "Files/Support/DS_Queue.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <thread>

#include "Files/Support/DS_Values.h"
#include "ds_container_test_support.h"

namespace {

using DsQueue = DsContainerTest;

// The live values head to tail - 1.
std::string Items(int id)
{
    CDS_Queue* q = DsQueue_Get(id);
    // An unknown id yields a marker string instead of a dereference.
    if (!q) return "<no queue>";
    std::string out;
    for (int i = q->m_head; i < q->m_tail; ++i) {
        if (i > q->m_head) out += ",";
        out += Show(q->m_pSlots[i]);
    }
    return out;
}

// Requires a live id, because the pointer is used without a null check.
std::string Shape(int id)
{
    CDS_Queue* q = DsQueue_Get(id);
    return "head " + std::to_string(q->m_head) + " tail " + std::to_string(q->m_tail) + " capacity " +
           std::to_string(q->m_capacity);
}

TEST_F(DsQueue, FirstInFirstOutWithHeadAndTail)
{
    int id = int(CallReal("ds_queue_create"));
    // An empty queue gives undefined for dequeue, head and tail alike.
    EXPECT_EQ(CallShow("ds_queue_dequeue", {R(id)}), "undefined");
    EXPECT_EQ(CallShow("ds_queue_head", {R(id)}), "undefined");
    EXPECT_EQ(CallShow("ds_queue_tail", {R(id)}), "undefined");
    // One call takes several values after the id and enqueues them in argument order, so 1 is at
    // the head and 3 at the tail.
    Do("ds_queue_enqueue", {R(id), R(1), Str("two"), R(3)});
    EXPECT_EQ(CallShow("ds_queue_head", {R(id)}), "1");
    EXPECT_EQ(CallShow("ds_queue_tail", {R(id)}), "3");
    EXPECT_EQ(CallShow("ds_queue_dequeue", {R(id)}), "1");
    EXPECT_EQ(CallShow("ds_queue_head", {R(id)}), "\"two\"");
    EXPECT_EQ(CallReal("ds_queue_size", {R(id)}), 2.0);
    EXPECT_EQ(CallReal("ds_queue_empty", {R(id)}), 0.0);
    // The id alone: nothing happens and nothing is reported, even for a bad id.
    Do("ds_queue_enqueue", {R(id)});
    Do("ds_queue_enqueue", {R(55)});
    EXPECT_FALSE(TakeReport());
    EXPECT_EQ(CallReal("ds_queue_size", {R(id)}), 2.0);
}

TEST_F(DsQueue, SeventeenDequeuesOfTwentyCompactTheStorage)
{
    int id = int(CallReal("ds_queue_create"));
    for (int i = 1; i <= 20; ++i) Do("ds_queue_enqueue", {R(id), R(i)});
    // Twenty values from empty leave capacity at 32, grown past the first 16 slots.
    EXPECT_EQ(Shape(id), "head 0 tail 20 capacity 32");
    for (int i = 1; i <= 16; ++i) EXPECT_EQ(CallShow("ds_queue_dequeue", {R(id)}), std::to_string(i));
    EXPECT_EQ(Shape(id), "head 16 tail 20 capacity 32");  // not before the 17th
    EXPECT_EQ(CallShow("ds_queue_dequeue", {R(id)}), "17");
    // The 17th dequeue moves the three live values 18, 19 and 20 into slots 0 to 2, so head
    // becomes 0 and tail 3, while the capacity stays the same.
    EXPECT_EQ(Shape(id), "head 0 tail 3 capacity 32");
    EXPECT_EQ(Items(id), "18,19,20");
    EXPECT_EQ(CallShow("ds_queue_dequeue", {R(id)}), "18");

    // The text covers all 32 slots: dequeued values, live ones, spare ones.
    std::string text = Written("ds_queue_write", id);
    // After the 18th dequeue, the words are version 202, tail 3, head 1 and capacity 32; the
    // refused texts below confirm that tail comes before head.
    EXPECT_EQ(text.substr(0, 32), HexInt(202) + HexInt(3) + HexInt(1) + HexInt(32));
    int back = int(CallReal("ds_queue_create"));
    ReadText("ds_queue_read", back, text);
    EXPECT_EQ(Shape(back), "head 1 tail 3 capacity 32");
    // Writing the queue that was read back reproduces the text exactly, including the contents of
    // dequeued slots.
    EXPECT_EQ(Written("ds_queue_write", back), text);
    EXPECT_EQ(CallShow("ds_queue_dequeue", {R(back)}), "19");
    EXPECT_EQ(CallShow("ds_queue_dequeue", {R(back)}), "20");
    // Slots 1 and 2 held 19 and 20, so the third dequeue finds the queue empty.
    EXPECT_EQ(CallShow("ds_queue_dequeue", {R(back)}), "undefined");
}

TEST_F(DsQueue, ClearKeepsTheStorageAndCopyTakesEverySlot)
{
    int id = int(CallReal("ds_queue_create"));
    for (int i = 0; i < 20; ++i) Do("ds_queue_enqueue", {R(id), Str("s")});
    Do("ds_queue_clear", {R(id)});
    // After the clear all three fields are 0, and the next enqueue allocates 16 slots afresh.
    EXPECT_EQ(Shape(id), "head 0 tail 0 capacity 0");
    Do("ds_queue_enqueue", {R(id), R(1)});
    EXPECT_EQ(Shape(id), "head 0 tail 1 capacity 16");
    // Spare slots after a clear hold undefined.
    EXPECT_EQ(Show(DsQueue_Get(id)->m_pSlots[1]), "undefined");

    int full = int(CallReal("ds_queue_create"));
    for (int i = 0; i < 16; ++i) Do("ds_queue_enqueue", {R(full), R(i)});
    // The destination is the first argument; full fills all 16 of its slots, and id takes exactly
    // that shape.
    Do("ds_queue_copy", {R(id), R(full)});
    EXPECT_EQ(Shape(id), "head 0 tail 16 capacity 16");
    EXPECT_EQ(Items(id), Items(full));
    // Copying the queue onto itself leaves its items as they were.
    Do("ds_queue_copy", {R(id), R(id)});
    EXPECT_EQ(Items(id), Items(full));
}

TEST_F(DsQueue, TextsWithImpossiblePositionsOrCountsAreRefused)
{
    int id = int(CallReal("ds_queue_create"));
    Do("ds_queue_enqueue", {R(id), R(7), R(8)});
    std::string slots2 = HexReal(1) + HexReal(2);
    const std::string unusable[] = {
        HexInt(102) + HexInt(0),                                              // a stack's text
        HexInt(202) + HexInt(2) + HexInt(3) + HexInt(2) + slots2,             // head after tail
        HexInt(202) + HexInt(3) + HexInt(0) + HexInt(2) + slots2,             // tail beyond the slots
        HexInt(202) + HexInt(1) + HexInt(-1) + HexInt(2) + slots2,            // negative head
        HexInt(202) + HexInt(0) + HexInt(0) + HexInt(INT_MAX) + slots2,       // slots the text lacks
        HexInt(202) + HexInt(2) + HexInt(0) + HexInt(2) + HexReal(1),         // cut short
    };
    for (const std::string& t : unusable) {
        ReadText("ds_queue_read", id, t);
        // Each refused text leaves the two values 7 and 8 in place.
        EXPECT_EQ(Items(id), "7,8") << t;
    }
    // Version 201 reads in the older typed form.
    ReadText("ds_queue_read", id, HexInt(201) + HexInt(2) + HexInt(0) + HexInt(2) + HexReal(1) + HexInt(VALUE_BOOL));
    // The version 201 text with tail 2, head 0 and capacity 2 gives the real 1 and a bool-kind
    // slot that shows as bool:0.
    EXPECT_EQ(Items(id), "1,bool:0");
}

TEST_F(DsQueue, BadIdsAndDestroyingTwiceAreReported)
{
    int id = int(CallReal("ds_queue_create"));
    // The first destroy is silent; a second one on the same id is reported, and so is any later
    // use of it.
    Do("ds_queue_destroy", {R(id)});
    EXPECT_FALSE(TakeReport());
    Do("ds_queue_destroy", {R(id)});
    EXPECT_TRUE(TakeReport());
    Do("ds_queue_enqueue", {R(id), R(1)});
    EXPECT_TRUE(TakeReport());
    // The negative id is reported, and head gives 0 rather than undefined.
    EXPECT_EQ(CallShow("ds_queue_head", {R(-1)}), "0");
    EXPECT_TRUE(TakeReport());
}

TEST_F(DsQueue, CFunctionsOfTheScriptCallQueue)
{
    int id = DsQueue_Create();
    // Each entry is a real and a string: a null string enqueues the real, and any other string
    // enqueues the string. So these two entries give 1.5 and "call".
    DsQueue_EnqueueEntries(id, 2, 1.5, (const char*)nullptr, 0.0, "call");
    int target = 42;
    // The pointer form works the same way: a null pointer enqueues 3, and &target is enqueued as a
    // pointer value.
    DsQueue_EnqueuePointerEntries(id, 2, 3.0, (void*)nullptr, 0.0, (void*)&target);
    DsQueueEntry entries[] = {{4.0, nullptr}, {0.0, "x"}};
    // The array form adds 4 and "x", for six values in all.
    DsQueue_EnqueueEntryArray(id, 2, entries);
    EXPECT_EQ(DsQueue_Size(id), 6);
    EXPECT_EQ(Items(id).substr(0, 12), "1.5,\"call\",3");
    RValue out = RValue_MakeUndefined();
    for (int i = 0; i < 4; ++i) DsQueue_Dequeue(id, &out);  // the fourth is the pointer
    EXPECT_EQ(out.kind, uint32_t(VALUE_PTR));
    EXPECT_EQ(out.ptr, &target);
    DsQueue_Clear(id);
    EXPECT_EQ(DsQueue_Size(id), 0);
    // Dequeuing the cleared queue sets out to undefined.
    DsQueue_Dequeue(id, &out);
    EXPECT_EQ(Show(out), "undefined");
    // A negative id does nothing.
    DsQueue_EnqueueEntries(-1, 1, 1.0, "y");
    // A negative id gives size 0, and nothing is reported.
    EXPECT_EQ(DsQueue_Size(-1), 0);
    EXPECT_FALSE(TakeReport());
}

TEST_F(DsQueue, ConcurrentFillingWhileTheMainThreadCreatesQueues)
{
    // The script-call queue is filled from another thread (under its own
    // lock in the real caller) while the main thread keeps creating queues,
    // which moves the pool's slot array.
    int id = DsQueue_Create();
    // Two thousand single-entry enqueues run from the second thread, and the final size shows that
    // none was lost.
    std::thread filler([id] {
        for (int i = 0; i < 2000; ++i) DsQueue_EnqueueEntries(id, 1, double(i), (const char*)nullptr);
    });
    // These creates run at the same time as the filler and can move the pool's slot array.
    for (int i = 0; i < 200; ++i) Do("ds_queue_create");
    filler.join();
    EXPECT_EQ(DsQueue_Size(id), 2000);
}

}  // namespace
