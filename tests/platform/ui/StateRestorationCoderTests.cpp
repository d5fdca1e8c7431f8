/*
 * Checks that state written to a coder under string keys can be read back, both from the same
 * coder and after a trip through serialized data. A small view controller encodes an answer and a
 * flag, and a second instance decodes them from a coder rebuilt out of the first one's bytes. The
 * other tests cover values of a class the reader did not allow, absent keys and input that cannot
 * be read as state.
 */
#include "foundation/Array.h"
#include "foundation/Boxed.h"
#include "foundation/Error.h"
#include "foundation/Number.h"
#include "ui/StateRestorationCoder.h"
#include "ui/ViewController.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

// A screen that keeps an answer across launches, as question screens do.
class AnsweringScreen : public ViewController {
public:
    fnd::Id answer;
    bool changed = false;

    void encodeRestorableState(StateRestorationCoder& coder) override {
        ViewController::encodeRestorableState(coder);
        coder.encodeObject("answer", answer);
        coder.encodeBool("hasChangedAnswer", changed);
    }
    void decodeRestorableState(const StateRestorationCoder& coder) override {
        ViewController::decodeRestorableState(coder);
        auto decoded = coder.decodeObject(
            "answer", {&fnd::Number::staticClass(), &fnd::String::staticClass(), &fnd::Array::staticClass()});
        // A stored object of a class not listed gives no value, which becomes null here; an absent
        // key already decodes to a null object.
        answer = decoded.value_or(nullptr);
        changed = coder.decodeBool("hasChangedAnswer");
    }
};

} // namespace

TEST(StateRestorationCoder, AScreensAnswerSurvivesTheRoundTripThroughData) {
    AnsweringScreen saved;
    saved.answer = fnd::Array::of({fnd::String::make("red"), fnd::Number::integer(3)});
    saved.changed = true;
    StateRestorationCoder coder;
    saved.encodeRestorableState(coder);
    auto data = coder.data();
    ASSERT_TRUE(data);

    auto read = StateRestorationCoder::fromData(*data);
    ASSERT_TRUE(read);
    AnsweringScreen restored;
    restored.decodeRestorableState(*read);
    ASSERT_TRUE(restored.answer);
    EXPECT_TRUE(restored.answer->isEqual(*saved.answer));
    EXPECT_TRUE(restored.changed);
}

TEST(StateRestorationCoder, ReadsOnlyTheClassesItIsAllowed) {
    StateRestorationCoder coder;
    coder.encodeString("name", "Ada");
    coder.encodeInteger("count", 7);
    coder.encodeObject("list", fnd::Array::of({fnd::String::make("x")}));
    EXPECT_EQ(coder.decodeString("name"), "Ada");
    EXPECT_EQ(coder.decodeInteger("count"), 7);
    EXPECT_EQ(coder.decodeString("count"), std::nullopt) << "a number is no text";
    EXPECT_FALSE(coder.decodeObject("list", {&fnd::Number::staticClass()}).has_value());
    // An absent key counts as success with a null object, unlike the refused class above, which
    // gives no value at all.
    auto missing = coder.decodeObject("absent", {&fnd::Number::staticClass()});
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, nullptr);
    // Encoding null over the existing "Ada" takes the key away again.
    coder.encodeObject("name", nullptr);
    EXPECT_FALSE(coder.containsValueForKey("name"));
}

TEST(StateRestorationCoder, RefusesDataThatIsNoState) {
    // Being valid JSON is not enough: the array and the object with a bare number parse, yet end
    // in the same error code as broken text.
    for (const char* text : {"", "[]", "{\"answer\": 3}", "not json"}) {
        auto read = StateRestorationCoder::fromData(fnd::dataFromString(text));
        ASSERT_FALSE(read) << text;
        EXPECT_EQ(read.error().code(), fnd::CocoaError::coderReadCorrupt) << text;
    }
}
