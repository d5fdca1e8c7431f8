#pragma once

#include "foundation/ClassBuilder.h"
#include "foundation/Model.h"
#include "ui/Image.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace pollaris {

class PLQLearnMoreItem;

// How the body item view lays an item out; any other value shows nothing.
enum class PLQBodyItemStyle : std::int64_t { text = 0, bulletPoint = 1, image = 2, horizontalRule = 3, tag = 4 };

// One item of a step's body.
class PLQBodyItem : public fnd::Subclass<PLQBodyItem, fnd::Model> {
public:
    PLQBodyItem() = default;

    static std::shared_ptr<PLQBodyItem> create(std::optional<std::string> text, std::optional<std::string> detailText,
                                               std::shared_ptr<ui::Image> image,
                                               std::shared_ptr<PLQLearnMoreItem> learnMoreItem,
                                               PLQBodyItemStyle bodyItemStyle, bool useCardStyle = false);
    static std::shared_ptr<PLQBodyItem> horizontalRule();

    // A copy holds a copy of the learn-more item.
    fnd::Id copy() const override;

    std::optional<std::string> text;
    std::optional<std::string> detailText;
    std::shared_ptr<ui::Image> image;
    std::shared_ptr<PLQLearnMoreItem> learnMoreItem;
    PLQBodyItemStyle bodyItemStyle = PLQBodyItemStyle::text;
    bool useCardStyle = false;
    // Kept and compared; no view reads it.
    bool useSecondaryColor = false;

    static void describe(fnd::ClassBuilder<PLQBodyItem>& c);
};

} // namespace pollaris
