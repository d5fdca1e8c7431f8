#pragma once

#include "Pollaris/Common/Model/PLQLocation.h"
#include "Pollaris/Common/Views/PLQAnswerTextField.h"
#include "foundation/Error.h"
#include "foundation/Placemark.h"
#include "geo/CoordinateRegion.h"
#include "geo/Geocoder.h"
#include "geo/LocationManager.h"
#include "geo/MapView.h"
#include "ui/GestureRecognizers.h"
#include "ui/LayoutConstraint.h"
#include "ui/TextField.h"
#include "ui/View.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace pollaris {

class PLQLocationSelectionView;

// The placemark's postal address in the mailing style (several lines); none without an address.
std::optional<std::string> plq_addressLine(const fnd::Placemark& placemark);

class PLQLocationSelectionViewDelegate {
public:
    virtual ~PLQLocationSelectionViewDelegate() = default;
    // The answer was stored, after the field and (when asked) the map show it.
    virtual void locationSelectionViewDidChange(PLQLocationSelectionView& view) = 0;
    virtual void locationSelectionViewDidFailWithErrorTitle(PLQLocationSelectionView& view, const std::string& title,
                                                            const std::string& message) = 0;
    virtual void locationSelectionViewDidBeginEditing(PLQLocationSelectionView& view) { (void)view; }
    // After the lookup of the entered text was started.
    virtual void locationSelectionViewDidEndEditing(PLQLocationSelectionView& view) { (void)view; }
    // The map was just added and laid out.
    virtual void locationSelectionViewNeedsResize(PLQLocationSelectionView& view) { (void)view; }
};

// The input of location answers: an address field above a map. A typed address is looked up, a pin pressed onto
// the map (1 s) or the device's position (when asked) is named by reverse geocoding; the answer is a PLQLocation,
// or the null answer value once cleared. The question layout shows the map at once between hairlines; the form
// layout shows only the field until `showMapViewIfNecessary`. Made through `create`.
class PLQLocationSelectionView : public fnd::Subclass<PLQLocationSelectionView, ui::View>,
                                 public ui::TextFieldDelegate,
                                 public geo::MapViewDelegate,
                                 public geo::LocationManagerDelegate {
public:
    static void describe(fnd::ClassBuilder<PLQLocationSelectionView>& builder) {
        builder.name("PLQLocationSelectionView");
    }
    static std::shared_ptr<PLQLocationSelectionView> create(bool formMode, bool useCurrentLocation,
                                                            double leadingMargin);
    PLQLocationSelectionView(bool formMode, bool useCurrentLocation, double leadingMargin);

    static constexpr double longPressDuration = 1.0;
    static constexpr double minimumRegionDistance = 200;

    // Window metric 23 of the default window.
    static double textFieldHeight();
    // One device pixel.
    static double textFieldBottomMargin();

    std::shared_ptr<PLQLocationSelectionViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<PLQLocationSelectionViewDelegate>& delegate) { delegate_ = delegate; }

    // A PLQLocation, the null answer value, or none.
    const fnd::Id& answer() const { return answer_; }
    void setAnswer(const fnd::Id& answer) { setAnswer(answer, true); }
    void setAnswer(const fnd::Id& answer, bool updateMap);

    bool useCurrentLocation() const { return useCurrentLocation_; }
    void setUseCurrentLocation(bool use) { useCurrentLocation_ = use; }
    const std::shared_ptr<PLQAnswerTextField>& textField() const { return textField_; }
    const std::shared_ptr<geo::MapView>& mapView() const { return mapView_; }
    const ui::LayoutConstraintPtr& mapViewHeightConstraint() const { return mapViewHeightConstraint_; }
    const std::shared_ptr<ui::LongPressGestureRecognizer>& longPressGestureRecognizer() const { return longPress_; }
    // Made only once authorisation has to be asked for.
    const std::shared_ptr<geo::LocationManager>& locationManager() const { return locationManager_; }

    void showMapViewIfNecessary();
    void setPlaceholderText(std::optional<std::string> text);
    void setTextColor(ui::Color color);
    std::string enteredLocation() const { return textField_->text(); }

    bool becomeFirstResponder() override;
    bool isFirstResponder() const;
    bool resignFirstResponder() override;
    ui::Size intrinsicContentSize() const override;

    // Text field
    void textFieldDidBeginEditing(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;
    bool textFieldShouldChangeCharactersInRange(ui::TextField& field, fnd::Range range,
                                                const std::string& replacement) override;
    bool textFieldShouldReturn(ui::TextField& field) override;
    bool textFieldShouldClear(ui::TextField& field) override;
    // Map and location manager
    void mapViewDidUpdateUserLocation(geo::MapView& mapView, const geo::UserLocation& userLocation) override;
    void locationManagerDidChangeAuthorization(geo::LocationManager& manager, geo::AuthorizationStatus status) override;

private:
    void commonInit();
    std::shared_ptr<PLQLocationSelectionView> self();
    void setUpGestureRecognizer();
    void setUpConstraints();
    void addPlacemarkToMap(ui::GestureRecognizer& recognizer);
    void loadCurrentLocationIfNecessary();
    // A location that came from the geocoder is kept as it is, complete or not, so it never goes back to it.
    void storeAnswer(const fnd::Id& answer, bool updateMap, bool fromGeocoder);
    void geocodeAndDisplay(const std::string& text);
    void reverseGeocodeAndDisplay(const std::shared_ptr<PLQLocation>& location);
    // Only the newest request's answer is stored: an older one arriving later is dropped.
    geo::Geocoder::Completion geocodingCompletion(std::optional<std::string> userInput);
    void updateMapWithLocation(const std::shared_ptr<PLQLocation>& location);
    void setMapRegion(const geo::CoordinateRegion& region);
    void notifyDelegateOfError(const fnd::Error& error);

    bool formMode_;
    bool useCurrentLocation_;
    double textFieldHorizontalMargin_;
    double mapHorizontalMargin_;
    std::weak_ptr<PLQLocationSelectionViewDelegate> delegate_;
    fnd::Id answer_;
    std::shared_ptr<PLQAnswerTextField> textField_;
    std::shared_ptr<geo::MapView> mapView_;
    std::shared_ptr<ui::View> textFieldSeparator_;
    std::shared_ptr<ui::View> mapSeparator_;
    ui::LayoutConstraintPtr mapViewHeightConstraint_;
    std::shared_ptr<ui::LongPressGestureRecognizer> longPress_;
    std::shared_ptr<geo::LocationManager> locationManager_;
    bool userLocationNeedsUpdate_ = false;
    std::optional<geo::CoordinateRegion> initialRegion_;
    std::uint64_t geocodingSequence_ = 0;
    // Set while Return ends editing, which has already started the lookup.
    bool returnStartedLookup_ = false;
};

} // namespace pollaris
