/*
 * Fuzzes URL template resolution by passing the same input text to two static sessions that share
 * one payload and differ in whether they have a server. The results are discarded, so a run fails
 * through a crash or a sanitizer report.
 */
#include "FuzzTarget.h"
#include "Session/InMemorySession.h"
#include "foundation/FileManager.h"
#include "foundation/Json.h"

// A URL template from a definition, resolved against a small session with and without a server.
BRIVANT_FUZZ_TARGET(url_template) {
    // Parsed once per process; the id holds path and query characters, and the name holds a space.
    static const auto payload = fnd::Json::parse(
        R"({"order": {"id": "a/../b?c", "count": 3, "tags": ["x", "y"], "when": 1.5e3}, "name": "Ann Lee", "ok": true})");
    static const brivant::InMemorySession plain(payload, {}, std::nullopt, "en", brivant::ValueFormatter(),
                                                brivant::URLFormatter(), fnd::FileManager::shared());
    static const brivant::InMemorySession served(
        payload, {}, brivant::Server{1, *fnd::URL::parse("https://api.example.com/v1/")}, "en",
        brivant::ValueFormatter(), brivant::URLFormatter(), fnd::FileManager::shared());
    auto text = fuzzing::text(data, size);
    (void)plain.resolveURL(text);
    (void)served.resolveURL(text);
    return 0;
}
