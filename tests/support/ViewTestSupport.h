/*
 * Supplies views with chosen sizes and baselines for layout tests, printing for geometry values,
 * and a capture of layout diagnostics. The capture swaps a global handler for its own lifetime, so
 * it belongs in a local scope around the layout under test.
 */
#pragma once

#include "ui/LayoutDiagnostics.h"
#include "ui/View.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Readable values in test failure messages.
namespace ui {
// GoogleTest finds PrintTo through the namespace of the argument's type, so these overloads must
// stay in ui.
inline void PrintTo(const Point& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ")";
}
inline void PrintTo(const Size& s, std::ostream* os) {
    *os << "(" << s.width << " x " << s.height << ")";
}
inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.origin.x << ", " << r.origin.y << "; " << r.size.width << " x " << r.size.height << ")";
}
// The order is top, left, bottom, right.
inline void PrintTo(const EdgeInsets& i, std::ostream* os) {
    *os << "{" << i.top << ", " << i.left << ", " << i.bottom << ", " << i.right << "}";
}
} // namespace ui

namespace uitest {

// The root of a test's view tree that counts as a window.
class TestWindow : public ui::View {
public:
    using View::View;
    bool isWindow() const override { return true; }
};

// A view with a content size and text-like baselines, laid out by constraints.
class ContentView : public ui::View {
public:
    // By default the view has no content size in either direction and no baselines, so constraints
    // alone must size it.
    explicit ContentView(ui::Size content = {noIntrinsicMetric, noIntrinsicMetric}, std::optional<double> ascent = {},
                         std::optional<double> descent = {})
        : content_(content), ascent_(ascent), descent_(descent) {
        setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    ui::Size intrinsicContentSize() const override { return content_; }
    void setContent(ui::Size content) {
        content_ = content;
        // Comes after the new size is stored, so a layout that asks again reads the new value.
        invalidateIntrinsicContentSize();
    }
    std::optional<double> firstBaselineOffsetFromTop() const override { return ascent_; }
    std::optional<double> lastBaselineOffsetFromBottom() const override { return descent_; }

private:
    ui::Size content_;
    std::optional<double> ascent_, descent_;
};

// Collects the layout diagnostics reported while it lives.
class CapturedDiagnostics {
public:
    CapturedDiagnostics() {
        // The handler holds this object's address, which is why copying is deleted below.
        previous_ = ui::setLayoutDiagnosticHandler([this](const std::string& line) { lines.push_back(line); });
    }
    // Puts back the handler found at construction. Nested captures must end in reverse order: with
    // A outside B, the end of B makes A collect again.
    ~CapturedDiagnostics() { ui::setLayoutDiagnosticHandler(previous_); }
    CapturedDiagnostics(const CapturedDiagnostics&) = delete;
    CapturedDiagnostics& operator=(const CapturedDiagnostics&) = delete;

    std::vector<std::string> lines;

private:
    ui::LayoutDiagnosticHandler previous_;
};

inline std::shared_ptr<ContentView> contentView(ui::Size content = {ui::View::noIntrinsicMetric,
                                                                    ui::View::noIntrinsicMetric}) {
    return std::make_shared<ContentView>(content);
}

} // namespace uitest
