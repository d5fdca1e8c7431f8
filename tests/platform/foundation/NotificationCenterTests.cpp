/*
 * Exercises a notification center that matches posts to observers by name and, if one was given,
 * by sender, and runs the callbacks on the posting thread before post returns. Observers are
 * closures removed by token, member functions held through a weak reference, or publisher
 * subscriptions ended by cancelling. Most tests create a center of their own, so registrations
 * cannot leak between them. The callbacks append to local variables captured by reference, and the
 * order of those entries is what gets compared.
 */
#include "foundation/NotificationCenter.h"

#include <gtest/gtest.h>
#include <thread>

namespace {
using fnd::Notification;
using fnd::NotificationCenter;

TEST(NotificationCenter, SenderFilterDecidesWhoHears) {
    auto center = NotificationCenter::create();
    int senderA = 0;
    int senderB = 0;
    std::vector<std::string> heard;
    center->addObserver("changed", nullptr, [&](const Notification&) { heard.push_back("any"); });
    center->addObserver("changed", &senderA, [&](const Notification&) { heard.push_back("A"); });
    center->addObserver("changed", &senderB, [&](const Notification&) { heard.push_back("B"); });
    center->addObserver("other", nullptr, [&](const Notification&) { heard.push_back("other"); });

    // An observer registered with a null sender hears every post of its name, whereas a null
    // sender in the post matches just those observers. Posting with &heard, an address nobody
    // registered for, therefore reaches "any" alone.
    const std::pair<Notification, std::vector<std::string>> cases[] = {
        {{"changed", &senderA, {}}, {"any", "A"}}, {{"changed", &senderB, {}}, {"any", "B"}},
        {{"changed", nullptr, {}}, {"any"}},       {{"changed", &heard, {}}, {"any"}},
        {{"other", &senderA, {}}, {"other"}},      {{"unknown", nullptr, {}}, {}},
    };
    for (const auto& [notification, expected] : cases) {
        heard.clear();
        center->post(notification);
        EXPECT_EQ(heard, expected) << notification.name;
    }
}

TEST(NotificationCenter, DeliversSynchronouslyOnThePostingThreadWithItsUserInfo) {
    enum class Status { offline, online, unknown };
    auto center = NotificationCenter::create();
    std::thread::id deliveredOn;
    const Status* status = nullptr;
    const std::string* missingText = nullptr;
    // Starts as a non-null pointer that is never dereferenced, so finding null afterwards shows
    // that the lookup with the wrong type really returned null.
    const int* wrongType = reinterpret_cast<const int*>(1);
    Notification last;
    center->addObserver("reachability", nullptr, [&](const Notification& notification) {
        deliveredOn = std::this_thread::get_id();
        // userInfoValue returns a pointer, and status is read after the callback has ended.
        // Looking it up in this copy, which lives as long as the test, keeps the pointer valid.
        last = notification;
        status = last.userInfoValue<Status>("status");
        wrongType = last.userInfoValue<int>("status");
        missingText = last.userInfoValue<std::string>("missing");
    });
    std::thread poster([&] { center->post("reachability", nullptr, {{"status", Status::online}}); });
    // The id must be taken before join, because a joined std::thread reports the id of no thread.
    // The join then makes the callback's writes visible to the checks below.
    auto posterId = poster.get_id();
    poster.join();
    EXPECT_EQ(deliveredOn, posterId);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(*status, Status::online);
    EXPECT_EQ(wrongType, nullptr);
    EXPECT_EQ(missingText, nullptr);
}

TEST(NotificationCenter, ObserversChangingTheListDuringAPost) {
    auto center = NotificationCenter::create();
    std::vector<std::string> heard;
    // Both tokens are declared ahead of the callbacks because the first callback captures them by
    // reference and reads them when "tick" is posted, after both have been assigned.
    NotificationCenter::Token self;
    NotificationCenter::Token later;
    self = center->addObserver("tick", nullptr, [&](const Notification&) {
        heard.push_back("self");
        center->removeObserver(self);
        center->removeObserver(later);
        center->addObserver("tick", nullptr, [&](const Notification&) { heard.push_back("added"); });
    });
    later = center->addObserver("tick", nullptr, [&](const Notification&) { heard.push_back("later"); });
    center->addObserver("tick", nullptr, [&](const Notification& n) {
        heard.push_back("stays");
        // The nested post carries a sender, so this test fails on the second round and the
        // recursion stops at one level. The outer post gives "self" and "stays", the nested one
        // "stays" and "added".
        if (n.object == nullptr) {
            center->post("tick", &heard); // a nested post reaches the observers registered by now
        }
    });

    center->post("tick");
    // "later" was removed before its turn; "added" first hears the nested post.
    EXPECT_EQ(heard, (std::vector<std::string>{"self", "stays", "stays", "added"}));
    heard.clear();
    center->post("tick", &heard);
    EXPECT_EQ(heard, (std::vector<std::string>{"stays", "added"}));
    // A token still tests true after its observer has been removed, so it cannot tell whether the
    // registration is alive.
    EXPECT_TRUE(self);
    EXPECT_NE(self, later);
}

struct Listener {
    std::vector<std::string> heard;
    void onChange(const Notification& notification) { heard.push_back(notification.name); }
};

TEST(NotificationCenter, MemberObserversAreWeakAndRemovableTogether) {
    auto center = NotificationCenter::create();
    auto listener = std::make_shared<Listener>();
    center->addObserver(listener, &Listener::onChange, "a");
    center->addObserver(listener, &Listener::onChange, "b");
    center->post("a");
    center->post("b");
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"a", "b"}));

    // Passing the object's address drops its registrations without needing their tokens; the next
    // post of "a" leaves the count at 2.
    center->removeObserver(listener.get());
    center->post("a");
    EXPECT_EQ(listener->heard.size(), 2u);

    // Registers again, so that a live registration exists at the moment the listener is destroyed.
    center->addObserver(listener, &Listener::onChange, "a");
    std::weak_ptr<Listener> weak = listener;
    listener.reset();
    EXPECT_TRUE(weak.expired()) << "the centre keeps no strong reference";
    center->post("a"); // a dead observer is skipped
}

TEST(NotificationCenter, PublisherFiltersBySenderAndStopsWhenCancelled) {
    auto center = NotificationCenter::create();
    int sender = 0;
    std::vector<std::string> statuses;
    auto subscription = center->publisher("reachability", &sender).sink([&](const Notification& notification) {
        // The value is dereferenced without a check, so each post that passes the filter must
        // carry a std::string under "status".
        statuses.push_back(*notification.userInfoValue<std::string>("status"));
    });
    center->post("reachability", &sender, {{"status", std::string("online")}});
    // A post without a sender does not match a publisher bound to &sender, so "unknown" never
    // enters the list.
    center->post("reachability", nullptr, {{"status", std::string("unknown")}});
    center->post("reachability", &sender, {{"status", std::string("offline")}});
    subscription.cancel();
    center->post("reachability", &sender, {{"status", std::string("online")}});
    EXPECT_EQ(statuses, (std::vector<std::string>{"online", "offline"}));
}

TEST(NotificationCenter, DefaultCenterIsOneAndConcurrentUseIsSafe) {
    EXPECT_EQ(NotificationCenter::defaultCenter(), NotificationCenter::defaultCenter());
    auto center = NotificationCenter::create();
    std::atomic<int> delivered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                auto token = center->addObserver("n", nullptr, [&](const Notification&) { ++delivered; });
                center->post("n");
                center->removeObserver(token);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Each post reaches at least the observer its own thread has just added, giving 4 * 100 = 400
    // deliveries. Observers that other threads have registered at that moment can raise the
    // number, hence a lower bound and not an exact count.
    EXPECT_GE(delivered.load(), 400);
}

} // namespace
