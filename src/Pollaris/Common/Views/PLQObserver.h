#pragma once

#include "foundation/Object.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pollaris {

// Calls an action whenever one of the target's key paths changes, as long as its delegate lives.
class PLQObserver {
public:
    // Gets the observed target.
    using Action = std::function<void(const fnd::Id& target)>;

    // An observer needs its target: raises NSInternalInconsistencyException "method unavailable".
    static std::shared_ptr<PLQObserver> create();
    // Starts observing at once.
    static std::shared_ptr<PLQObserver> initWithTarget(fnd::Id target, std::vector<std::string> keyPaths,
                                                       std::weak_ptr<void> delegate, Action action,
                                                       const void* context);

    PLQObserver(fnd::Id target, std::vector<std::string> keyPaths, std::weak_ptr<void> delegate, Action action,
                const void* context);
    virtual ~PLQObserver();
    PLQObserver(const PLQObserver&) = delete;
    PLQObserver& operator=(const PLQObserver&) = delete;

    const std::vector<std::string>& keyPaths() const { return keyPaths_; }
    const fnd::Id& target() const { return target_; }
    bool observing() const { return observing_; }
    const void* context() const { return context_; }
    std::shared_ptr<void> delegate() const { return delegate_.lock(); }

    void startObserving();
    void stopObserving();

private:
    void changed();

    std::vector<std::string> keyPaths_;
    fnd::Id target_;
    bool observing_ = false;
    const void* context_;
    std::weak_ptr<void> delegate_;
    Action action_;
    std::vector<fnd::KeyValueObservation> observations_;
};

class PLQScrollViewObserverDelegate {
public:
    virtual ~PLQScrollViewObserverDelegate() = default;
    virtual void observedScrollViewDidScroll(const fnd::Id& scrollView) = 0;
};

// Tells its delegate of every change of a scroll view's content offset.
class PLQScrollViewObserver : public PLQObserver {
public:
    // Raises NSInternalInconsistencyException "method unavailable".
    static std::shared_ptr<PLQScrollViewObserver> create();
    static std::shared_ptr<PLQScrollViewObserver>
    initWithTargetView(fnd::Id targetView, const std::shared_ptr<PLQScrollViewObserverDelegate>& delegate);

    PLQScrollViewObserver(fnd::Id targetView, const std::shared_ptr<PLQScrollViewObserverDelegate>& delegate);
};

} // namespace pollaris
