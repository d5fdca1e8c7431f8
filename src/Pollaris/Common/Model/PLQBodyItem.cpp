/*
 * Describes a body item's properties to the class system, builds items and copies them. The
 * factories fill a default-constructed item field by field, and copying starts from the inherited
 * copy and then replaces the learn-more item.
 */
#include "Pollaris/Common/Model/PLQBodyItem.h"

#include "Pollaris/Common/Model/PLQLearnMoreItem.h"
#include "ui/ImageValue.h"

namespace pollaris {

using fnd::Prop;

void PLQBodyItem::describe(fnd::ClassBuilder<PLQBodyItem>& c) {
    // Leaving a property out of the hash keeps equality and hashing consistent: equal items still
    // hash alike, and two items that differ only in style merely share a hash while comparing
    // unequal.
    const Prop unhashed = Prop::all - Prop::hashed;
    c.name("PLQBodyItem")
        .property("text", &PLQBodyItem::text)
        .property("detailText", &PLQBodyItem::detailText)
        .property("learnMoreItem", &PLQBodyItem::learnMoreItem)
        .property("bodyItemStyle", &PLQBodyItem::bodyItemStyle, unhashed)
        .property("image", &PLQBodyItem::image)
        .property("useCardStyle", &PLQBodyItem::useCardStyle, unhashed)
        .property("useSecondaryColor", &PLQBodyItem::useSecondaryColor, unhashed);
}

std::shared_ptr<PLQBodyItem> PLQBodyItem::create(std::optional<std::string> text, std::optional<std::string> detailText,
                                                 std::shared_ptr<ui::Image> image,
                                                 std::shared_ptr<PLQLearnMoreItem> learnMoreItem,
                                                 PLQBodyItemStyle bodyItemStyle, bool useCardStyle) {
    // useSecondaryColor is not a parameter, so it keeps its default of false until the caller sets
    // it.
    auto item = std::make_shared<PLQBodyItem>();
    item->text = std::move(text);
    item->detailText = std::move(detailText);
    item->image = std::move(image);
    item->learnMoreItem = std::move(learnMoreItem);
    item->bodyItemStyle = bodyItemStyle;
    item->useCardStyle = useCardStyle;
    return item;
}

std::shared_ptr<PLQBodyItem> PLQBodyItem::horizontalRule() {
    return create(std::nullopt, std::nullopt, nullptr, nullptr, PLQBodyItemStyle::horizontalRule);
}

fnd::Id PLQBodyItem::copy() const {
    auto item = std::static_pointer_cast<PLQBodyItem>(Subclass::copy());
    // Items without a learn-more item, such as a horizontal rule, skip this step. The image gets
    // no such treatment here.
    if (item->learnMoreItem) {
        item->learnMoreItem = std::static_pointer_cast<PLQLearnMoreItem>(item->learnMoreItem->copy());
    }
    return item;
}

} // namespace pollaris
