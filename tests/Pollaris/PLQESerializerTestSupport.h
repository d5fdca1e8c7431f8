/*
 * Supplies the serializer tests with a context that resolves image references without image files,
 * and with a readable reason for failed decoding. The provider keeps each image it makes under its
 * name, so decoding and encoding must share one context for images to turn back into references.
 */
#pragma once

#include "ModelTestSupport.h"
#include "Pollaris/Common/Model/PLQESerializer.h"
#include "foundation/Json.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace pollaris::testing {

// Images named in references: each name is one solid image, so decoding twice gives equal images and saving gives
// the name back.
class NamedImageProvider : public PLQESerializationImageProvider {
public:
    std::shared_ptr<ui::Image> imageForReference(const fnd::Json& reference) const override {
        auto name = fnd::jsonString(reference, "imageName");
        if (!name) {
            return nullptr;
        }
        auto& image = images_[*name];
        if (!image) {
            // The lookup above has already inserted the new name, so size() counts it: the first
            // image gets 16 + 32 = 48, the second 80. The cast wraps at 256, so shades repeat from
            // the ninth name on.
            image = solidImage(static_cast<std::uint8_t>(16 + images_.size() * 32));
        }
        return image;
    }
    std::optional<fnd::Json> referenceBySavingImage(const std::shared_ptr<ui::Image>& image) const override {
        for (const auto& [name, known] : images_) {
            // Compares pointers, not pixels, so an image that did not come from this provider gets
            // nullopt even if it looks the same.
            if (known == image) {
                return fnd::Json{{"imageName", name}};
            }
        }
        return std::nullopt;
    }

private:
    // Mutable because the const lookup by reference fills it on first use.
    mutable std::map<std::string, std::shared_ptr<ui::Image>> images_;
};

inline std::shared_ptr<PLQESerializationContext> imageContext() {
    return std::make_shared<PLQESerializationContext>(nullptr, std::make_shared<NamedImageProvider>(), nullptr,
                                                      nullptr);
}

// Gives a fixed text on success, since error() may only be called on a failed result.
inline std::string failureReason(const std::expected<fnd::Id, fnd::Error>& decoded) {
    return decoded ? std::string("(decoded)") : decoded.error().localizedFailureReason();
}

} // namespace pollaris::testing
