/*
 * Checks that object graphs survive a trip through the keyed archive, and that archives which are
 * damaged, hostile to the stack or of the wrong class fail with an error. An archive is a flat
 * list of objects that point at each other by index through "$ref", which is how shared objects
 * and cycles are stored. The first tests encode real objects and compare what comes back, while
 * the failure tests mostly build archives by hand with archiveOf and check the reason through
 * failureOf. Later classes show types with their own coding, either by overriding the coder
 * methods or through ValueTraits.
 */
#include "TestModels.h"

#include "foundation/Dictionary.h"
#include "foundation/KeyedArchiver.h"
#include "foundation/Null.h"
#include "support/ArchiveRoundTrip.h"

#include <cmath>
#include <fmt/format.h>
#include <gtest/gtest.h>

using namespace testmodels;
using fnd::Json;
using fnd::KeyedArchiver;
using fnd::KeyedUnarchiver;

namespace {

// A class with exactly one instance, like a "no answer" marker.
class Marker : public fnd::Subclass<Marker, fnd::Object> {
public:
    // The instance is made on the first call and kept in a local static, so every caller gets the
    // same pointer. It uses new because make_shared can't reach the private constructor.
    static const std::shared_ptr<Marker>& instance() {
        static const std::shared_ptr<Marker> one(new Marker());
        return one;
    }
    // Registering the accessor lets the decoder hand back the existing instance instead of making
    // a second one.
    static void describe(fnd::ClassBuilder<Marker>& c) { c.name("TestMarker").singleton(instance); }

private:
    Marker() = default;
};

// Builds a root with three children, valued 0 to 2, that all hold the same card. One card reached
// by three paths is what shows whether sharing is kept.
std::shared_ptr<Node> makeTree() {
    auto shared = std::make_shared<Card>();
    shared->title = "shared";
    auto root = std::make_shared<Node>();
    root->name = "root";
    std::vector<std::shared_ptr<Node>> children;
    for (int i = 0; i < 3; ++i) {
        auto child = std::make_shared<Node>();
        child->value = i;
        child->shared = shared;
        children.push_back(child);
    }
    root->setChildren(children);
    return root;
}

// Gives the reason for a failed decoding, after checking that the error has the expected domain
// and code. A success gives the text "decoded", so a caller that searches for a reason fails its
// check instead of reading an error that isn't there.
std::string failureOf(const Json& archive, std::initializer_list<const fnd::Class*> allowed) {
    auto result = KeyedUnarchiver::unarchivedObjectFromJson(archive, {allowed.begin(), allowed.size()});
    if (result) {
        return "decoded";
    }
    EXPECT_EQ(result.error().domain(), "NSCocoaErrorDomain");
    EXPECT_EQ(result.error().code(), 4864);
    return testsupport::decodingFailure(result.error());
}

// Wraps the objects in the outer form of an archive. The root is fixed at index 0, so the first
// object passed is the one decoded, and {"$ref", 2} in a test means the third.
Json archiveOf(Json objects) {
    return Json{{"archive", "fnd.keyed"}, {"version", 1}, {"root", {{"$ref", 0}}}, {"objects", std::move(objects)}};
}

} // namespace

TEST(KeyedArchiving, CycleAndSharedObjectComeBackAsOneGraph) {
    auto tree = makeTree();
    auto decoded = testsupport::archiveRoundTrip(tree);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqual(*tree));
    ASSERT_EQ(decoded->children.size(), 3u);
    for (const auto& child : decoded->children) {
        EXPECT_EQ(child->parent.lock(), decoded); // the weak back reference closes on the decoded parent
        // Compares pointers, not contents: three equal but separate cards would fail here.
        EXPECT_EQ(child->shared, decoded->children[0]->shared);
    }
    // The decoded graph must have a card of its own and not point into the original.
    EXPECT_NE(decoded->children[0]->shared, tree->children[0]->shared);
    EXPECT_EQ(decoded->children[0]->shared->title, "shared");

    // The shared card is written once.
    auto archive = KeyedArchiver::archivedJson(tree);
    int cards = 0;
    for (const auto& entry : archive["objects"]) {
        // The comparison adds 1 for each entry of the card class, so three copies of the shared
        // card would give 3.
        cards += entry["$class"] == "TestCard";
    }
    EXPECT_EQ(cards, 1);
}

TEST(KeyedArchiving, ValuesKeepTheirKinds) {
    auto card = std::make_shared<BigCard>();
    card->title = "T";
    card->count = -7;
    card->ratio = 0.125;
    card->visible = true;
    card->shade = Shade::dark;
    // Too large for 32 bits, so a size narrowed on the way would come back as something else.
    card->size = 1ll << 40;
    card->note = "not archived";
    auto decoded = testsupport::archiveRoundTrip(card);
    ASSERT_TRUE(decoded);
    // The two cards differ in note, which is set on one and empty on the other, so this also shows
    // that a property left out of the archive takes no part in equality.
    EXPECT_TRUE(decoded->isEqual(*card));
    EXPECT_EQ(decoded->size, 1ll << 40);
    EXPECT_FALSE(decoded->note.has_value());

    // Holds one of each kind the archive must tell apart, such as a Boolean beside an integer and
    // a float beside a double. NAN and -INFINITY are here because jsonWrite refuses non-finite
    // numbers, so they can't travel as plain JSON numbers.
    auto list = fnd::Array::of({fnd::Number::boolean(true), fnd::Number::integer(3), fnd::Number::floating(NAN),
                                fnd::Number::float32(0.5f), fnd::Number::floating(-INFINITY), fnd::makeString("x"),
                                fnd::box(fnd::dataFromString("\x01\x02\xff")), fnd::Null::null(),
                                fnd::Dictionary::of({{"k", fnd::Number::integer(1)}})});
    auto back = testsupport::archiveRoundTrip(list, fnd::detail::propertyListClasses());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->count(), list->count());
    // The lists contain NAN, which is unequal to itself under ==, so number objects have to
    // compare it as equal for this to hold.
    EXPECT_TRUE(back->isEqual(*list));
    // The cast is unchecked, so pass only positions that hold numbers, here 0 to 4.
    auto flavour = [&](std::size_t i) {
        return std::static_pointer_cast<fnd::Number>(back->objectAtIndex(i))->flavour();
    };
    EXPECT_EQ(flavour(0), fnd::Number::Flavour::boolean);
    EXPECT_EQ(flavour(1), fnd::Number::Flavour::integer);
    EXPECT_EQ(flavour(3), fnd::Number::Flavour::float32);
    // Null has one instance, so the pointer itself must match.
    EXPECT_EQ(back->objectAtIndex(7), fnd::Null::null());
}

TEST(KeyedArchiving, SingletonsDecodeToTheirOneInstance) {
    auto list = fnd::Array::of({Marker::instance(), fnd::Null::null()});
    auto archive = KeyedArchiver::archivedJson(list);
    // The array is object 0 and its first element object 1. A singleton is stored as its class
    // name alone, since there is no state to restore.
    EXPECT_EQ(archive["objects"][1], (Json{{"$class", "TestMarker"}}));
    auto back = KeyedUnarchiver::unarchivedObjectFromJson(
        archive, std::initializer_list<const fnd::Class*>{&fnd::Array::staticClass(), &Marker::staticClass(),
                                                          &fnd::Null::staticClass()});
    ASSERT_TRUE(back);
    auto array = std::static_pointer_cast<fnd::Array>(*back);
    EXPECT_EQ(array->objectAtIndex(0), Marker::instance());
    EXPECT_EQ(array->objectAtIndex(1), fnd::Null::null());
}

TEST(KeyedArchiving, MissingKeysDecodeAsZeroFalseAndAbsent) {
    // The list names Card while the archive holds a TestBigCard, so the decoder must accept the
    // subclass and still build the class that is named in the archive.
    const fnd::Class* const allowed[] = {&Card::staticClass()};
    auto back =
        KeyedUnarchiver::unarchivedObjectFromJson(archiveOf(Json::array({{{"$class", "TestBigCard"}}})), allowed);
    ASSERT_TRUE(back);
    auto card = std::dynamic_pointer_cast<BigCard>(*back);
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->title.has_value());
    EXPECT_EQ(card->count, 0);
    EXPECT_FALSE(card->visible);
    EXPECT_EQ(card->badge, nullptr);
}

TEST(KeyedArchiving, ClassesThatAreNotAllowedAreRefusedWithAnError) {
    auto tree = makeTree();
    auto data = KeyedArchiver::archivedData(tree);
    // The root is a node and only cards are allowed, so decoding must be refused although cards do
    // occur deeper in the tree.
    auto refused = KeyedUnarchiver::unarchivedObjectOfClass<Card>(data);
    ASSERT_FALSE(refused);
    EXPECT_NE(testsupport::decodingFailure(refused.error()).find("unexpected class 'TestNode'"), std::string::npos);

    // An allowed class in a place that names another one: a card among a node's children.
    auto archive = archiveOf(Json::array({{{"$class", "TestNode"}, {"children", {{"$ref", 1}}}},
                                          {{"$class", "Array"}, {"elements", Json::array({{{"$ref", 2}}})}},
                                          {{"$class", "TestCard"}}}));
    // Both classes are on the list, so the refusal comes from the place: object 0 takes its
    // children from array 1, whose element is card 2, where only nodes belong.
    EXPECT_NE(failureOf(archive, {&Node::staticClass(), &Card::staticClass()}).find("unexpected class 'TestCard'"),
              std::string::npos);
    // A subclass of an allowed class is allowed.
    auto big = std::make_shared<BigCard>();
    EXPECT_TRUE(KeyedUnarchiver::unarchivedObjectOfClass<Card>(KeyedArchiver::archivedData(big)));
}

TEST(KeyedArchiving, DamagedArchivesFailWithoutCrashing) {
    // Each row pairs a broken archive with a phrase that its error must contain; what only labels
    // the row in a failed check.
    struct Case {
        const char* what;
        Json archive;
        const char* reason;
    } cases[] = {
        {"not an archive", Json{{"hello", 1}}, "not a keyed archive"},
        {"dangling reference", archiveOf(Json::array({{{"$class", "TestNode"}, {"shared", {{"$ref", 9}}}}})),
         "missing object"},
        {"unknown class", archiveOf(Json::array({{{"$class", "NoSuchClass"}}})), "not registered"},
        {"abstract class", archiveOf(Json::array({{{"$class", "Object"}}})), "no instances"},
        {"text for a flag", archiveOf(Json::array({{{"$class", "TestCard"}, {"visible", "yes"}}})), "not a Boolean"},
        {"number for a text", archiveOf(Json::array({{{"$class", "TestCard"}, {"title", 3}}})), "not a text"},
        {"object without class", archiveOf(Json::array({Json::object()})), "names no class"},
    };
    for (const auto& c : cases) {
        // Object is allowed so that a row fails for its own reason and not because its class was
        // left off the list.
        EXPECT_NE(failureOf(c.archive, {&fnd::Object::staticClass()}).find(c.reason), std::string::npos) << c.what;
    }
    // These bytes are not even JSON and name no class, so the allowed list can stay empty. The
    // failure must come back as a result and not as an exception.
    auto garbage =
        KeyedUnarchiver::unarchivedObject(fnd::dataFromString("{not json"), std::initializer_list<const fnd::Class*>{});
    EXPECT_FALSE(garbage);
}

namespace {
// A chain of arrays, each holding the next: the archive is flat, however long the chain.
Json chainOfArrays(int length) {
    // For length 3, object 0 refers to 1, object 1 refers to 2, and object 2 is empty. The JSON is
    // equally shallow for every length, so the reader's nesting limit does not stop a long chain;
    // the decoder has to count the depth of the references itself.
    Json objects = Json::array();
    for (int i = 0; i < length; ++i) {
        objects.push_back(
            {{"$class", "Array"}, {"elements", i + 1 < length ? Json::array({{{"$ref", i + 1}}}) : Json::array()}});
    }
    return archiveOf(std::move(objects));
}
} // namespace

TEST(KeyedArchiving, ChainsDeeperThanTheNestingLimitFailInsteadOfOverflowingTheStack) {
    // A chain exactly at the limit still decodes, and the next check shows that one more array is
    // refused.
    EXPECT_EQ(failureOf(chainOfArrays(fnd::jsonMaximumNesting), {&fnd::Array::staticClass()}), "decoded");
    EXPECT_NE(failureOf(chainOfArrays(fnd::jsonMaximumNesting + 1), {&fnd::Array::staticClass()}).find("deep"),
              std::string::npos);
    // Far past what the stack would take, read from bytes as a cached archive is.
    auto longChain = KeyedUnarchiver::unarchivedObject(fnd::jsonWriteData(chainOfArrays(20'000)).value(),
                                                       {&fnd::Array::staticClass()});
    ASSERT_FALSE(longChain);
    EXPECT_EQ(longChain.error().code(), 4864);
}

TEST(KeyedArchiving, StrongReferencesBackToAnObjectBeingDecodedAreRefused) {
    // An array holding itself would never be freed.
    const char* selfHolding =
        R"({"archive":"fnd.keyed","version":1,"root":{"$ref":0},"objects":[{"$class":"Array","elements":[{"$ref":0}]}]})";
    auto decoded = KeyedUnarchiver::unarchivedObject(fnd::dataFromString(selfHolding), {&fnd::Object::staticClass()});
    ASSERT_FALSE(decoded);
    EXPECT_NE(testsupport::decodingFailure(decoded.error()).find("refers back"), std::string::npos);

    // The same through a dictionary and through a model's strong property, two objects apart.
    Json viaDictionary = archiveOf(Json::array(
        {{{"$class", "Array"}, {"elements", Json::array({{{"$ref", 1}}})}},
         {{"$class", "Dictionary"}, {"keys", Json::array({"k"})}, {"values", Json::array({{{"$ref", 0}}})}}}));
    // Array 0 holds dictionary 1, whose value is array 0 again, which is still being decoded at
    // that point.
    EXPECT_NE(failureOf(viaDictionary, {&fnd::Object::staticClass()}).find("refers back"), std::string::npos);
    // The loop here does not pass through the root: node 0 leads to array 1, then to node 2, whose
    // children are array 1 again. A check that looked only for the root would miss it.
    Json viaProperty = archiveOf(Json::array({{{"$class", "TestNode"}, {"children", {{"$ref", 1}}}},
                                              {{"$class", "Array"}, {"elements", Json::array({{{"$ref", 2}}})}},
                                              {{"$class", "TestNode"}, {"children", {{"$ref", 1}}}}}));
    EXPECT_NE(failureOf(viaProperty, {&Node::staticClass()}).find("refers back"), std::string::npos);

    // A weak back-reference to the same object is what the class model asks for, and decodes.
    Json viaWeak = archiveOf(Json::array({{{"$class", "TestNode"}, {"children", {{"$ref", 1}}}},
                                          {{"$class", "Array"}, {"elements", Json::array({{{"$ref", 2}}})}},
                                          {{"$class", "TestNode"}, {"parent", {{"$ref", 0}}}}}));
    auto tree = KeyedUnarchiver::unarchivedObjectFromJson(
        viaWeak, std::initializer_list<const fnd::Class*>{&Node::staticClass()});
    ASSERT_TRUE(tree) << testsupport::decodingFailure(tree.error());
    auto root = std::dynamic_pointer_cast<Node>(*tree);
    ASSERT_EQ(root->children.size(), 1u);
    // The child met the reference to its parent while that parent was still being decoded, and it
    // must end up pointing at the finished object. The weak pointer owns nothing, so this loop
    // does not keep the tree alive.
    EXPECT_EQ(root->children[0]->parent.lock(), root);
}

namespace {

// How another layer archives its own types: an object class with its own coding, and a value type boxed through
// a ValueTraits specialisation written outside the foundation.
class Picture : public fnd::Subclass<Picture, fnd::Object> {
public:
    static void describe(fnd::ClassBuilder<Picture>& c) { c.name("TestPicture"); }

    // The keys here and in initWithCoder must stay the same on both sides, because values are
    // found by key and a missing one need not raise an error.
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override {
        coder.encodeBytes("bitmap", bitmap);
        coder.encodeDouble("scale", scale);
        coder.encodeInteger("orientation", orientation);
    }
    void initWithCoder(fnd::KeyedUnarchiver& coder) override {
        // An archive without the bytes gives an empty bitmap and not a failure.
        bitmap = coder.decodeBytes("bitmap").value_or(fnd::Data{});
        scale = coder.decodeDouble("scale");
        orientation = coder.decodeInteger("orientation");
    }

    fnd::Data bitmap;
    double scale = 1;
    std::int64_t orientation = 0;
};

// A class that is no platform object, held by pointer (as images are).
class Sketch {
public:
    explicit Sketch(std::string strokes) : strokes(std::move(strokes)) {}
    std::string strokes;
};

struct Insets {
    double top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const Insets&) const = default;
};

} // namespace

// The specialisation has to stand outside the unnamed namespace, because the template belongs to
// fnd, and before Screen, whose property registration uses it.
template <> struct fnd::ValueTraits<Insets> {
    static constexpr std::string_view className = "TestInsets";
    // Leaving out bottom and right is allowed, because equal insets still hash alike. It only
    // costs collisions: {1, 2, 3, 4} and {1, 2, 9, 9} both hash the sum 3.
    static std::size_t hash(const Insets& value) { return std::hash<double>()(value.top + value.left); }
    // The doubled braces print as single ones around the two values; bottom and right are not
    // shown.
    static std::string description(const Insets& value) { return fmt::format("{{{}, {}}}", value.top, value.left); }
    static void encode(const Insets& value, fnd::KeyedArchiver& coder) {
        coder.encodeDouble("top", value.top);
        coder.encodeDouble("left", value.left);
        coder.encodeDouble("bottom", value.bottom);
        coder.encodeDouble("right", value.right);
    }
    // The optional would let a type refuse what it reads, but this one returns a value whatever
    // the keys hold.
    static std::optional<Insets> decode(fnd::KeyedUnarchiver& coder) {
        return Insets{coder.decodeDouble("top"), coder.decodeDouble("left"), coder.decodeDouble("bottom"),
                      coder.decodeDouble("right")};
    }
};

template <> struct fnd::ValueTraits<std::shared_ptr<Sketch>> {
    static constexpr std::string_view className = "TestSketch";
    // Compares the strokes, because a decoded sketch is a new object and its pointer differs from
    // the original. Both pointers are followed unchecked, so neither may be null.
    static bool equal(const std::shared_ptr<Sketch>& a, const std::shared_ptr<Sketch>& b) {
        return a->strokes == b->strokes;
    }
    // Hashes the same strokes that equal compares; hashing the pointer would give equal sketches
    // different hashes.
    static std::size_t hash(const std::shared_ptr<Sketch>& value) { return std::hash<std::string>()(value->strokes); }
    static std::string description(const std::shared_ptr<Sketch>& value) { return value->strokes; }
    static void encode(const std::shared_ptr<Sketch>& value, fnd::KeyedArchiver& coder) {
        coder.encodeString("strokes", value->strokes);
    }
    static std::optional<std::shared_ptr<Sketch>> decode(fnd::KeyedUnarchiver& coder) {
        // Missing strokes give an empty sketch and not a failed decoding.
        return std::make_shared<Sketch>(coder.decodeString("strokes").value_or(""));
    }
};

namespace {

class Screen : public fnd::Subclass<Screen, fnd::Model> {
public:
    // Covers one property for each way of coding: an object with its own coder methods, an
    // optional value and two pointers to a class outside the platform. sketch and draft have the
    // same type so that the test can fill one and leave the other null.
    static void describe(fnd::ClassBuilder<Screen>& c) {
        c.name("TestScreen")
            .property("picture", &Screen::picture, fnd::Prop::archived)
            .property("insets", &Screen::insets)
            .property("sketch", &Screen::sketch)
            .property("draft", &Screen::draft);
    }
    std::shared_ptr<Picture> picture;
    std::optional<Insets> insets;
    std::shared_ptr<Sketch> sketch;
    std::shared_ptr<Sketch> draft;
};

} // namespace

TEST(KeyedArchiving, TypesOfOtherLayersArchiveThroughTheirOwnCoding) {
    auto screen = std::make_shared<Screen>();
    screen->picture = std::make_shared<Picture>();
    // \x89 is no valid start of a UTF-8 character, so these bytes can't be stored in JSON as plain
    // text and need a form of their own.
    screen->picture->bitmap = fnd::dataFromString("\x89PNG");
    screen->picture->scale = 2;
    screen->picture->orientation = 3;
    screen->insets = Insets{1, 2, 3, 4};
    screen->sketch = std::make_shared<Sketch>("zigzag");

    auto decoded = testsupport::archiveRoundTrip(screen);
    ASSERT_TRUE(decoded);
    ASSERT_TRUE(decoded->picture);
    // The picture must be a new object with the same contents, which the next checks compare field
    // by field.
    EXPECT_NE(decoded->picture, screen->picture);
    EXPECT_EQ(decoded->picture->bitmap, screen->picture->bitmap);
    EXPECT_EQ(decoded->picture->scale, 2);
    EXPECT_EQ(decoded->picture->orientation, 3);
    EXPECT_EQ(decoded->insets, (Insets{1, 2, 3, 4}));
    ASSERT_TRUE(decoded->sketch);
    EXPECT_NE(decoded->sketch, screen->sketch);
    EXPECT_EQ(decoded->sketch->strokes, "zigzag");
    EXPECT_EQ(decoded->draft, nullptr);
    EXPECT_TRUE(decoded->isEqual(*screen));
    // A null pointer reads as no object at all, not as a box with a null pointer inside.
    EXPECT_EQ(screen->valueForKey("draft"), nullptr);
}

namespace {

// Reads a few keys as integers if they are, and then the archive goes on.
class IntegerProbe : public fnd::Subclass<IntegerProbe, fnd::Object> {
public:
    static void describe(fnd::ClassBuilder<IntegerProbe>& c) { c.name("TestIntegerProbe"); }
    // Only decoding is overridden, since the probe is read from an archive written by hand. The
    // title is read after the loop on purpose: it shows that the coder can still be used after
    // keys whose values were not integers.
    void initWithCoder(fnd::KeyedUnarchiver& coder) override {
        for (const char* key : {"plain", "boxed", "decimal", "flag", "text", "card", "missing"}) {
            found.emplace(key, coder.decodeIntegerIfPresent(key));
        }
        title = coder.decodeString("title");
    }
    // Keeps one entry for each key asked for. An empty optional covers a missing key and a value
    // of the wrong kind alike.
    std::map<std::string, std::optional<std::int64_t>> found;
    std::optional<std::string> title;
};

} // namespace

TEST(KeyedArchiving, IntegersIfPresentReadPlainAndBoxedWholeNumbersOnly) {
    auto archive = archiveOf(Json::array({{{"$class", "TestIntegerProbe"},
                                           {"plain", 7},
                                           {"boxed", {{"$ref", 1}}},
                                           {"decimal", 2.5},
                                           {"flag", {{"$ref", 2}}},
                                           {"text", "42"},
                                           {"card", {{"$ref", 3}}},
                                           {"title", "kept"}},
                                          {{"$class", "Number"}, {"int", 12}},
                                          {{"$class", "Number"}, {"bool", true}},
                                          {{"$class", "TestCard"}}}));
    // Only the probe class is allowed, yet the archive also refers to number objects and a card.
    // The boxed 12 must still be read, and the card must count as no integer without making the
    // whole decoding fail.
    auto decoded = KeyedUnarchiver::unarchivedObjectFromJson(archive, {{&IntegerProbe::staticClass()}});
    ASSERT_TRUE(decoded) << testsupport::decodingFailure(decoded.error());
    const auto& probe = static_cast<const IntegerProbe&>(**decoded);
    using Found = std::map<std::string, std::optional<std::int64_t>>;
    // Nothing is converted to fit: 2.5 is not cut to 2, the boxed true does not become 1, and the
    // text "42" is not parsed.
    EXPECT_EQ(probe.found, (Found{{"plain", 7},
                                  {"boxed", 12},
                                  {"decimal", std::nullopt},
                                  {"flag", std::nullopt},
                                  {"text", std::nullopt},
                                  {"card", std::nullopt},
                                  {"missing", std::nullopt}}));
    EXPECT_EQ(probe.title, "kept"); // a refused look is no failure
}
