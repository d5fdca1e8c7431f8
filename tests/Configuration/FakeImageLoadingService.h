#pragma once

#include "Network/ImageLoadingService.h"

#include <map>
#include <string>
#include <vector>

namespace brivant::testing {

// Answers from a fixed table of images by name and records every request.
class FakeImageLoadingService : public ImageLoadingService {
public:
    std::map<std::string, std::shared_ptr<ui::Image>> images;
    std::vector<std::string> requests;
    std::vector<std::shared_ptr<Session>> sessions;

    std::shared_ptr<ui::Image> syncLoad(const std::string& image, const std::shared_ptr<Session>& session) override {
        requests.push_back(image);
        sessions.push_back(session);
        auto it = images.find(image);
        return it == images.end() ? nullptr : it->second;
    }
};

} // namespace brivant::testing
