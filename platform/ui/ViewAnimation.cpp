// View animation blocks: changes apply at once and become layer animations timed by the dispatch clock.

#include "dispatch/Clock.h"
#include "dispatch/Queue.h"
#include "ui/MainThread.h"
#include "ui/View.h"

#include <vector>

namespace ui {

namespace {

struct AnimationBlock {
    // Both times are in seconds. A block whose duration is 0 or less adds no layer animations, so
    // its changes simply take effect.
    double duration = 0;
    double delay = 0;
    TimingFunction timing;
    // Inside a transition the changes are not animated one by one.
    bool recordsChanges = true;
};

// Open blocks form a stack with the innermost at the back, so a nested animate call uses its own
// timing and the outer block's timing returns when it closes. There is no lock: the View methods
// that reach it check for the main thread first.
std::vector<AnimationBlock>& blocks() {
    static std::vector<AnimationBlock> stack;
    return stack;
}

bool& animationsEnabled() {
    static bool enabled = true;
    return enabled;
}

// The curve is the four-bit number in bits 16 to 19 of the options. For example, 2 << 16 gives
// easeOut, while 0 and numbers without a case give easeInEaseOut.
TimingFunction curve(AnimationOptions options) {
    switch ((static_cast<unsigned>(options) >> 16) & 0xF) {
    case 1:
        return TimingFunction(TimingFunction::Name::easeIn);
    case 2:
        return TimingFunction(TimingFunction::Name::easeOut);
    case 3:
        return TimingFunction(TimingFunction::Name::linear);
    default:
        return TimingFunction(TimingFunction::Name::easeInEaseOut);
    }
}

TransitionAnimation::Type transitionType(AnimationOptions options) {
    // Bits 20 to 23 choose the transition. Several numbers share one type, so 1 << 20 and 7 << 20
    // both give a push, and 0 gives a fade.
    switch ((static_cast<unsigned>(options) >> 20) & 0xF) {
    case 1:
    case 2:
    case 6:
    case 7:
        return TransitionAnimation::Type::push;
    case 3:
    case 4:
        return TransitionAnimation::Type::reveal;
    default:
        return TransitionAnimation::Type::fade;
    }
}

// Runs the block with an animation block open, closing it however the block ends.
void runInBlock(const AnimationBlock& block, const std::function<void()>& animations) {
    blocks().push_back(block);
    // The destructor pops the block even when the callback throws. Without it a stale block would
    // stay on the stack and animate later, unrelated changes.
    struct Close {
        ~Close() { blocks().pop_back(); }
    } close;
    if (animations) {
        animations();
    }
}

// With animations disabled, runs both at once and says so.
bool ranAtOnce(const std::function<void()>& animations, const std::function<void(bool)>& completion) {
    if (animationsEnabled()) {
        return false;
    }
    if (animations) {
        animations();
    }
    if (completion) {
        // The completion runs inside the caller's own call here, not on a later turn. A true
        // result means both callbacks are done, so the caller must return without scheduling the
        // completion again.
        completion(true);
    }
    return true;
}

void scheduleCompletion(double seconds, std::function<void(bool)> completion) {
    if (!completion) {
        return;
    }
    dispatch::Clock& clock = dispatch::clock();
    clock.schedule(clock.after(dispatch::Seconds(seconds)), dispatch::Queue::main(),
                   [completion = std::move(completion)] { completion(true); });
}

} // namespace

void View::animate(double duration, double delay, AnimationOptions options, const std::function<void()>& animations,
                   std::function<void(bool finished)> completion) {
    requireMainThread();
    if (ranAtOnce(animations, completion)) {
        return;
    }
    runInBlock({duration, delay, curve(options), true}, animations);
    // The time counts from the end of the block, not from its start. A delay of 0.5 and a duration
    // of 0.3 put the completion 0.8 seconds after the changes were made.
    scheduleCompletion(delay + duration, std::move(completion));
}

void View::animate(double duration, const std::function<void()>& animations,
                   std::function<void(bool finished)> completion) {
    requireMainThread();
    animate(duration, 0, AnimationOptions::none, animations, std::move(completion));
}

void View::transition(const std::shared_ptr<View>& view, double duration, AnimationOptions options,
                      const std::function<void()>& animations, std::function<void(bool finished)> completion) {
    requireMainThread();
    if (ranAtOnce(animations, completion)) {
        return;
    }
    runInBlock({duration, 0, curve(options), false}, animations);
    // The changes have been made by now even if the view is null or the duration is 0. Those cases
    // only go without the layer transition, and the completion is still scheduled.
    if (view && duration > 0) {
        auto transition = TransitionAnimation::create(transitionType(options));
        transition->duration = duration;
        transition->timingFunction = curve(options);
        view->layer()->addAnimation(transition, "transition");
    }
    scheduleCompletion(duration, std::move(completion));
}

void View::performWithoutAnimation(const std::function<void()>& actions) {
    requireMainThread();
    // Putting back the earlier value, rather than true, lets calls nest: an inner call that ends
    // leaves animations off for the rest of the outer one.
    bool was = animationsEnabled();
    animationsEnabled() = false;
    struct Restore {
        bool value;
        ~Restore() { animationsEnabled() = value; }
    } restore{was};
    if (actions) {
        actions();
    }
}

bool View::areAnimationsEnabled() {
    requireMainThread();
    return animationsEnabled();
}

void View::setAnimationsEnabled(bool enabled) {
    requireMainThread();
    animationsEnabled() = enabled;
}

double View::inheritedAnimationDuration() {
    requireMainThread();
    // A transition block reports its duration here too, although it does not record single
    // changes.
    return animationsEnabled() && !blocks().empty() ? blocks().back().duration : 0;
}

void View::noteAnimatedChange(const std::string& keyPath, const AnimationValue& from) {
    requireMainThread();
    // The emptiness test must come before the calls to back(), which are undefined on an empty
    // vector.
    if (!animationsEnabled() || blocks().empty() || !blocks().back().recordsChanges || blocks().back().duration <= 0) {
        return;
    }
    const AnimationBlock& block = blocks().back();
    auto animation = BasicAnimation::create(keyPath);
    // Only the old value is given, because the change itself applies at once and the layer already
    // has, or is about to get, the new one.
    animation->fromValue = from;
    animation->duration = block.duration;
    animation->beginTime = block.delay;
    animation->timingFunction = block.timing;
    // Filling backwards shows the old value during the delay. Otherwise the layer would show the
    // new value first and then jump back when the animation starts.
    animation->fillMode = FillMode::backwards;
    layer_->addAnimation(animation, keyPath);
}

} // namespace ui
