#include "FuzzTarget.h"
#include "Session/InMemorySession.h"
#include "foundation/Coding.h"

// A stored session copy read back, then asked what queued tasks ask of it.
BRIVANT_FUZZ_TARGET(in_memory_session) {
    auto session = fnd::JSONDecoder().decode<brivant::InMemorySession>(fnd::Data(data, data + size));
    if (!session) {
        return 0;
    }
    (void)session->jsonContent();
    (void)session->jsonContent(std::vector<std::string>{"a.b", "order"});
    (void)session->fetchFiles();
    (void)session->fetchValue("order.id");
    (void)session->resolveURL("o/{order.id}");
    (void)fnd::JSONEncoder().encode(*session);
    return 0;
}
