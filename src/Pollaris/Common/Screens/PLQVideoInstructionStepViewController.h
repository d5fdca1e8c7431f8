#pragma once

#include "Pollaris/Common/Screens/PLQInstructionStepViewController.h"
#include "Pollaris/Common/Screens/PLQRateObservedPlayer.h"
#include "ui/GestureRecognizers.h"
#include "ui/Image.h"
#include "ui/ImageView.h"

#include <limits>
#include <memory>
#include <string_view>
#include <vector>

namespace pollaris {

class PLQVideoInstructionStep;

// An instruction page whose top image is a frame of the step's video under a play symbol; a tap on the page plays
// the video in the player screen. The screen notes where playback last stopped and whether it reached the end, and
// reports both in its result. Main thread only; the frame is taken on a background queue.
class PLQVideoInstructionStepViewController
    : public fnd::Subclass<PLQVideoInstructionStepViewController, PLQInstructionStepViewController>,
      public PLQKeyValueObserving {
public:
    static void describe(fnd::ClassBuilder<PLQVideoInstructionStepViewController>& builder) {
        builder.name("PLQVideoInstructionStepViewController");
    }
    using Subclass::Subclass;

    std::shared_ptr<PLQVideoInstructionStep> videoInstructionStep() const;
    // Seconds; not a number until playback has stopped once since the last step change.
    double playbackStoppedTime() const { return playbackStoppedTime_; }
    // Once playback stopped exactly at the end; only a step change clears it.
    bool playbackCompleted() const { return playbackCompleted_; }
    // Shown while the frame is being taken; none otherwise.
    const std::shared_ptr<ui::Image>& placeholder() const { return placeholder_; }
    // The play symbol over the top image, and the page's tap that plays; none while the page has them not.
    const std::shared_ptr<ui::ImageView>& playImageView() const { return playImageView_; }
    const std::shared_ptr<ui::TapGestureRecognizer>& playTapGestureRecognizer() const { return playTap_; }

    void stepDidChange() override;
    std::shared_ptr<PLQStepResult> result() const override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

    // Gives a step without image the placeholder and starts taking the frame; a step without video gets no image.
    void setThumbnailImageFromAsset();
    // Made once, in the screen's appearance, until the frame arrives.
    std::shared_ptr<ui::Image> placeholderImage();
    // Presents the player screen for the step's video; it starts once presented when the video is ready.
    void play();

    void observeValueForKeyPath(std::string_view keyPath, fnd::Object& object,
                                const fnd::KeyValueChange& change) override;

private:
    void addPlaySymbol();
    std::shared_ptr<PLQVideoInstructionStepViewController> self();

    double playbackStoppedTime_ = std::numeric_limits<double>::quiet_NaN();
    bool playbackCompleted_ = false;
    std::shared_ptr<ui::Image> placeholder_;
    std::shared_ptr<ui::ImageView> playImageView_;
    std::shared_ptr<ui::TapGestureRecognizer> playTap_;
    std::vector<ui::LayoutConstraintPtr> playConstraints_;
};

} // namespace pollaris
