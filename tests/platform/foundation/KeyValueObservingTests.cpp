/*
 * Checks when an observer of a key is told of a change and what it is told. A Recorder supplies
 * the handler, which turns each change into a Notice of plain texts, so that a test can compare
 * the whole sequence at once. Changes come in through setValueForKey, through a dictionary's own
 * methods, or through a direct write between willChangeValueForKey and didChangeValueForKey. An
 * observation ends when it is invalidated, when it is destroyed or when the observed object goes.
 */
#include "TestModels.h"

#include "foundation/Dictionary.h"

#include <gtest/gtest.h>

using namespace testmodels;

namespace {

// Values are kept as described text, where "(null)" stands both for no value and for one the
// observer did not ask for.
struct Notice {
    std::string key;
    std::string oldValue;
    std::string newValue;
    bool prior;
    bool operator==(const Notice&) const = default;
};

struct Recorder {
    std::vector<Notice> notices;
    // The handler keeps a pointer to this recorder, so the recorder must not move or be destroyed
    // while an observation can still call it. The tests declare it before the observation for that
    // reason.
    fnd::KeyValueHandler handler() {
        return [this](fnd::Object&, const fnd::KeyValueChange& change) {
            notices.push_back({std::string(change.key), fnd::describe(change.oldValue), fnd::describe(change.newValue),
                               change.isPrior});
        };
    }
};

} // namespace

TEST(KeyValueObserving, SettingByKeyAnnouncesOldAndNewValues) {
    auto card = std::make_shared<Card>();
    card->count = 1;
    Recorder recorder;
    auto observation =
        card->observe("count", fnd::ObservingOptions::oldValue | fnd::ObservingOptions::newValue, recorder.handler());
    card->setValueForKey(fnd::Number::integer(2), "count");
    card->setValueForKey(fnd::makeString("t"), "title"); // another key: not announced
    EXPECT_EQ(recorder.notices, (std::vector<Notice>{{"count", "1", "2", false}}));

    observation.invalidate();
    card->setValueForKey(fnd::Number::integer(3), "count");
    EXPECT_EQ(recorder.notices.size(), 1u);
}

TEST(KeyValueObserving, PriorInitialAndManualNotices) {
    auto card = std::make_shared<Card>();
    Recorder recorder;
    // The initial notice arrives from within observe itself, with the current 0 as new value and
    // no old one.
    auto observation = card->observe("count",
                                     fnd::ObservingOptions::initial | fnd::ObservingOptions::prior |
                                         fnd::ObservingOptions::newValue | fnd::ObservingOptions::oldValue,
                                     recorder.handler());
    // A class's own setter announces its change by hand.
    card->willChangeValueForKey("count");
    // The write must stay between the two calls. The prior notice reports the old 0 before it, and
    // the final notice pairs that 0 with the new 5.
    card->count = 5;
    card->didChangeValueForKey("count");
    EXPECT_EQ(recorder.notices,
              (std::vector<Notice>{
                  {"count", "(null)", "0", false}, {"count", "0", "(null)", true}, {"count", "0", "5", false}}));
}

TEST(KeyValueObserving, DictionaryEntriesAreObservedByKey) {
    auto answers = fnd::Dictionary::make();
    Recorder recorder;
    auto observation = answers->observe("email", fnd::ObservingOptions::newValue, recorder.handler());
    answers->setObject(fnd::makeString("a@b.c"), "email");
    answers->setObject(fnd::makeString("x"), "confirm");
    answers->setValueForKey(fnd::makeString("d@e.f"), "email");
    answers->removeObjectForKey("email");
    // Only new values were asked for, so each old one reads "(null)". Removal is announced as a
    // change to no value, and the confirm key leaves no notice.
    EXPECT_EQ(recorder.notices, (std::vector<Notice>{{"email", "(null)", "a@b.c", false},
                                                     {"email", "(null)", "d@e.f", false},
                                                     {"email", "(null)", "(null)", false}}));
}

TEST(KeyValueObserving, ObservationsAndObjectsMayEndInEitherOrder) {
    Recorder recorder;
    fnd::KeyValueObservation outlives;
    {
        auto card = std::make_shared<Card>();
        outlives = card->observe("count", fnd::ObservingOptions::none, recorder.handler());
        EXPECT_TRUE(outlives.isValid());
    }
    EXPECT_FALSE(outlives.isValid());
    // The card is already gone, and ending the observation a second time must do nothing.
    outlives.invalidate();

    auto card = std::make_shared<Card>();
    { auto scoped = card->observe("count", fnd::ObservingOptions::none, recorder.handler()); }
    // The scoped observation ended with its block, so this change must reach no handler.
    card->setValueForKey(fnd::Number::integer(1), "count");
    EXPECT_TRUE(recorder.notices.empty());
}
