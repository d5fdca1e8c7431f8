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
                            "flag#frag\"";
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

} // namespace
