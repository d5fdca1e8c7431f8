#include "foundation/DiagnosticsLog.h"
#include "foundation/Json.h"
#include "foundation/SecretValues.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using fnd::SecretValues;

// Values known to this process for good: each test names fields and values of its own.

TEST(SecretValues, MasksEveryOccurrenceLongestFirst) {
    SecretValues::remember("login/pin", "", "ab12");
    SecretValues::remember("login/passphrase", "", "xx-ab12-yy");
    EXPECT_EQ(SecretValues::masked("pin=ab12&again=ab12"), "pin=***&again=***");
    EXPECT_EQ(SecretValues::masked("-d '{\"p\": \"xx-ab12-yy\"}'"), "-d '{\"p\": \"***\"}'")
        << "a value holding another is masked whole";
    EXPECT_EQ(SecretValues::masked("nothing typed here"), "nothing typed here");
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
            {"a path", line("\"https://api.example.com/check/%s/verify\""),
             line("\"https://api.example.com/check/***/verify\"")},
            {"a path's last segment", line("GET https://api.example.com/check/%s?x=1"),
             line("GET https://api.example.com/check/***?x=1")},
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
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(SecretValues::masked(entry.line), entry.expected) << entry.name;
    }
    for (const auto& field : {"check/check.pin1", "check/check.pin3", "check/check.pin4", "check/code"}) {
        SecretValues::remember(field, "", "");
    }
}
