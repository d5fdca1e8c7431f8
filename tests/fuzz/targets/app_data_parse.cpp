#include "Configuration/AppData.h"
#include "Configuration/FakeImageLoadingService.h"
#include "FuzzTarget.h"
#include "foundation/Json.h"

// A definition as downloaded or bundled: JSON text read, then the definition read from it with a server chosen.
BRIVANT_FUZZ_TARGET(app_data_parse) {
    auto json = fnd::jsonRead(fuzzing::text(data, size));
    if (!json) {
        return 0;
    }
    brivant::testing::FakeImageLoadingService images;
    auto app = brivant::AppData::parse(*json, 1, images, nullptr);
    if (app) {
        app->tintColor();
        app->languageAndTranslations({"fr-CA", "en"});
    }
    return 0;
}
