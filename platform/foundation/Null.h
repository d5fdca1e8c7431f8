#pragma once

#include "foundation/ClassBuilder.h"

#include <memory>

namespace fnd {

// The platform's null object: one shared instance, kept through copying and archiving. It stands for "no value"
// where an object is required (array elements, cleared answers).
class Null final : public Subclass<Null, Object> {
public:
    static const std::shared_ptr<Null>& null();

    std::string description() const override { return "<null>"; }
    Id copy() const override { return null(); }

    static void describe(ClassBuilder<Null>& builder);

private:
    Null() = default;
};

// Whether the object is absent or the shared null.
inline bool isNullOrAbsent(const Id& object) {
    return !object || object == Null::null();
}

} // namespace fnd
