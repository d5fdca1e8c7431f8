#pragma once

#include "ui/AttributedString.h"
#include "ui/View.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class PickerView;

class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponents(PickerView& picker) = 0;
    virtual int numberOfRowsInComponent(PickerView& picker, int component) = 0;
};

// Every call is optional: one that answers nothing counts as not implemented. A row shows the delegate's view,
// else its attributed title, else its title.
class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    virtual std::optional<std::string> titleForRow(PickerView& picker, int row, int component);
    virtual std::optional<AttributedString> attributedTitleForRow(PickerView& picker, int row, int component);
    // `reusing` is a view this component showed before and no longer does, or none.
    virtual std::shared_ptr<View> viewForRow(PickerView& picker, int row, int component,
                                             const std::shared_ptr<View>& reusing);
    virtual std::optional<double> rowHeightForComponent(PickerView& picker, int component);
    virtual std::optional<double> widthForComponent(PickerView& picker, int component);
    virtual void didSelectRow(PickerView& picker, int row, int component);
};

// Spinning wheels, one per component. Each component shows the rows around its selected one, in views it asks
// the delegate for and reuses as rows come and go. Selecting by code clamps the row to the component's rows and
// does not tell the delegate; a user's spin (selectRowByUser) does.
// The rounded band across a wheel's middle that holds the selected row; returns where it is.
Rect drawPickerSelectionBand(GraphicsContext& context, const Rect& bounds, double rowHeight);

class PickerView : public fnd::Subclass<PickerView, View> {
public:
    static constexpr double defaultRowHeight = 32;
    static constexpr double defaultHeight = 216;

    static void describe(fnd::ClassBuilder<PickerView>& builder) { builder.name("PickerView"); }
    static std::shared_ptr<PickerView> create(const Rect& frame = {});
    PickerView() { setClipsToBounds(true); }
    explicit PickerView(const Rect& frame) : Subclass(frame) { setClipsToBounds(true); }

    std::shared_ptr<PickerViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<PickerViewDataSource>& dataSource);
    std::shared_ptr<PickerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<PickerViewDelegate>& delegate);

    int numberOfComponents();
    int numberOfRowsInComponent(int component);
    Size rowSizeForComponent(int component);
    // Asks the data source again; selections are clamped to the new counts.
    void reloadAllComponents();
    void reloadComponent(int component);

    // -1 for a component without rows (or none).
    int selectedRowInComponent(int component);
    void selectRow(int row, int component, bool animated = false);
    // What a user's spin does: selects the (clamped) row and tells the delegate.
    void selectRowByUser(int row, int component);
    // The view showing the row; none when the row is not on the wheel.
    std::shared_ptr<View> viewForRow(int row, int component);

    Size intrinsicContentSize() const override { return {noIntrinsicMetric, defaultHeight}; }
    void layoutSubviews() override;
    // The selection band across every wheel, behind the rows it holds.
    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    struct Component {
        int rows = 0;
        int selected = -1;
        // Reloaded: every row view shows stale content.
        bool stale = false;
        std::map<int, std::shared_ptr<View>> shown;
    };
    void load();
    void loadComponent(int component);
    double rowHeight(int component);
    std::shared_ptr<View> makeRowView(int row, int component, const std::shared_ptr<View>& reusing);
    void showRows(int component);

    std::weak_ptr<PickerViewDataSource> dataSource_;
    std::weak_ptr<PickerViewDelegate> delegate_;
    bool loaded_ = false;
    std::vector<Component> components_;
};

} // namespace ui
