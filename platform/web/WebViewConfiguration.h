#pragma once

#include "ui/OptionSet.h"
#include "web/UserContentController.h"

#include <memory>

namespace web {

enum class AudiovisualMediaTypes : unsigned { none = 0, audio = 1, video = 2, all = 3 };

// The settings a web view is created with; the web view copies them (the content controller is shared).
struct WebViewConfiguration {
    // Navigation only to the domains the host app lists as app-bound.
    bool limitsNavigationsToAppBoundDomains = false;
    bool allowsInlineMediaPlayback = false;
    AudiovisualMediaTypes mediaTypesRequiringUserActionForPlayback = AudiovisualMediaTypes::all;
    std::shared_ptr<UserContentController> userContentController = std::make_shared<UserContentController>();

    bool operator==(const WebViewConfiguration&) const = default;
};

} // namespace web

template <> struct ui::IsOptionSet<web::AudiovisualMediaTypes> : std::true_type {};
