#pragma once

#include "Configuration/ParseError.h"
#include "Network/ImageLoadingService.h"
#include "foundation/Coding.h"
#include "foundation/Json.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace brivant {

// One step of a workflow, typed only as far as the keys every step has; the rest of the step's object is read
// by its step type's builder from `content`.
struct StepData {
    std::string type;
    std::string identifier;
    std::string uuid;
    // Loaded from imageURL while reading; never archived.
    std::shared_ptr<ui::Image> image;
    // An image name or a URL, interpreted by the image loading service.
    std::optional<std::string> imageURL;
    // The whole step object as read, common keys included.
    fnd::Json content = fnd::Json::object();
    // The following step offers no way back to this one.
    bool disableBackOnNextStep = false;

    // Loads the step image synchronously through the service (with the session) when "imageURL" is a string.
    static std::expected<StepData, ParseError> parse(const fnd::Json& json, ImageLoadingService& imageLoadingService,
                                                     const std::shared_ptr<Session>& session);

    // Archived without the image: "imageURL" is written as null when absent, "content" as the data of its JSON
    // text. Decoding reads "content" first.
    void encode(fnd::KeyedEncodingContainer& container) const;
    static StepData decode(fnd::KeyedDecodingContainer& container);
};

} // namespace brivant
