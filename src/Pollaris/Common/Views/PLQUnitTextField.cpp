/*
 * Shows a unit right behind the typed text, in a label of its own, so the unit never becomes part
 * of the answer. Changes of text, unit, placeholder and editing state all lead to one update,
 * which picks the placeholder and the suffix to show. The suffix label is then made, changed or
 * dropped, and layout attaches it and places it after the visible text, while the text rectangles
 * give up the room it takes. The container view at the end stretches one such field over its whole
 * area and estimates the width its content needs.
 */
#include "Pollaris/Common/Views/PLQUnitTextField.h"

#include "ui/LayoutConstraint.h"
#include "ui/TextMeasurement.h"

#include <algorithm>
#include <map>

namespace pollaris {

// --- Unit text field

PLQUnitTextField::~PLQUnitTextField() {
    // The observers hold the field only weakly, so they do not keep it alive and this destructor
    // can run and unregister them.
    for (const auto& token : editingTokens_) {
        fnd::NotificationCenter::defaultCenter()->removeObserver(token);
    }
}

void PLQUnitTextField::init_PLQAnswerTextField() {
    PLQCaretOptionalTextField::init_PLQAnswerTextField();
    std::weak_ptr<ui::View> weak = weak_from_this();
    // The sender limits the notifications to those of this field; the cast gives the address of
    // its text field part.
    const void* sender = static_cast<const ui::TextField*>(this);
    for (const char* name : {ui::TextField::textDidBeginEditingNotification,
                             ui::TextField::textDidEndEditingNotification, ui::TextField::textDidChangeNotification}) {
        editingTokens_.push_back(
            fnd::NotificationCenter::defaultCenter()->addObserver(name, sender, [weak](const fnd::Notification&) {
                if (auto self = std::static_pointer_cast<PLQUnitTextField>(weak.lock())) {
                    self->updateManagedUnitAndPlaceholder();
                }
            }));
    }
}

void PLQUnitTextField::setManageUnitAndPlaceholder(bool manage) {
    manageUnitAndPlaceholder_ = manage;
    updateManagedUnitAndPlaceholder();
}

void PLQUnitTextField::setPlaceholder(std::optional<std::string> placeholder) {
    // The owner's wish is stored before the update, which works from this copy. No placeholder is
    // stored as an empty string.
    managedPlaceholder_ = placeholder.value_or("");
    TextField::setPlaceholder(std::move(placeholder));
    updateManagedUnitAndPlaceholder();
}

void PLQUnitTextField::setUnit(std::string unit) {
    unit_ = std::move(unit);
    if (!unit_.empty()) {
        // The leading space sets the unit off from the text: "kg" is drawn as " kg".
        unitWithNumber_ = " " + unit_;
        unitRegularColor_ = ui::Color::placeholderText();
        unitActiveColor_ = ui::Color::placeholderText();
    } else {
        unitWithNumber_.clear();
    }
    updateManagedUnitAndPlaceholder();
}

void PLQUnitTextField::setText(std::string text) {
    PLQCaretOptionalTextField::setText(std::move(text));
    updateManagedUnitAndPlaceholder();
}

bool PLQUnitTextField::isPlaceholderVisible() const {
    bool hasPlaceholder = placeholder() && !placeholder()->empty();
    // While a field with a unit is being edited, the placeholder does not count as visible, so the
    // suffix is placed by the typed text alone.
    return hasPlaceholder && text().empty() && (!isEditing() || unit_.empty());
}

void PLQUnitTextField::updateManagedUnitAndPlaceholder() {
    if (!manageUnitAndPlaceholder_) {
        removeSuffix();
        // While managing, the field may have shown something other than the owner's placeholder,
        // so that one is put back.
        if (placeholder().value_or("") != managedPlaceholder_) {
            TextField::setPlaceholder(managedPlaceholder_);
        }
    } else {
        bool editing = isEditing();
        ui::Color color = editing ? unitActiveColor_ : unitRegularColor_;
        std::optional<std::string> shownPlaceholder;
        std::optional<std::string> suffix;
        if (!managedPlaceholder_.empty()) {
            // With an owner's placeholder and the unit "kg", editing shows only the suffix " kg".
            // Otherwise the placeholder is handed over, and the suffix joins it unless the field
            // is idle, empty and told to hide its unit.
            if (editing && !unit_.empty()) {
                suffix = unitWithNumber_;
            } else {
                shownPlaceholder = managedPlaceholder_;
                if (editing || !hideUnitWhenAnswerEmpty_ || !text().empty()) {
                    suffix = unitWithNumber_;
                }
            }
        } else if (text().empty() && !editing) {
            // Without an owner's placeholder, an empty idle field shows the bare unit, "kg", as
            // its placeholder and has no suffix, so the unit does not appear twice.
            if (!hideUnitWhenAnswerEmpty_) {
                shownPlaceholder = unit_;
            }
        } else {
            suffix = unitWithNumber_;
        }
        // Calls the base setter, because the override would store this text as the owner's
        // placeholder and start the update again without end.
        TextField::setPlaceholder(shownPlaceholder);
        drawSuffix(suffix, color);
    }
    invalidateIntrinsicContentSize();
    setNeedsLayout();
    layoutIfNeeded();
}

void PLQUnitTextField::removeSuffix() {
    if (suffixLabel_) {
        suffixLabel_->removeFromSuperview();
        suffixLabel_.reset();
    }
    // Forgetting the saved text and colour keeps the next drawing from being skipped as unchanged,
    // which would leave the field without its label.
    savedSuffixText_.reset();
    savedSuffixColor_.reset();
}

void PLQUnitTextField::makeSuffixLabel(const std::optional<std::string>& text, const std::optional<ui::Color>& color,
                                       const ui::Rect& frame) {
    if (!text || text->empty()) {
        return;
    }
    auto label = ui::Label::create();
    label->setFont(ui::Font::systemFont(17));
    label->setFont(font());
    label->setOpaque(false);
    label->setBackgroundColor(std::nullopt);
    label->setContentMode(ui::ContentMode::redraw);
    label->setTextColor(color.value_or(ui::Color::placeholderText()));
    label->setTextAlignment(ui::TextAlignment::left);
    label->setUserInteractionEnabled(false);
    label->setLineBreakMode(ui::LineBreakMode::byTruncatingMiddle);
    label->setText(*text);
    label->setFrame(frame);
    // Stored before the layout pass, because layoutSubviews is what adds the label to the field
    // and gives it its final frame.
    suffixLabel_ = label;
    setNeedsLayout();
    layoutIfNeeded();
}

void PLQUnitTextField::drawSuffix(const std::optional<std::string>& text, const std::optional<ui::Color>& color) {
    if (color == savedSuffixColor_) {
        // Updates come with each edit, so an unchanged suffix ends here, without another layout
        // pass.
        if (text == savedSuffixText_) {
            return;
        }
        savedSuffixText_ = text;
        if (suffixLabel_) {
            suffixLabel_->setText(text);
        } else {
            makeSuffixLabel(text, std::nullopt, {0, 0, 0, bounds().height()});
        }
        setNeedsLayout();
        layoutIfNeeded();
        return;
    }
    if (text) {
        // The colour is saved only along with a text. After a first call without text, the first
        // real suffix therefore still counts as a colour change and is built in the given colour.
        savedSuffixColor_ = color;
    }
    savedSuffixText_ = text;
    ui::Rect frame{0, 0, 0, bounds().height()};
    if (suffixLabel_) {
        // A new colour means a new label, which starts from the old one's frame until layout
        // places it.
        frame = suffixLabel_->frame();
        suffixLabel_->removeFromSuperview();
        suffixLabel_.reset();
        setNeedsLayout();
        layoutIfNeeded();
    }
    makeSuffixLabel(text, color, frame);
}

double PLQUnitTextField::suffixWidth() const {
    if (!suffixLabel_) {
        return 0;
    }
    double width = ui::measureText(suffixLabel_->text().value_or(""), suffixLabel_->font()).size.width;
    // The suffix takes at most half the field: in a field 100 wide, a unit measuring 80 gets 50
    // and is truncated in the middle by its label.
    return std::min(width, bounds().width() / 2);
}

ui::Rect PLQUnitTextField::suffixFrame() const {
    const std::string& visible = isPlaceholderVisible() ? *placeholder() : text();
    double w = ui::measureText(visible, font()).size.width;
    ui::Rect r = textRect(bounds());
    // The text rectangle has already given up the suffix's room. With a rectangle from 0 to 254,
    // text 100 wide puts the suffix at 102; text 250 wide gives 258, which the limit below pulls
    // back to 254.
    double x = w < r.width() - 8 ? r.minX() + w + 2 : r.minX() + w + 8;
    x = std::min(x, r.maxX());
    return {x, 0, suffixWidth(), bounds().height()};
}

ui::Rect PLQUnitTextField::withoutSuffix(ui::Rect rect) const {
    if (suffixLabel_ && !suffixLabel_->text().value_or("").empty()) {
        double width = suffixWidth();
        if (width > 0) {
            // The 6 points are a gap between text and suffix: a rectangle 300 wide with a suffix
            // of 40 keeps 254. The floor of 0 prevents a negative width in a narrow field.
            rect.size.width = std::max(0.0, rect.width() - (width + 6));
        }
    }
    return rect;
}

ui::Rect PLQUnitTextField::textRect(const ui::Rect& bounds) const {
    return withoutSuffix(TextField::textRect(bounds));
}

ui::Rect PLQUnitTextField::editingRect(const ui::Rect& bounds) const {
    // Not the field's own editing rectangle: that is the text rectangle, which already leaves the suffix out.
    return withoutSuffix(TextField::textRect(bounds));
}

void PLQUnitTextField::layoutSubviews() {
    PLQCaretOptionalTextField::layoutSubviews();
    if (suffixLabel_) {
        // A label is attached on the first layout after it is made; later passes only move it.
        if (suffixLabel_->superview().get() != this) {
            addSubview(suffixLabel_);
        }
        suffixLabel_->setFrame(suffixFrame());
        suffixLabel_->setNeedsDisplay();
    }
}

// --- Text field view

std::shared_ptr<PLQTextFieldView> PLQTextFieldView::create(const ui::Rect& frame) {
    auto view = std::make_shared<PLQTextFieldView>(frame);
    view->init_PLQTextFieldView();
    return view;
}

void PLQTextFieldView::init_PLQTextFieldView() {
    textField_ = PLQUnitTextField::create();
    textField_->setClearButtonMode(ui::TextFieldViewMode::whileEditing);
    textField_->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(textField_);
    auto views = std::map<std::string, std::shared_ptr<ui::View>>{{"_textField", textField_}};
    auto constraints = ui::LayoutConstraint::constraintsWithVisualFormat("H:|[_textField]|", {}, {}, views);
    auto vertical = ui::LayoutConstraint::constraintsWithVisualFormat("V:|[_textField]|", {}, {}, views);
    constraints.insert(constraints.end(), vertical.begin(), vertical.end());
    constraints.push_back(bottomAnchor().constraintEqualTo(textField_->bottomAnchor()));
    // A width far beyond any screen at a low priority makes the field as wide as the stronger
    // constraints allow, without breaking them.
    auto wide = textField_->widthAnchor().constraintEqualToConstant(10000);
    wide->setPriority(ui::LayoutPriority(250));
    constraints.push_back(wide);
    ui::LayoutConstraint::activate(constraints);
}

double PLQTextFieldView::estimatedWidth() const {
    // This is the placeholder the field shows at the moment, which while managing can differ from
    // the owner's, so the estimate can change with the editing state.
    std::string placeholder = textField_->placeholder().value_or("");
    std::string text = textField_->text();
    if (!textField_->unit().empty()) {
        placeholder += "  " + textField_->unit();
        text += "  " + textField_->unit();
    }
    const ui::Font& font = textField_->font();
    return std::max(ui::measureText(placeholder, font).size.width, ui::measureText(text, font).size.width);
}

} // namespace pollaris
