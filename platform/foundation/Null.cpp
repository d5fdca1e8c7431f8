#include "foundation/Null.h"

namespace fnd {

const std::shared_ptr<Null>& Null::null() {
    static const std::shared_ptr<Null> instance(new Null());
    return instance;
}

void Null::describe(ClassBuilder<Null>& builder) {
    builder.name("Null").singleton(null);
}

} // namespace fnd
