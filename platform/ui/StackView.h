#pragma once

#include "ui/View.h"

#include <memory>
#include <optional>
#include <vector>

namespace ui {

// Arranges its arranged subviews in a row or a column by making constraints for them (renewed at the next
// constraint update after any change): hidden arranged views take no space, transparent ones keep theirs.
class StackView : public fnd::Subclass<StackView, View> {
public:
    static void describe(fnd::ClassBuilder<StackView>& builder) { builder.name("StackView"); }
    enum class Distribution { fill, fillEqually, fillProportionally, equalSpacing };
    enum class Alignment {
        fill,
        leading,
        top = leading,
        firstBaseline,
        center,
        trailing,
        bottom = trailing,
        lastBaseline,
    };

    static std::shared_ptr<StackView> create(const std::vector<std::shared_ptr<View>>& arrangedSubviews = {});
    StackView() = default;
    explicit StackView(const Rect& frame) : Subclass(frame) {}

    const std::vector<std::shared_ptr<View>>& arrangedSubviews() const { return arranged_; }
    // Also makes it a subview (on top) when it is not one, laid out by constraints.
    void addArrangedSubview(const std::shared_ptr<View>& view);
    void insertArrangedSubview(const std::shared_ptr<View>& view, std::size_t index);
    // It stays a subview.
    void removeArrangedSubview(const std::shared_ptr<View>& view);

    LayoutAxis axis() const { return axis_; }
    void setAxis(LayoutAxis axis);
    Distribution distribution() const { return distribution_; }
    void setDistribution(Distribution distribution);
    Alignment alignment() const { return alignment_; }
    void setAlignment(Alignment alignment);
    double spacing() const { return spacing_; }
    void setSpacing(double spacing);
    // Replaces the spacing after one arranged view (after a hidden one it does not apply).
    void setCustomSpacing(double spacing, const std::shared_ptr<View>& after);
    std::optional<double> customSpacing(const std::shared_ptr<View>& after) const;
    bool isLayoutMarginsRelativeArrangement() const { return marginsRelative_; }
    void setLayoutMarginsRelativeArrangement(bool relative);

    // The constraints it made for the current arrangement.
    const std::vector<LayoutConstraintPtr>& arrangementConstraints() const { return generated_; }

    void updateConstraints() override;
    std::shared_ptr<View> viewForFirstBaselineLayout() override;
    std::shared_ptr<View> viewForLastBaselineLayout() override;
    void willRemoveSubview(const std::shared_ptr<View>& subview) override;
    std::string debugDetails() const override;

protected:
    void subviewLayoutPropertiesDidChange(View& subview) override;

private:
    void arrangementChanged();
    void rebuild();
    std::vector<std::shared_ptr<View>> visibleArranged() const;

    std::vector<std::shared_ptr<View>> arranged_;
    LayoutAxis axis_ = LayoutAxis::horizontal;
    Distribution distribution_ = Distribution::fill;
    Alignment alignment_ = Alignment::fill;
    double spacing_ = 0;
    std::vector<std::pair<const View*, double>> customSpacing_;
    bool marginsRelative_ = false;
    bool dirty_ = true;
    std::vector<LayoutConstraintPtr> generated_;
    std::vector<std::shared_ptr<LayoutGuide>> spacers_;
};

} // namespace ui
