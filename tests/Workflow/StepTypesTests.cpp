/*
 * Pins down the texts that tie JSON definitions to step and service types, and what building a
 * service from such a definition gives back. Core step types are looked up by exact text, and
 * their three listings must agree in order. Building a service has three outcomes to tell apart: a
 * service, a null for a type text that belongs to someone else, and an error from decoding. The
 * network type's name is static state that one test changes and restores.
 */
#include "Workflow/CoreServiceType.h"
#include "Workflow/CoreStepType.h"
#include "Workflow/Plugin.h"

#include "Network/NetworkAsyncTaskService.h"
#include "support/SourceTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

using brivant::CoreServiceType;
using brivant::CoreStepType;
using brivant::ServiceConfiguration;

namespace {

class BarePlugin : public brivant::Plugin {};

TEST(StepTypes, APluginThatOverridesNothingContributesNothingButTheCoreNetworkType) {
    BarePlugin plugin;
    EXPECT_TRUE(plugin.allStepsTypes().empty());
    EXPECT_EQ(plugin.networkServiceType(), CoreServiceType::network());
    EXPECT_TRUE(plugin.asyncTaskServices().empty());
    EXPECT_TRUE(plugin.backgroundServices().empty());
    EXPECT_TRUE(plugin.buildInterceptors(nullptr).empty());
}

TEST(StepTypes, CoreTypesAreMatchedByTheirExactTypeTexts) {
    const std::vector<std::string> expected{"instructions",    "completion",     "imageCapture",   "list",
                                            "networkList",     "pdfViewer",      "pdfOverlay",     "network",
                                            "simulateNetwork", "display",        "networkDisplay", "documentCapture",
                                            "email",           "networkQuestion"};
    const auto& entries = brivant::coreStepTypes();
    // The size is asserted first because the loop indexes the lists with the same i. The entries,
    // the expected texts and allCoreStepTypes() must share one order, so a new type has to go in
    // at the same place in each.
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i]->typeName(), expected[i]);
        auto type = brivant::coreStepType(expected[i]);
        ASSERT_TRUE(type.has_value()) << expected[i];
        EXPECT_EQ(brivant::rawValue(*type), expected[i]);
        EXPECT_EQ(*type, brivant::allCoreStepTypes()[i]);
    }
    // Here text and enumerator differ: "display" gives stack and "networkDisplay" gives
    // networkStack. The enumerators' own names are therefore refused below.
    EXPECT_EQ(brivant::coreStepType("display"), CoreStepType::stack);
    EXPECT_EQ(brivant::coreStepType("networkDisplay"), CoreStepType::networkStack);
    for (const char* text : {"stack", "networkStack", "Display", "LIST", " list", ""}) {
        EXPECT_EQ(brivant::coreStepType(text), std::nullopt) << text;
    }
}

TEST(StepTypes, TheNetworkServiceTypeBuildsOnlyForItsOwnTypeText) {
    // The example app names the network service by the default text.
    std::ifstream file(testsupport::sourcePath("examples/app/app.json"));
    std::stringstream text;
    text << file.rdbuf();
    auto app = fnd::Json::parse(text.str());
    EXPECT_EQ(app["networkService"]["type"], std::string(CoreServiceType::defaultNetworkTypeName));
    EXPECT_EQ(CoreServiceType::network()->typeName(), CoreServiceType::defaultNetworkTypeName);
    EXPECT_TRUE(CoreServiceType::network()->typeName().ends_with(".OAuthRestAsyncService"));

    auto built = CoreServiceType::network()->buildService(
        ServiceConfiguration{std::string(CoreServiceType::defaultNetworkTypeName), fnd::Json::object()});
    ASSERT_TRUE(built.has_value());
    EXPECT_NE(std::dynamic_pointer_cast<brivant::NetworkAsyncTaskService>(*built), nullptr);

    for (const char* other : {"example.brivant.Other", "OAuthRestAsyncService", ""}) {
        auto none = CoreServiceType::network()->buildService(ServiceConfiguration{other, fnd::Json::object()});
        // A foreign type is no error: the result holds a value, and that value is null. The bare
        // suffix "OAuthRestAsyncService" is refused as well, since the whole text must match.
        ASSERT_TRUE(none.has_value()) << other;
        EXPECT_EQ(*none, nullptr) << other;
    }

    CoreServiceType::setNetworkTypeName("com.host.OAuthRestAsyncService");
    auto own = CoreServiceType::network()->buildService(
        ServiceConfiguration{"com.host.OAuthRestAsyncService", fnd::Json::object()});
    // The name is put back before the first assertion. A failing ASSERT returns from the test, and
    // the changed name would then stay in force for the tests that follow.
    CoreServiceType::setNetworkTypeName(std::string(CoreServiceType::defaultNetworkTypeName));
    ASSERT_TRUE(own.has_value());
    EXPECT_NE(*own, nullptr);
}

// A service made from its definition's properties.
class EndpointService final : public brivant::AsyncTaskService {
public:
    explicit EndpointService(std::string endpoint) : endpoint(std::move(endpoint)) {}
    static EndpointService decode(fnd::KeyedDecodingContainer& container) {
        return EndpointService(container.decode<std::string>("endpoint"));
    }

    bool canPerform(const brivant::AsyncTask&) const override { return false; }
    void performErasedOn(std::shared_ptr<const brivant::AsyncTask>, std::shared_ptr<brivant::Session>, dispatch::Queue,
                         brivant::AnyTaskCompletion) override {}

    std::string endpoint;
};

TEST(StepTypes, DecodableServicesComeFromThePropertiesOrFailWithTheDecodersError) {
    // The additional key "extra" does not disturb decoding, and the type text "any" is accepted
    // because this helper goes by the properties.
    auto built = brivant::ServiceType::buildDecodableService<EndpointService>(
        ServiceConfiguration{"any", fnd::Json::parse(R"({"endpoint": "https://a.example/x", "extra": 1})")});
    ASSERT_TRUE(built.has_value());
    auto service = std::dynamic_pointer_cast<EndpointService>(*built);
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->endpoint, "https://a.example/x");

    // "endPoint" differs from "endpoint" in the case of one letter, so the required key is missing
    // and decoding fails. The same properties are then decoded directly, to get the error that the
    // service build has to pass on unchanged.
    const auto properties = fnd::Json::parse(R"({"endPoint": "https://a.example/x"})");
    auto failed = brivant::ServiceType::buildDecodableService<EndpointService>(ServiceConfiguration{"any", properties});
    ASSERT_FALSE(failed.has_value());
    auto direct = fnd::JSONDecoder().decode<EndpointService>(*fnd::jsonWriteData(properties));
    ASSERT_FALSE(direct.has_value());
    EXPECT_EQ(failed.error(), direct.error().toError());
    EXPECT_EQ(failed.error().localizedDescription(), direct.error().toError().localizedDescription());
}

} // namespace
