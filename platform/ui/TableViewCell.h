#pragma once

#include "ui/ListContentView.h"
#include "ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {

enum class TableViewCellStyle { defaultStyle, value1, value2, subtitle };
enum class TableViewCellAccessoryType { none, disclosureIndicator, detailDisclosureButton, checkmark, detailButton };
enum class TableViewCellSelectionStyle { none, blue, gray, defaultStyle };
enum class TableViewCellEditingStyle { none, remove, insert };

// A row of a table: a content view (where custom content goes, laid out by constraints that also give the row its
// height when the table sizes rows automatically), an accessory at the trailing edge, the selected and highlighted
// states and the reuse identifier it was made with.
class TableViewCell : public fnd::Subclass<TableViewCell, View> {
public:
    static void describe(fnd::ClassBuilder<TableViewCell>& builder) { builder.name("TableViewCell"); }
    static std::shared_ptr<TableViewCell> create(TableViewCellStyle style = TableViewCellStyle::defaultStyle,
                                                 const std::string& reuseIdentifier = {});
    explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::defaultStyle,
                           std::string reuseIdentifier = {});

    TableViewCellStyle style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }

    // The style's built-in content, made in the content view on first use: a label, a detail label (none in the
    // default style; below the text in subtitle, trailing in value1 and value2) and an image view before them.
    // Empty ones take no space.
    const std::shared_ptr<Label>& textLabel();
    std::shared_ptr<Label> detailTextLabel();
    const std::shared_ptr<ImageView>& imageView();
    // The side of the square slot that every image of the built-in content takes (see ListContentView).
    void setImageSlotSide(std::optional<double> side);
    // Installed in the view once construction is over (a view under construction cannot take subviews).
    const std::shared_ptr<View>& contentView();

    TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(TableViewCellAccessoryType type);
    // Replaces the standard accessory when set.
    const std::shared_ptr<View>& accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<View> view);

    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(TableViewCellSelectionStyle style);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false);
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated = false);

    // None follows the table's.
    const std::optional<EdgeInsets>& separatorInset() const { return separatorInset_; }
    void setSeparatorInset(std::optional<EdgeInsets> inset);

    // Before the table hands the cell out again: the states reset (subclasses reset their content too).
    virtual void prepareForReuse();

    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& rect) override;
    std::string debugDetails() const override;

    // --- Set by the table that shows the cell
    // The height the content view's constraints give it at a width of the cell.
    virtual double fittingHeight(double width);
    void setSeparator(bool shown, const std::optional<Color>& color, const EdgeInsets& inset);
    static constexpr double accessoryWidth = 34;

private:
    void installContentView();
    void makeBuiltInContent();
    void accessoryChanged();
    double accessorySpace() const;

    TableViewCellStyle style_;
    std::string reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<ListContentView> builtIn_;
    TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::none;
    std::shared_ptr<View> accessoryView_;
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::defaultStyle;
    bool selected_ = false;
    bool highlighted_ = false;
    bool editing_ = false;
    std::optional<EdgeInsets> separatorInset_;
    bool separatorShown_ = false;
    std::optional<Color> separatorColor_;
    EdgeInsets tableSeparatorInset_;
};

using TableViewCellPtr = std::shared_ptr<TableViewCell>;

} // namespace ui
