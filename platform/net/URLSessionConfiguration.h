#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace net {

// What a session is made with. Every field is a plain value; a session copies its configuration.
struct URLSessionConfiguration {
    static URLSessionConfiguration defaultConfiguration() { return {}; }
    // Only named and flagged here: this platform has no out-of-process transfers.
    static URLSessionConfiguration background(std::string identifier);

    std::optional<std::string> identifier;
    // The longest wait for the next bytes; a request's own, shorter interval wins.
    std::chrono::milliseconds timeoutIntervalForRequest{60'000};
    // The longest a whole transfer may take.
    std::chrono::milliseconds timeoutIntervalForResource{std::chrono::hours(24 * 7)};
    // Sent with every request that does not set the same field itself.
    std::map<std::string, std::string> httpAdditionalHeaders;
    int httpMaximumConnectionsPerHost = 6;
    // The largest answer body a task reads into memory, as announced ("Content-Length") and as decoded; a larger
    // answer fails the task with the data-length error. Every task of this platform reads its answer into memory.
    std::uint64_t maximumResponseSize = std::uint64_t(64) << 20;
    // Kept for the callers that set them; transfers are not deferred on this platform.
    bool waitsForConnectivity = false;
    bool isDiscretionary = false;
};

} // namespace net
