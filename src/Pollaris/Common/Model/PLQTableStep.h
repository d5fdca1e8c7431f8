#pragma once

#include "Pollaris/Common/Model/PLQStep.h"
#include "Pollaris/Common/Model/PLQTableStepSource.h"
#include "foundation/Boxed.h"
#include "ui/Image.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pollaris {

// Bullets before the rows of a table step.
enum class PLQTableStepBulletType : std::int64_t { none = 0, circle = 1, icon = 2, number = 3 };

// Where a table step's cell content sits, in points.
inline constexpr double PLQTableStepCellVerticalMargin = 20;
inline constexpr double PLQTableStepCellHorizontalMargin = 24;
inline constexpr double PLQTableStepCellBulletSpacing = 20;
inline constexpr double PLQTableStepCellCircleSize = 8;
inline constexpr double PLQTableStepCellIconSize = 40;
inline constexpr double PLQTableStepCellNumberWidth = 24;
inline constexpr const char* PLQBasicCellReuseIdentifier = "PLQBasicCellReuseIdentifier";

// A list of items shown as a table under the step header; the step is its own table source, one section of one
// row per item.
class PLQTableStep : public PLQStepSubclass<PLQTableStep, PLQStep>, public PLQTableStepSource {
public:
    using PLQStepSubclass::PLQStepSubclass;

    std::string_view stepViewControllerClass() const override { return "PLQTableStepViewController"; }

    std::int64_t numberOfSections() const override { return 1; }
    std::int64_t numberOfRowsInSection(std::int64_t section) const override;
    // Expects a row the step itself counted.
    fnd::Id objectForRowAtIndexPath(const ui::IndexPath& indexPath) const;
    bool providesReuseIdentifiers() const override { return true; }
    std::optional<std::string> reuseIdentifierForRowAtIndexPath(const ui::IndexPath& indexPath) const override;
    void registerCellsForTableView(ui::TableView& tableView) const override;
    // Replaces the cell's content: the item's text, after a bullet when the bullet type asks for one that exists.
    void configureCell(ui::TableViewCell& cell, const ui::IndexPath& indexPath, ui::TableView& tableView) override;
    std::optional<ui::TableViewStyle> customTableViewStyle() const override;

    // The grey dot of circle bullets: one image for the whole process.
    std::shared_ptr<ui::Image> circleImage();
    static std::shared_ptr<ui::Image> resizeImage(const std::shared_ptr<ui::Image>& image, ui::Size size);

    fnd::Id copy() const override;
    std::size_t hash() const override;

    // One per row; copies hold copies of them.
    std::optional<std::vector<fnd::Id>> items;
    // Read from definitions only: bullets follow bulletType alone, and copies and archives drop it.
    bool isBulleted = false;
    PLQTableStepBulletType bulletType = PLQTableStepBulletType::none;
    // Image names of icon bullets, one per row.
    std::optional<std::vector<std::shared_ptr<fnd::String>>> bulletIconNames;
    bool allowsSelection = false;
    // The navigation footer at the bottom of the screen rather than in the table's footer.
    bool pinNavigationContainer = false;

    static void describe(fnd::ClassBuilder<PLQTableStep>& c);

private:
    std::shared_ptr<ui::Image> bulletImageForRow(std::int64_t row);

    std::shared_ptr<ui::Image> circleImage_;
};

} // namespace pollaris
