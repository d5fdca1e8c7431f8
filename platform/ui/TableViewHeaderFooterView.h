#pragma once

#include "ui/Label.h"
#include "ui/View.h"

#include <memory>
#include <string>

namespace ui {

// A section header or footer a table reuses by identifier: a content view whose constraints give it its height
// when the table sizes it automatically.
class TableViewHeaderFooterView : public fnd::Subclass<TableViewHeaderFooterView, View> {
public:
    static void describe(fnd::ClassBuilder<TableViewHeaderFooterView>& builder) {
        builder.name("TableViewHeaderFooterView");
    }
    static std::shared_ptr<TableViewHeaderFooterView> create(const std::string& reuseIdentifier = {});
    explicit TableViewHeaderFooterView(std::string reuseIdentifier = {});

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    // A label in the content view's margins, made on first use.
    const std::shared_ptr<Label>& textLabel();
    // Installed in the view once construction is over (a view under construction cannot take subviews).
    const std::shared_ptr<View>& contentView();

    virtual void prepareForReuse() {}
    virtual double fittingHeight(double width);
    void layoutSubviews() override;

private:
    void installContentView();
    std::string reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<Label> textLabel_;
};

} // namespace ui
