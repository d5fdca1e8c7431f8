#pragma once

#include "foundation/ClassBuilder.h"
#include "ui/OptionSet.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class View;

// What an element is to assistive technology.
enum class AccessibilityTraits : std::uint64_t {
    none = 0,
    button = 1u << 0,
    link = 1u << 1,
    image = 1u << 2,
    selected = 1u << 3,
    playsSound = 1u << 4,
    keyboardKey = 1u << 5,
    staticText = 1u << 6,
    summaryElement = 1u << 7,
    notEnabled = 1u << 8,
    updatesFrequently = 1u << 9,
    searchField = 1u << 10,
    startsMediaSession = 1u << 11,
    adjustable = 1u << 12,
    allowsDirectInteraction = 1u << 13,
    causesPageTurn = 1u << 14,
    header = 1u << 16,
    tabBar = 1u << 17,
};
template <> struct IsOptionSet<AccessibilityTraits> : std::true_type {};

// An extra action an element offers assistive technology: a name read out and a handler answering whether it did
// something.
class AccessibilityCustomAction : public fnd::Subclass<AccessibilityCustomAction, fnd::Object> {
public:
    static void describe(fnd::ClassBuilder<AccessibilityCustomAction>& builder) {
        builder.name("AccessibilityCustomAction");
    }
    AccessibilityCustomAction() = default;
    AccessibilityCustomAction(std::string name, std::function<bool()> handler)
        : name_(std::move(name)), handler_(std::move(handler)) {}

    const std::string& name() const { return name_; }
    bool perform() const { return handler_ && handler_(); }

private:
    std::string name_;
    std::function<bool()> handler_;
};

enum class AccessibilityNotification { screenChanged, layoutChanged, announcement, pageScrolled };

// One posted notification: its argument is an element to move to (held weakly), a text, or nothing.
struct AccessibilityPost {
    AccessibilityNotification notification = AccessibilityNotification::layoutChanged;
    std::weak_ptr<fnd::Object> element;
    std::optional<std::string> text;
};

// Assistive technology stand-in: the notifications an app posts go to a log that tests read, and whether a screen
// reader or switch control is running is a setting tests make. Main thread only.
namespace accessibility {

// The names a running technology is known by (what results record).
inline constexpr const char* screenReaderIdentifier = "ui.accessibility.screenReader";
inline constexpr const char* switchControlIdentifier = "ui.accessibility.switchControl";

void post(AccessibilityNotification notification, const fnd::Id& element = nullptr);
void post(AccessibilityNotification notification, std::string text);
const std::vector<AccessibilityPost>& postedNotifications();
void clearPostedNotifications();

// The escape gesture and the magic tap on an element: asked of it, then up its superviews, until one handles it.
bool performEscape(const std::shared_ptr<View>& element);
bool performMagicTap(const std::shared_ptr<View>& element);

bool isScreenReaderRunning();
void setScreenReaderRunning(bool running);
bool isSwitchControlRunning();
void setSwitchControlRunning(bool running);

} // namespace accessibility

} // namespace ui
