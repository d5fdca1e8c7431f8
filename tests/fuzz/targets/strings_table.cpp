#include "FuzzTarget.h"
#include "foundation/StringsTable.h"

// A downloaded or bundled .strings table.
BRIVANT_FUZZ_TARGET(strings_table) {
    (void)fnd::parseStringsTable(fuzzing::text(data, size));
    return 0;
}
