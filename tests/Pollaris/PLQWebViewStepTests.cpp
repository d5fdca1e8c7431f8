/*
 * Checks the models of two survey steps without a screen: construction, validation, equality,
 * hashing, copying and archiving. Steps are made through static factories, and raisedReason turns
 * an exception into text, with "no exception" for a call that returns. Archives pass through a
 * JSON form, which one test inspects and another alters before decoding it.
 */
#include "ModelTestSupport.h"
#include "Pollaris/Common/Model/PLQRequestPermissionsStep.h"
#include "Pollaris/Common/Model/PLQWebViewStep.h"
#include "foundation/Array.h"
#include "foundation/Number.h"

#include <gtest/gtest.h>

namespace pollaris {
namespace {

using fnd::makeString;
using fnd::Number;
using testing::copyOf;

TEST(PLQWebViewStepModel, PropertiesTakePartAsTheirTablesSay) {
    // The factory goes in as a lambda, so the helper can make steps itself. The html value differs
    // from the one the factory sets, because an equal value could not show any effect.
    testing::expectParticipation([] { return PLQWebViewStep::webViewStepWithIdentifier("web", "<p>Hi</p>"); },
                                 {
                                     {"html", makeString("<p>Other</p>"), true, true, true, false},
                                     {"customCSS", makeString("p { color: red }"), true, true, true, false},
                                     {"showSignatureAfterContent", Number::boolean(true), true, true, true, false},
                                 });
}

TEST(PLQWebViewStepModel, ValidationNeedsHtmlButAcceptsAnEmptyPage) {
    auto step = PLQWebViewStep::webViewStepWithIdentifier("web", std::nullopt);
    EXPECT_EQ(step->identifier(), "web");
    EXPECT_EQ(step->stepViewControllerClass(), "PLQWebViewStepViewController");
    EXPECT_EQ(testing::raisedReason([&] { step->validateParameters(); }),
              "NSInvalidArgumentException: WebViewStep requires html property.");

    // An empty string is still a value, unlike nullopt, so the step that has just failed now
    // passes.
    step->html = "";
    EXPECT_EQ(testing::raisedReason([&] { step->validateParameters(); }), "no exception");
    // The identifier is checked on construction: the factory call alone raises, with no call to
    // validateParameters.
    EXPECT_EQ(testing::raisedReason([] { PLQWebViewStep::webViewStepWithIdentifier(std::nullopt, "<p/>"); }),
              "NSInvalidArgumentException: identifier cannot be nil.");
}

TEST(PLQWebViewStepModel, StyleSheetsTakePartInEquality) {
    auto plain = PLQWebViewStep::webViewStepWithIdentifier("web", "<p>Hi</p>");
    EXPECT_TRUE(plain->isEqual(*plain));
    EXPECT_TRUE(copyOf(plain)->isEqual(*plain));

    auto styled = PLQWebViewStep::webViewStepWithIdentifier("web", "<p>Hi</p>");
    styled->customCSS = "body { margin: 0 }";
    // Equality is asked both ways round, because a comparison that looked only at what the
    // receiver has set could pass in one direction.
    EXPECT_FALSE(styled->isEqual(*plain));
    EXPECT_FALSE(plain->isEqual(*styled));
}

TEST(PLQWebViewStepModel, TheViewProviderIsCopiedWeaklyAndNeverCompared) {
    auto provider = std::make_shared<PLQPermissionType>();
    auto step = PLQWebViewStep::webViewStepWithIdentifier("web", "<p>Sign below</p>");
    step->showSignatureAfterContent = true;
    step->customViewProvider = provider;

    auto copy = copyOf(step);
    EXPECT_EQ(copy->customViewProvider.lock(), provider);
    EXPECT_TRUE(copy->showSignatureAfterContent);
    // The two steps now differ in their provider alone, so equality and equal hashes show that it
    // counts in neither.
    copy->customViewProvider.reset();
    EXPECT_TRUE(copy->isEqual(*step));
    EXPECT_EQ(copy->hash(), step->hash());

    // The weak reference keeps nothing alive.
    std::weak_ptr<PLQPermissionType> watcher = provider;
    // This was the last strong reference: the step and the watcher hold weak ones, and the copy's
    // was cleared above. The provider is therefore destroyed here.
    provider.reset();
    EXPECT_TRUE(watcher.expired());
    EXPECT_FALSE(step->customViewProvider.lock());

    auto withProvider = PLQWebViewStep::webViewStepWithIdentifier("web", "<p/>");
    // Kept in a local variable because the step's weak reference would otherwise have expired
    // before the step is archived.
    auto kept = std::make_shared<PLQPermissionType>();
    withProvider->customViewProvider = kept;
    auto archive = fnd::KeyedArchiver::archivedJson(withProvider);
    EXPECT_TRUE(archive["objects"][0].contains("customViewProvider"));
    auto restored = testsupport::archiveRoundTrip(withProvider);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->html, "<p/>");
}

TEST(PLQRequestPermissionsStepModel, CopiesHoldAnotherArrayOfTheSamePermissionTypes) {
    std::vector<std::shared_ptr<PLQPermissionType>> types{std::make_shared<PLQPermissionType>(),
                                                          std::make_shared<PLQPermissionType>()};
    auto step = PLQRequestPermissionsStep::create("permissions", types);
    EXPECT_EQ(step->stepViewControllerClass(), "PLQRequestPermissionsStepViewController");
    EXPECT_EQ(testing::raisedReason([&] { step->validateParameters(); }), "no exception");

    auto copy = copyOf(step);
    ASSERT_TRUE(copy->permissionTypes);
    // Compares the addresses of the two arrays, while the next check compares their elements.
    // Those are shared pointers, which are equal only when they point to the same object, so the
    // copy is one level deep.
    EXPECT_NE(&*copy->permissionTypes, &*step->permissionTypes);
    EXPECT_EQ(*copy->permissionTypes, types);
    EXPECT_TRUE(copy->isEqual(*step));
    EXPECT_EQ(copy->hash(), step->hash());

    // Permission types compare by identity.
    auto other = PLQRequestPermissionsStep::create(
        "permissions", std::vector{std::make_shared<PLQPermissionType>(), std::make_shared<PLQPermissionType>()});
    EXPECT_FALSE(other->isEqual(*step));
    EXPECT_FALSE(PLQRequestPermissionsStep::create("permissions", std::nullopt)->isEqual(*step));
    // Leaving the argument out means the same as passing nullopt, and two absent arrays are equal.
    EXPECT_TRUE(PLQRequestPermissionsStep::create("permissions", std::nullopt)
                    ->isEqual(*PLQRequestPermissionsStep::create("permissions")));
}

TEST(PLQRequestPermissionsStepModel, ArchivesAllowOnlyPermissionTypesInTheArray) {
    auto empty = testsupport::archiveRoundTrip(
        PLQRequestPermissionsStep::create("permissions", std::vector<std::shared_ptr<PLQPermissionType>>{}));
    // An empty array has to come back present and empty, not absent. Both the step and its array
    // are tested here because the next line dereferences them.
    ASSERT_TRUE(empty && empty->permissionTypes);
    EXPECT_TRUE(empty->permissionTypes->empty());

    auto step = PLQRequestPermissionsStep::create("permissions", std::vector{std::make_shared<PLQPermissionType>()});
    auto restored = testsupport::archiveRoundTrip(step);
    ASSERT_TRUE(restored && restored->permissionTypes);
    ASSERT_EQ(restored->permissionTypes->size(), 1u);
    EXPECT_TRUE((*restored->permissionTypes)[0]);

    // An element of another class in the array fails the decoding.
    auto archive = fnd::KeyedArchiver::archivedJson(step);
    for (auto& object : archive["objects"]) {
        if (object["$class"] == "PLQPermissionType") {
            // The identifier added below goes with the new class, since a step cannot be made
            // without one. That leaves the element's class as the reason for the failure.
            object["$class"] = "PLQWebViewStep";
            object["identifier"] = "intruder";
        }
    }
    // The web view step is on the list given to the decoder, so the rejection comes from the
    // narrower rule for the array's elements.
    std::vector<const fnd::Class*> allowed{&PLQRequestPermissionsStep::staticClass(), &PLQWebViewStep::staticClass()};
    auto decoded = fnd::KeyedUnarchiver::unarchivedObjectFromJson(archive, allowed);
    EXPECT_FALSE(decoded.has_value());
}

} // namespace
} // namespace pollaris
