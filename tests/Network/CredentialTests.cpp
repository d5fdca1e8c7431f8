#include "Network/Credential.h"

#include "foundation/Coding.h"
#include "foundation/Json.h"

#include <gtest/gtest.h>

using brivant::Credential;
using brivant::CredentialError;
using brivant::CredentialType;

namespace {
std::optional<CredentialType> typeFrom(std::string_view raw) {
    return fromRawValue(std::type_identity<CredentialType>{}, raw);
}
} // namespace

TEST(CredentialType, RawValuesAreTheKeychainKeysAndMatchExactly) {
    EXPECT_EQ(rawValue(CredentialType::token), "sessionToken");
    EXPECT_EQ(rawValue(CredentialType::refreshToken), "refreshToken");
    EXPECT_EQ(rawValue(CredentialType::appleIdCredentialUser), "appleIdCredentialUser");
    for (CredentialType type : brivant::allCredentialTypes) {
        EXPECT_EQ(typeFrom(rawValue(type)), type);
    }
    for (const char* other : {"token", "SessionToken", "sessionToken ", ""}) {
        EXPECT_EQ(typeFrom(other), std::nullopt) << other;
    }
}

TEST(CredentialCoding, WritesExactlyThreeKeysWithTheDateInSecondsSince2001) {
    Credential credential(CredentialType::refreshToken, "r-1", fnd::Date(12.5));
    EXPECT_EQ(credential.type, "refreshToken");

    auto data = fnd::JSONEncoder().encode(credential);
    ASSERT_TRUE(data);
    EXPECT_EQ(fnd::stringFromData(*data), R"({"type":"refreshToken","value":"r-1","expirationDate":12.5})");

    auto decoded = fnd::JSONDecoder().decode<Credential>(*data);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, credential);
    EXPECT_EQ(decoded->credentialType(), CredentialType::refreshToken);
}

TEST(CredentialCoding, AnyTypeTextRoundTripsWithoutACredentialType) {
    // Expired long ago: nothing compares the date with the clock.
    Credential credential("customType", "v", fnd::Date(-1000));
    auto decoded = fnd::JSONDecoder().decode<Credential>(*fnd::JSONEncoder().encode(credential));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->type, "customType");
    EXPECT_EQ(decoded->expirationDate, fnd::Date(-1000));
    EXPECT_EQ(decoded->credentialType(), std::nullopt);
}

TEST(CredentialCoding, EveryKeyIsRequiredAndTyped) {
    struct Case {
        const char* json;
        fnd::DecodingError::Kind kind;
    };
    const Case cases[] = {
        {R"({"type":"sessionToken","value":"v"})", fnd::DecodingError::Kind::keyNotFound},
        {R"({"type":"sessionToken","expirationDate":1})", fnd::DecodingError::Kind::keyNotFound},
        {R"({"value":"v","expirationDate":1})", fnd::DecodingError::Kind::keyNotFound},
        {R"({"type":"sessionToken","value":"v","expirationDate":"2024-01-01"})",
         fnd::DecodingError::Kind::typeMismatch},
        {R"({"type":"sessionToken","value":null,"expirationDate":1})", fnd::DecodingError::Kind::valueNotFound},
    };
    for (const Case& c : cases) {
        auto decoded = fnd::JSONDecoder().decode<Credential>(fnd::dataFromString(c.json));
        ASSERT_FALSE(decoded) << c.json;
        EXPECT_EQ(decoded.error().kind, c.kind) << c.json;
    }
}

TEST(CredentialError, BridgesWithTheCasePositionAsCode) {
    const std::pair<CredentialError, long> cases[] = {{CredentialError::invalidInputData, 0},
                                                      {CredentialError::storingError, 1},
                                                      {CredentialError::requiredButNotFound, 2},
                                                      {CredentialError::unexpected, 3}};
    for (auto [error, code] : cases) {
        fnd::Error bridged = brivant::toError(error);
        EXPECT_EQ(bridged.domain(), "BrivantCore.CredentialError");
        EXPECT_EQ(bridged.code(), code);
    }
}
