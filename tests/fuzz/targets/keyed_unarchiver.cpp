#include "FuzzTarget.h"
#include "foundation/KeyedArchiver.h"

// An archive from a cached file, with every registered class allowed so that each class's decoding is reached.
BRIVANT_FUZZ_TARGET(keyed_unarchiver) {
    (void)fnd::KeyedUnarchiver::unarchivedObject(fnd::Data(data, data + size), {&fnd::Object::staticClass()});
    return 0;
}
