// The priority queues: order and stability, the error texts, duplicates and absent items, a
// randomised comparison with a plain reference, and producers and consumers on several threads.

#include "framework/crosspromo/SimplePriorityQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Holmvane::PriorityQueue {
namespace {

using StringQueue = SimplePriorityQueue<std::string>;

// TryDequeue's empty result ends the loop, so the list returned is the whole serving order and the
// queue is left empty.
std::vector<std::string> Drain(StringQueue& queue) {
    std::vector<std::string> order;
    while (auto item = queue.TryDequeue()) order.push_back(*item);
    return order;
}

TEST(SimplePriorityQueue, ServesLowestFirstAndEqualPrioritiesInArrivalOrderAcrossAClear) {
    StringQueue queue;
    // At priority 0 this item would be served before everything enqueued below, so if Clear left
    // it behind, both First and the drained order would show it.
    queue.Enqueue("cleared", 0.0f);
    queue.Clear();
    EXPECT_EQ(queue.Count(), 0);
    queue.Enqueue("a", 2.0f);
    queue.Enqueue("b", 1.0f);
    queue.Enqueue("c", 2.0f);
    queue.Enqueue("d", 0.5f);
    EXPECT_EQ(queue.First(), "d");
    // d at 0.5 and b at 1 go first. a and c tie at 2, and a was enqueued earlier, so it comes
    // before c.
    EXPECT_EQ(Drain(queue), (std::vector<std::string>{"d", "b", "a", "c"}));
}

TEST(SimplePriorityQueue, GrowsPastItsInitialCapacityInOrder) {
    StringQueue queue;
    // A hundred items share seven priorities, so each priority holds 14 or 15 of them and ties are
    // tested as much as order. Priority 0 holds 98, 91 and so on down to 0, which makes 98 the
    // first item out.
    for (int i = 99; i >= 0; --i) queue.Enqueue(std::to_string(i), static_cast<float>(i % 7));
    EXPECT_EQ(queue.Count(), 100);
    EXPECT_TRUE(queue.IsValidQueue());
    std::vector<std::string> order = Drain(queue);
    ASSERT_EQ(order.size(), 100u);
    for (std::size_t i = 1; i < order.size(); ++i) {
        // The priority is a function of the item, so turning the text back into a number is enough
        // to recompute it as value % 7.
        const int before = std::stoi(order[i - 1]), after = std::stoi(order[i]);
        // Lower priority first; within a priority, arrival order (enqueued from 99 down).
        EXPECT_TRUE(before % 7 < after % 7 || (before % 7 == after % 7 && before > after)) << i;
    }
}

TEST(SimplePriorityQueue, MisuseThrowsTheCallAndTheItem) {
    StringQueue queue;
    // Returns the text of the std::logic_error a call throws. A call that returns normally gives
    // "no error", so a missing throw shows up as a mismatch in the comparison; an exception of
    // another type escapes and fails the test.
    auto message = [](auto call) {
        try {
            call();
        } catch (const std::logic_error& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { queue.Dequeue(); }), "Cannot call Dequeue() on an empty queue");
    EXPECT_EQ(message([&] { queue.First(); }), "Cannot call .First on an empty queue");
    EXPECT_EQ(message([&] { queue.Remove("x"); }), "Cannot call Remove() on a node which is not enqueued: x");
    EXPECT_EQ(message([&] { queue.UpdatePriority("y", 1); }),
              "Cannot call UpdatePriority() on a node which is not enqueued: y");
    EXPECT_EQ(message([&] { queue.GetPriority("z"); }),
              "Cannot call GetPriority() on a node which is not enqueued: z");

    // For pointer items the message names the value pointed at, not the address: 7 for the shared
    // integer, and nothing after the colon for a null pointer.
    SimplePriorityQueue<std::shared_ptr<int>> pointers;
    EXPECT_EQ(message([&] { pointers.Remove(nullptr); }),
              "Cannot call Remove() on a node which is not enqueued: ");
    EXPECT_EQ(message([&] { pointers.Remove(std::make_shared<int>(7)); }),
              "Cannot call Remove() on a node which is not enqueued: 7");

    // The Try forms meet the same empty queue and absent items as the calls above, but report them
    // through their results instead of throwing.
    EXPECT_FALSE(queue.TryDequeue().has_value());
    EXPECT_FALSE(queue.TryFirst().has_value());
    EXPECT_FALSE(queue.TryRemove("x"));
    EXPECT_FALSE(queue.TryUpdatePriority("x", 1));
    // Starts at 5 so that the last check proves a failed TryGetPriority writes 0 to its output
    // instead of leaving it alone.
    float priority = 5;
    EXPECT_FALSE(queue.TryGetPriority("x", priority));
    EXPECT_EQ(priority, 0.0f);
}

TEST(SimplePriorityQueue, DuplicatesActOnTheEarliestNode) {
    StringQueue queue;
    queue.Enqueue("twice", 3.0f);
    queue.Enqueue("other", 2.0f);
    queue.Enqueue("twice", 1.0f);
    // The item's presence alone decides: the offered priority of 0 is neither added as a new node
    // nor applied to a queued one, as the next check shows.
    EXPECT_FALSE(queue.EnqueueWithoutDuplicates("twice", 0.0f));
    // Two nodes hold "twice", at 3 and at 1. The lookup goes by arrival, not by priority, so it
    // answers 3 although the node at 1 would be dequeued first.
    EXPECT_EQ(queue.GetPriority("twice"), 3.0f);
    EXPECT_TRUE(queue.EnqueueWithoutDuplicates("once", 4.0f));

    queue.Remove("twice");  // the node at 3
    EXPECT_TRUE(queue.Contains("twice"));
    EXPECT_EQ(queue.GetPriority("twice"), 1.0f);
    // Just the node that was at 1 is left. Moving it to 5 puts it behind "other" at 2 and "once"
    // at 4, which is the order drained below.
    queue.UpdatePriority("twice", 5.0f);
    EXPECT_TRUE(queue.IsValidQueue());
    EXPECT_EQ(Drain(queue), (std::vector<std::string>{"other", "once", "twice"}));
    EXPECT_FALSE(queue.Contains("twice"));
}

TEST(SimplePriorityQueue, AbsentItemsAreQueuedLikeAnyOther) {
    SimplePriorityQueue<std::shared_ptr<int>> queue;
    auto seven = std::make_shared<int>(7);
    // A null pointer is an ordinary item value here: it has its own priority, can be looked up,
    // and counts as a duplicate when offered again.
    queue.Enqueue(nullptr, 2.0f);
    queue.Enqueue(seven, 1.0f);
    EXPECT_TRUE(queue.Contains(nullptr));
    EXPECT_FALSE(queue.EnqueueWithoutDuplicates(nullptr, 0.0f));
    EXPECT_EQ(queue.Dequeue(), seven);
    EXPECT_EQ(queue.Dequeue(), nullptr);
    EXPECT_FALSE(queue.Contains(nullptr));
}

TEST(SimplePriorityQueue, TakesAComparisonFunction) {
    // A negative result puts the first argument ahead. With b - a, comparing 9 to 3 gives -6, so 9
    // is served before 3.
    SimplePriorityQueue<int, int, std::function<int(int, int)>> highestFirst(
        [](int a, int b) { return b - a; });
    // The highest value sits in the middle, so neither arrival order nor its reverse would give
    // the expected result.
    for (int value : {3, 9, 1}) highestFirst.Enqueue(value, value);
    EXPECT_EQ(highestFirst.Dequeue(), 9);
    EXPECT_EQ(highestFirst.Dequeue(), 3);
}

// The reference: a plain list of (item, priority, arrival) searched linearly.
struct ReferenceEntry {
    int item;
    float priority;
    // Taken from a rising counter, so it is unique. It breaks ties between equal priorities and
    // tells which of several equal items came first.
    long arrival;
};

// Sends every item to one of four hash values: long runs of entries in the item table, one of which
// wraps around the table's end, and entries shifted back across it when one is erased.
struct CollidingHash {
    // The random test draws items 0 to 39, so ten of them share each hash; 1, 5 and 9 all give the
    // same value. Lookups then have to tell entries apart by item, not by hash.
    std::size_t operator()(int item) const {
        return static_cast<std::size_t>(item % 4) * 0x2545F4914F6CDD1Dull;
    }
};

// Applies each random operation to the queue and to the list, then compares results and sizes. It
// returns void because the ASSERT macros leave the function with a plain return.
template <class Queue>
void MatchesAPlainReferenceOverRandomOperations() {
    // The fixed seed repeats the same sequence on each run, so a step number printed by a failure
    // can be reached again.
    std::mt19937 random(20261224);
    Queue queue;
    std::vector<ReferenceEntry> reference;
    long arrivals = 0;
    // No two entries share an arrival number, so there is exactly one best entry. On an empty list
    // this returns end, so callers must check before dereferencing it.
    auto best = [&] {
        return std::min_element(reference.begin(), reference.end(), [](const auto& a, const auto& b) {
            return a.priority < b.priority || (a.priority == b.priority && a.arrival < b.arrival);
        });
    };
    // Returns end for an absent item. The cases below compare the queue's success flag with that.
    auto earliestOf = [&](int item) {
        auto found = reference.end();
        for (auto entry = reference.begin(); entry != reference.end(); ++entry) {
            if (entry->item == item && (found == reference.end() || entry->arrival < found->arrival))
                found = entry;
        }
        return found;
    };
    for (int step = 0; step < 20000; ++step) {
        const int item = static_cast<int>(random() % 40);
        // Eight priorities from 0 to 3.5 in steps of a half: few enough for frequent ties, and
        // exact in a float, so comparing them with == is sound.
        const float priority = static_cast<float>(random() % 8) * 0.5f;
        switch (random() % 7) {
            case 0:
            case 1:
                queue.Enqueue(item, priority);
                reference.push_back({item, priority, arrivals++});
                break;
            case 2: {
                const bool absent = earliestOf(item) == reference.end();
                ASSERT_EQ(queue.EnqueueWithoutDuplicates(item, priority), absent);
                if (absent) reference.push_back({item, priority, arrivals++});
                break;
            }
            case 3: {
                auto dequeued = queue.TryDequeue();
                ASSERT_EQ(dequeued.has_value(), !reference.empty());
                if (dequeued) {
                    ASSERT_EQ(*dequeued, best()->item) << "step " << step;
                    // Nothing has changed since the check above, so the second search finds the
                    // same entry.
                    reference.erase(best());
                }
                break;
            }
            case 4: {
                auto entry = earliestOf(item);
                // The flag alone does not show which duplicate was removed. A wrong choice comes
                // to light in later steps, when a dequeue or a priority lookup disagrees with the
                // list.
                ASSERT_EQ(queue.TryRemove(item), entry != reference.end());
                if (entry != reference.end()) reference.erase(entry);
                break;
            }
            case 5: {
                auto entry = earliestOf(item);
                ASSERT_EQ(queue.TryUpdatePriority(item, priority), entry != reference.end());
                // The arrival number is kept, so an updated item takes its place among its new
                // equals by when it was first enqueued, not by when it was updated.
                if (entry != reference.end()) entry->priority = priority;
                break;
            }
            default: {
                auto entry = earliestOf(item);
                // No priority drawn here is negative, so an output left unwritten after a
                // successful lookup cannot match.
                float seen = -1;
                ASSERT_EQ(queue.TryGetPriority(item, seen), entry != reference.end());
                if (entry != reference.end()) {
                    ASSERT_EQ(seen, entry->priority);
                }
                break;
            }
        }
        if (step % 2000 == 1999) {  // an emptied queue's table and spare nodes are used again
            ASSERT_TRUE(queue.IsValidQueue()) << "step " << step;
            queue.Clear();
            reference.clear();
        }
        ASSERT_EQ(queue.Count(), static_cast<int>(reference.size()));
        if (step % 500 == 0) {
            ASSERT_TRUE(queue.IsValidQueue()) << "step " << step;
        }
    }
}

TEST(SimplePriorityQueue, MatchesAPlainReferenceOverRandomOperations) {
    MatchesAPlainReferenceOverRandomOperations<SimplePriorityQueue<int>>();
}

TEST(SimplePriorityQueue, MatchesAPlainReferenceWhenEveryItemCollidesInTheItemTable) {
    MatchesAPlainReferenceOverRandomOperations<
        SimplePriorityQueue<int, float, DefaultPriorityComparer<float>, CollidingHash>>();
}

TEST(SimplePriorityQueue, ProducersAndConsumersOnSeveralThreadsLoseAndRepeatNothing) {
    constexpr int producers = 3, consumers = 3, perProducer = 2000;
    SimplePriorityQueue<int> queue;
    // Tells the consumers when to stop: they may leave only after all 6000 items have been
    // enqueued and the queue is empty.
    std::atomic<int> produced = 0;
    // Sized before the threads start, and each consumer appends only to its own list, so the lists
    // need no lock.
    std::vector<std::vector<int>> received(consumers);
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        threads.emplace_back([&, p] {
            for (int i = 0; i < perProducer; ++i) {
                // Gives each producer its own range, 2000 to 3999 for producer 1, so the items are
                // exactly 0 to 5999 without repeats.
                const int item = p * perProducer + i;
                queue.Enqueue(item, static_cast<float>(item % 5));
                // A consumer may already have taken the item, so the result is ignored;
                // UpdatePriority would throw in that case.
                if (i % 3 == 0) queue.TryUpdatePriority(item, 0.0f);
                // Counted after the enqueue, so a full count means that no item is still on its
                // way into the queue.
                produced.fetch_add(1);
            }
        });
    }
    for (int c = 0; c < consumers; ++c) {
        threads.emplace_back([&, c] {
            // The order of the two tests matters. If the queue were found empty first and the
            // count read afterwards, items enqueued in between could be left behind by the last
            // consumer.
            while (produced.load() < producers * perProducer || queue.Count() > 0) {
                // Another consumer can empty the queue after the loop's check, so an empty result
                // is normal and the loop goes round again.
                if (auto item = queue.TryDequeue()) received[c].push_back(*item);
                (void)queue.Snapshot().size();
            }
        });
    }
    for (auto& thread : threads) thread.join();

    std::vector<int> all;
    for (const auto& some : received) all.insert(all.end(), some.begin(), some.end());
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), static_cast<std::size_t>(producers * perProducer));
    // Once sorted, a lost or repeated item would put some position out of step with its index, so
    // this one comparison covers both.
    for (int i = 0; i < producers * perProducer; ++i) ASSERT_EQ(all[static_cast<std::size_t>(i)], i);
    EXPECT_TRUE(queue.IsValidQueue());
    EXPECT_EQ(queue.Count(), 0);
}

}  // namespace
}  // namespace Holmvane::PriorityQueue
