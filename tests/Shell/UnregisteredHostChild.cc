// A host that loads an app definition without registering the built-ins first. Its own program, as every test
// program registers them before its tests run. Prints what the load answers; exits 0 when the load was refused.
#include "Configuration/AppData.h"
#include "Configuration/FakeImageLoadingService.h"
#include "Session/Session.h"
#include "Shell/AppConfiguration.h"
#include "Workflow/BVStepFactory.h"
#include "Workflow/PollarisStepFactory.h"
#include "foundation/FileManager.h"
#include "foundation/Json.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        return 64;
    }
    std::ifstream file(argv[1]);
    auto json = fnd::Json::parse(std::string(std::istreambuf_iterator<char>(file), {}), nullptr, false);
    brivant::testing::FakeImageLoadingService images;
    auto session = std::make_shared<brivant::Session>(brivant::Session::ProviderTable{},
                                                      fnd::FileManager::defaultManager(), brivant::ValueFormatter(),
                                                      brivant::URLFormatter(), std::nullopt, std::nullopt);
    auto app = brivant::AppData::parse(json, 1, images, session);
    if (!app) {
        std::cout << "unreadable: " << app.error().description() << "\n";
        return 65;
    }
    brivant::AppConfigurationBuildDependencies dependencies;
    dependencies.stepFactories = {
        std::make_shared<brivant::BVStepFactory>(std::vector<std::shared_ptr<const brivant::Plugin>>{}),
        std::make_shared<brivant::PollarisStepFactory>()};
    auto configuration = app->makeAppConfiguration(session, dependencies);
    if (configuration) {
        std::cout << "loaded\n";
        return 1;
    }
    std::cout << configuration.error().localizedDescription() << "\n";
    return 0;
}
