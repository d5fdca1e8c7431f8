#pragma once

#include "foundation/ClassBuilder.h"

namespace fnd {

// The base of value-like model classes: equality, hash and copying come from the property table.
//  - equal: identical classes, then every compared property (absent equals absent);
//  - hash: the exclusive-or of the hashed properties (an object its hash or 0, an integer its value, a flag 15);
//  - copy: a blank instance of the receiver's class given every copied property.
// Model registers no class of its own: `Subclass<Card, Model>` has Object as its superclass.
class Model : public Object {
public:
    bool isEqual(const Object& other) const override {
        return this == &other ||
               (&objectClass() == &other.objectClass() && objectClass().propertiesEqual(*this, other));
    }
    std::size_t hash() const override { return objectClass().propertiesHash(*this); }
    Id copy() const override { return objectClass().copyOf(*this); }

protected:
    Model() = default;
    Model(const Model&) = default;
};

} // namespace fnd
