/*
 * Reports visits and events to an Ahoy analytics server as JSON posts. An event needs a visit that
 * was logged successfully, so until visitLastUpdated_ is set logEvent goes through logVisit and
 * runs again once that succeeds. Both pass their body to postAhoyBody, which encodes it, and on to
 * send, which builds the request and brings the outcome back on the main queue. The visitor token
 * lives in the user defaults and is read again for each visit or event.
 */
#include "Shell/AhoyWorker.h"

#include "Network/ResponseHelpers.h"
#include "foundation/DebugPrinting.h"
#include "net/URLRequest.h"

#include <utility>

namespace brivant {

void encode(fnd::Encoder& encoder, const AnyEncodable& value) {
    // A value without a writer is written as null rather than called.
    if (value.write) {
        value.write(encoder);
    } else {
        encoder.encodeNil();
    }
}

namespace {

// Declared ahead because this function and ahoyEncodable call each other for nested lists and
// maps.
void writeAhoyValue(fnd::Encoder& encoder, const fnd::Any& value);

// The closure holds the value itself, so the result does not depend on the map or list it was
// taken from; nothing is written until an encoder runs it.
AnyEncodable ahoyEncodable(fnd::Any value) {
    return AnyEncodable{[value = std::move(value)](fnd::Encoder& encoder) { writeAhoyValue(encoder, value); }};
}

// Only called for values that report themselves encodable: native values first, then the objects that bridge.
void writeAhoyValue(fnd::Encoder& encoder, const fnd::Any& value) {
    if (auto* list = value.getIf<fnd::Any::List>()) {
        std::vector<AnyEncodable> elements;
        for (const auto& element : *list) {
            elements.push_back(ahoyEncodable(element));
        }
        encoder.encode(elements);
    } else if (auto* map = value.getIf<fnd::Any::Map>()) {
        std::map<std::string, AnyEncodable> entries;
        for (const auto& [key, element] : *map) {
            entries.emplace(key, ahoyEncodable(element));
        }
        encoder.encode(entries);
    } else if (auto* flag = value.getIf<bool>()) {
        encoder.encode(*flag);
    } else if (auto* integer = value.getIf<std::int64_t>()) {
        encoder.encode(*integer);
    } else if (auto* number = value.getIf<double>()) {
        encoder.encode(*number);
    } else if (auto* single = value.getIf<float>()) {
        // Widening keeps the float's exact value, so 0.1f goes out as roughly 0.100000001 and not
        // as 0.1.
        encoder.encode(static_cast<double>(*single));
    } else if (auto* text = value.getIf<std::string>()) {
        encoder.encode(*text);
    } else if (auto* date = value.getIf<fnd::Date>()) {
        encoder.encode(*date);
    } else if (auto boxedFlag = value.as<bool>()) {
        // The order of these casts matters: an object that casts to both a bool and a number is
        // written as a bool, and one that casts to both an integer and a double as an integer.
        encoder.encode(*boxedFlag);
    } else if (auto boxedInteger = value.as<std::int64_t>()) {
        encoder.encode(*boxedInteger);
    } else if (auto boxedNumber = value.as<double>()) {
        encoder.encode(*boxedNumber);
    } else if (auto boxedText = value.as<std::string>()) {
        encoder.encode(*boxedText);
    } else if (auto boxedDate = value.as<fnd::Date>()) {
        encoder.encode(*boxedDate);
    } else {
        // A value that fits none of the cases keeps its place in the list or its key in the map,
        // as null.
        encoder.encodeNil();
    }
}

// The encode methods below name their fields in camel case; this strategy turns "visitToken" into
// "visit_token". Dates become ISO 8601 texts.
fnd::JSONEncoder ahoyEncoder() {
    fnd::JSONEncoder encoder;
    encoder.keyEncodingStrategy = fnd::KeyCodingStrategy::snakeCase;
    encoder.dateEncodingStrategy = fnd::DateCodingStrategy::iso8601;
    return encoder;
}

} // namespace

std::map<std::string, AnyEncodable> encodableProperties(const fnd::Any::Map& parameters) {
    std::map<std::string, AnyEncodable> properties;
    for (const auto& [key, value] : parameters) {
        if (value.isEncodable()) {
            properties.emplace(key, ahoyEncodable(value));
        } else {
            // A value that cannot be encoded is not dropped but sent as text: its string form, or
            // its debug description when it has none. The description is computed in either case,
            // since value_or takes it as an argument.
            properties.emplace(key,
                               ahoyEncodable(fnd::Any(value.stringValue().value_or(fnd::debugDescription(value)))));
        }
    }
    return properties;
}

std::string ahoyPath(AhoyEndpoint endpoint) {
    return endpoint == AhoyEndpoint::visits ? "/visits" : "/events";
}

void AhoyVisit::encode(fnd::KeyedEncodingContainer& container) const {
    container.encode("appId", appId);
    container.encode("visitToken", visitToken.uuidString());
    container.encode("visitorToken", visitorToken.uuidString());
    container.encode("platform", platform);
    container.encode("appVersion", appVersion);
    container.encode("osVersion", osVersion);
}

void AhoyEvent::encode(fnd::KeyedEncodingContainer& container) const {
    // The key is left out rather than written as null when there is no id, as in the events
    // logEvent makes.
    if (id) {
        container.encode("id", id->uuidString());
    }
    container.encode("name", name);
    container.encode("properties", properties);
    container.encode("time", time);
}

// The tokens are written once for the whole list, so all events in one wrapper belong to the same
// visit and visitor.
void AhoyEventWrapper::encode(fnd::KeyedEncodingContainer& container) const {
    container.encode("visitToken", visitToken.uuidString());
    container.encode("visitorToken", visitorToken.uuidString());
    container.encode("events", events);
}

std::shared_ptr<AhoyWorker> AhoyWorker::create(std::int64_t appId, std::optional<std::string> apiKey, fnd::URL baseURL,
                                               std::string platform, std::string appVersion, std::string osVersion,
                                               URLFormatter urlFormatter, std::shared_ptr<net::URLSession> urlSession,
                                               std::shared_ptr<fnd::UserDefaults> userDefaults) {
    // The worker has to be owned by a shared pointer: logVisit and logEvent use weak_from_this,
    // which would be empty otherwise, and their replies would then be ignored.
    return std::shared_ptr<AhoyWorker>(
        new AhoyWorker(appId, std::move(apiKey), std::move(baseURL), std::move(platform), std::move(appVersion),
                       std::move(osVersion), std::move(urlFormatter), std::move(urlSession), std::move(userDefaults)));
}

AhoyWorker::AhoyWorker(std::int64_t appId, std::optional<std::string> apiKey, fnd::URL baseURL, std::string platform,
                       std::string appVersion, std::string osVersion, URLFormatter urlFormatter,
                       std::shared_ptr<net::URLSession> urlSession, std::shared_ptr<fnd::UserDefaults> userDefaults)
    : appId_(appId), apiKey_(std::move(apiKey)), baseURL_(std::move(baseURL)), platform_(std::move(platform)),
      appVersion_(std::move(appVersion)), osVersion_(std::move(osVersion)), urlFormatter_(std::move(urlFormatter)),
      urlSession_(std::move(urlSession)), userDefaults_(std::move(userDefaults)) {
    auto stored = storedVisitorToken();
    // A stored token that parses is kept, so later workers on the same defaults report the same
    // visitor. A missing or unreadable one is replaced.
    if (!stored || !fnd::UUID::fromString(*stored)) {
        userDefaults_->set(visitorTokenKey, fnd::Json(fnd::UUID().uuidString()));
    }
}

std::optional<std::string> AhoyWorker::storedVisitorToken() const {
    return userDefaults_->stringForKey(visitorTokenKey);
}

std::optional<AhoyVisit> AhoyWorker::currentVisit() const {
    auto stored = storedVisitorToken();
    auto visitor = stored ? fnd::UUID::fromString(*stored) : std::nullopt;
    // The token can have been removed or changed since construction. Without a valid one logVisit
    // reports failure and logEvent drops the event.
    if (!visitor) {
        return std::nullopt;
    }
    return AhoyVisit{appId_, visitToken_, *visitor, platform_, appVersion_, osVersion_};
}

void AhoyWorker::logVisit(std::function<void(bool succeeded)> completion) {
    auto visit = currentVisit();
    if (!visit) {
        // This completion runs before logVisit returns, whereas the ones put on the waiting list
        // run later, from the post's reply.
        completion(false);
        return;
    }
    // A list that is set means a visit post is under way, and further callers join it. Three
    // events logged before the first visit is answered make three waiters but one visit post,
    // followed by three event posts if it succeeds.
    if (visitWaiters_) {
        visitWaiters_->push_back(std::move(completion));
        return;
    }
    visitWaiters_.emplace();
    visitWaiters_->push_back(std::move(completion));
    // The pending post does not keep the worker alive. If the worker is gone when the reply comes,
    // its waiting list went with it and those completions are not called.
    std::weak_ptr<AhoyWorker> weak = weak_from_this();
    postAhoyBody(AhoyEndpoint::visits, *visit, *visit, [weak](std::expected<fnd::Data, fnd::Error> result) {
        if (!result) {
            fnd::debugPrint("Error logging Ahoy visit: " + result.error().localizedDescription());
        }
        auto worker = weak.lock();
        if (!worker) {
            return;
        }
        auto waiters = std::move(worker->visitWaiters_).value_or(std::vector<std::function<void(bool)>>{});
        // Moving from an optional leaves it set, so it must be cleared, or the next logVisit would
        // wait for a post that is already over. Doing so before the loop also lets a waiter start
        // a new visit without touching the list being walked.
        worker->visitWaiters_.reset();
        if (result) {
            // Must be set before the waiters run: those from logEvent call logEvent again, which
            // would otherwise ask for another visit. After a failure it stays as it was, so a
            // later event tries the visit again.
            worker->visitLastUpdated_ = fnd::Date::now();
        }
        for (const auto& waiter : waiters) {
            waiter(result.has_value());
        }
    });
}

void AhoyWorker::logEvent(const std::string& name, const std::optional<fnd::Any::Map>& parameters) {
    auto visit = currentVisit();
    if (!visit) {
        return;
    }
    if (!visitLastUpdated_) {
        std::weak_ptr<AhoyWorker> weak = weak_from_this();
        // Name and parameters are copied into the waiter because the caller's references may be
        // gone by the time the visit is answered. If the visit fails, the event is dropped.
        logVisit([weak, name, parameters](bool succeeded) {
            if (auto worker = weak.lock(); worker && succeeded) {
                worker->logEvent(name, parameters);
            }
        });
        return;
    }
    auto properties = encodableProperties(parameters.value_or(fnd::Any::Map{}));
    // The worker's own app id replaces a parameter of the same name; a plain insert would keep the
    // caller's.
    properties.insert_or_assign("app_id", ahoyEncodable(fnd::Any(appId_)));
    AhoyEventWrapper wrapper{visit->visitToken,
                             visit->visitorToken,
                             {AhoyEvent{std::nullopt, name, std::move(properties), fnd::Date::now()}}};
    std::weak_ptr<AhoyWorker> weak = weak_from_this();
    postAhoyBody(AhoyEndpoint::events, wrapper, *visit, [weak](std::expected<fnd::Data, fnd::Error> result) {
        // A failed event is only printed; it is not sent again, and the time of the last update
        // stays unchanged.
        if (!result) {
            fnd::debugPrint("Error logging Ahoy event: " + result.error().localizedDescription());
            return;
        }
        if (auto worker = weak.lock()) {
            worker->visitLastUpdated_ = fnd::Date::now();
        }
    });
}

template <class Body>
void AhoyWorker::postAhoyBody(AhoyEndpoint endpoint, const Body& body, const AhoyVisit& visit,
                              PostCompletion completion) {
    auto encoded = ahoyEncoder().encode(body);
    if (!encoded) {
        // The encoding error goes through send as well, so that it reaches the completion the same
        // way as a network error.
        send(endpoint, std::unexpected(encoded.error().toError()), visit, std::move(completion));
        return;
    }
    send(endpoint, std::move(*encoded), visit, std::move(completion));
}

void AhoyWorker::send(AhoyEndpoint endpoint, std::expected<fnd::Data, fnd::Error> body, const AhoyVisit& visit,
                      PostCompletion completion) {
    // Each outcome goes through here, even a failure found at once, so the completion runs on the
    // main queue and not inside the call to send.
    auto deliver = [completion](std::expected<fnd::Data, fnd::Error> result) {
        dispatch::Queue::main().async([completion, result = std::move(result)] { completion(result); });
    };
    // A body that cannot be encoded fails the post: an empty one would be taken for the visit or the event.
    if (!body) {
        deliver(std::unexpected(body.error()));
        return;
    }
    // The path has no placeholders, so no content provider is needed.
    auto url = urlFormatter_.parse(baseURL_, ahoyPath(endpoint), nullptr);
    if (!url) {
        deliver(std::unexpected(fnd::Error::described(fnd::URLError::domain, fnd::URLError::badURL,
                                                      "No analytics URL can be made of " + baseURL_.absoluteString() +
                                                          " and " + ahoyPath(endpoint))));
        return;
    }
    net::URLRequest request(*url);
    request.setHTTPMethod("POST");
    // The headers repeat the tokens of the visit passed in, which the body was also built from, so
    // the two agree even if the stored token changes meanwhile.
    std::map<std::string, std::string> headers{{"Content-Type", "application/json"},
                                               {"Ahoy-Visit", visit.visitToken.uuidString()},
                                               {"Ahoy-Visitor", visit.visitorToken.uuidString()}};
    if (apiKey_) {
        headers["Authorization"] = "Bearer " + *apiKey_;
    }
    request.setAllHTTPHeaderFields(headers);
    request.setHTTPBody(std::move(*body));
    // The closure holds the session, the request and the queue but not the worker, so a post
    // already handed over goes on without it.
    networkQueue_.async([session = urlSession_, request = std::move(request), queue = networkQueue_, deliver] {
        auto task = session->dataTask(request, queue, [deliver](net::DataTaskResult result) {
            if (!result) {
                deliver(std::unexpected(result.error()));
                return;
            }
            // A reply that arrived is not yet a success: the result of the status check is what
            // the completion gets.
            deliver(validateHTTPStatus(std::move(result->data), result->response));
        });
        task->resume();
    });
}

} // namespace brivant
