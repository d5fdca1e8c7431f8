#include "foundation/Cache.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Keys that are equal when their lengths are: the cache must use the hash and equality it is given.
struct ByLength {
    std::size_t operator()(const std::string& s) const { return s.size(); }
    bool operator()(const std::string& a, const std::string& b) const { return a.size() == b.size(); }
};

TEST(Cache, StoresWithoutLimitsUntilAMemoryWarning) {
    fnd::Cache<std::string, int, ByLength, ByLength> cache;
    for (int i = 1; i <= 500; ++i) {
        cache.setObject(i, std::string(std::size_t(i), 'x'));
    }
    EXPECT_EQ(cache.count(), 500u);
    EXPECT_EQ(cache.objectForKey(std::string(7, 'y')), 7) << "found under an equal key";
    cache.setObject(70, "seven!!");
    EXPECT_EQ(cache.objectForKey(std::string(7, 'x')), 70);
    cache.removeObjectForKey("z");
    EXPECT_FALSE(cache.objectForKey("x"));

    fnd::NotificationCenter::defaultCenter()->post(fnd::memoryWarningNotification);
    EXPECT_EQ(cache.count(), 0u);
}

} // namespace
