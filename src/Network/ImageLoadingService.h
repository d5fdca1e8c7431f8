#pragma once

#include "foundation/Error.h"
#include "reactive/Cancellable.h"
#include "reactive/Publisher.h"
#include "ui/Image.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace brivant {

class Session;

// Turns an image reference from the app definition (an asset name, a session file placeholder or a URL template)
// into an image.
class ImageLoadingService {
public:
    using Completion = std::function<void(std::shared_ptr<ui::Image>)>;

    virtual ~ImageLoadingService() = default;

    // Blocks until the image is found or downloaded; nothing when it cannot be loaded. Called off the main thread.
    virtual std::shared_ptr<ui::Image> syncLoad(const std::string& image, const std::shared_ptr<Session>& session) = 0;
    // The completion (which may be empty) runs on the main queue, with nothing on failure, for as long as the
    // returned cancellable is kept.
    virtual std::optional<rx::AnyCancellable>
    asyncLoad(const std::string& image, const std::shared_ptr<Session>& session, Completion completion) = 0;
    // One image and the finish, or a failure.
    virtual rx::AnyPublisher<std::shared_ptr<ui::Image>, fnd::Error>
    loadPublisher(const std::string& image, const std::shared_ptr<Session>& session) = 0;
};

} // namespace brivant
