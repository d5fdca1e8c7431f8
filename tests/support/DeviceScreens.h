#pragma once

#include "support/ViewControllerTestSupport.h"
#include "ui/Device.h"
#include "ui/NavigationController.h"
#include "ui/TableViewController.h"
#include "ui/Window.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// The phone and the tablet that screens are pictured on, in both appearances.
struct DeviceShape {
    const char* name;
    ui::Size size;
    ui::UserInterfaceIdiom idiom;
};

inline const DeviceShape phoneShape{"phone", {390, 844}, ui::UserInterfaceIdiom::phone};
inline const DeviceShape tabletShape{"tablet", {768, 1024}, ui::UserInterfaceIdiom::pad};
inline const DeviceShape deviceShapes[] = {phoneShape, tabletShape};

struct Appearance {
    const char* name;
    ui::UserInterfaceStyle style;
};

inline const Appearance appearances[] = {{"light", ui::UserInterfaceStyle::light},
                                         {"dark", ui::UserInterfaceStyle::dark}};

// "mail-phone-dark": the reference name of a screen on a device in an appearance.
inline std::string referenceName(const std::string& screen, const DeviceShape& device, const Appearance& look) {
    return screen + "-" + device.name + "-" + look.name;
}

// A list of places with a title in a navigation bar: the screen that sheets and players are shown over.
class PlacesList : public ui::TableViewController {
public:
    std::vector<std::string> places{"Harbour master", "North quay", "South quay", "Fuel dock",
                                    "Boat yard",      "Crane 2",    "Slipway",    "Customs house"};

    void viewDidLoad() override {
        ui::TableViewController::viewDidLoad();
        setTitle("Places");
        tableView()->registerCell("place", [](const std::string& identifier) {
            return ui::TableViewCell::create(ui::TableViewCellStyle::defaultStyle, identifier);
        });
    }
    long numberOfRows(ui::TableView&, long) override { return static_cast<long>(places.size()); }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, const ui::IndexPath& path) override {
        auto cell = table.dequeueReusableCell("place", path);
        cell->textLabel()->setText(places[static_cast<std::size_t>(path.row)]);
        cell->setAccessoryType(ui::TableViewCellAccessoryType::disclosureIndicator);
        return cell;
    }
};

// A window the size of the device, at scale 1, in the appearance, showing `root` (the places list when none), with
// the device's idiom for as long as it lives.
struct DeviceWindow : vctest::WindowHarness {
    ui::ScopedDeviceIdiom idiom;

    DeviceWindow(const DeviceShape& device, ui::UserInterfaceStyle style,
                 std::shared_ptr<ui::ViewController> root = nullptr)
        : idiom(device.idiom) {
        window = ui::Window::create(ui::Rect({0, 0}, device.size));
        auto traits = window->traitCollection();
        traits.userInterfaceStyle = style;
        traits.userInterfaceIdiom = device.idiom;
        traits.displayScale = 1;
        window->setTraitCollection(traits);
        window->setRootViewController(root ? std::move(root)
                                           : ui::NavigationController::create(std::make_shared<PlacesList>()));
        window->makeKeyAndVisible();
        settle();
        window->layoutIfNeeded();
    }

    void present(const std::shared_ptr<ui::ViewController>& controller) {
        window->rootViewController()->present(controller, false);
        settle();
        window->layoutIfNeeded();
    }
};

} // namespace testsupport
