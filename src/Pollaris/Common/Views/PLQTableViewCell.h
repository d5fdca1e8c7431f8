#pragma once

#include "Pollaris/Common/Views/PLQContentSizeObservation.h"
#include "ui/LayoutConstraint.h"
#include "ui/TableViewCell.h"

#include <memory>
#include <string>

namespace pollaris {

// The base answer cell: optional hairlines at its top and bottom, each with its own left inset, in the separator
// colour set when the hairline was made. Made through `create` (or `make<T>`), which runs the shared set-up once the
// object exists.
class PLQTableViewCell : public fnd::Subclass<PLQTableViewCell, ui::TableViewCell> {
public:
    static void describe(fnd::ClassBuilder<PLQTableViewCell>& builder) { builder.name("PLQTableViewCell"); }

    template <class T = PLQTableViewCell>
    static std::shared_ptr<T> make(ui::TableViewCellStyle style = ui::TableViewCellStyle::defaultStyle,
                                   std::string reuseIdentifier = {}) {
        auto cell = std::make_shared<T>(style, std::move(reuseIdentifier));
        cell->init_PLQTableViewCell();
        return cell;
    }
    static std::shared_ptr<PLQTableViewCell> create(ui::TableViewCellStyle style = ui::TableViewCellStyle::defaultStyle,
                                                    std::string reuseIdentifier = {}) {
        return make<PLQTableViewCell>(style, std::move(reuseIdentifier));
    }

    PLQTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

    // The separator colour of a new platform table view, taken once; light grey when it has none.
    static ui::Color defaultSeparatorColor();

    bool showTopSeparator() const { return showTopSeparator_; }
    virtual void setShowTopSeparator(bool show);
    bool showBottomSeparator() const { return showBottomSeparator_; }
    virtual void setShowBottomSeparator(bool show);
    double topSeparatorLeftInset() const { return topSeparatorLeftInset_; }
    virtual void setTopSeparatorLeftInset(double inset);
    double bottomSeparatorLeftInset() const { return bottomSeparatorLeftInset_; }
    virtual void setBottomSeparatorLeftInset(double inset);
    const ui::Color& plqSeparatorColor() const { return separatorColor_; }
    // Hairlines made before keep their colour.
    void setPlqSeparatorColor(const ui::Color& color) { separatorColor_ = color; }

    const std::shared_ptr<ui::View>& topSeparatorView() const { return topSeparator_; }
    const std::shared_ptr<ui::View>& bottomSeparatorView() const { return bottomSeparator_; }

    virtual void init_PLQTableViewCell();
    virtual void updateAppearance();

private:
    struct Hairline {
        std::shared_ptr<ui::View>& view;
        ui::LayoutConstraintPtr& left;
        double inset;
        bool atTop;
    };
    void showHairline(const Hairline& hairline, bool show);

    bool showTopSeparator_ = false;
    bool showBottomSeparator_ = false;
    double topSeparatorLeftInset_ = 0;
    double bottomSeparatorLeftInset_ = 0;
    ui::Color separatorColor_;
    std::shared_ptr<ui::View> topSeparator_;
    std::shared_ptr<ui::View> bottomSeparator_;
    ui::LayoutConstraintPtr topSeparatorLeft_;
    ui::LayoutConstraintPtr bottomSeparatorLeft_;
    PLQContentSizeObservation contentSize_;
};

} // namespace pollaris
