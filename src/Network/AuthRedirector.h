#pragma once

#include "Network/AuthProvider.h"
#include "foundation/URL.h"

#include <functional>
#include <memory>
#include <mutex>

namespace brivant {

// Told of the resumer of every new sign-in flow.
struct AuthRedirectHandler {
    using Handler = std::function<void(std::shared_ptr<AuthFlowResumer>)>;

    explicit AuthRedirectHandler(Handler handler) : handler(std::move(handler)) {}

    Handler handler;
};

// Whatever receives the URLs opened in the app and offers them to the sign-in flow waiting for one.
class AuthRedirector {
public:
    virtual ~AuthRedirector() = default;

    virtual std::shared_ptr<AuthFlowResumer> authFlowResumer() const = 0;
    virtual void setAuthFlowResumer(std::shared_ptr<AuthFlowResumer> resumer) = 0;

    // A handler that makes each new resumer the redirector's own; it holds the redirector weakly and does
    // nothing once it is gone.
    static AuthRedirectHandler authRedirectHandler(const std::shared_ptr<AuthRedirector>& redirector);

    // Offers the URL to the stored resumer. One that accepts it is dropped, so a resumer consumes at most one URL;
    // one that rejects it stays. False when there is no resumer or it rejects the URL.
    bool handleAuthRedirect(const fnd::URL& url);

private:
    // Serialises the handler's changes with redirects, so that two URLs arriving together cannot both resume one
    // flow. Recursive because a resumer may start a new flow, whose resumer is then announced here.
    std::recursive_mutex redirectMutex_;
};

} // namespace brivant
