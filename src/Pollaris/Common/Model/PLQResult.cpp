/*
 * Implements the tree of results: a plain result with dates and an identifier, a collection that
 * owns child results, and a step result that also notes assistive technology. Lookup, saveability,
 * copying and description of a collection all walk its child array, where null entries are
 * tolerated. Descriptions are assembled from virtual parts, so a subclass can add to the prefix
 * and still have its children printed by the collection.
 */
#include "Pollaris/Common/Model/PLQResult.h"

#include "Pollaris/Common/Model/PLQArrayCopyObjects.h"
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "foundation/ValueObjects.h"
#include "ui/Accessibility.h"

#include <fmt/format.h>

#include <ranges>

namespace pollaris {

using fnd::Prop;

PLQResult::PLQResult() {
    // The clock is read twice, so a new result's endDate can be slightly later than its startDate.
    startDate = fnd::Date::now();
    endDate = fnd::Date::now();
}

void PLQResult::describe(fnd::ClassBuilder<PLQResult>& c) {
    c.name("PLQResult")
        .property("identifier", &PLQResult::identifier)
        .property("startDate", &PLQResult::startDate)
        .property("endDate", &PLQResult::endDate)
        .property("userInfo", &PLQResult::userInfo, Prop::all | Prop::storesCopy)
        .readOnly("saveable", [](const PLQResult& result) { return result.isSaveable(); });
}

std::shared_ptr<PLQResult> PLQResult::create(std::optional<std::string> identifier) {
    return makeResult<PLQResult>(std::move(identifier));
}

// Leaves the angle bracket open; descriptionSuffix closes it, so subclasses can add fields in
// between.
std::string PLQResult::descriptionPrefixWithNumberOfPaddingSpaces(std::size_t count) const {
    return fmt::format("{}<{}: {}; identifier: \"{}\"", PLQPaddingWithNumberOfSpaces(count), objectClass().name(),
                       fmt::ptr(this), identifier ? *identifier : "(null)");
}

std::string PLQResult::descriptionWithNumberOfPaddingSpaces(std::size_t count) const {
    return descriptionPrefixWithNumberOfPaddingSpaces(count) + descriptionSuffix();
}

void PLQCollectionResult::describe(fnd::ClassBuilder<PLQCollectionResult>& c) {
    // Copies are made by copy(), which copies every child.
    c.name("PLQCollectionResult")
        .property("results", &PLQCollectionResult::results, &PLQCollectionResult::setResults, Prop::all - Prop::copied)
        .readOnly("firstResult", &PLQCollectionResult::firstResult);
}

void PLQCollectionResult::setResultsCopyObjects(const std::vector<std::shared_ptr<PLQResult>>& results) {
    results_ = PLQArrayCopyObjects(results);
}

std::shared_ptr<PLQResult>
PLQCollectionResult::resultForIdentifier(const std::optional<std::string>& identifier) const {
    // Two absent optionals compare equal, so without this check an absent identifier would match
    // an unnamed child.
    if (!identifier) {
        return nullptr;
    }
    // Walks from the back so that a later duplicate wins: among children a, b, a, a lookup of a
    // gives the third.
    for (const auto& child : results_ | std::views::reverse) {
        if (child && child->identifier == identifier) {
            return child;
        }
    }
    return nullptr;
}

// Null means either no children or a null first child.
std::shared_ptr<PLQResult> PLQCollectionResult::firstResult() const {
    return results_.empty() ? nullptr : results_.front();
}

bool PLQCollectionResult::isSaveable() const {
    return std::ranges::any_of(results_, [](const auto& child) { return child && child->isSaveable(); });
}

fnd::Id PLQCollectionResult::copy() const {
    auto result = std::static_pointer_cast<PLQCollectionResult>(Subclass::copy());
    // The base copy leaves out the results property, so the children have to be filled in here.
    result->setResultsCopyObjects(results_);
    return result;
}

std::string PLQCollectionResult::descriptionWithNumberOfPaddingSpaces(std::size_t count) const {
    std::string description = descriptionPrefixWithNumberOfPaddingSpaces(count) + "; results: (";
    for (std::size_t index = 0; index < results_.size(); ++index) {
        if (index == 0) {
            description += "\n";
        }
        // Children sit four spaces deeper than their parent, and deeper levels add four more.
        description += results_[index] ? results_[index]->descriptionWithNumberOfPaddingSpaces(count + 4) : "(null)";
        description += index + 1 < results_.size() ? ",\n" : "\n";
    }
    // An empty list closes on the same line as "()", so its bracket takes no padding.
    description += PLQPaddingWithNumberOfSpaces(results_.empty() ? 0 : count) + ")" + descriptionSuffix();
    return description;
}

void PLQStepResult::describe(fnd::ClassBuilder<PLQStepResult>& c) {
    // PLQResultPredicate names isPreviousResult in its query text, so a rename has to reach both
    // places.
    c.name("PLQStepResult")
        .property("enabledAssistiveTechnology", &PLQStepResult::enabledAssistiveTechnology_)
        .property("isPreviousResult", &PLQStepResult::isPreviousResult, Prop::none);
}

// The one-argument create leaves the assistive technology absent; this one notes it once, at
// creation.
std::shared_ptr<PLQStepResult> PLQStepResult::create(std::optional<std::string> stepIdentifier,
                                                     const std::vector<std::shared_ptr<PLQResult>>& results) {
    auto result = create(std::move(stepIdentifier));
    result->setResultsCopyObjects(results);
    result->updateEnabledAssistiveTechnology();
    return result;
}

void PLQStepResult::updateEnabledAssistiveTechnology() {
    if (ui::accessibility::isScreenReaderRunning()) {
        enabledAssistiveTechnology_ = std::string(ui::accessibility::screenReaderIdentifier);
    } else if (ui::accessibility::isSwitchControlRunning()) {
        enabledAssistiveTechnology_ = std::string(ui::accessibility::switchControlIdentifier);
    }
}

// The collection's description calls this override, so the technology appears between identifier
// and results. "None" is only printed; the stored value stays absent.
std::string PLQStepResult::descriptionPrefixWithNumberOfPaddingSpaces(std::size_t count) const {
    return Subclass::descriptionPrefixWithNumberOfPaddingSpaces(count) +
           "; enabledAssistiveTechnology: " + enabledAssistiveTechnology_.value_or("None");
}

} // namespace pollaris
