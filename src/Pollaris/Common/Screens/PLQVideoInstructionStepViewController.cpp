/*
 * Runs an instruction page that shows a still from a video and notes how its playback went. A step
 * change gives a step without image a placeholder; a background task then takes the frame and,
 * back on the main queue, runs the step change again with it. A tap presents a player whose rate
 * changes come back to observeValueForKeyPath, which notes where it stopped. result() adds those
 * notes to the base class's results.
 */
#include "Pollaris/Common/Screens/PLQVideoInstructionStepViewController.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Model/PLQVideoInstructionStep.h"
#include "Pollaris/Common/Model/PLQVideoInstructionStepResult.h"
#include "dispatch/Queue.h"
#include "foundation/Number.h"
#include "media/Asset.h"
#include "media/AssetImageGenerator.h"
#include "media/PlayerViewController.h"
#include "ui/GraphicsImageRenderer.h"

#include <algorithm>
#include <cstdint>

namespace pollaris {

namespace {

// The frame at the given whole second, but no later than the last whole second of the video; none when the file
// gives no frame.
std::shared_ptr<ui::Image> videoThumbnail(const fnd::URL& url, std::uint64_t thumbnailTime) {
    auto asset = media::Asset::create(url);
    const auto duration = asset->duration();
    if (!duration.isValid()) {
        return nullptr;
    }
    // The division drops the fraction: 2750 units at 600 a second give second 4, so a request for
    // 10 takes the frame at 2400/600. The lower bound of 0 matters because the comparison below is
    // unsigned, where a negative second would become a huge one.
    const std::int64_t lastWholeSecond = std::max<std::int64_t>(0, duration.value / duration.timescale);
    const auto second = static_cast<std::int64_t>(std::min<std::uint64_t>(thumbnailTime, lastWholeSecond));
    auto frame = media::AssetImageGenerator::create(asset)->copyImageAtTime(
        media::Time::make(second * duration.timescale, duration.timescale));
    return frame ? frame->image : nullptr;
}

} // namespace

std::shared_ptr<PLQVideoInstructionStep> PLQVideoInstructionStepViewController::videoInstructionStep() const {
    return std::dynamic_pointer_cast<PLQVideoInstructionStep>(step());
}

std::shared_ptr<PLQVideoInstructionStepViewController> PLQVideoInstructionStepViewController::self() {
    return std::static_pointer_cast<PLQVideoInstructionStepViewController>(shared_from_this());
}

void PLQVideoInstructionStepViewController::stepDidChange() {
    // Has to come before the base class's handling, which then finds the image already on the
    // step.
    setThumbnailImageFromAsset();
    PLQInstructionStepViewController::stepDidChange();
    playbackStoppedTime_ = std::numeric_limits<double>::quiet_NaN();
    playbackCompleted_ = false;
    // The tap and the symbol went with the page they were on.
    ui::LayoutConstraint::deactivate(playConstraints_);
    playConstraints_.clear();
    playImageView_.reset();
    playTap_.reset();

    auto step = videoInstructionStep();
    const auto& page = stepView();
    if (!step || !isViewLoaded() || !step->image || !page) {
        return;
    }
    playTap_ = std::make_shared<ui::TapGestureRecognizer>();
    // The screen holds the recognizer and the recognizer holds this action, so a strong pointer
    // here would keep the screen alive for good.
    std::weak_ptr<PLQVideoInstructionStepViewController> weak = self();
    playTap_->addAction("play", [weak](ui::GestureRecognizer&) {
        if (auto screen = weak.lock()) {
            screen->play();
        }
    });
    page->addGestureRecognizer(playTap_);
    if (imageView()) {
        addPlaySymbol();
    }
}

void PLQVideoInstructionStepViewController::addPlaySymbol() {
    const auto& page = stepView();
    playImageView_ = ui::ImageView::create(ui::Image::named("play", PLQAssetsBundle()));
    playImageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    page->addSubview(playImageView_);
    page->setUserInteractionEnabled(true);
    const auto& content = page->stepContentView();
    const double symbolHeight = playImageView_->image() ? playImageView_->image()->size().height : 0;
    // Centres the symbol on the top content area: with an area 200 high and a symbol 60 high, its
    // top lies 70 below the content's top.
    const double top = PLQStepContainerTopContentHeightForWindow(view()->window()) / 2 - symbolHeight / 2;
    playConstraints_ = {playImageView_->centerXAnchor().constraintEqualTo(content->centerXAnchor()),
                        playImageView_->topAnchor().constraintEqualTo(content->topAnchor(), top)};
    ui::LayoutConstraint::activate(playConstraints_);
}

void PLQVideoInstructionStepViewController::setThumbnailImageFromAsset() {
    auto step = videoInstructionStep();
    // An image already on the step, be it its own, the placeholder or the frame, ends the method
    // here. That keeps the step change run on the frame's arrival from asking for another frame.
    if (!step || step->image) {
        return;
    }
    if (!step->videoURL) {
        step->image = nullptr;
        return;
    }
    step->image = placeholderImage();
    std::weak_ptr<PLQVideoInstructionStepViewController> weakScreen = self();
    std::weak_ptr<PLQVideoInstructionStep> weakStep = step;
    // The URL and the time are copied now, so the background task does not read the step. The weak
    // pointers let the screen and the step go away while the frame is being taken.
    dispatch::Queue::global().async([weakScreen, weakStep, url = *step->videoURL, time = step->thumbnailTime] {
        auto thumbnail = videoThumbnail(url, time);
        if (!thumbnail) {
            return;
        }
        dispatch::Queue::main().async([weakScreen, weakStep, thumbnail] {
            auto screen = weakScreen.lock();
            auto step = weakStep.lock();
            // A frame of a step the screen no longer shows is not put on the one it shows now.
            if (!screen || !step || screen->videoInstructionStep() != step) {
                return;
            }
            screen->placeholder_.reset();
            step->image = thumbnail;
            screen->stepDidChange();
        });
    });
}

std::shared_ptr<ui::Image> PLQVideoInstructionStepViewController::placeholderImage() {
    if (!placeholder_) {
        const auto traits = traitCollection();
        // Drawn pixels cannot follow a light or dark switch, so the colour is resolved for the
        // current traits and traitCollectionDidChange has the image made anew.
        const auto fill = ui::Color::systemBackground().resolved(traits);
        ui::GraphicsImageRendererFormat format;
        format.scale = traits.displayScale;
        placeholder_ = ui::GraphicsImageRenderer(ui::Size(100, 100), format).image([&](ui::GraphicsContext& context) {
            context.setFillColor(fill);
            context.fill(ui::Rect(0, 0, 100, 100));
        });
    }
    return placeholder_;
}

void PLQVideoInstructionStepViewController::traitCollectionDidChange(const ui::TraitCollection& previous) {
    PLQInstructionStepViewController::traitCollectionDidChange(previous);
    if (!placeholder_) {
        return;
    }
    placeholder_.reset();
    if (auto step = videoInstructionStep()) {
        step->image = nullptr;
    }
    stepDidChange();
}

void PLQVideoInstructionStepViewController::play() {
    auto step = videoInstructionStep();
    // A step with its own image gets the tap even when it has no video, so the URL is checked
    // here.
    if (!step || !step->videoURL) {
        return;
    }
    auto item = media::PlayerItem::create(media::Asset::create(*step->videoURL));
    auto player = PLQRateObservedPlayer::initWithPlayerItem(item, self());
    // Pausing at the end brings the rate to 0, which is how observeValueForKeyPath learns that the
    // video ran out.
    player->setActionAtItemEnd(media::PlayerActionAtItemEnd::pause);
    auto controller = std::make_shared<media::PlayerViewController>();
    controller->setPlayer(player);
    std::weak_ptr<media::PlayerViewController> weakController = controller;
    present(controller, true, [weakController] {
        auto shown = weakController.lock();
        const auto& shownPlayer = shown ? shown->player() : nullptr;
        if (shownPlayer && shownPlayer->status() == media::PlayerStatus::readyToPlay) {
            shownPlayer->play();
        }
    });
}

void PLQVideoInstructionStepViewController::observeValueForKeyPath(std::string_view keyPath, fnd::Object& object,
                                                                   const fnd::KeyValueChange& change) {
    auto* player = dynamic_cast<media::Player*>(&object);
    if (keyPath != "rate" || !player) {
        return;
    }
    auto rate = std::dynamic_pointer_cast<fnd::Number>(change.newValue);
    // The rate delivered with the change is preferred; the player's own stands in when there is
    // none. Only a rate of 0 is a stop.
    if ((rate ? rate->doubleValue() : player->rate()) != 0) {
        return;
    }
    const auto& item = player->currentItem();
    playbackStoppedTime_ = item ? item->currentTime().seconds() : 0;
    // The two times must be equal: a clip of 12.5 seconds stopped at 12.5 counts as completed, at
    // 12.4 it does not. Playing it again and stopping at 3 leaves 3 as the stopped time with the
    // completed mark still set.
    if (item && item->duration().seconds() == playbackStoppedTime_) {
        playbackCompleted_ = true;
    }
}

std::shared_ptr<PLQStepResult> PLQVideoInstructionStepViewController::result() const {
    auto stepResult = PLQInstructionStepViewController::result();
    if (!step()) {
        return stepResult;
    }
    auto video = PLQVideoInstructionStepResult::create(step()->identifier());
    video->playbackStoppedTime = playbackStoppedTime_;
    video->playbackCompleted = playbackCompleted_;
    // This is a copy, so the extended list has to be set back on the result below.
    auto children = stepResult->results();
    children.push_back(std::move(video));
    stepResult->setResults(std::move(children));
    return stepResult;
}

} // namespace pollaris
