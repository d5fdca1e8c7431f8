#include "foundation/DiagnosticsLog.h"
#include "foundation/Json.h"
#include "foundation/SecretValues.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using fnd::SecretValues;

// Values known to this process for good: each test names fields and values of its own.

TEST(SecretValues, MasksEveryOccurrenceLongestFirst) {
    SecretValues::remember("login/pin", "", "ab12cd34");
    SecretValues::remember("login/passphrase", "", "xx-ab12cd34-yy");
    EXPECT_EQ(SecretValues::masked("pin=ab12cd34&again=ab12cd34"), "pin=***&again=***");
    EXPECT_EQ(SecretValues::masked("-d '{\"p\": \"xx-ab12cd34-yy\"}'"), "-d '{\"p\": \"***\"}'")
        << "a value holding another is masked whole";
    EXPECT_EQ(SecretValues::masked("nothing typed here"), "nothing typed here");
    EXPECT_EQ(SecretValues::masked("xab12cd34 ab12cd345 ab12cd34_1"), "xab12cd34 ab12cd345 ab12cd34_1")
        << "inside a longer word or number a value is no token of its own";
}

TEST(SecretValues, AFieldKeepsOnlyItsLatestValue) {
    // The partial texts a field's answer passes through while typing would otherwise mask every "q" in a log.
    SecretValues::remember("door/code", "", "q");
    SecretValues::remember("door/code", "", "qz-door-9");
    EXPECT_EQ(SecretValues::masked("quay qz-door-9"), "quay ***");
    SecretValues::remember("door/code", "", "");
    EXPECT_EQ(SecretValues::masked("qz-door-9"), "qz-door-9") << "an emptied field masks nothing";
}

TEST(SecretValues, MasksJsonStringsAtAnyDepthAndLogLines) {
    SecretValues::remember("vault/combination", "", "7-7-harbour");
    auto body = fnd::jsonRead(R"({"vault": {"combination": "7-7-harbour", "hint": ["say 7-7-harbour", 7]},
                                   "7-7-harbour": true})")
                    .value();
    SecretValues::mask(body);
    EXPECT_EQ(body, fnd::jsonRead(R"({"vault": {"combination": "***", "hint": ["say ***", 7]},
                                      "7-7-harbour": true})")
                        .value())
        << "strings are masked, keys and other values kept";

    testsupport::LogCapture capture;
    fnd::DiagnosticsLog::info("$ curl -d 'combination=7-7-harbour'");
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].message, "$ curl -d 'combination=***'");
}

TEST(SecretValues, EncodedFormsAreMaskedAndShortValuesByTheirFieldOnly) {
    SecretValues::remember("gate/phrase", "", "open sesame+9");
    SecretValues::remember("gate/quote", "", "say \"hi\"/\u00e9t\u00e9");
    SecretValues::remember("gate/pin", "gate-pin", "7");
    SecretValues::remember("gate/short", "", "z+");
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"a URL component", "/check?phrase=open%20sesame%2B9&x=1", "/check?phrase=***&x=1"},
        {"lower-case hex", "phrase=open%20sesame%2b9", "phrase=***"},
        {"a form body", "phrase=open+sesame%2B9", "phrase=***"},
        {"a query that keeps its plus", "phrase=open%20sesame+9", "phrase=***"},
        {"escaped in JSON", R"({"q": "say \"hi\"/\u00e9t\u00e9"})", R"({"q": "***"})"},
        {"escaped in JSON, UTF-8 kept", "{\"q\": \"say \\\"hi\\\"/\u00e9t\u00e9\"}", R"({"q": "***"})"},
        {"escaped slashes", "{\"q\": \"say \\\"hi\\\"\\/\u00e9t\u00e9\"}", R"({"q": "***"})"},
        {"a short value is no pattern", "7 boats, z+ 77 z%2B", "7 boats, z+ 77 z%2B"},
        {"a value as a token in prose", "the phrase was open sesame+9.", "the phrase was ***."},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(SecretValues::masked(entry.text), entry.expected) << entry.name;
    }

    auto dump = fnd::jsonRead(R"({"gate": {"gate-pin": "7", "boats": "7", "list": [{"gate-pin": "7"}]}})").value();
    SecretValues::mask(dump);
    EXPECT_EQ(dump,
              fnd::jsonRead(R"({"gate": {"gate-pin": "***", "boats": "7", "list": [{"gate-pin": "***"}]}})").value())
        << "a short value is masked under its field's key, nowhere else";
    SecretValues::remember("gate/pin", "gate-pin", "");
    dump = fnd::jsonRead(R"({"gate-pin": "7"})").value();
    SecretValues::mask(dump);
    EXPECT_EQ(dump["gate-pin"], "7") << "an emptied field masks nothing";
}

TEST(SecretValues, ShortValuesAreMaskedInLogLinesThatNameTheirKey) {
    struct Case {
        const char* name;
        std::string line;
        std::string expected;
    };
    // One secure field per length, each under its own key; "%s" in a line stands for the value.
    for (const std::string value : {"4", "042", "0421"}) {
        const std::string key = "check.pin" + std::to_string(value.size());
        SecretValues::remember("check/" + key, key, value);
        auto line = [&](std::string text) {
            for (auto at = text.find("%k"); at != std::string::npos; at = text.find("%k")) {
                text.replace(at, 2, key);
            }
            for (auto at = text.find("%s"); at != std::string::npos; at = text.find("%s")) {
                text.replace(at, 2, value);
            }
            return text;
        };
        const std::vector<Case> cases{
            {"a JSON body", line(R"(-d '{"name":"x","%k":"%s"}')"), line(R"(-d '{"name":"x","%k":"***"}')")},
            {"a JSON body with spaces", line("{\"%k\" :\n \"%s\"}"), line("{\"%k\" :\n \"***\"}")},
            {"a query", line("\"https://api.example.com/check?%k=%s&page=2\""),
             line("\"https://api.example.com/check?%k=***&page=2\"")},
            {"a form body", line("-d 'a=1&%k=%s'"), line("-d 'a=1&%k=***'")},
            {"a path no template filled from the field", line("\"https://api.example.com/check/%s/verify\""),
             line("\"https://api.example.com/check/%s/verify\"")},
        };
        for (const auto& entry : cases) {
            testsupport::LogCapture capture;
            fnd::DiagnosticsLog::write(fnd::LogLevel::info, entry.line);
            ASSERT_EQ(capture.lines().size(), 1u);
            EXPECT_EQ(capture.lines()[0].message, entry.expected)
                << entry.name << ", " << value.size() << " characters";
        }
    }

    // Encoded forms of a key and a value, and what a short value does not mask.
    SecretValues::remember("check/code", "door code", "\u00e9/");
    const std::vector<Case> cases{
        {"an encoded query", "?door%20code=%C3%A9%2F&x=1", "?door%20code=***&x=1"},
        {"a form body with lower-case hex", "door+code=%c3%a9%2f", "door+code=***"},
        {"escaped JSON", R"({"door code": "\u00e9\/"})", R"({"door code": "***"})"},
        {"another key", "{\"pin\":\"042\"} total=042 check.pin3x=042", "{\"pin\":\"042\"} total=042 check.pin3x=042"},
        {"a longer value", "check.pin3=0423 {\"check.pin3\":\"0423\"}", "check.pin3=0423 {\"check.pin3\":\"0423\"}"},
        {"a path outside a URL, a longer segment", "1/042/2026 https://a.example/0423",
         "1/042/2026 https://a.example/0423"},
        {"a path segment", "GET https://a.example/lists/042?page=042", "GET https://a.example/lists/042?page=042"},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(SecretValues::masked(entry.line), entry.expected) << entry.name;
    }
    for (const auto& field : {"check/check.pin1", "check/check.pin3", "check/check.pin4", "check/code"}) {
        SecretValues::remember(field, "", "");
    }
}

// What a short secret equals in ordinary text stays: it is masked where it stands as the field's value, nowhere else.
TEST(SecretValues, OrdinaryWordsThatEqualAShortSecretStay) {
    SecretValues::remember("plain/year", "year-pin", "2026");
    SecretValues::remember("plain/flag", "flag-word", "true");
    SecretValues::remember("plain/scheme", "scheme-word", "http");
    SecretValues::remember("plain/one", "one-pin", "1");
    const std::vector<std::string> unchanged{
        "2026-12-17T09:30:00Z uploaded on 17.12.2026, 2026 items",
        R"({"done":true,"count":1,"at":"2026-12-17","url":"http://a.example/lists/1"})",
        "$ curl -X POST 'http://a.example/v1/lists/1/items?page=1&year=2026' -d 'sent=true'",
        "true http 1 2026",
    };
    for (const auto& line : unchanged) {
        EXPECT_EQ(SecretValues::masked(line), line);
        testsupport::LogCapture capture;
        fnd::DiagnosticsLog::write(fnd::LogLevel::info, line);
        ASSERT_EQ(capture.lines().size(), 1u);
        EXPECT_EQ(capture.lines()[0].message, line);
    }
    auto upload = fnd::jsonRead(unchanged[1]).value();
    SecretValues::mask(upload);
    EXPECT_EQ(upload, fnd::jsonRead(unchanged[1]).value()) << "an upload keeps its booleans, dates and links";

    // The same values under their own keys are masked, and the JSON still parses.
    const std::string body = R"({"year-pin":"2026","flag-word":"true","at":"2026-12-17","done":true})";
    const std::string masked = SecretValues::masked(body);
    EXPECT_EQ(masked, R"({"year-pin":"***","flag-word":"***","at":"2026-12-17","done":true})");
    EXPECT_TRUE(fnd::jsonRead(masked).has_value());
    EXPECT_EQ(SecretValues::masked("one-pin=1&page=1 scheme-word=http"), "one-pin=***&page=1 scheme-word=***");
    for (const auto& field : {"plain/year", "plain/flag", "plain/scheme", "plain/one"}) {
        SecretValues::remember(field, "", "");
    }
}

TEST(SecretValues, APathSegmentIsMaskedWhereATemplateFilledItFromTheField) {
    SecretValues::remember("door/pin", "door-pin", "7");
    SecretValues::rememberFilledURL("door-pin", "7", "https://a.example/v1/doors/");
    SecretValues::rememberFilledURL("other-pin", "7", "https://a.example/v1/rooms/");
    SecretValues::rememberFilledURL("door-pin", "8", "https://a.example/v1/halls/");
    struct Case {
        const char* name;
        std::string line;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"the filled segment", "curl 'https://a.example/v1/doors/7/open?x=7'",
         "curl 'https://a.example/v1/doors/***/open?x=7'"},
        {"the filled segment, last", "GET https://a.example/v1/doors/7", "GET https://a.example/v1/doors/***"},
        {"another segment of the same URL", "https://a.example/v1/doors/77 https://a.example/v1/7/doors/",
         "https://a.example/v1/doors/77 https://a.example/v1/7/doors/"},
        {"filled from another key", "https://a.example/v1/rooms/7", "https://a.example/v1/rooms/7"},
        {"filled with another value", "https://a.example/v1/halls/7", "https://a.example/v1/halls/7"},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(SecretValues::masked(entry.line), entry.expected) << entry.name;
    }
    SecretValues::remember("door/pin", "door-pin", "9");
    EXPECT_EQ(SecretValues::masked("https://a.example/v1/doors/7"), "https://a.example/v1/doors/7")
        << "a new answer forgets where the old one was filled";
    SecretValues::remember("door/pin", "", "");
}
