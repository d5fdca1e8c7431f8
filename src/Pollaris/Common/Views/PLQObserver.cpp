/*
 * Ties key-path observations of a target to the lifetime of an observer object. Construction with
 * a non-null target registers one observation for each key path, and destruction invalidates them.
 * In between, a change reaches changed(), which hands the target to the action only while the
 * delegate can still be locked. The scroll view variant fixes the key path to contentOffset and
 * turns the action into a delegate call.
 */
#include "Pollaris/Common/Views/PLQObserver.h"

#include "foundation/Exception.h"

namespace pollaris {

namespace {
// Only its address matters: it tells this class's observations apart.
const char scrollViewObserverContext = 0;
} // namespace

std::shared_ptr<PLQObserver> PLQObserver::create() {
    fnd::Exception::raise(fnd::ExceptionName::internalInconsistency, "method unavailable");
}

std::shared_ptr<PLQObserver> PLQObserver::initWithTarget(fnd::Id target, std::vector<std::string> keyPaths,
                                                         std::weak_ptr<void> delegate, Action action,
                                                         const void* context) {
    return std::make_shared<PLQObserver>(std::move(target), std::move(keyPaths), std::move(delegate), std::move(action),
                                         context);
}

PLQObserver::PLQObserver(fnd::Id target, std::vector<std::string> keyPaths, std::weak_ptr<void> delegate, Action action,
                         const void* context)
    : keyPaths_(std::move(keyPaths)), target_(std::move(target)), context_(context), delegate_(std::move(delegate)),
      action_(std::move(action)) {
    startObserving();
}

PLQObserver::~PLQObserver() {
    // The observation callbacks hold a raw this, so they have to be invalidated before the members
    // go away.
    stopObserving();
}

void PLQObserver::startObserving() {
    // A repeated call would register every key path twice. With a null target nothing is
    // registered and observing_ stays false.
    if (observing_ || !target_) {
        return;
    }
    for (const auto& keyPath : keyPaths_) {
        observations_.push_back(target_->observe(keyPath, fnd::ObservingOptions::none,
                                                 [this](fnd::Object&, const fnd::KeyValueChange&) { changed(); }));
    }
    observing_ = true;
}

void PLQObserver::stopObserving() {
    if (!observing_) {
        return;
    }
    for (auto& observation : observations_) {
        observation.invalidate();
    }
    observations_.clear();
    observing_ = false;
}

void PLQObserver::changed() {
    // This lock is a temporary that ends with the condition, so it does not keep the delegate
    // alive while the action runs.
    if (delegate_.lock() && action_) {
        action_(target_);
    }
}

std::shared_ptr<PLQScrollViewObserver> PLQScrollViewObserver::create() {
    fnd::Exception::raise(fnd::ExceptionName::internalInconsistency, "method unavailable");
}

std::shared_ptr<PLQScrollViewObserver>
PLQScrollViewObserver::initWithTargetView(fnd::Id targetView,
                                          const std::shared_ptr<PLQScrollViewObserverDelegate>& delegate) {
    return std::make_shared<PLQScrollViewObserver>(std::move(targetView), delegate);
}

PLQScrollViewObserver::PLQScrollViewObserver(fnd::Id targetView,
                                             const std::shared_ptr<PLQScrollViewObserverDelegate>& delegate)
    : PLQObserver(
          std::move(targetView), {"contentOffset"}, delegate,
          [weak = std::weak_ptr<PLQScrollViewObserverDelegate>(delegate)](const fnd::Id& target) {
              // The base sees the delegate only as void, so the typed pointer is locked here, and
              // d keeps it alive during the call.
              if (auto d = weak.lock()) {
                  d->observedScrollViewDidScroll(target);
              }
          },
          &scrollViewObserverContext) {}

} // namespace pollaris
