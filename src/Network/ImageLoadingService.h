#pragma once

#include "ui/Image.h"

#include <memory>
#include <string>

namespace brivant {

class Session;

// The image loading contract, as far as the definition readers use it.
class ImageLoadingService {
public:
    virtual ~ImageLoadingService() = default;

    // Blocks until the image named by `image` (an asset name or a URL) is found or downloaded; nothing when it
    // cannot be loaded. Called off the main thread.
    virtual std::shared_ptr<ui::Image> syncLoad(const std::string& image, const std::shared_ptr<Session>& session) = 0;
};

} // namespace brivant
