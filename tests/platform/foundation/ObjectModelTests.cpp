/*
 * Exercises a runtime object model in which classes are registered by name and describe their
 * properties, and generic code reads, writes, compares, hashes and copies objects through those
 * descriptions. Key-value access boxes scalars as numbers on the way out and converts them on the
 * way in, and misuse raises an exception identified by name. Key paths chain such accesses through
 * objects, arrays and dictionaries. Each property decides for itself whether it takes part in
 * equality, hashing and copying, so the three can cover different sets.
 */
#include "TestModels.h"

#include "foundation/Dictionary.h"
#include "foundation/Exception.h"
#include "foundation/Null.h"

#include <gtest/gtest.h>

using namespace testmodels;

namespace {

// Runs the callable and turns the outcome into a string that can be compared. Exceptions of other
// types pass through and fail the test on their own.
template <class F> std::string raisedName(F&& f) {
    try {
        f();
    } catch (const fnd::Exception& e) {
        return e.name();
    }
    return "nothing raised";
}

std::int64_t integerOf(const fnd::Id& value) {
    auto number = std::dynamic_pointer_cast<fnd::Number>(value);
    // -999 marks a null or non-numeric value, so a wrong type shows up as a failed comparison and
    // not as a null dereference.
    return number ? number->integerValue() : -999;
}

} // namespace

TEST(ClassRegistry, LookupByNameAndSubclassChecks) {
    const fnd::Class* big = fnd::Class::named("TestBigCard");
    // Class descriptions are compared by address: looking a class up by name has to give the same
    // object as staticClass.
    ASSERT_EQ(big, &BigCard::staticClass());
    EXPECT_EQ(big->superclass(), &Card::staticClass());
    // Model adds no class of its own: the model's superclass is the root.
    EXPECT_EQ(Card::staticClass().superclass(), &fnd::Object::staticClass());
    EXPECT_TRUE(big->isSubclassOf(Card::staticClass()));
    // A class counts as a subclass of itself. For an exact match there is isMemberOf, which is
    // false for a BigCard asked about Card.
    EXPECT_TRUE(big->isSubclassOf(*big));
    EXPECT_FALSE(Card::staticClass().isSubclassOf(*big));
    EXPECT_EQ(fnd::Class::named("NoSuchClass"), nullptr);

    auto card = std::make_shared<BigCard>();
    EXPECT_TRUE(card->isKindOf(Card::staticClass()));
    EXPECT_TRUE(card->isKindOf(fnd::Object::staticClass()));
    EXPECT_FALSE(card->isMemberOf(Card::staticClass()));
    EXPECT_EQ(&card->objectClass(), big);

    // Inherited properties are found through the subclass; the factory makes the registered class.
    EXPECT_NE(big->property("title"), nullptr);
    // Lookup climbs from subclass to superclass and never down, so Card does not know BigCard's
    // "size".
    EXPECT_EQ(Card::staticClass().property("size"), nullptr);
    EXPECT_EQ(&big->create()->objectClass(), big);

    fnd::Class::Definition clash;
    // Card already holds this name, and registering a second class under it raises.
    clash.name = "TestCard";
    EXPECT_EQ(raisedName([&] { fnd::Class::registerClass(std::move(clash)); }),
              fnd::ExceptionName::internalInconsistency);
}

TEST(KeyValueCoding, ScalarsTravelAsNumbersAndObjectsMayBeAbsent) {
    auto card = std::make_shared<BigCard>();
    // A floating number written to an integer property is truncated, 3.7 to 3. Flags and
    // enumerations also accept plain integers, with 2 becoming Shade::dark.
    card->setValueForKey(fnd::Number::floating(3.7), "count");
    card->setValueForKey(fnd::Number::integer(1), "visible");
    card->setValueForKey(fnd::Number::integer(2), "shade");
    card->setValueForKey(fnd::makeString("Hello"), "title");
    card->setValueForKey(fnd::Number::integer(9), "size");
    EXPECT_EQ(card->count, 3);
    EXPECT_TRUE(card->visible);
    EXPECT_EQ(card->shade, Shade::dark);
    EXPECT_EQ(card->title, "Hello");
    EXPECT_EQ(card->size, 9);

    auto visible = std::dynamic_pointer_cast<fnd::Number>(card->valueForKey("visible"));
    ASSERT_TRUE(visible);
    // The flag was written as the integer 1 but reads back as a boolean number, because the
    // property's type determines the flavour.
    EXPECT_TRUE(visible->isBoolean());
    EXPECT_EQ(fnd::describe(card->valueForKey("title")), "Hello");
    EXPECT_EQ(fnd::describe(card->valueForKey("isUntitled")), "0");

    // Null clears an optional property. A flag has no absent state, so writing null to one raises,
    // as the misuse table shows.
    card->setValueForKey(nullptr, "title");
    EXPECT_FALSE(card->title.has_value());
    EXPECT_EQ(card->valueForKey("title"), nullptr);
    EXPECT_EQ(card->valueForKey("badge"), nullptr);
}

TEST(KeyValueCoding, MisuseRaisesNamedExceptions) {
    auto card = std::make_shared<Card>();
    // Nothing is converted between text and numbers: the string "3" is refused for "count" just as
    // the number 3 is for "title". An unknown key raises a different exception from a known key
    // given an unsuitable value.
    struct Case {
        const char* what;
        std::function<void()> action;
        std::string_view name;
    } cases[] = {
        {"unknown key read", [&] { (void)card->valueForKey("nope"); }, fnd::ExceptionName::unknownKey},
        {"unknown key write", [&] { card->setValueForKey(nullptr, "nope"); }, fnd::ExceptionName::unknownKey},
        {"text into a number", [&] { card->setValueForKey(fnd::makeString("3"), "count"); },
         fnd::ExceptionName::invalidArgument},
        {"number into a text", [&] { card->setValueForKey(fnd::Number::integer(3), "title"); },
         fnd::ExceptionName::invalidArgument},
        {"nil into a flag", [&] { card->setValueForKey(nullptr, "visible"); }, fnd::ExceptionName::invalidArgument},
        {"wrong object class", [&] { card->setValueForKey(std::make_shared<Node>(), "badge"); },
         fnd::ExceptionName::invalidArgument},
        {"read-only", [&] { card->setValueForKey(fnd::Number::boolean(true), "isUntitled"); },
         fnd::ExceptionName::invalidArgument},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(raisedName(c.action), c.name) << c.what;
    }
}

TEST(KeyValueCoding, KeyPathsThroughNestedObjectsArraysAndDictionaries) {
    auto root = std::make_shared<Node>();
    auto a = std::make_shared<Node>();
    auto b = std::make_shared<Node>();
    a->name = "a";
    a->value = 1;
    b->name = "b";
    b->value = 2;
    b->shared = std::make_shared<Card>();
    b->shared->title = "deep";
    // The path "parent.children.name" below starts at b, so it relies on this call having linked
    // each child back to root.
    root->setChildren({a, b});

    // Reaching an array applies the rest of the path to each element and gathers the results in
    // order, whereas @count asks the array itself.
    EXPECT_EQ(fnd::describe(b->valueForKeyPath("parent.children.name")), "(\n    a,\n    b\n)");
    EXPECT_EQ(integerOf(root->valueForKeyPath("children.@count")), 2);
    // a has no card, so a null placeholder fills its place and the result stays aligned with the
    // children. Along a single object, as in the next check, an absent link makes the whole path
    // null.
    EXPECT_EQ(fnd::describe(root->valueForKeyPath("children.shared.title")), "(\n    \"<null>\",\n    deep\n)");
    EXPECT_EQ(a->valueForKeyPath("shared.title"), nullptr);

    auto info = fnd::Dictionary::of({{"tree", root}, {"count", fnd::Number::integer(7)}});
    EXPECT_EQ(integerOf(info->valueForKeyPath("tree.children.@count")), 2);
    EXPECT_EQ(integerOf(info->valueForKeyPath("count")), 7);
    // A dictionary answers an unknown key with null, where a model object would raise.
    EXPECT_EQ(info->valueForKeyPath("missing.key"), nullptr);

    a->shared = std::make_shared<Card>();
    // Writing through an array sets the last key on every element's target. a has just been given
    // a card, so both children now have one to receive the title.
    info->setValueForKeyPath(fnd::makeString("set"), "tree.children.shared.title");
    EXPECT_EQ(a->shared->title, "set");
    EXPECT_EQ(b->shared->title, "set");
    info->setValueForKeyPath(fnd::Number::integer(5), "tree.value");
    EXPECT_EQ(root->value, 5);
}

TEST(ModelEquality, IdenticalClassesAndComparedPropertiesOnly) {
    auto card = std::make_shared<Card>();
    card->title = "T";
    card->count = 4;
    auto same = std::make_shared<Card>();
    same->title = "T";
    same->count = 4;
    // The note takes part in neither equality nor the hash, so the two cards still match.
    same->note = "not compared";
    EXPECT_TRUE(card->isEqual(*same));
    EXPECT_EQ(card->hash(), same->hash());

    // Leaving a compared property out of the hash is allowed, since equal objects still hash
    // alike; the price is that cards differing in shade alone collide.
    same->shade = Shade::light; // compared, not hashed
    EXPECT_FALSE(card->isEqual(*same));

    auto big = std::make_shared<BigCard>();
    big->title = "T";
    big->count = 4;
    // Equality requires the same class in both directions. Accepting a subclass on one side would
    // make the answer depend on which object is asked.
    EXPECT_FALSE(card->isEqual(*big));
    EXPECT_FALSE(big->isEqual(*card));

    // Objects compare by value, absent equal to absent.
    card->badge = std::make_shared<Card>();
    EXPECT_FALSE(card->isEqual(*same));
    same->shade = Shade::none;
    // A separate badge object is enough, because the two badges are equal by value. The shade also
    // had to return to none before the cards could match.
    same->badge = std::make_shared<Card>();
    EXPECT_TRUE(card->isEqual(*same));
}

TEST(ModelHash, ExclusiveOrOfMembersWithFlagsAsFifteen) {
    auto card = std::make_shared<Card>();
    // Absent objects, zero and false contribute nothing, so an untouched card hashes to 0.
    EXPECT_EQ(card->hash(), 0u);
    card->visible = true;
    EXPECT_EQ(card->hash(), 15u);
    card->count = 4;
    // A set flag contributes 15 and an integer its own value, so this is 15 ^ 4 = 11. Exclusive or
    // makes the result independent of the order in which properties are visited.
    EXPECT_EQ(card->hash(), 15u ^ 4u);
    card->shade = Shade::dark; // not hashed
    EXPECT_EQ(card->hash(), 15u ^ 4u);
    card->title = "x";
    EXPECT_EQ(card->hash(), 15u ^ 4u ^ fnd::makeString("x")->hash());
}

TEST(ModelCopy, CarriesCopiedPropertiesIntoANewObjectOfTheSameClass) {
    auto card = std::make_shared<BigCard>();
    card->title = "T";
    card->size = 3;
    card->note = "kept out";
    card->badge = std::make_shared<Card>();
    card->badge->title = "inner";

    // copy returns a general object pointer. The cast succeeds because the new object has the
    // receiver's own class, and "size" shows that subclass properties come along.
    auto copy = std::dynamic_pointer_cast<BigCard>(card->copy());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, card);
    EXPECT_TRUE(copy->isEqual(*card));
    EXPECT_EQ(copy->size, 3);
    // The note is left out of copies, yet copy and original are equal, because equality ignores it
    // as well.
    EXPECT_FALSE(copy->note.has_value());
    // "badge" stores a copy of what it is given.
    EXPECT_NE(copy->badge, card->badge);
    EXPECT_TRUE(copy->badge->isEqual(*card->badge));

    // Without storesCopy the same object is shared.
    auto tree = std::make_shared<Node>();
    tree->shared = std::make_shared<Card>();
    // The copied node points to the very same card, so a change made through one tree is visible
    // through the other.
    EXPECT_EQ(std::static_pointer_cast<Node>(tree->copy())->shared, tree->shared);
}

TEST(ObjectBasics, DescriptionsAndImmutableCopies) {
    auto card = std::make_shared<Card>();
    // The text after the prefix is an address that differs between runs, so just the beginning is
    // compared.
    EXPECT_TRUE(card->description().starts_with("<TestCard: 0x"));
    EXPECT_EQ(fnd::describe(nullptr), "(null)");
    auto text = fnd::makeString("same");
    // An immutable object may return itself as its copy, so the same address is expected here,
    // unlike for the model objects above.
    EXPECT_EQ(text->copy(), text);
    EXPECT_EQ(fnd::Null::null()->copy(), fnd::Null::null());
    EXPECT_EQ(fnd::Null::null()->description(), "<null>");
    // The description gives the byte count and the bytes in hexadecimal: a, b and c are 61, 62 and
    // 63.
    EXPECT_EQ(fnd::box(fnd::dataFromString("abc"))->description(), "{length = 3, bytes = 0x616263}");
}
