/*
 * Takes a location answer from typed text, a long press on the map or the device's position, and
 * brings the text field, the map and the stored answer together. These routes end in storeAnswer:
 * a location that lacks its text, region or address is first looked up by coordinate, and the
 * geocoder's completion stores the finished one. A sequence number shared by the lookups lets only
 * the latest result through. Objects come from create, since commonInit hands out shared pointers
 * to the view, which a constructor cannot do.
 */
#include "Pollaris/Common/Views/PLQLocationSelectionView.h"

#include "Pollaris/Common/Model/PLQAnswerFormat.h"
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Views/PLQColors.h"
#include "foundation/Null.h"
#include "foundation/PostalAddressFormatter.h"
#include "geo/Annotation.h"
#include "geo/LocationError.h"
#include "ui/Screen.h"

#include <algorithm>

namespace pollaris {

namespace {

constexpr int locationTextFieldHeightMetric = 23;
constexpr int locationMapHeightMetric = 35;

double locationMapHeight(const std::shared_ptr<ui::View>& window) {
    return PLQGetMetricForWindow(locationMapHeightMetric, window);
}

// An explicit null answer is an object of its own, distinct from having no answer; a null pointer
// gives false here.
bool isLocationNull(const fnd::Id& object) {
    return object && dynamic_cast<const fnd::Null*>(object.get()) != nullptr;
}

// The message of a lookup failure; none for the codes the user cannot act on.
std::optional<std::string> locationErrorMessageKey(const fnd::Error& error) {
    // Error codes have a meaning only within their domain, so an equal number from another domain
    // must not select a message.
    if (error.domain() != geo::LocationError::domain) {
        return std::nullopt;
    }
    switch (error.code()) {
    case geo::LocationError::locationUnknown:
    case geo::LocationError::headingFailure:
        return "LOCATION_ERROR_MESSAGE_LOCATION_UNKNOWN";
    case geo::LocationError::denied:
    case geo::LocationError::regionMonitoringDenied:
        return "LOCATION_ERROR_MESSAGE_DENIED";
    case geo::LocationError::network:
        return "LOCATION_ERROR_GEOCODE_NETWORK";
    case geo::LocationError::geocodeFoundNoResult:
    case geo::LocationError::geocodeCanceled:
    case geo::LocationError::geocodeFoundPartialResult:
        return "LOCATION_ERROR_GEOCODE";
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<std::string> plq_addressLine(const fnd::Placemark& placemark) {
    // Without a postal address there is no line, and a location built from such a result without
    // user input leaves the text field empty.
    if (!placemark.postalAddress) {
        return std::nullopt;
    }
    return fnd::PostalAddressFormatter::string(*placemark.postalAddress,
                                               fnd::PostalAddressFormatter::Style::mailingAddress);
}

double PLQLocationSelectionView::textFieldHeight() {
    return PLQGetMetricForWindow(locationTextFieldHeightMetric, nullptr);
}

double PLQLocationSelectionView::textFieldBottomMargin() {
    // One device pixel in points, for example 0.5 at a scale of 2. It is worked out at the first
    // call and kept from then on.
    static const double margin = 1.0 / ui::Screen::main().scale();
    return margin;
}

std::shared_ptr<PLQLocationSelectionView> PLQLocationSelectionView::create(bool formMode, bool useCurrentLocation,
                                                                           double leadingMargin) {
    auto view = std::make_shared<PLQLocationSelectionView>(formMode, useCurrentLocation, leadingMargin);
    view->commonInit();
    return view;
}

// The base is initialised before the members, so the starting height comes from the parameters and
// static functions. Form mode starts with the field alone; otherwise the map and two separator
// lines are added.
PLQLocationSelectionView::PLQLocationSelectionView(bool formMode, bool useCurrentLocation, double leadingMargin)
    : Subclass(ui::Rect{0, 0, 200,
                        formMode ? textFieldHeight()
                                 : textFieldHeight() + 2 * textFieldBottomMargin() + locationMapHeight(nullptr)}),
      formMode_(formMode), useCurrentLocation_(useCurrentLocation), textFieldHorizontalMargin_(leadingMargin),
      mapHorizontalMargin_(formMode ? leadingMargin : 0) {}

std::shared_ptr<PLQLocationSelectionView> PLQLocationSelectionView::self() {
    return std::static_pointer_cast<PLQLocationSelectionView>(shared_from_this());
}

void PLQLocationSelectionView::commonInit() {
    textField_ = PLQAnswerTextField::create();
    textField_->setTranslatesAutoresizingMaskIntoConstraints(false);
    textField_->setDelegate(self());
    textField_->setPlaceholder(PLQLocalizedString("LOCATION_QUESTION_PLACEHOLDER"));
    textField_->setClearButtonMode(ui::TextFieldViewMode::whileEditing);
    textField_->setReturnKeyType(ui::ReturnKeyType::search);
    textField_->setAdjustsFontSizeToFitWidth(true);

    mapView_ = geo::MapView::create();
    // The map exists in both modes, so later code can use it without a null check. It joins the
    // view only in showMapViewIfNecessary, which set-up skips in form mode.
    mapView_->setDelegate(self());
    addSubview(textField_);

    if (!formMode_) {
        // The separators stay null in form mode, and the constraint code tests for that instead of
        // the mode.
        for (auto* separator : {&textFieldSeparator_, &mapSeparator_}) {
            *separator = std::make_shared<ui::View>();
            (*separator)->setTranslatesAutoresizingMaskIntoConstraints(false);
            (*separator)->setBackgroundColor(plq_midGrayTintColor());
            addSubview(*separator);
        }
    }
    setUpGestureRecognizer();
    // Runs after the subviews are added, because a constraint can be activated only between views
    // with a common ancestor.
    setUpConstraints();
    if (!formMode_) {
        showMapViewIfNecessary();
    }
}

void PLQLocationSelectionView::setUpGestureRecognizer() {
    longPress_ = std::make_shared<ui::LongPressGestureRecognizer>();
    longPress_->setMinimumPressDuration(longPressDuration);
    // The view owns the recognizer and the recognizer owns this action, so a strong capture would
    // keep the view alive.
    std::weak_ptr<PLQLocationSelectionView> weak = self();
    longPress_->addAction("addPlacemarkToMap:", [weak](ui::GestureRecognizer& recognizer) {
        if (auto view = weak.lock()) {
            view->addPlacemarkToMap(recognizer);
        }
    });
    mapView_->addGestureRecognizer(longPress_);
}

void PLQLocationSelectionView::setUpConstraints() {
    std::vector<ui::LayoutConstraintPtr> constraints{
        textField_->topAnchor().constraintEqualTo(topAnchor()),
        textField_->heightAnchor().constraintEqualToConstant(textFieldHeight()),
    };
    auto horizontal = ui::LayoutConstraint::constraintsWithVisualFormat(
        "H:|-(horizontalMargin)-[_textField]|", {}, {{"horizontalMargin", textFieldHorizontalMargin_}},
        {{"_textField", textField_}});
    constraints.insert(constraints.end(), horizontal.begin(), horizontal.end());
    if (textFieldSeparator_) {
        constraints.push_back(textFieldSeparator_->topAnchor().constraintEqualTo(textField_->bottomAnchor()));
        constraints.push_back(textFieldSeparator_->heightAnchor().constraintEqualToConstant(textFieldBottomMargin()));
        constraints.push_back(textFieldSeparator_->leadingAnchor().constraintEqualTo(leadingAnchor()));
        constraints.push_back(textFieldSeparator_->trailingAnchor().constraintEqualTo(trailingAnchor()));
    }
    ui::LayoutConstraint::activate(constraints);
}

void PLQLocationSelectionView::showMapViewIfNecessary() {
    // A map that is already in place needs nothing; going on would add its constraints a second
    // time.
    if (mapView_->superview()) {
        return;
    }
    mapView_->setFrame({0, 0, bounds().width(), 0});
    mapView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(mapView_);
    // Kept as a member because intrinsicContentSize reads the map's height from its constant.
    mapViewHeightConstraint_ = mapView_->heightAnchor().constraintEqualToConstant(locationMapHeight(window()));
    std::vector<ui::LayoutConstraintPtr> constraints{
        mapView_->topAnchor().constraintEqualTo(textField_->bottomAnchor(), textFieldBottomMargin()),
        mapViewHeightConstraint_,
    };
    auto horizontal = ui::LayoutConstraint::constraintsWithVisualFormat("H:|-(horizontalMargin)-[_mapView]|", {},
                                                                        {{"horizontalMargin", mapHorizontalMargin_}},
                                                                        {{"_mapView", mapView_}});
    constraints.insert(constraints.end(), horizontal.begin(), horizontal.end());
    if (mapSeparator_) {
        // The map was added after the separators and would otherwise lie over the line.
        bringSubviewToFront(mapSeparator_);
        constraints.push_back(mapSeparator_->topAnchor().constraintEqualTo(mapView_->bottomAnchor()));
        constraints.push_back(mapSeparator_->heightAnchor().constraintEqualToConstant(textFieldBottomMargin()));
        constraints.push_back(mapSeparator_->leadingAnchor().constraintEqualTo(leadingAnchor()));
        constraints.push_back(mapSeparator_->trailingAnchor().constraintEqualTo(trailingAnchor()));
    }
    ui::LayoutConstraint::activate(constraints);
    // The new size is announced and laid out before the delegate is told, so the delegate sees the
    // view with its map.
    invalidateIntrinsicContentSize();
    layoutIfNeeded();
    if (auto delegate = this->delegate()) {
        delegate->locationSelectionViewNeedsResize(*this);
    }
}

ui::Size PLQLocationSelectionView::intrinsicContentSize() const {
    double height = textFieldHeight();
    // The map and its two lines count only while it is shown: a field of 44, lines of 0.5 and a
    // map of 200 give 245, and 44 without the map.
    if (mapView_ && mapView_->superview() && mapViewHeightConstraint_) {
        height += 2 * textFieldBottomMargin() + mapViewHeightConstraint_->constant();
    }
    return {40, height};
}

void PLQLocationSelectionView::setPlaceholderText(std::optional<std::string> text) {
    textField_->setPlaceholder(std::move(text));
}

void PLQLocationSelectionView::setTextColor(ui::Color color) {
    textField_->setTextColor(std::move(color));
}

bool PLQLocationSelectionView::becomeFirstResponder() {
    return textField_->becomeFirstResponder();
}

bool PLQLocationSelectionView::isFirstResponder() const {
    return textField_->isFirstResponder();
}

bool PLQLocationSelectionView::resignFirstResponder() {
    // Both calls run before their results are combined; joined directly with ||, the field would
    // be skipped whenever the view itself had resigned.
    bool resigned = View::resignFirstResponder();
    bool fieldResigned = textField_->resignFirstResponder();
    return resigned || fieldResigned;
}

// --- Answers

void PLQLocationSelectionView::setAnswer(const fnd::Id& answer, bool updateMap) {
    // Marked as not coming from the geocoder, so an incomplete location is looked up.
    storeAnswer(answer, updateMap, false);
}

void PLQLocationSelectionView::storeAnswer(const fnd::Id& answer, bool updateMap, bool fromGeocoder) {
    auto location = std::dynamic_pointer_cast<PLQLocation>(answer);
    if (location) {
        answer_ = location;
    } else {
        // Only a location or the explicit null is kept; an object of another type counts as no
        // answer.
        answer_ = isLocationNull(answer) ? answer : nullptr;
    }
    // The explicit null is an answer too and stops a pending wait for the device's position. Only
    // a missing answer asks for that position.
    if (answer_) {
        userLocationNeedsUpdate_ = false;
    } else {
        loadCurrentLocationIfNecessary();
    }
    // The early return delays the text, the map and the delegate call until the completion comes
    // back through this method. The fromGeocoder flag ends that round: a result that still lacks
    // an address would otherwise be looked up again and again.
    if (location && !fromGeocoder && (!location->userInput() || !location->region() || !location->postalAddress())) {
        reverseGeocodeAndDisplay(location);
        return;
    }
    // Without a location the field keeps its text, so an answer dropped during typing does not
    // wipe what the user has typed.
    if (location) {
        textField_->setText(location->userInput().value_or(""));
    }
    if (updateMap) {
        updateMapWithLocation(location);
    }
    if (auto delegate = this->delegate()) {
        delegate->locationSelectionViewDidChange(*this);
    }
}

void PLQLocationSelectionView::loadCurrentLocationIfNecessary() {
    if (!useCurrentLocation_) {
        return;
    }
    if (geo::isAuthorized(geo::LocationManager::authorizationStatus())) {
        // Set before the map starts to show the user's location, so the first position reported is
        // already wanted.
        userLocationNeedsUpdate_ = true;
        mapView_->setShowsUserLocation(true);
        return;
    }
    // Held as a member because the user's decision arrives later, through
    // locationManagerDidChangeAuthorization, which calls this method again once access is granted.
    locationManager_ = geo::LocationManager::create();
    locationManager_->setDelegate(self());
    locationManager_->requestWhenInUseAuthorization();
}

void PLQLocationSelectionView::locationManagerDidChangeAuthorization(geo::LocationManager& manager,
                                                                     geo::AuthorizationStatus status) {
    (void)manager;
    // An answer given while the user was deciding is not replaced by the device's position.
    if (geo::isAuthorized(status) && !answer_) {
        loadCurrentLocationIfNecessary();
    }
}

void PLQLocationSelectionView::mapViewDidUpdateUserLocation(geo::MapView& mapView,
                                                            const geo::UserLocation& userLocation) {
    (void)mapView;
    if (!userLocationNeedsUpdate_ || !userLocation.location) {
        return;
    }
    // One position is enough. Clearing the flag makes later updates pass by until a position is
    // wanted again.
    userLocationNeedsUpdate_ = false;
    reverseGeocodeAndDisplay(
        PLQLocation::create(userLocation.location->coordinate, std::nullopt, std::nullopt, std::nullopt));
}

void PLQLocationSelectionView::addPlacemarkToMap(ui::GestureRecognizer& recognizer) {
    // A long press reports further states as the finger moves and lifts; acting only on the first
    // gives one pin and one lookup per press.
    if (recognizer.state() != ui::GestureRecognizerState::began) {
        return;
    }
    auto coordinate = mapView_->convertToCoordinate(recognizer.location(mapView_), mapView_);
    // This pin marks the spot while the lookup runs. Its result updates the map, which removes the
    // pin and, on success, sets a placemark.
    mapView_->addAnnotation(std::make_shared<geo::PointAnnotation>(coordinate));
    setAnswer(PLQLocation::create(coordinate, std::nullopt, std::nullopt, std::nullopt));
}

// --- Geocoding

geo::Geocoder::Completion PLQLocationSelectionView::geocodingCompletion(std::optional<std::string> userInput) {
    std::weak_ptr<PLQLocationSelectionView> weak = self();
    // Each lookup takes the next number, and its completion is dropped if the counter has moved
    // on. If lookup 2 starts before lookup 1 answers, the result of 1 is ignored, whichever
    // arrives first.
    const auto sequence = ++geocodingSequence_;
    return [weak, sequence, userInput = std::move(userInput)](const geo::GeocodingResult& result) {
        auto view = weak.lock();
        if (!view || sequence != view->geocodingSequence_) {
            return;
        }
        if (!result) {
            view->notifyDelegateOfError(result.error());
            // A failed lookup stores the null answer, as an empty result does, which also removes
            // the old pin from the map.
            view->storeAnswer(PLQNullAnswerValue(), true, true);
            return;
        }
        if (result->empty()) {
            view->storeAnswer(PLQNullAnswerValue(), true, true);
            return;
        }
        // Of several matches the last one is taken; the check above ensures there is one.
        const auto& placemark = result->back();
        // The user's own words are kept where there are any. A pressed point or the device's
        // position has none and takes the formatted address.
        auto input = userInput ? userInput : plq_addressLine(placemark);
        view->storeAnswer(PLQLocation::create(placemark, std::move(input)), true, true);
    };
}

void PLQLocationSelectionView::geocodeAndDisplay(const std::string& text) {
    // Empty text needs no lookup: the answer becomes null and the map is reset.
    if (text.empty()) {
        storeAnswer(PLQNullAnswerValue(), true, false);
        return;
    }
    geo::Geocoder::create()->geocodeAddressString(text, geocodingCompletion(text));
}

void PLQLocationSelectionView::reverseGeocodeAndDisplay(const std::shared_ptr<PLQLocation>& location) {
    if (!location) {
        storeAnswer(PLQNullAnswerValue(), true, false);
        return;
    }
    fnd::Location fix{.coordinate = location->coordinate()};
    // Passing on the location's own text keeps it from being replaced by the formatted address.
    geo::Geocoder::create()->reverseGeocodeLocation(fix, geocodingCompletion(location->userInput()));
}

void PLQLocationSelectionView::notifyDelegateOfError(const fnd::Error& error) {
    auto key = locationErrorMessageKey(error);
    auto delegate = this->delegate();
    // An error without a message stays silent towards the delegate; the completion still stores
    // the null answer.
    if (!key || !delegate) {
        return;
    }
    delegate->locationSelectionViewDidFailWithErrorTitle(*this, PLQLocalizedString("LOCATION_ERROR_TITLE"),
                                                         PLQLocalizedString(*key));
}

// --- Map

void PLQLocationSelectionView::updateMapWithLocation(const std::shared_ptr<PLQLocation>& location) {
    // All earlier pins go first, those of long presses included, so at most the current answer is
    // marked.
    mapView_->removeAnnotations(mapView_->annotations());
    if (!location) {
        // The map returns to where it stood before the first change made here; if there was none,
        // it stays as it is.
        if (initialRegion_) {
            setMapRegion(*initialRegion_);
        }
        return;
    }
    mapView_->addAnnotation(std::make_shared<geo::MapPlacemark>(location->coordinate(), location->postalAddress()));
    const auto& region = location->region();
    // A missing region counts as radius 0, and smaller values are raised to the minimum: with a
    // minimum of 300, a radius of 80 gives 300 and one of 1000 stays 1000.
    double distance = std::max(region ? region->radius : 0.0, minimumRegionDistance);
    auto center = region ? region->center : location->coordinate();
    setMapRegion(geo::CoordinateRegion::withDistance(center, distance, distance));
}

void PLQLocationSelectionView::setMapRegion(const geo::CoordinateRegion& region) {
    // Recorded once, just before the first change, so later answers cannot overwrite the region to
    // return to.
    if (!initialRegion_) {
        initialRegion_ = mapView_->region();
    }
    mapView_->setRegion(region, true);
}

// --- Text field

void PLQLocationSelectionView::textFieldDidBeginEditing(ui::TextField& field) {
    (void)field;
    if (auto delegate = this->delegate()) {
        delegate->locationSelectionViewDidBeginEditing(*this);
    }
}

bool PLQLocationSelectionView::textFieldShouldChangeCharactersInRange(ui::TextField& field, fnd::Range range,
                                                                      const std::string& replacement) {
    (void)field;
    (void)range;
    (void)replacement;
    // Edited text no longer matches the stored location, so the answer is dropped. The check
    // avoids storing and reporting it again at further keystrokes, and the map stays still during
    // typing.
    if (!PLQIsAnswerEmpty(answer_)) {
        storeAnswer(PLQNullAnswerValue(), false, false);
    }
    return true;
}

bool PLQLocationSelectionView::textFieldShouldReturn(ui::TextField& field) {
    geocodeAndDisplay(field.text());
    // Resigning ends the editing, and textFieldDidEndEditing would then look up the same text a
    // second time. The flag covers just that call.
    returnStartedLookup_ = true;
    textField_->resignFirstResponder();
    returnStartedLookup_ = false;
    return true;
}

void PLQLocationSelectionView::textFieldDidEndEditing(ui::TextField& field) {
    if (textField_->isFirstResponder()) {
        textField_->resignFirstResponder();
    }
    // Leaving the field without the return key also looks the text up, so typed text is not left
    // without an answer.
    if (!returnStartedLookup_) {
        geocodeAndDisplay(field.text());
    }
    if (auto delegate = this->delegate()) {
        delegate->locationSelectionViewDidEndEditing(*this);
    }
}

bool PLQLocationSelectionView::textFieldShouldClear(ui::TextField& field) {
    (void)field;
    if (initialRegion_) {
        mapView_->setRegion(*initialRegion_, true);
    }
    setAnswer(PLQNullAnswerValue());
    // Allows the field to empty itself, which is needed because storing a null answer leaves the
    // text alone.
    return true;
}

} // namespace pollaris
