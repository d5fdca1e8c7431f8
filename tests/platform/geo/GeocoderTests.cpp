/*
 * Tests address and location lookups against a scripted service that holds each request until the
 * test releases it with places or an error. The fixture installs the service as the shared one, a
 * geocoder files requests with it, and release only queues the answer. Completions run when the
 * main queue is drained, and an Answers object logs them in order. Cancelling and having no
 * service also answer through the completion, with an error code.
 */
#include "dispatch/MainLoop.h"
#include "geo/Geocoder.h"
#include "geo/LocationError.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

fnd::Placemark place(std::string name, fnd::Coordinate coordinate) {
    return {.coordinate = coordinate, .name = std::move(name)};
}

// What each completion heard, in the order they ran, as "<tag>: <names or error code>".
struct Answers {
    std::vector<std::string> lines;
    bool allOnMain = true;

    // The returned function keeps a pointer to this object, so Answers must outlive the queued
    // completions. Each test therefore drains the main queue itself; the drain in the fixture's
    // destructor comes after the test's locals are gone.
    geo::Geocoder::Completion completion(std::string tag) {
        return [this, tag](const geo::GeocodingResult& result) {
            // Once a completion has run off the main thread, the flag stays false.
            allOnMain = allOnMain && dispatch::isMainThread();
            std::string line = tag + ":";
            if (result) {
                for (const auto& placemark : *result) {
                    line += " " + placemark.name.value_or("?");
                }
            } else {
                line += " " + result.error().domain() + " " + std::to_string(result.error().code());
            }
            lines.push_back(line);
        };
    }
};

struct GeocoderTest : ::testing::Test {
    std::shared_ptr<geo::ScriptedGeocodingService> service = std::make_shared<geo::ScriptedGeocodingService>();
    GeocoderTest() { geo::GeocodingService::setShared(service); }
    ~GeocoderTest() override {
        // Drains first, so that leftover completions still run with the service in place and do
        // not leak into the next test.
        dispatch::drainMain();
        geo::GeocodingService::setShared(nullptr);
    }
};

TEST_F(GeocoderTest, AnswersInReleaseOrderAndCancels) {
    Answers answers;
    auto geocoder = geo::Geocoder::create();
    EXPECT_FALSE(geocoder->isGeocoding());
    geocoder->geocodeAddressString("1 Main St", answers.completion("address"));
    geocoder->reverseGeocodeLocation({.coordinate = {52.5, 13.4}}, answers.completion("location"));

    auto requests = service->pendingRequests();
    ASSERT_EQ(requests.size(), 2u);
    ASSERT_NE(requests[0].addressString(), nullptr);
    EXPECT_EQ(*requests[0].addressString(), "1 Main St");
    ASSERT_NE(requests[1].location(), nullptr);
    EXPECT_EQ(requests[1].location()->coordinate, (fnd::Coordinate{52.5, 13.4}));

    // The second request is released first, and its answer must arrive first: order follows
    // release, not submission.
    EXPECT_TRUE(
        service->release(requests[1].identifier, {place("Berlin", {52.5, 13.4}), place("Mitte", {52.5, 13.4})}));
    EXPECT_TRUE(service->release(requests[0].identifier, geo::LocationError::geocodeFoundNoResult));
    EXPECT_FALSE(service->release(requests[0].identifier, {})) << "answered twice";
    EXPECT_TRUE(answers.lines.empty()) << "answered off the main queue's turn";
    // A released request still counts as running until its completion has been called.
    EXPECT_TRUE(geocoder->isGeocoding());
    dispatch::drainMain();
    EXPECT_EQ(answers.lines, (std::vector<std::string>{"location: Berlin Mitte", "address: kCLErrorDomain 8"}));
    EXPECT_TRUE(answers.allOnMain);
    EXPECT_FALSE(geocoder->isGeocoding());

    // A cancelled request answers code 9 once, and the service stops holding it.
    geocoder->geocodeAddressString("Nowhere", answers.completion("cancelled"));
    // The identifier has to be taken before cancelling, because the service drops the request and
    // no longer lists it.
    const auto cancelled = service->pendingRequests().at(0).identifier;
    geocoder->cancelGeocode();
    EXPECT_TRUE(service->pendingRequests().empty());
    // A late answer finds no request, so the completion cannot run a second time; the total of 3
    // lines below confirms it.
    EXPECT_FALSE(service->release(cancelled, {place("Late", {})}));
    dispatch::drainMain();
    EXPECT_EQ(answers.lines.back(), "cancelled: kCLErrorDomain 9");
    EXPECT_EQ(answers.lines.size(), 3u);

    // Without a service nothing can be looked up, as without a network.
    geo::GeocodingService::setShared(nullptr);
    geocoder->geocodeAddressString("1 Main St", answers.completion("offline"));
    dispatch::drainMain();
    EXPECT_EQ(answers.lines.back(), "offline: kCLErrorDomain 2");
}

TEST_F(GeocoderTest, RequestOutlivesItsGeocoder) {
    Answers answers;
    // The geocoder is a temporary that nobody here owns after this statement. The request and its
    // completion must not depend on it.
    geo::Geocoder::create()->geocodeAddressString("Somewhere", answers.completion("orphan"));
    ASSERT_EQ(service->pendingRequests().size(), 1u);
    service->release(service->pendingRequests()[0].identifier, {place("Found", {1, 2})});
    dispatch::drainMain();
    EXPECT_EQ(answers.lines, std::vector<std::string>{"orphan: Found"});
}

} // namespace
