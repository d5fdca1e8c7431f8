/*
 * Holds values in one map keyed by class and property name, beside a list of the registered slots.
 * A store or an effective removal changes the map first and then walks the slots, so a handler
 * that reads its value sees the new state. Reads climb the superclass chain and stop at the first
 * entry.
 */
#include "ui/AppearanceDefaults.h"

#include "foundation/Class.h"
#include "ui/MainThread.h"

#include <algorithm>
#include <map>
#include <vector>

namespace ui {

namespace {

struct Registry {
    std::map<std::pair<const fnd::Class*, std::string>, std::any> values;
    std::vector<AppearanceDefaults::Slot*> slots;
};

Registry& registry() {
    // Built on first use, so a slot constructed during static initialisation still finds it.
    static Registry instance;
    return instance;
}

// Tells the instances of the class (and its subclasses) that follow the property.
void announce(const fnd::Class& cls, const std::string& property) {
    auto slots = registry().slots; // a slot's handler may make or drop instances
    for (AppearanceDefaults::Slot* slot : slots) {
        // The copied pointer may dangle after an earlier handler ran, so it is looked up in the
        // current list before being dereferenced.
        if (std::find(registry().slots.begin(), registry().slots.end(), slot) == registry().slots.end()) {
            continue;
        }
        if (slot->property() == property && !slot->isSetOnInstance() && slot->owner().objectClass().isSubclassOf(cls)) {
            slot->defaultChanged();
        }
    }
}

} // namespace

void AppearanceDefaults::store(const fnd::Class& cls, const std::string& property, std::any value) {
    requireMainThread();
    registry().values[{&cls, property}] = std::move(value);
    announce(cls, property);
}

void AppearanceDefaults::remove(const fnd::Class& cls, const std::string& property) {
    requireMainThread();
    if (registry().values.erase({&cls, property}) > 0) {
        announce(cls, property);
    }
}

bool AppearanceDefaults::has(const fnd::Class& cls, const std::string& property) {
    requireMainThread();
    return registry().values.contains({&cls, property});
}

const std::any* AppearanceDefaults::lookup(const fnd::Class& cls, const std::string& property) {
    requireMainThread();
    for (const fnd::Class* c = &cls; c != nullptr; c = c->superclass()) {
        if (auto it = registry().values.find({c, property}); it != registry().values.end()) {
            // Points into the map, so it must be used before the entry is replaced or erased;
            // value() copies at once.
            return &it->second;
        }
    }
    return nullptr;
}

void AppearanceDefaults::removeAll() {
    requireMainThread();
    // Slots stay registered and are not told.
    registry().values.clear();
}

AppearanceDefaults::Slot::Slot(const fnd::Object& owner, std::string property)
    : owner_(owner), property_(std::move(property)) {
    registry().slots.push_back(this);
}

AppearanceDefaults::Slot::~Slot() {
    std::erase(registry().slots, this);
}

} // namespace ui
