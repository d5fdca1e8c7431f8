/*
 * Tests a view that turns typed text, a long press on a map or the device position into a location
 * answer. Nothing here reaches a real service: geocoding requests wait in a scripted service until
 * a test releases them, device positions come from a script, and the clock is moved by hand. An
 * input mostly runs from the view to a pending request, through the test's answer or fail, and
 * back over the main loop to the stored answer, the map and the delegate. The recorder's log fixes
 * the order of callbacks. Later tests cover clearing, authorisation, the two layouts and the
 * rendered pictures.
 */
#include "Pollaris/Common/Model/PLQAnswerFormat.h"
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQLocation.h"
#include "Pollaris/Common/Views/PLQLocationSelectionView.h"
#include "ViewsTestSupport.h"
#include "dispatch/Clock.h"
#include "dispatch/MainLoop.h"
#include "foundation/Null.h"
#include "foundation/Number.h"
#include "geo/Annotation.h"
#include "geo/GeocodingService.h"
#include "geo/LocationError.h"
#include "geo/LocationScript.h"
#include "ui/Touch.h"
#include "ui/TouchDelivery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

using pollaris::PLQLocation;
using View = pollaris::PLQLocationSelectionView;
using Log = std::vector<std::string>;

// Writes one string per callback, so a single comparison checks kind, number and order. A failure
// also carries its title and message.
struct LocationSelectionRecorder : pollaris::PLQLocationSelectionViewDelegate {
    Log log;
    std::vector<fnd::Id> answers;

    void locationSelectionViewDidChange(View& view) override {
        log.push_back("change");
        answers.push_back(view.answer());
    }
    void locationSelectionViewDidFailWithErrorTitle(View& view, const std::string& title,
                                                    const std::string& message) override {
        (void)view;
        log.push_back("fail " + title + " | " + message);
    }
    void locationSelectionViewDidBeginEditing(View& view) override {
        (void)view;
        log.push_back("begin");
    }
    void locationSelectionViewDidEndEditing(View& view) override {
        (void)view;
        log.push_back("end");
    }
    void locationSelectionViewNeedsResize(View& view) override {
        (void)view;
        log.push_back("resize");
    }
};

const fnd::PostalAddress osloAddress{
    .street = "Karl Johans gate 1", .city = "Oslo", .postalCode = "0154", .country = "Norway"};

// Complete on purpose: region and address are both there, so a lookup answered with it gives a
// location that lacks nothing.
fnd::Placemark osloPlacemark(double radius = 80) {
    return {.coordinate = fnd::Coordinate{59.9111, 10.7503},
            .name = "Karl Johans gate 1",
            .region = fnd::CircularRegion{{59.9111, 10.7503}, radius, "oslo"},
            .postalAddress = osloAddress};
}

// Has region, user input and postal address. With all three the view takes the location at once;
// if one is missing it asks the geocoder first.
std::shared_ptr<PLQLocation> completeOslo(std::string userInput = "Karl Johans gate 1, Oslo") {
    return PLQLocation::create({59.9111, 10.7503}, fnd::CircularRegion{{59.9111, 10.7503}, 50, "oslo"},
                               std::move(userInput), osloAddress);
}

// Gives null for a missing answer as well as for one of another type, so callers assert the result
// before they use it.
std::shared_ptr<PLQLocation> locationOf(const fnd::Id& answer) {
    return std::dynamic_pointer_cast<PLQLocation>(answer);
}

// Tells two empty states apart: a null pointer is a view without an answer, an fnd::Null object is
// an answer that was looked for or cleared and came out empty.
bool isNullAnswer(const fnd::Id& answer) {
    return answer && dynamic_cast<const fnd::Null*>(answer.get()) != nullptr;
}

// The fixture bears the name of the class under test, which is why the view is reached through the
// alias View.
struct PLQLocationSelectionView : ::testing::Test {
    dispatch::ManualClock clock;
    dispatch::ClockOverride useClock{clock};
    std::shared_ptr<geo::ScriptedGeocodingService> geocoding = std::make_shared<geo::ScriptedGeocodingService>();
    std::shared_ptr<uitest::TestWindow> window = std::make_shared<uitest::TestWindow>(ui::Rect{0, 0, 375, 400});
    std::shared_ptr<LocationSelectionRecorder> recorder = std::make_shared<LocationSelectionRecorder>();
    std::shared_ptr<View> view;

    PLQLocationSelectionView() {
        geo::LocationScript::reset();
        // The scripted service must be in place before a test creates its view, so that the
        // lookups end up in it.
        geo::GeocodingService::setShared(geocoding);
    }
    ~PLQLocationSelectionView() override {
        // The order matters: the view goes first, then the main loop runs what it still had
        // queued, and the service and script are reset last. The clock override is a member and
        // therefore still holds during all this.
        view.reset();
        dispatch::drainMain();
        geo::GeocodingService::setShared(nullptr);
        geo::LocationScript::reset();
    }

    void make(bool formMode = false, bool useCurrentLocation = false) {
        view = View::create(formMode, useCurrentLocation, 16);
        view->setDelegate(recorder);
        // The view sets its own height through its intrinsic size; 16 above is the leading margin
        // that the form layout test finds again.
        view->setFrame({0, 0, 375, view->intrinsicContentSize().height});
        // A second call replaces the pointer but does not take the former view out of the window.
        window->addSubview(view);
        window->layoutIfNeeded();
    }

    std::vector<geo::GeocodingRequest> pending() const { return geocoding->pendingRequests(); }

    void answer(const geo::GeocodingRequest& request, std::vector<fnd::Placemark> placemarks) {
        // A failed assertion leaves this helper, not the calling test, so the checks after the
        // call still run.
        ASSERT_TRUE(geocoding->release(request.identifier, std::move(placemarks)));
        // The result comes back through the main loop; without draining it the view would not yet
        // have stored an answer.
        dispatch::drainMain();
    }
    void fail(const geo::GeocodingRequest& request, long code) {
        // A number in place of the placemarks makes the request fail with that code.
        ASSERT_TRUE(geocoding->release(request.identifier, code));
        dispatch::drainMain();
    }

    void type(const std::string& text) {
        // One insertion per character, as a keyboard would do it. It goes byte by byte, so the
        // text has to be ASCII; a longer UTF-8 character would be torn apart.
        for (char c : text) {
            view->textField()->insertText(std::string(1, c));
        }
    }
};

TEST_F(PLQLocationSelectionView, AnAnswerThatIsNoLocationLeavesTheViewUnansweredAndLooksForTheDevice) {
    // The position is scripted before the view exists, so it is already known when the view begins
    // to look for the device.
    geo::LocationScript::deliverLocations({{.coordinate = {48.137, 11.575}}});
    make(false, true);
    view->setAnswer(fnd::Number::integer(3));
    // A number is no location, so the view stays at the null pointer, not at the fnd::Null of a
    // cleared answer, and still reports one change.
    EXPECT_EQ(view->answer(), nullptr);
    EXPECT_EQ(recorder->log, Log{"change"});
    EXPECT_TRUE(view->mapView()->showsUserLocation());
    dispatch::drainMain();
    auto requests = pending();
    ASSERT_EQ(requests.size(), 1u) << "the known position is named";
    ASSERT_NE(requests[0].location(), nullptr);
    EXPECT_EQ(requests[0].location()->coordinate, (fnd::Coordinate{48.137, 11.575}));

    answer(requests[0], {{.coordinate = fnd::Coordinate{48.137, 11.575}, .postalAddress = osloAddress}});
    auto stored = locationOf(view->answer());
    ASSERT_TRUE(stored);
    // The placemark came from a position and not from typed text, so the formatted address becomes
    // the user input.
    EXPECT_EQ(stored->userInput(), "Karl Johans gate 1\n0154 Oslo\nNorway") << "the address line";
    EXPECT_EQ(view->enteredLocation(), "Karl Johans gate 1\n0154 Oslo\nNorway");

    // Without use-current-location nothing is looked up.
    recorder->log.clear();
    make(false, false);
    view->setAnswer(fnd::makeString("Oslo"));
    dispatch::drainMain();
    EXPECT_TRUE(pending().empty());
    EXPECT_FALSE(view->mapView()->showsUserLocation());
}

TEST_F(PLQLocationSelectionView, ACompleteLocationShowsItsTextOnePinAndAtLeast200Metres) {
    make();
    view->setAnswer(completeOslo());
    EXPECT_EQ(recorder->log, Log{"change"});
    // Nothing is missing from this location, so the change is reported at once and no request is
    // made.
    EXPECT_TRUE(pending().empty());
    EXPECT_EQ(view->enteredLocation(), "Karl Johans gate 1, Oslo");
    ASSERT_EQ(view->mapView()->annotations().size(), 1u);
    auto pin = std::dynamic_pointer_cast<geo::MapPlacemark>(view->mapView()->annotations()[0]);
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->placemark().postalAddress, osloAddress);
    // The distance is the larger of the region's radius and 200: 50 becomes 200, while 900 below
    // stays 900.
    EXPECT_EQ(view->mapView()->region(), geo::CoordinateRegion::withDistance({59.9111, 10.7503}, 200, 200))
        << "a 50 m region is widened to 200 m";

    // A wider region keeps its own size.
    view->setAnswer(PLQLocation::create({1, 2}, fnd::CircularRegion{{1, 2.5}, 900, ""}, "Wide", osloAddress));
    EXPECT_EQ(view->mapView()->region(), geo::CoordinateRegion::withDistance({1, 2.5}, 900, 900))
        << "centred on the region, its own size";
    EXPECT_EQ(view->mapView()->annotations().size(), 1u);
}

TEST_F(PLQLocationSelectionView, AnIncompleteLocationWaitsForReverseGeocoding) {
    make();
    struct {
        const char* name;
        std::shared_ptr<PLQLocation> location;
        std::string expectedInput;
    } cases[] = {
        {"no postal address",
         PLQLocation::create({59.9, 10.7}, fnd::CircularRegion{{59.9, 10.7}, 10, ""}, "My office", std::nullopt),
         "My office"},
        {"no region", PLQLocation::create({59.9, 10.7}, std::nullopt, "Home", osloAddress), "Home"},
        {"no user input",
         PLQLocation::create({59.9, 10.7}, fnd::CircularRegion{{59.9, 10.7}, 10, ""}, std::nullopt, osloAddress),
         "Karl Johans gate 1\n0154 Oslo\nNorway"},
    };
    for (const auto& entry : cases) {
        recorder->log.clear();
        // A marker text: as long as the lookup is open, the field must keep it and no change may
        // be reported.
        view->textField()->setText("before");
        view->setAnswer(entry.location);
        EXPECT_TRUE(recorder->log.empty()) << entry.name;
        EXPECT_EQ(view->enteredLocation(), "before") << entry.name;
        auto requests = pending();
        ASSERT_EQ(requests.size(), 1u) << entry.name;
        ASSERT_NE(requests[0].location(), nullptr);
        EXPECT_EQ(requests[0].location()->coordinate, (fnd::Coordinate{59.9, 10.7}));
        // Two placemarks, the first without an address: Oslo's address in the result proves that
        // the last one is used.
        answer(requests[0], {{.name = "first"}, osloPlacemark()});
        EXPECT_EQ(recorder->log, Log{"change"}) << entry.name;
        auto stored = locationOf(view->answer());
        ASSERT_TRUE(stored) << entry.name;
        // Text that came with the location wins over the address; the address fills in just where
        // there was none.
        EXPECT_EQ(stored->userInput(), entry.expectedInput) << entry.name;
        EXPECT_EQ(stored->postalAddress(), osloAddress) << "from the last placemark";
        EXPECT_EQ(view->enteredLocation(), entry.expectedInput);
        // The completed location is stored without being looked up again; otherwise each answer
        // would start the next request.
        EXPECT_TRUE(pending().empty()) << entry.name;
    }
}

TEST_F(PLQLocationSelectionView, APressOfOneSecondDropsAPinThatThePlacemarkReplaces) {
    make();
    ui::TouchDelivery touches(window);
    const ui::Point inMap{280, 100};
    // Makes sure that the point lies on the map and not on the text field or another view above
    // it.
    ASSERT_EQ(window->hitTest(inMap), view->mapView());

    auto touch = touches.touchDown(inMap);
    // 10 ms short of the one second needed. The 2 s after the lift show that the lifted finger
    // does not go on counting.
    clock.advance(std::chrono::milliseconds(990));
    touches.touchUp(touch);
    clock.advance(2s);
    EXPECT_TRUE(view->mapView()->annotations().empty());
    EXPECT_TRUE(recorder->log.empty());

    touch = touches.touchDown(inMap);
    // The finger is still down here: the press counts when the second is full, not when it is
    // lifted.
    clock.advance(1s);
    ASSERT_EQ(view->mapView()->annotations().size(), 1u) << "the pin drops at once";
    auto pin = view->mapView()->annotations()[0];
    EXPECT_TRUE(std::dynamic_pointer_cast<geo::PointAnnotation>(pin));
    auto pressed = view->mapView()->convertToCoordinate(inMap, window);
    EXPECT_NEAR(pin->coordinate().latitude, pressed.latitude, 1e-9);
    EXPECT_NEAR(pin->coordinate().longitude, pressed.longitude, 1e-9);
    touches.touchUp(touch);
    // The pin is just a sign that the press was taken. The answer and its change wait for the
    // placemark.
    EXPECT_TRUE(recorder->log.empty());
    auto requests = pending();
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_NE(requests[0].location(), nullptr);
    EXPECT_NEAR(requests[0].location()->coordinate.longitude, pressed.longitude, 1e-9);

    answer(requests[0], {osloPlacemark()});
    EXPECT_EQ(recorder->log, Log{"change"});
    ASSERT_EQ(view->mapView()->annotations().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<geo::MapPlacemark>(view->mapView()->annotations()[0]))
        << "the placemark replaced the pin";
}

TEST_F(PLQLocationSelectionView, TypingAfterAnAnswerClearsItAndEmptyEndStoresNullWithoutARequest) {
    make();
    view->setAnswer(completeOslo());
    recorder->log.clear();
    ASSERT_TRUE(view->becomeFirstResponder());
    EXPECT_TRUE(view->isFirstResponder());
    type("x");
    // One typed character is enough to make the old answer invalid, since the text no longer
    // belongs to it. The map keeps its pin until editing ends.
    EXPECT_TRUE(isNullAnswer(view->answer()));
    EXPECT_EQ(recorder->log, (Log{"begin", "change"}));
    EXPECT_EQ(view->mapView()->annotations().size(), 1u) << "the pin stays";
    EXPECT_EQ(view->enteredLocation(), "Karl Johans gate 1, Oslox");
    type("y");
    EXPECT_EQ(recorder->log.size(), 2u) << "an empty answer is not cleared again";

    view->textField()->setText("");
    recorder->log.clear();
    EXPECT_TRUE(view->resignFirstResponder());
    EXPECT_FALSE(view->isFirstResponder());
    // The change comes before the end, so a delegate told that editing is over finds the new
    // answer already in place.
    EXPECT_EQ(recorder->log, (Log{"change", "end"}));
    EXPECT_TRUE(isNullAnswer(view->answer()));
    EXPECT_TRUE(pending().empty());
    EXPECT_TRUE(view->mapView()->annotations().empty());
}

TEST_F(PLQLocationSelectionView, ReturnLooksUpOnceAndTheNewestRequestDecides) {
    make();
    ASSERT_TRUE(view->becomeFirstResponder());
    type("Oslo");
    // Return also takes the focus away, and losing it would by itself start a lookup of the text.
    // The two must not add up to two requests.
    EXPECT_TRUE(view->textField()->returnKeyPressed());
    EXPECT_FALSE(view->isFirstResponder());
    auto requests = pending();
    ASSERT_EQ(requests.size(), 1u) << "Return starts exactly one lookup";
    // A request carries either a text or a position; typed text leads to the former.
    ASSERT_NE(requests[0].addressString(), nullptr);
    EXPECT_EQ(*requests[0].addressString(), "Oslo");
    EXPECT_EQ(recorder->log, (Log{"begin", "end"}));

    // A second lookup overtakes the first: the older answer, arriving last, is dropped.
    ASSERT_TRUE(view->becomeFirstResponder());
    view->textField()->setText("Bergen");
    ASSERT_TRUE(view->resignFirstResponder());
    requests = pending();
    ASSERT_EQ(requests.size(), 2u);
    // Released in reverse order: the newer answer first, then the older. Oslo must not overwrite
    // Bergen, and just one change is logged.
    answer(requests[1], {{.coordinate = fnd::Coordinate{60.39, 5.32}, .name = "Bergen"}});
    answer(requests[0], {osloPlacemark()});
    auto stored = locationOf(view->answer());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->userInput(), "Bergen");
    EXPECT_EQ(stored->coordinate(), (fnd::Coordinate{60.39, 5.32}));
    EXPECT_EQ(view->enteredLocation(), "Bergen");
    EXPECT_EQ(std::count(recorder->log.begin(), recorder->log.end(), "change"), 1);

    // The Bergen placemark had neither region nor address: kept as it is, no further lookup.
    EXPECT_TRUE(pending().empty());
    EXPECT_EQ(view->mapView()->annotations().size(), 1u);
    // Without a region in the placemark, the map centres on its coordinate with the smallest size
    // of 200 m.
    EXPECT_EQ(view->mapView()->region(), geo::CoordinateRegion::withDistance({60.39, 5.32}, 200, 200));
}

TEST_F(PLQLocationSelectionView, AnAnswerWithoutPlacemarksStoresTheNullValue) {
    make();
    view->setAnswer(completeOslo());
    view->textField()->setText("Atlantis");
    ASSERT_TRUE(view->becomeFirstResponder());
    ASSERT_TRUE(view->resignFirstResponder());
    answer(pending().at(0), {});
    EXPECT_TRUE(isNullAnswer(view->answer()));
    EXPECT_TRUE(view->mapView()->annotations().empty());
    // The text stays in the field although nothing was found, so it can be corrected rather than
    // typed again.
    EXPECT_EQ(view->enteredLocation(), "Atlantis");
}

TEST_F(PLQLocationSelectionView, FailuresReportTheirMessagesAndStoreTheNullValue) {
    const std::string title = pollaris::PLQLocalizedString("LOCATION_ERROR_TITLE");
    const char* unknown = "LOCATION_ERROR_MESSAGE_LOCATION_UNKNOWN";
    const char* denied = "LOCATION_ERROR_MESSAGE_DENIED";
    const char* geocode = "LOCATION_ERROR_GEOCODE";
    // The index is the error code. A null entry, as at 5, 6, 7 and 11, means that no message is
    // shown; the answer still becomes null.
    const char* cases[] = {
        unknown, denied, "LOCATION_ERROR_GEOCODE_NETWORK", unknown, denied, nullptr, nullptr, nullptr, geocode, geocode,
        geocode, nullptr};
    EXPECT_NE(title, "LOCATION_ERROR_TITLE") << "the bundle has the text";
    make();
    // Taken before the first location is set, because a failure leads back to this region.
    const auto initial = view->mapView()->region();
    // Runs one past the twelve entries, so 12 stands for a code outside the table; it is treated
    // like a null entry.
    for (long code = 0; code <= 12; ++code) {
        const char* key = code < 12 ? cases[code] : nullptr;
        view->setAnswer(completeOslo());
        recorder->log.clear();
        view->textField()->setText("Somewhere");
        ASSERT_TRUE(view->becomeFirstResponder());
        ASSERT_TRUE(view->resignFirstResponder());
        // Drops what editing itself logged, so that the expected log holds just the effect of the
        // failure.
        recorder->log.clear();
        fail(pending().at(0), code);
        Log expected;
        if (key) {
            // An untranslated key would come back as itself and make the comparison below pass
            // without any real text.
            EXPECT_NE(pollaris::PLQLocalizedString(key), key);
            expected.push_back("fail " + title + " | " + pollaris::PLQLocalizedString(key));
        }
        // The failure is reported first and the change second.
        expected.push_back("change");
        EXPECT_EQ(recorder->log, expected) << "code " << code;
        EXPECT_TRUE(isNullAnswer(view->answer())) << "code " << code;
        EXPECT_EQ(view->enteredLocation(), "Somewhere");
        EXPECT_TRUE(view->mapView()->annotations().empty());
        EXPECT_EQ(view->mapView()->region(), initial) << "back to the initial region";
    }
}

TEST_F(PLQLocationSelectionView, TheClearButtonReturnsToTheInitialRegionOnlyOnceOneWasLeft) {
    make();
    auto clear = [&] {
        // The field has to be in editing, as it is when a user presses its clear button.
        ASSERT_TRUE(view->becomeFirstResponder());
        view->textField()->setText("text");
        ASSERT_TRUE(view->textField()->clearByUser());
    };
    // Moves the map before any location was set. The first clear must leave it there, since no
    // region has been remembered to go back to.
    view->mapView()->setRegion(geo::CoordinateRegion::withDistance({10, 10}, 5000, 5000), false);
    const auto moved = view->mapView()->region();
    clear();
    EXPECT_EQ(view->mapView()->region(), moved) << "no initial region yet";
    EXPECT_TRUE(isNullAnswer(view->answer()));

    view->setAnswer(completeOslo());
    EXPECT_NE(view->mapView()->region(), moved);
    recorder->log.clear();
    clear();
    // The region is remembered when the first location moves the map, not when the view is made;
    // otherwise the map would jump back past the move made above.
    EXPECT_EQ(view->mapView()->region(), moved) << "the region the map had before the first location";
    EXPECT_TRUE(view->mapView()->annotations().empty());
    EXPECT_TRUE(isNullAnswer(view->answer()));
    EXPECT_EQ(recorder->log.back(), "change");
    EXPECT_EQ(view->enteredLocation(), "");
}

TEST_F(PLQLocationSelectionView, AuthorisationGrantedLaterUsesOnlyTheFirstUserLocation) {
    geo::LocationScript::setAuthorizationStatus(geo::AuthorizationStatus::notDetermined);
    // The question to the user is answered by the script; the outcome reaches the view once the
    // main loop runs.
    geo::LocationScript::setAuthorizationRequestAnswer(geo::AuthorizationStatus::authorizedWhenInUse);
    make(false, true);
    view->setAnswer(nullptr);
    ASSERT_TRUE(view->locationManager());
    dispatch::drainMain();
    EXPECT_TRUE(view->mapView()->showsUserLocation());
    EXPECT_TRUE(pending().empty()) << "no position known yet";

    // Two positions arrive one after the other. The single request for {1, 1} shows that the
    // second is passed over, so an answer does not wander with the device.
    geo::LocationScript::deliverLocations({{.coordinate = {1, 1}}});
    dispatch::drainMain();
    geo::LocationScript::deliverLocations({{.coordinate = {2, 2}}});
    dispatch::drainMain();
    auto requests = pending();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].location()->coordinate, (fnd::Coordinate{1, 1}));
    answer(requests[0], {osloPlacemark()});
    ASSERT_TRUE(locationOf(view->answer()));
    // The first change comes from setting the null answer, the second from the placemark.
    EXPECT_EQ(recorder->log, (Log{"change", "change"}));
}

TEST_F(PLQLocationSelectionView, DeniedAuthorisationReportsNothing) {
    geo::LocationScript::setAuthorizationStatus(geo::AuthorizationStatus::notDetermined);
    geo::LocationScript::setAuthorizationRequestAnswer(geo::AuthorizationStatus::denied);
    make(false, true);
    view->setAnswer(nullptr);
    dispatch::drainMain();
    // A position is offered all the same, to show that the view does not use it after a refusal.
    geo::LocationScript::deliverLocations({{.coordinate = {1, 1}}});
    dispatch::drainMain();
    EXPECT_FALSE(view->mapView()->showsUserLocation());
    EXPECT_TRUE(pending().empty());
    EXPECT_EQ(view->answer(), nullptr);
    // The one change belongs to setAnswer(nullptr); the refusal adds neither a failure nor another
    // change.
    EXPECT_EQ(recorder->log, Log{"change"});
}

TEST_F(PLQLocationSelectionView, TheFormLayoutGrowsOnceWhenTheMapIsShown) {
    make(true);
    EXPECT_EQ(view->intrinsicContentSize().height, View::textFieldHeight());
    // In the form layout the map is not yet part of the view, and its height constraint is missing
    // too, so the view is just as high as the text field.
    EXPECT_EQ(view->mapView()->superview(), nullptr);
    EXPECT_EQ(view->mapViewHeightConstraint(), nullptr);
    view->showMapViewIfNecessary();
    ASSERT_TRUE(view->mapViewHeightConstraint());
    const double mapHeight = view->mapViewHeightConstraint()->constant();
    EXPECT_GT(mapHeight, 0);
    // Two margins: one between field and map, the other under the map. The origin of the map
    // checked further down contains just the first.
    EXPECT_DOUBLE_EQ(view->intrinsicContentSize().height,
                     View::textFieldHeight() + 2 * View::textFieldBottomMargin() + mapHeight);
    EXPECT_EQ(recorder->log, Log{"resize"});
    view->showMapViewIfNecessary();
    // The second call changes nothing, so the delegate is not asked to resize again.
    EXPECT_EQ(recorder->log, Log{"resize"});

    // The view asks for room but does not take it: the owner sets the new frame, here the test.
    view->setFrame({0, 0, 375, view->intrinsicContentSize().height});
    window->layoutIfNeeded();
    const auto map = view->mapView()->frame();
    EXPECT_EQ(map.origin.x, 16) << "inset by the leading margin in the form layout";
    EXPECT_DOUBLE_EQ(map.origin.y, View::textFieldHeight() + View::textFieldBottomMargin());
    EXPECT_EQ(map.size, (ui::Size{375 - 16, mapHeight}));
    EXPECT_EQ(view->textField()->frame(), (ui::Rect{16, 0, 375 - 16, View::textFieldHeight()}));
}

TEST_F(PLQLocationSelectionView, TheQuestionLayoutShowsTheMapAtOnceAcrossTheFullWidth) {
    make(false);
    // Fatal, because the frame checks below mean nothing if the map is not in the view.
    ASSERT_EQ(view->mapView()->superview(), view);
    EXPECT_EQ(view->intrinsicContentSize().width, 40);
    EXPECT_EQ(view->mapView()->frame().origin.x, 0);
    EXPECT_EQ(view->mapView()->frame().width(), 375);
    EXPECT_EQ(view->textField()->placeholder(), pollaris::PLQLocalizedString("LOCATION_QUESTION_PLACEHOLDER"));
    view->setPlaceholderText("Where?");
    EXPECT_EQ(view->textField()->placeholder(), "Where?");
    EXPECT_EQ(view->longPressGestureRecognizer()->minimumPressDuration(), 1.0);
}

TEST_F(PLQLocationSelectionView, RendersAsTheReferences) {
    window->setBackgroundColor(ui::Color::systemBackground());
    make(false);
    view->setAnswer(completeOslo());
    // The window is cut to the height of the view, so the picture holds the view and no empty area
    // under it.
    window->setFrame({0, 0, 375, view->frame().height()});
    window->layoutIfNeeded();
    viewstest::expectMatchesLightAndDarkReferences(*window, "location-question");

    // The first view has to leave the window, or it would show up in the second picture beside the
    // new one.
    view->removeFromSuperview();
    make(true);
    view->showMapViewIfNecessary();
    view->setFrame({0, 0, 375, view->intrinsicContentSize().height});
    view->setAnswer(completeOslo("Karl Johans gate"));
    window->setFrame({0, 0, 375, view->frame().height()});
    window->layoutIfNeeded();
    viewstest::expectMatchesLightAndDarkReferences(*window, "location-form");
}

} // namespace
