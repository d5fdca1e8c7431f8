/*
 * Listens for lists of changed locations and uploads the first entry of each non-empty list as
 * JSON. uploadLocation() settles the URL, the method, an optional credential and the body in turn,
 * then hands a task to the network service; if the URL, method or body cannot be had, it prints a
 * line and gives up before anything is sent. The service must be owned by a shared_ptr before
 * startListening(), because the subscription reaches it through a weak pointer that would
 * otherwise be empty and drop every list.
 */
#include "Shell/LocationUploadService.h"

#include "Network/HTTPMethod.h"
#include "Network/URLAsyncTask.h"
#include "foundation/Coding.h"
#include "foundation/DiagnosticsLog.h"
#include "foundation/UnicodeText.h"

#include <cmath>
#include <variant>

namespace brivant {

namespace {

void printLocationUploadLine(const std::string& line) {
    fnd::DiagnosticsLog::write(fnd::LogLevel::info, line);
}

// {"location": {"latitude", "longitude", "timestamp"}}.
struct LocationUploadBody {
    fnd::Location location;

    // The timestamp is handed over as it is and takes its text form from the encoder's date
    // strategy, so uploadLocation() has to set that strategy before encoding.
    void encode(fnd::KeyedEncodingContainer& container) const {
        container.encodeNested("location", [this](fnd::KeyedEncodingContainer& nested) {
            nested.encode("latitude", location.coordinate.latitude);
            nested.encode("longitude", location.coordinate.longitude);
            nested.encode("timestamp", location.timestamp);
        });
    }
};

// The same object written by hand, for when the encoder refuses the value.
std::expected<fnd::Data, std::string> serializeLocationByHand(const fnd::Location& location) {
    // JSON has no notation for NaN or infinity, so a latitude of NaN, for instance, ends here as
    // an error and no body is built.
    if (!std::isfinite(location.coordinate.latitude) || !std::isfinite(location.coordinate.longitude)) {
        return std::unexpected(std::string("Invalid number value in JSON write"));
    }
    // The timestamp is turned into ISO 8601 text by hand here, in step with the date strategy that
    // uploadLocation() sets on the encoder.
    fnd::Json body = {{"location",
                       {{"latitude", location.coordinate.latitude},
                        {"longitude", location.coordinate.longitude},
                        {"timestamp", fnd::iso8601String(location.timestamp)}}}};
    return fnd::dataFromString(body.dump());
}

} // namespace

LocationUploadService::LocationUploadService(LocationUploadServiceConfiguration config,
                                             std::shared_ptr<Session> session,
                                             std::shared_ptr<AsyncTaskService> networkService,
                                             std::shared_ptr<CredentialStoreProtocol> credentialStore,
                                             std::shared_ptr<EventService> eventService)
    : config_(std::move(config)), session_(std::move(session)), networkService_(std::move(networkService)),
      credentialStore_(std::move(credentialStore)), eventService_(std::move(eventService)) {}

void LocationUploadService::startListening() {
    // The service stores the subscription, so a strong pointer in the callback would form a cycle
    // and keep the service alive.
    std::weak_ptr<LocationUploadService> weak = weak_from_this();
    auto publisher = eventService_->publisher<LocationService::Locations>(Event::significantLocationChanges());
    // Keeping the cancellable keeps the subscription going. A second call replaces the stored one.
    locationUpdatesCancellable_ = publisher.subscribe(
        {[weak](const std::optional<LocationService::Locations>& locations) {
             auto service = weak.lock();
             // The list may be absent or empty, and front() on an empty vector is undefined, so
             // both cases are passed over.
             if (service && locations && !locations->empty()) {
                 service->uploadLocation(locations->front());
             }
         },
         [](const rx::Completion<fnd::Error>&) { printLocationUploadLine("Stopped updating locations"); }});
}

void LocationUploadService::uploadLocation(const fnd::Location& location) {
    auto url = session_->resolveURL(config_.url);
    if (!url) {
        printLocationUploadLine("Could not resolve location upload url");
        return;
    }
    // Upper-casing first lets a configured "post" and "POST" find the same method.
    auto method = fromRawValue(std::type_identity<HTTPMethod>(), fnd::mapCase(config_.method, fnd::CaseMapping::upper));
    if (!method) {
        printLocationUploadLine("Could not resolve location upload method");
        return;
    }
    std::optional<Credential> credential;
    // A credential is optional: with no store, or nothing retrieved from it, the upload goes ahead
    // with an empty one.
    if (credentialStore_) {
        if (auto stored = credentialStore_->retrieveCredential(CredentialType::token, false)) {
            credential = *stored;
        }
    }

    fnd::JSONEncoder encoder;
    encoder.dateEncodingStrategy = fnd::DateCodingStrategy::iso8601;
    std::optional<fnd::Data> body;
    if (auto encoded = encoder.encode(LocationUploadBody{location})) {
        body = std::move(*encoded);
    } else {
        printLocationUploadLine("Failed to parse locations with Encodable: " +
                                encoded.error().toError().localizedDescription());
        // Second attempt, made only after the encoder has failed. If this fails too there is no
        // body to send, so the upload stops.
        auto byHand = serializeLocationByHand(location);
        if (!byHand) {
            printLocationUploadLine("Failed to parse locations with JSONSerialization: " + byHand.error());
            return;
        }
        body = std::move(*byHand);
    }

    // The response content is not used: the parser ignores its data and always returns an empty
    // success value.
    auto task = URLAsyncTask<std::monostate>::build(
        std::move(*url), *method, std::move(body), session_, credential, {{"Content-Type", "application/json"}}, false,
        [](const fnd::Data&) -> TaskResult<std::monostate> { return std::monostate{}; });
    // The completion captures nothing from the service, so it can still run after the service has
    // been destroyed.
    networkService_->perform(task, session_, [](TaskResult<std::monostate> result) {
        if (result) {
            printLocationUploadLine("Successfully uploaded locations");
        } else {
            printLocationUploadLine("Failed to upload locations: " + result.error().localizedDescription());
        }
    });
}

} // namespace brivant
