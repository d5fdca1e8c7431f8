/*
 * Stands in for the image service in tests of code that loads images by name. A test fills the
 * image table first, hands the fake to the code under test, and afterwards reads the two logs.
 * Only the blocking load reads the table or writes the logs.
 */
#pragma once

#include "Network/ImageLoadingService.h"
#include "reactive/Fail.h"

#include <map>
#include <string>
#include <vector>

namespace brivant::testing {

// Answers from a fixed table of images by name and records every request.
class FakeImageLoadingService : public ImageLoadingService {
public:
    std::map<std::string, std::shared_ptr<ui::Image>> images;
    std::vector<std::string> requests;
    // Grows in step with the request list, so the same index in both belongs to one call.
    std::vector<std::shared_ptr<Session>> sessions;

    std::shared_ptr<ui::Image> syncLoad(const std::string& image, const std::shared_ptr<Session>& session) override {
        requests.push_back(image);
        sessions.push_back(session);
        auto it = images.find(image);
        // A name that is not in the table gives null, yet its request has already been logged.
        return it == images.end() ? nullptr : it->second;
    }
    // The definition readers use only the blocking load.
    std::optional<rx::AnyCancellable> asyncLoad(const std::string&, const std::shared_ptr<Session>&,
                                                Completion) override {
        // The completion is dropped without being called.
        return std::nullopt;
    }
    rx::AnyPublisher<std::shared_ptr<ui::Image>, fnd::Error> loadPublisher(const std::string&,
                                                                           const std::shared_ptr<Session>&) override {
        return rx::Fail<std::shared_ptr<ui::Image>, fnd::Error>(fnd::Error("FakeImageLoadingService", 0))
            .eraseToAnyPublisher();
    }
};

} // namespace brivant::testing
