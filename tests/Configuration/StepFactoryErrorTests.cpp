/*
 * Checks that the error for an unsupported step takes its description from the localized format
 * and keeps it when converted to the general error type.
 */
#include "Configuration/StepFactoryError.h"

#include "Configuration/Localizations.h"

#include <gtest/gtest.h>

TEST(StepFactoryError, DescribesItselfWithTheFormattedUnsupportedStepText) {
    auto error = brivant::StepFactoryError::unsuportedStep("map");
    std::string description = error.errorDescription();
    EXPECT_EQ(description, brivant::localizedFormat("step.unsupportedStep", std::nullopt, {"map"}));
    // The quotes come from the localized text, as the argument has none.
    EXPECT_NE(description.find("\"map\""), std::string::npos);
    EXPECT_EQ(description.find("%@"), std::string::npos);

    fnd::Error bridged = error.toError();
    EXPECT_EQ(bridged.domain(), "BrivantCore.StepFactoryError");
    EXPECT_EQ(bridged.code(), 0);
    EXPECT_EQ(bridged.localizedDescription(), description);
}
