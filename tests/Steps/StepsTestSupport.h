#pragma once

// Helpers for the built-in steps' tests: a fresh session, step services with a translation table, and a step
// built from its definition as the step factory builds it.

#include "Configuration/FakeImageLoadingService.h"
#include "Configuration/StepData.h"
#include "Session/Session.h"
#include "Steps/CoreStepClasses.h"
#include "Workflow/StepServices.h"
#include "foundation/FileManager.h"
#include "foundation/Json.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace stepstest {

inline std::shared_ptr<brivant::Session> freshSession() {
    return std::make_shared<brivant::Session>(brivant::Session::ProviderTable{}, fnd::FileManager::defaultManager(),
                                              brivant::ValueFormatter(), brivant::URLFormatter(), std::nullopt,
                                              std::nullopt);
}

inline std::shared_ptr<brivant::StepServices>
servicesWith(brivant::TranslationTable translations,
             std::shared_ptr<brivant::ImageLoadingService> imageLoadingService = nullptr) {
    return std::make_shared<brivant::StepServices>(nullptr, nullptr, std::move(imageLoadingService),
                                                   brivant::LocalizationService{std::move(translations)}, nullptr,
                                                   nullptr, std::vector<std::shared_ptr<brivant::AsyncTaskService>>{});
}

// The built-in class of the type builds the definition; none (with a failure) when it does not, or builds no T.
template <class T>
std::shared_ptr<T> buildCoreStep(brivant::CoreStepType type, const std::string& json,
                                 const std::shared_ptr<brivant::StepServices>& services,
                                 const std::shared_ptr<brivant::Session>& session) {
    brivant::testing::FakeImageLoadingService images;
    auto data = brivant::StepData::parse(fnd::Json::parse(json), images, session);
    auto stepClass = brivant::coreStepClass(type);
    if (!data || !stepClass) {
        ADD_FAILURE() << "the definition does not read, or the type has no class: " << json;
        return nullptr;
    }
    brivant::StepInfo info{*data, brivant::StepContext{"App", "Visit", brivant::Theme::current(), std::nullopt},
                           session};
    auto built = stepClass->build(info, services);
    if (!built) {
        ADD_FAILURE() << "the step does not build: " << built.error().localizedDescription();
        return nullptr;
    }
    auto step = std::dynamic_pointer_cast<T>(*built);
    EXPECT_NE(step, nullptr) << "the step is of another class";
    return step;
}

} // namespace stepstest
