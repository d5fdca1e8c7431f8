#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace net {

// The platform's reachability flag word; only some bits are produced here.
using ReachabilityFlags = std::uint32_t;
namespace ReachabilityFlag {
inline constexpr ReachabilityFlags transientConnection = 1u << 0;
inline constexpr ReachabilityFlags reachable = 1u << 1;
inline constexpr ReachabilityFlags connectionRequired = 1u << 2;
inline constexpr ReachabilityFlags isLocalAddress = 1u << 16;
inline constexpr ReachabilityFlags isDirect = 1u << 17;
} // namespace ReachabilityFlag

// Where reachability reports come from.
class ReachabilitySource {
public:
    using Callback = std::function<void(ReachabilityFlags flags)>;

    virtual ~ReachabilitySource() = default;

    // Watches the host for as long as the source lives and calls back on the main thread with the new flags after
    // each change the source sees. Nothing is reported at start. A host the source cannot watch stays silent.
    virtual void watch(const std::string& host, Callback onChange) = 0;
    // The flags of the all-zero address, read once; nothing when they cannot be read.
    virtual std::optional<ReachabilityFlags> flagsForAnyAddress() = 0;

    // The process-wide source: the system's until a host or a test sets another; nullptr restores the system's.
    static std::shared_ptr<ReachabilitySource> shared();
    static void setShared(std::shared_ptr<ReachabilitySource> source);
};

} // namespace net
