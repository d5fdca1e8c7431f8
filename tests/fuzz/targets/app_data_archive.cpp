#include "Configuration/AppData.h"
#include "FuzzTarget.h"
#include "foundation/Coding.h"

// The cached definition: the archive form read back, and written again when it reads.
BRIVANT_FUZZ_TARGET(app_data_archive) {
    auto app = fnd::JSONDecoder().decode<brivant::AppData>(fnd::Data(data, data + size));
    if (app) {
        (void)fnd::JSONEncoder().encode(*app);
    }
    return 0;
}
