#pragma once

#include "foundation/Object.h"

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace ui {

// Class-wide default values of properties ("BorderedButton.titleColor"): an instance of the class, or of a
// subclass, takes the default of its nearest class that has one, unless the instance set its own value. A default
// set later reaches the instances that already exist. Main thread only.
class AppearanceDefaults {
public:
    template <class T> static void set(const fnd::Class& cls, const std::string& property, T value) {
        store(cls, property, std::any(std::move(value)));
    }
    static void remove(const fnd::Class& cls, const std::string& property);
    // Whether this class itself has a default for the property (a superclass's does not count).
    static bool has(const fnd::Class& cls, const std::string& property);
    // The default of the class or its nearest superclass with one; none also for a value of another type.
    template <class T> static std::optional<T> value(const fnd::Class& cls, const std::string& property) {
        const std::any* found = lookup(cls, property);
        if (const T* typed = found ? std::any_cast<T>(found) : nullptr) {
            return *typed;
        }
        return std::nullopt;
    }
    // Forgets every default (for tests).
    static void removeAll();

    // An instance's property that follows the defaults; registers itself while it lives.
    class Slot {
    public:
        Slot(const fnd::Object& owner, std::string property);
        virtual ~Slot();
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;

        const fnd::Object& owner() const { return owner_; }
        const std::string& property() const { return property_; }
        bool isSetOnInstance() const { return ownValueSet_; }
        // Told when a default that may reach it changed.
        virtual void defaultChanged() = 0;

    protected:
        bool ownValueSet_ = false;

    private:
        const fnd::Object& owner_;
        std::string property_;
    };

private:
    static void store(const fnd::Class& cls, const std::string& property, std::any value);
    static const std::any* lookup(const fnd::Class& cls, const std::string& property);
};

// A property member whose value is the instance's own once set, else its class's default, else a fallback.
// `applied` runs when a changed default reaches the instance (so it can redraw); it reads value() itself
// whenever it needs the value, since its subclass is only known once it is built.
template <class T> class AppearanceProperty final : public AppearanceDefaults::Slot {
public:
    AppearanceProperty(const fnd::Object& owner, std::string property, T fallback,
                       std::function<void(const T&)> applied = {})
        : Slot(owner, std::move(property)), fallback_(std::move(fallback)), applied_(std::move(applied)) {}

    T value() const {
        if (own_) {
            return *own_;
        }
        return AppearanceDefaults::value<T>(owner().objectClass(), property()).value_or(fallback_);
    }
    // The instance's own value: class defaults no longer reach it.
    void set(T value) {
        own_ = std::move(value);
        ownValueSet_ = true;
    }
    void defaultChanged() override {
        if (!own_ && applied_) {
            applied_(value());
        }
    }

private:
    std::optional<T> own_;
    T fallback_;
    std::function<void(const T&)> applied_;
};

} // namespace ui
