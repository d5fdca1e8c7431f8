/*
 * Turns step definitions into steps and screens whose results a test can read back. The plugin
 * lists step types, each tied to a step class whose static build function reads the definition's
 * JSON; the step then creates its own screen, and the screen takes its content from that step.
 * Both screens keep one order on the way forward: the result is added under the step's identifier
 * first, then the base class navigates. Tests steer the plugin through its public fields and can
 * read counters on the table step and the service type.
 */
#pragma once

// A plugin for tests that run real workflows: the step types "note" (a text on a content screen; continuing stores
// {"text": ...} under the step) and "pick" (a few rows; a tap stores the picked row and goes forward), and, when
// asked for, a service type and an interceptor. Header-only: the platform's tests never link the framework.

#include "Configuration/Localizations.h"
#include "Session/DictionaryResult.h"
#include "Session/SelectionResult.h"
#include "Workflow/BVContentStepViewController.h"
#include "Workflow/BVStep.h"
#include "Workflow/BVTableStepViewController.h"
#include "Workflow/Plugin.h"
#include "Workflow/StepServices.h"
#include "Workflow/TableStep.h"
#include "foundation/Json.h"
#include "ui/Label.h"
#include "ui/LayoutConstraint.h"
#include "ui/TableViewCell.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// ---- "note"

class NoteStep;

// Shows the note's text; continuing stores it.
class NoteScreen : public brivant::BVContentStepViewController {
public:
    explicit NoteScreen(std::shared_ptr<NoteStep> step);

    const std::shared_ptr<ui::Label>& label() const { return label_; }

    void viewDidLoad() override;
    void goForward() override;

private:
    std::shared_ptr<ui::Label> label_ = std::make_shared<ui::Label>();
};

class NoteStep : public brivant::BVStep {
public:
    using BVStep::BVStep;

    // "text" of the definition; "optional" makes the step skippable.
    static std::expected<std::shared_ptr<brivant::Step>, fnd::Error>
    build(const brivant::StepInfo& info, const std::shared_ptr<brivant::StepServices>& services) {
        (void)services;
        // A missing text is an error rather than an empty note, so each step made here has a text
        // for its screen to show.
        auto text = fnd::jsonString(info.data.content, "text");
        if (!text) {
            return std::unexpected(fnd::Error::described("TestPlugin", 1, "A note needs a text"));
        }
        auto step =
            std::make_shared<NoteStep>(info.data.identifier, std::nullopt, *text, std::nullopt, info.context.theme);
        // Without the key the step is not optional.
        step->setIsOptional(fnd::jsonBoolean(info.data.content, "optional").value_or(false));
        return step;
    }

    // The step must already be held by a shared_ptr, as build leaves it, because shared_from_this
    // throws otherwise.
    std::shared_ptr<brivant::StepViewController> instantiateViewController() override {
        return std::make_shared<NoteScreen>(std::static_pointer_cast<NoteStep>(shared_from_this()));
    }
};

// Stands below NoteStep because a NoteStep pointer converts to a base pointer only once the class
// is complete. The out-of-class definitions are inline so that several test sources can include
// this header.
inline NoteScreen::NoteScreen(std::shared_ptr<NoteStep> step) : BVContentStepViewController(std::move(step)) {}

inline void NoteScreen::viewDidLoad() {
    BVContentStepViewController::viewDidLoad();
    label_->setText(bvStep()->text());
    label_->setNumberOfLines(0);
    // Must be off, or constraints made from the label's frame would compete with the ones
    // activated below.
    label_->setTranslatesAutoresizingMaskIntoConstraints(false);
    label_->setTextColor(bvStep()->theme()->primaryTextColor());
    contentView()->addSubview(label_);
    // Activated after addSubview, since the label and the content view need a common ancestor. The
    // trailing offset is negative because it is added to the container's trailing edge: in a
    // content view 390 wide the label runs from 20 to 370. No bottom constraint is set here, which
    // leaves the height to the text.
    ui::LayoutConstraint::activate({
        label_->topAnchor().constraintEqualTo(contentView()->topAnchor(), 20),
        label_->leadingAnchor().constraintEqualTo(contentView()->leadingAnchor(), 20),
        label_->trailingAnchor().constraintEqualTo(contentView()->trailingAnchor(), -20),
    });
}

inline void NoteScreen::goForward() {
    // Added before the base navigates, so the result is in place by the time the workflow moves
    // on. A note "Hi" stores {"text": "Hi"}; a step constructed directly without a text stores an
    // empty string.
    addStepResult(std::make_shared<brivant::DictionaryResult>(bvStep()->identifier(),
                                                              fnd::Any::Map{{"text", bvStep()->text().value_or("")}}));
    BVContentStepViewController::goForward();
}

// ---- "pick"

// One row of a "pick" step.
class PickItem final : public brivant::SelectionItem {
public:
    PickItem(std::string id, std::string text) : id_(std::move(id)), text_(std::move(text)) {}

    const std::string& id() const { return id_; }
    const std::string& text() const { return text_; }

    // Writes the two keys that decode reads back; a key changed in one must change in the other.
    void encode(fnd::KeyedEncodingContainer& container) const {
        container.encode("id", id_);
        container.encode("text", text_);
    }
    static PickItem decode(fnd::KeyedDecodingContainer& container) {
        auto id = container.decode<std::string>("id");
        return PickItem(std::move(id), container.decode<std::string>("text"));
    }

    // The visible text is the key, not the id, so two rows with the same text share a result key.
    std::optional<std::string> resultKey() const override { return text_; }
    fnd::Any value() const override { return fnd::Any::Map{{"id", id_}, {"text", text_}}; }
    Content content() const override { return fnd::Any::Map{{"id", id_}, {"text", text_}}; }
    // A key other than "id" and "text" gives an empty Any instead of failing.
    fnd::Any fetchValue(std::string_view key) const override {
        return key == "id" ? fnd::Any(id_) : key == "text" ? fnd::Any(text_) : fnd::Any();
    }
    std::shared_ptr<ValueProvider> fetchProvider(std::string_view) const override { return nullptr; }

private:
    std::string id_;
    std::string text_;
};

using PickResult = brivant::SelectionResult<PickItem>;

// PickScreen needs the name as a template argument before the class is defined. Its didSelectRow
// uses the step's members, so that body comes after PickStep.
class PickStep;

// A tap on a row stores it and goes forward.
class PickScreen : public brivant::BVTableStepViewController<PickStep> {
public:
    using BVTableStepViewController::BVTableStepViewController;

    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
};

// Serves as both the workflow step and the source of its table's rows. The rows are fixed at
// construction, so row numbers keep their meaning for as long as the step lives.
class PickStep : public brivant::BVStep, public brivant::TableStep<PickItem> {
public:
    // Registration and row lookup both use this one string; a cell is found only while the two
    // agree.
    static constexpr const char* cellIdentifier = "PickCell";

    PickStep(std::string identifier, std::shared_ptr<brivant::Theme> theme, std::vector<PickItem> items,
             bool footerInTable, std::shared_ptr<brivant::Session> session,
             std::shared_ptr<brivant::StepServices> services)
        : BVStep(std::move(identifier), std::nullopt, std::nullopt, std::nullopt, std::move(theme)),
          items_(std::move(items)), footerInTable_(footerInTable), session_(std::move(session)),
          services_(std::move(services)) {}

    // "items": [{"id", "text"}...]; "footerInTable" puts the footer under the rows.
    static std::expected<std::shared_ptr<brivant::Step>, fnd::Error>
    build(const brivant::StepInfo& info, const std::shared_ptr<brivant::StepServices>& services) {
        // Reading is lenient, unlike for a note: without "items" the step is built with no rows,
        // and a row lacking "id" or "text" gets an empty string there. Rows keep the order of the
        // definition.
        std::vector<PickItem> items;
        if (const auto* list = fnd::jsonArrayOfObjects(info.data.content, "items")) {
            for (const auto& item : *list) {
                items.emplace_back(fnd::jsonString(item, "id").value_or(""),
                                   fnd::jsonString(item, "text").value_or(""));
            }
        }
        return std::make_shared<PickStep>(info.data.identifier, info.context.theme, std::move(items),
                                          fnd::jsonBoolean(info.data.content, "footerInTable").value_or(false),
                                          info.session, services);
    }

    ui::TableViewStyle style() const override { return ui::TableViewStyle::plain; }
    bool hasNavigationFooterInTableFooter() const override { return footerInTable_; }
    // Returns a copy, so a caller cannot alter the step's rows through it.
    std::vector<PickItem> items() const override { return items_; }
    std::shared_ptr<brivant::Session> session() const override { return session_; }
    std::shared_ptr<brivant::StepServices> services() const override { return services_; }
    std::string reuseIdentifierForTableRow(const ui::IndexPath&) const override { return cellIdentifier; }
    void registerTableCells(ui::TableView& tableView) override {
        ++registrations;
        tableView.registerCellClass<ui::TableViewCell>(cellIdentifier);
    }
    // Only the row number is used, not the section. A row past the end makes at() throw before the
    // counter goes up, so the counter holds finished configurations, and a row configured twice
    // counts twice.
    void configureTableCell(ui::TableViewCell& cell, const ui::IndexPath& indexPath, ui::TableView&) override {
        cell.textLabel()->setText(items_.at(static_cast<std::size_t>(indexPath.row)).text());
        ++configured;
    }

    std::shared_ptr<brivant::StepViewController> instantiateViewController() override {
        // Qualified to name the BVStep side explicitly, since the class has two bases.
        return std::make_shared<PickScreen>(std::static_pointer_cast<PickStep>(BVStep::shared_from_this()));
    }

    // Both counters only go up; a test that wants the effect of one action compares the values
    // before and after it.
    int registrations = 0;
    int configured = 0;

private:
    std::vector<PickItem> items_;
    bool footerInTable_;
    std::shared_ptr<brivant::Session> session_;
    std::shared_ptr<brivant::StepServices> services_;
};

// The base handles the tap first, then the result is stored, and only then does the screen move
// on. With rows "Ann" and "Bob", a tap on row 1 stores Bob's id and text under the step's
// identifier.
inline void PickScreen::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    BVTableStepViewController::didSelectRow(tableView, indexPath);
    auto step = tableStep();
    // items() returns a temporary; the chosen row is copied into its own shared object before that
    // temporary ends, so the result does not depend on the list.
    auto item = std::make_shared<PickItem>(step->items().at(static_cast<std::size_t>(indexPath.row)));
    addStepResult(std::make_shared<PickResult>(step->identifier(), item));
    goForward();
}

// ---- the plugin

// A step type of this plugin.
class TestStepType final : public brivant::StepType {
public:
    TestStepType(std::string name, brivant::BuildableStep stepClass)
        : name_(std::move(name)), stepClass_(std::move(stepClass)) {}

    std::string typeName() const override { return name_; }
    brivant::BuildableStep stepClass() const override { return stepClass_; }

private:
    std::string name_;
    brivant::BuildableStep stepClass_;
};

// Builds the given service for its own type text only, or fails with the given error whatever the type; counts how
// often it was asked.
class TestServiceType final : public brivant::ServiceType {
public:
    TestServiceType(std::string name, std::shared_ptr<brivant::AsyncTaskService> service)
        : name_(std::move(name)), service_(std::move(service)) {}
    // Leaves the service null; buildService checks the failure first and never gets as far as the
    // service.
    TestServiceType(std::string name, fnd::Error failure) : name_(std::move(name)), failure_(std::move(failure)) {}

    std::string typeName() const override { return name_; }
    std::expected<std::shared_ptr<brivant::AsyncTaskService>, fnd::Error>
    buildService(const brivant::ServiceConfiguration& configuration) const override {
        // Counted before the outcome is known, so failures and foreign types count too. The
        // counter is mutable because this method is const, and atomic so that calls from several
        // threads are not lost.
        ++asked;
        if (failure_) {
            return std::unexpected(*failure_);
        }
        // A foreign type is not an error: the caller gets a successful result holding a null
        // service. A type named "a" asked for "b" answers null, and asked for "a" gives the
        // service.
        return configuration.type == name_ ? service_ : nullptr;
    }

    mutable std::atomic<int> asked{0};

private:
    std::string name_;
    std::shared_ptr<brivant::AsyncTaskService> service_;
    std::optional<fnd::Error> failure_;
};

// Nothing is cached: each getter reads the public fields when it is called. Set them before the
// plugin is asked, as a list already handed out does not follow later changes.
class TestPlugin : public brivant::Plugin {
public:
    // Also offers its own step types under these names (a plugin may shadow nothing built in).
    std::vector<std::string> extraTypeNames;
    std::shared_ptr<const brivant::ServiceType> serviceType;
    std::shared_ptr<brivant::AsyncTaskInterceptor> interceptor;
    std::vector<std::shared_ptr<brivant::AsyncTaskService>> taskServices;

    std::vector<std::shared_ptr<const brivant::StepType>> allStepsTypes() const override {
        std::vector<std::shared_ptr<const brivant::StepType>> types{
            std::make_shared<TestStepType>("note", brivant::BuildableStep::of<NoteStep>()),
            std::make_shared<TestStepType>("pick", brivant::BuildableStep::of<PickStep>()),
        };
        // Extra names come after the two fixed ones and all build a NoteStep, so a step definition
        // using one still needs a "text".
        for (const auto& name : extraTypeNames) {
            types.push_back(std::make_shared<TestStepType>(name, brivant::BuildableStep::of<NoteStep>()));
        }
        return types;
    }
    // Without a service type of its own the plugin answers as the base class does.
    std::shared_ptr<const brivant::ServiceType> networkServiceType() const override {
        return serviceType ? serviceType : Plugin::networkServiceType();
    }
    std::vector<std::shared_ptr<brivant::AsyncTaskService>> asyncTaskServices() const override { return taskServices; }
    std::vector<std::shared_ptr<brivant::AsyncTaskInterceptor>>
    buildInterceptors(const std::shared_ptr<brivant::CredentialStoreProtocol>&) const override {
        // The check keeps a null pointer out of the list; with no interceptor set the list is
        // empty.
        if (interceptor) {
            return {interceptor};
        }
        return {};
    }
};

} // namespace testsupport
