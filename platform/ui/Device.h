#pragma once

#include "ui/TraitCollection.h"

#include <string>

namespace ui {

// The device the app runs on. Tests switch its idiom and version; put the previous values back afterwards.
class Device {
public:
    static Device& current();

    UserInterfaceIdiom userInterfaceIdiom() const { return idiom_; }
    void setUserInterfaceIdiom(UserInterfaceIdiom idiom) { idiom_ = idiom; }
    const std::string& systemName() const { return systemName_; }
    const std::string& systemVersion() const { return systemVersion_; }
    void setSystemVersion(std::string version) { systemVersion_ = std::move(version); }
    const std::string& model() const { return model_; }
    const std::string& name() const { return name_; }

private:
    Device() = default;

    UserInterfaceIdiom idiom_ = UserInterfaceIdiom::phone;
    std::string systemName_ = "iOS";
    std::string systemVersion_ = "17.0";
    std::string model_ = "iPhone";
    std::string name_ = "iPhone";
};

// Sets the device idiom for a scope.
class ScopedDeviceIdiom {
public:
    explicit ScopedDeviceIdiom(UserInterfaceIdiom idiom) : previous_(Device::current().userInterfaceIdiom()) {
        Device::current().setUserInterfaceIdiom(idiom);
    }
    ~ScopedDeviceIdiom() { Device::current().setUserInterfaceIdiom(previous_); }
    ScopedDeviceIdiom(const ScopedDeviceIdiom&) = delete;
    ScopedDeviceIdiom& operator=(const ScopedDeviceIdiom&) = delete;

private:
    UserInterfaceIdiom previous_;
};

} // namespace ui
