#include "Network/CurlString.h"

#include <gtest/gtest.h>

namespace {

TEST(CurlString, MasksSecretsAndPrintsBodiesOnlyWhenAsked) {
    net::URLRequest request(*fnd::URL::parse("https://api.example.com/v1/items?api_key=k1&page=2&Access%5FToken=t&"
                                             "password=p&flag#frag"));
    request.setHTTPMethod("POST");
    request.setAllHTTPHeaderFields(
        {{"authorization", "Bearer s3cret"}, {"Cookie", "session=abc"}, {"Content-Type", "application/json"}});
    request.setHTTPBody(fnd::dataFromString(R"({"a":1})"));

    const std::string url = "\"https://api.example.com/v1/items?api_key=***&page=2&Access%5FToken=***&password=***&"
                            "flag#***\"";
    EXPECT_EQ(brivant::curlString(request),
              "$ curl -v \\\n\t-X POST \\\n\t-H 'authorization: ***' \\\n\t-H 'Content-Type: application/json' "
              "\\\n\t" +
                  url);
    EXPECT_EQ(brivant::curlString(request, true),
              "$ curl -v \\\n\t-X POST \\\n\t-H 'authorization: ***' \\\n\t-H 'Content-Type: application/json' "
              "\\\n\t-d '{\"a\":1}' \\\n\t" +
                  url);

    request.setHTTPBody(fnd::Data{0xff, 0xfe});
    EXPECT_EQ(brivant::curlString(request, true).find("-d"), std::string::npos) << "a body that is no UTF-8 text";

    request.setHTTPMethod("");
    EXPECT_EQ(brivant::curlString(request), "$ curl command could not be created");
}

TEST(CurlString, MasksEverySecretLookingPartOfTheURL) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://ada:hunter2@example.com/x", "https://ada:***@example.com/x"},
        {"https://ada@example.com:8443/x", "https://ada@example.com:8443/x"},
        {"https://example.com:8443/x?page=1", "https://example.com:8443/x?page=1"},
        {"https://example.com/cb#access_token=abc", "https://example.com/cb#***"},
        {"https://example.com/x?client_secret=1&code=2&X-Amz-Signature=3&auth=4&id_token=5&pwd=6&passwd=7&"
         "SESSIONID=8&credential=9&q=10",
         "https://example.com/x?client_secret=***&code=***&X-Amz-Signature=***&auth=***&id_token=***&pwd=***&"
         "passwd=***&SESSIONID=***&credential=***&q=***"},
        // Secrets of any name; only the harmless names show their values.
        {"https://example.com/x?pin=1234&pass=p&otp=9&ssn=078&Page=2&per%5Fpage=50&sort=name&lang=de&flag",
         "https://example.com/x?pin=***&pass=***&otp=***&ssn=***&Page=2&per%5Fpage=50&sort=name&lang=de&flag"},
    };
    for (const auto& [given, shown] : cases) {
        net::URLRequest request(*fnd::URL::parse(given));
        request.setHTTPMethod("GET");
        std::string text = brivant::curlString(request);
        EXPECT_EQ(text.substr(text.rfind(" \\\n\t") + 4), "\"" + std::string(shown) + "\"") << given;
    }
}

TEST(CurlString, MasksEverySecretLookingHeader) {
    const std::pair<const char*, bool> cases[] = {
        {"Authorization", true},   {"Proxy-Authorization", true}, {"X-Api-Key", true},        {"X-Auth-Token", true},
        {"X-Client-Secret", true}, {"Set-Cookie", true},          {"Accept-Language", false}, {"Content-Type", false},
    };
    for (const auto& [name, hidden] : cases) {
        net::URLRequest request(*fnd::URL::parse("https://example.com/"));
        request.setHTTPMethod("GET");
        request.setAllHTTPHeaderFields({{name, "value-1"}});
        std::string text = brivant::curlString(request);
        EXPECT_EQ(text.find("value-1") == std::string::npos, hidden) << name;
        EXPECT_NE(text.find(std::string("-H '") + name + ": "), std::string::npos) << name;
    }
}

} // namespace
