#include "Network/JSONParsingError.h"

#include <gtest/gtest.h>

using brivant::JSONParsingError;
using Kind = brivant::JSONParsingError::Kind;

namespace {
struct Inner {
    std::string name;
    static constexpr auto codingKeys() { return std::tuple{fnd::field("name", &Inner::name)}; }
};

struct Outer {
    std::string a;
    std::vector<Inner> items;
    static constexpr auto codingKeys() {
        return std::tuple{fnd::field("a", &Outer::a), fnd::field("items", &Outer::items)};
    }
};
} // namespace

TEST(JSONParsingError, DecodingFailuresGiveTheExactMessages) {
    struct Case {
        const char* json;
        Kind kind;
        const char* message;
    };
    const Case cases[] = {
        {R"({"a":1,"items":[]})", Kind::typeMismatch, "Type mismatch for coding path a for type String"},
        {R"({"items":[]})", Kind::keyNotFound, "Key 'a' not found. Coding Path: "},
        {R"({"a":"x","items":[{}]})", Kind::keyNotFound, "Key 'name' not found. Coding Path: items.Index 0"},
        {R"({"a":null,"items":[]})", Kind::valueNotFound,
         "Unable to parse value for coding path a. Value type: String"},
        {R"({"a":"x","items":[{"name":true}]})", Kind::typeMismatch,
         "Type mismatch for coding path items.Index 0.name for type String"},
        {"not json", Kind::dataCorrupted, "Unable to parse Data. Data corrupted"},
    };
    for (const Case& c : cases) {
        auto decoded = brivant::decodeParsingException<Outer>(fnd::JSONDecoder(), fnd::dataFromString(c.json));
        ASSERT_FALSE(decoded) << c.json;
        EXPECT_EQ(decoded.error().kind(), c.kind) << c.json;
        EXPECT_EQ(decoded.error().errorDescription(), c.message) << c.json;

        fnd::Error bridged = decoded.error().toError();
        EXPECT_EQ(bridged.domain(), "BrivantCore.JSONParsingError");
        EXPECT_EQ(bridged.code(), static_cast<long>(c.kind));
        EXPECT_EQ(bridged.localizedDescription(), c.message);
    }
}

TEST(JSONParsingError, OtherCasesNameTheirSubject) {
    EXPECT_EQ(JSONParsingError::invalidValue("nan", {{"m", {}}, fnd::CodingKey::index(2)}).errorDescription(),
              "Invalid value for coding path m.Index 2. Value: nan");
    EXPECT_EQ(
        JSONParsingError::unknownError(fnd::URLError::make(fnd::URLError::timedOut, "Too slow.")).errorDescription(),
        "Too slow.");
}

TEST(JSONParsingError, SuccessfulCodingPassesThrough) {
    auto data = brivant::encodeParsingException(fnd::JSONEncoder(), Outer{"x", {Inner{"n"}}});
    ASSERT_TRUE(data);
    auto back = brivant::decodeParsingException<Outer>(fnd::JSONDecoder(), *data);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->items.at(0).name, "n");
}
