#pragma once

#include "Session/URLFormatter.h"
#include "Workflow/Analytics.h"
#include "dispatch/Queue.h"
#include "foundation/Any.h"
#include "foundation/Coding.h"
#include "foundation/Date.h"
#include "foundation/URL.h"
#include "foundation/UUID.h"
#include "foundation/UserDefaults.h"
#include "net/URLSession.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brivant {

// Any encodable value behind one type: encoding it runs the operation it holds.
struct AnyEncodable {
    std::function<void(fnd::Encoder&)> write;
};
void encode(fnd::Encoder& encoder, const AnyEncodable& value);

// One use of the app, as the analytics server records it.
struct AhoyVisit {
    std::int64_t appId = 0;
    fnd::UUID visitToken;
    fnd::UUID visitorToken;
    std::string platform;
    std::string appVersion;
    std::string osVersion;

    void encode(fnd::KeyedEncodingContainer& container) const;
};

struct AhoyEvent {
    // Never set by the worker.
    std::optional<fnd::UUID> id;
    std::string name;
    std::map<std::string, AnyEncodable> properties;
    fnd::Date time;

    void encode(fnd::KeyedEncodingContainer& container) const;
};

struct AhoyEventWrapper {
    fnd::UUID visitToken;
    fnd::UUID visitorToken;
    std::vector<AhoyEvent> events;

    void encode(fnd::KeyedEncodingContainer& container) const;
};

enum class AhoyEndpoint { visits, events };
// "/visits" or "/events".
std::string ahoyPath(AhoyEndpoint endpoint);

// Encodable values as they are; any other value as its text.
std::map<std::string, AnyEncodable> encodableProperties(const fnd::Any::Map& parameters);

// Sends analytics events to a server that speaks the Ahoy protocol: the visit first (once it has succeeded, every
// event of this worker belongs to it), then one request per event. Requests start on a serial background queue;
// outcomes come back on the main queue, and failures are printed. Called on the main thread.
class AhoyWorker : public AnalyticsWorker, public std::enable_shared_from_this<AhoyWorker> {
public:
    static constexpr const char* visitorTokenKey = "ahoy.currentVisitorToken";
    static constexpr const char* queueLabel = "Brivant.AhoyWorker.queue";

    // A new visit token; the stored visitor token, or a new one stored when there is none or it is no UUID.
    static std::shared_ptr<AhoyWorker> create(std::int64_t appId, std::optional<std::string> apiKey, fnd::URL baseURL,
                                              std::string platform, std::string appVersion, std::string osVersion,
                                              URLFormatter urlFormatter, std::shared_ptr<net::URLSession> urlSession,
                                              std::shared_ptr<fnd::UserDefaults> userDefaults);

    // None once the stored visitor token is gone or is no UUID.
    virtual std::optional<AhoyVisit> currentVisit() const;
    // Posts the visit, or waits for the post in flight; the completion hears whether it succeeded.
    virtual void logVisit(std::function<void(bool succeeded)> completion);
    void logEvent(const std::string& name, const std::optional<fnd::Any::Map>& parameters) override;

    const fnd::UUID& visitToken() const { return visitToken_; }
    const std::optional<fnd::Date>& visitLastUpdated() const { return visitLastUpdated_; }

protected:
    AhoyWorker(std::int64_t appId, std::optional<std::string> apiKey, fnd::URL baseURL, std::string platform,
               std::string appVersion, std::string osVersion, URLFormatter urlFormatter,
               std::shared_ptr<net::URLSession> urlSession, std::shared_ptr<fnd::UserDefaults> userDefaults);

private:
    using PostCompletion = std::function<void(std::expected<fnd::Data, fnd::Error>)>;

    std::optional<std::string> storedVisitorToken() const;
    // A body that cannot be encoded, or a URL that cannot be formed, fails without sending anything.
    template <class Body>
    void postAhoyBody(AhoyEndpoint endpoint, const Body& body, const AhoyVisit& visit, PostCompletion completion);
    void send(AhoyEndpoint endpoint, std::expected<fnd::Data, fnd::Error> body, const AhoyVisit& visit,
              PostCompletion completion);

    std::int64_t appId_;
    std::optional<std::string> apiKey_;
    fnd::URL baseURL_;
    std::string platform_;
    std::string appVersion_;
    std::string osVersion_;
    URLFormatter urlFormatter_;
    std::shared_ptr<net::URLSession> urlSession_;
    std::shared_ptr<fnd::UserDefaults> userDefaults_;
    fnd::UUID visitToken_;
    std::optional<fnd::Date> visitLastUpdated_;
    dispatch::Queue networkQueue_{queueLabel, dispatch::QoS::background};
    // Those waiting for the visit post in flight; none while no post is in flight.
    std::optional<std::vector<std::function<void(bool)>>> visitWaiters_;
};

} // namespace brivant
