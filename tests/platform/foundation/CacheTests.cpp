#include "foundation/Cache.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

TEST(Cache, EvictsTheLeastRecentlyUsedBeyondItsCountLimit) {
    fnd::Cache<std::string, int> cache;
    cache.setCountLimit(2);
    cache.setObject("a", 1);
    cache.setObject("b", 2);
    EXPECT_EQ(cache.objectForKey("a"), 1) << "a is now the most recently used";
    cache.setObject("c", 3);
    EXPECT_EQ(cache.objectForKey("b"), std::nullopt);
    EXPECT_EQ(cache.objectForKey("a"), 1);
    EXPECT_EQ(cache.objectForKey("c"), 3);
    cache.setObject("a", 10);
    EXPECT_EQ(cache.count(), 2u) << "replacing takes no second place";
    EXPECT_EQ(cache.objectForKey("a"), 10);
    cache.setCountLimit(1);
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.objectForKey("a"), 10);
}

TEST(Cache, KeepsItsTotalCostWithinTheLimit) {
    fnd::Cache<int, std::string> cache;
    cache.setTotalCostLimit(10);
    cache.setObject(1, "one", 4);
    cache.setObject(2, "two", 4);
    cache.setObject(1, "uno", 2);
    EXPECT_EQ(cache.totalCost(), 6u) << "a replaced entry's cost leaves with it";
    cache.setObject(3, "three", 5);
    EXPECT_EQ(cache.objectForKey(2), std::nullopt) << "the least recently used went first";
    EXPECT_EQ(cache.totalCost(), 7u);
    cache.setObject(4, "huge", 11);
    EXPECT_EQ(cache.objectForKey(4), std::nullopt) << "an entry dearer than the limit does not stay";
    cache.removeObjectForKey(3);
    EXPECT_EQ(cache.totalCost(), 2u);
    cache.removeAllObjects();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.totalCost(), 0u);
}

TEST(Cache, WithoutLimitsKeepsEverything) {
    fnd::Cache<int, int> cache;
    for (int i = 0; i < 1000; ++i) {
        cache.setObject(i, i, 100);
    }
    EXPECT_EQ(cache.count(), 1000u);
    EXPECT_EQ(cache.objectForKey(0), 0);
}

TEST(Cache, StaysConsistentUnderConcurrentUse) {
    fnd::Cache<int, int> cache;
    cache.setCountLimit(50);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&cache, t] {
            for (int i = 0; i < 2000; ++i) {
                int key = (i * 7 + t) % 120;
                if (i % 3 == 0) {
                    cache.removeObjectForKey(key);
                } else if (auto found = cache.objectForKey(key)) {
                    EXPECT_EQ(*found, key * 2);
                } else {
                    cache.setObject(key, key * 2, 1);
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_LE(cache.count(), 50u);
    EXPECT_EQ(cache.totalCost(), cache.count()) << "every entry costs 1";
}
