/*
 * Pins down the search order of firstValidConfiguration: managers form the outer loop, links the
 * inner one, and the first context returned ends the search. The HostManager instances write to
 * one shared log, so the order of questions across managers can be compared as a single list.
 */
#include "Shell/URLSchemeManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using brivant::AppConfigurationContext;

namespace {

// Handles links of one host; records every link it was asked about.
class HostManager : public brivant::URLSchemeManager {
public:
    // context_ reads host_, not the moved-from parameter, so host_ has to stay declared before it.
    HostManager(std::string host, std::vector<std::string>& asked)
        : host_(std::move(host)),
          asked_(asked), context_{AppConfigurationContext::Remote{"https://" + host_ + "/app", 1, std::nullopt}} {}

    std::optional<AppConfigurationContext> parse(const fnd::URL& url) const override {
        // Logged before the host check, so refusals show up too.
        asked_.push_back(host_ + ":" + url.absoluteString());
        if (url.host() != host_) {
            return std::nullopt;
        }
        return context_;
    }

private:
    std::string host_;
    std::vector<std::string>& asked_;
    AppConfigurationContext context_;
};

} // namespace

TEST(FirstValidConfiguration, AsksManagersInOrderAboutEachLinkAndStopsAtTheFirstContext) {
    std::vector<std::string> asked;
    std::vector<std::shared_ptr<brivant::URLSchemeManager>> managers = {std::make_shared<HostManager>("a", asked),
                                                                        std::make_shared<HostManager>("b", asked),
                                                                        std::make_shared<HostManager>("c", asked)};
    std::vector<fnd::URL> urls = {fnd::URL::parse("x://c").value(), fnd::URL::parse("x://b").value(),
                                  fnd::URL::parse("x://z").value()};

    auto context = brivant::firstValidConfiguration(managers, urls);
    ASSERT_TRUE(context.has_value());
    EXPECT_EQ(std::get<AppConfigurationContext::Remote>(context->source).url, "https://b/app");
    EXPECT_EQ(asked, (std::vector<std::string>{"a:x://c", "a:x://b", "a:x://z", "b:x://c", "b:x://b"}));

    EXPECT_FALSE(brivant::firstValidConfiguration({}, urls).has_value());
    EXPECT_FALSE(brivant::firstValidConfiguration(managers, {}).has_value());
}
