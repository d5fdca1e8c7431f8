/*
 * Gives the session tests their fake providers, a recording video converter and a few builder
 * functions. The two providers are stored in a session's table, while the converter is handed to
 * makeSession, which fills in the other constructor arguments. fileAt writes a real file, so the
 * listing, loading and converting tests have something on disk.
 */
#pragma once

#include "Session/BinaryProvider.h"
#include "Session/JSONRepresentable.h"
#include "Session/Session.h"
#include "Session/StepResult.h"
#include "Session/VideoConverter.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// A result that carries files, as capture steps record them.
class FilesResult final : public brivant::StepResult, public brivant::BinaryProvider {
public:
    FilesResult(std::string identifier, std::vector<brivant::FileInformation> files)
        : identifier_(std::move(identifier)), files_(std::move(files)) {}
    std::string identifier() const override { return identifier_; }
    void setIdentifier(std::string identifier) override { identifier_ = std::move(identifier); }
    std::vector<brivant::FileInformation> files() const override { return files_; }
    // The value is empty on purpose of the fake: a path that ends at a stored file result reads
    // the same as a missing one.
    fnd::Any value() const override { return {}; }

private:
    std::string identifier_;
    std::vector<brivant::FileInformation> files_;
};

// A stored value whose JSON text is given as it is.
class RawJSONProvider final : public brivant::SessionProvider, public brivant::JSONRepresentable {
public:
    explicit RawJSONProvider(std::string text) : text_(std::move(text)) {}
    // The text is not parsed or checked, so a test can hand the session malformed JSON.
    std::optional<std::string> jsonContent() const override { return text_; }
    fnd::Any value() const override { return {}; }

private:
    std::string text_;
};

// Records the files it is asked to convert; fails on the files whose identifier is in `failing`.
class RecordingConverter final : public brivant::VideoConverter {
public:
    // Fill this before the conversion starts, since it is set from outside without the lock.
    std::vector<std::string> failing;

    std::expected<void, fnd::Error> convertVideoToMP4(const brivant::FileInformation& file,
                                                      fnd::FileManager&) override {
        // The lock lets converted() be called from one thread while a conversion runs on another.
        std::lock_guard lock(mutex_);
        // Recorded before the failure check, so a file that fails is listed too: with "first"
        // failing, the list holds "first".
        converted_.push_back(file.identifier);
        if (std::find(failing.begin(), failing.end(), file.identifier) != failing.end()) {
            return std::unexpected(fnd::Error("Conversion", 7));
        }
        return {};
    }
    // Returns a copy, so the caller keeps no reference to the list once the lock is released.
    std::vector<std::string> converted() const {
        std::lock_guard lock(mutex_);
        return converted_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> converted_;
};

// The session starts with no providers and with the language "de", which the test of child copies
// expects to find. Unless given, there is neither an environment nor a converter.
inline std::shared_ptr<brivant::Session> makeSession(std::shared_ptr<fnd::FileManager> files,
                                                     std::optional<brivant::Server> environment = std::nullopt,
                                                     std::shared_ptr<brivant::VideoConverter> converter = nullptr) {
    return std::make_shared<brivant::Session>(
        brivant::Session::ProviderTable{}, std::move(files), brivant::ValueFormatter(), brivant::URLFormatter(),
        std::move(environment), std::optional<std::string>("de"), std::move(converter));
}

// The text must be a valid URL, because the parsed outcome is dereferenced without a check.
inline brivant::Server server(const std::string& url) {
    return brivant::Server{1, *fnd::URL::parse(url)};
}

inline brivant::FileInformation fileAt(const std::filesystem::path& path, std::string type, std::string identifier,
                                       const std::string& contents) {
    // The stream is a temporary that closes at the end of this statement, so the contents are
    // written out before the description is returned. The parent directory must exist already.
    std::ofstream(path, std::ios::binary) << contents;
    return brivant::FileInformation{fnd::URL::fileURLWithPath(path.string()), std::move(type), std::move(identifier)};
}

} // namespace testsupport
