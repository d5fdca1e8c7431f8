#pragma once

// Recorded videos for the conversion's tests: a small Matroska clip, a probe for MPEG-4 data, and a file manager
// that keeps its files where the default manager cannot see them.

#include "Network/StreamProvider.h"
#include "foundation/FileManager.h"
#include "foundation/Stream.h"
#include "platform/media/MovieFixtures.h"

#include <filesystem>
#include <string>

namespace stepstest {

// Ten 64 x 64 frames in a Matroska file: a video that is no MPEG-4 yet.
inline void writeRecordedClip(const std::filesystem::path& path) {
    mediatest::writeMatroskaClip(path, mediatest::ClipOptions{.frames = 10, .width = 64, .height = 64});
}

// MPEG-4 data starts with its file-type box.
inline bool isMpeg4(const std::optional<fnd::Data>& data) {
    return data && data->size() > 8 && std::string(data->begin() + 4, data->begin() + 8) == "ftyp";
}

// Keeps every file under its own vault directory, by name: the default manager finds nothing at the paths this
// one is given, as with a session that keeps its files apart.
class VaultFileManager final : public fnd::FileManager, public brivant::StreamProvider {
public:
    VaultFileManager(Path root, Path vault) : FileManager(std::move(root)), vault_(std::move(vault)) {
        std::filesystem::create_directories(vault_);
    }
    Path stored(const Path& path) const { return vault_ / path.filename(); }

    bool fileExists(const Path& path, bool* isDirectory = nullptr) const override {
        return FileManager::fileExists(stored(path), isDirectory);
    }
    std::optional<fnd::Data> contents(const Path& path) const override { return FileManager::contents(stored(path)); }
    std::expected<void, fnd::Error> createFile(const Path& path, const fnd::Data& data,
                                               fnd::FileProtection protection) override {
        return FileManager::createFile(stored(path), data, protection);
    }
    std::expected<void, fnd::Error> removeItem(const Path& path) override {
        return FileManager::removeItem(stored(path));
    }
    std::expected<void, fnd::Error> replaceItem(const Path& original, const Path& replacement) override {
        return FileManager::replaceItem(stored(original), stored(replacement));
    }
    std::shared_ptr<fnd::InputStream> inputStreamForFileAtPath(const Path& path) override {
        return fnd::InputStream::withFileAtPath(stored(path));
    }
    std::shared_ptr<fnd::OutputStream> outputStreamForFileAtPath(const Path& path, bool append) override {
        return fnd::OutputStream::toFileAtPath(stored(path), append);
    }

private:
    Path vault_;
};

} // namespace stepstest
