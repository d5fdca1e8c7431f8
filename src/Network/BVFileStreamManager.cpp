/*
 * Copies a file between two file managers through a temporary sibling of the destination, and
 * converts file URLs to and from their prefixed names. A copy checks the source, creates the
 * temporary, streams into it with pump, closes both streams and only then replaces the
 * destination. Once the temporary exists, a failure in any later step leads to its removal, and
 * the first error is the one returned.
 */
#include "Network/BVFileStreamManager.h"

#include "Network/StreamProvider.h"

#include "foundation/UUID.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <string>

namespace brivant {
namespace {

constexpr std::string_view ephemeralPrefix = ".ephemeral_";

// The stream's own error wins; EIO stands in when a stream fails without leaving one, as a write
// that returns 0 may.
fnd::Error streamFailure(const fnd::Stream& stream, const std::filesystem::path& path, bool writing) {
    if (stream.streamError()) {
        return *stream.streamError();
    }
    return fnd::FileError::fromErrno(EIO, path, writing);
}

// Moves every byte of the input to the output; each chunk is written whole or the copy fails.
std::expected<void, fnd::Error> pump(fnd::InputStream& input, fnd::OutputStream& output,
                                     const std::filesystem::path& source, const std::filesystem::path& target) {
    // The caller opens both streams without checking, so a failed open is first noticed here,
    // through the status.
    if (input.streamStatus() == fnd::StreamStatus::error) {
        return std::unexpected(streamFailure(input, source, false));
    }
    if (output.streamStatus() == fnd::StreamStatus::error) {
        return std::unexpected(streamFailure(output, target, true));
    }
    std::array<std::uint8_t, BVFileStreamManager::chunkSize> buffer{};
    while (input.hasBytesAvailable()) {
        long read = input.read(buffer.data(), buffer.size());
        if (read < 0) {
            return std::unexpected(streamFailure(input, source, false));
        }
        if (read == 0) {
            break;
        }
        std::size_t done = 0;
        // A write may take less than it was given: with 3072 bytes read and 1000 written, the next
        // round starts at offset 1000 with 2072 left.
        while (done < static_cast<std::size_t>(read)) {
            long written = output.write(buffer.data() + done, static_cast<std::size_t>(read) - done);
            // Zero counts as failure too, since retrying without progress could loop forever.
            if (written <= 0) {
                return std::unexpected(streamFailure(output, target, true));
            }
            done += static_cast<std::size_t>(written);
        }
    }
    // The loop may also have ended because the input failed; without this look a truncated copy
    // would replace the destination.
    if (input.streamStatus() == fnd::StreamStatus::error) {
        return std::unexpected(streamFailure(input, source, false));
    }
    return {};
}

fnd::URL renamed(const fnd::URL& url, const std::string& name) {
    return fnd::URL::fileURLWithPath((std::filesystem::path(url.path()).parent_path() / name).string());
}

} // namespace

BVFileStreamManager::BVFileStreamManager(std::shared_ptr<fnd::FileManager> origin,
                                         std::shared_ptr<fnd::FileManager> destination)
    : origin_(std::move(origin)), destination_(std::move(destination)) {}

std::shared_ptr<BVFileStreamManager> BVFileStreamManager::create(std::shared_ptr<fnd::FileManager> origin,
                                                                 std::shared_ptr<fnd::FileManager> destination) {
    return std::make_shared<BVFileStreamManager>(std::move(origin), std::move(destination));
}

std::expected<void, fnd::Error> BVFileStreamManager::copyFileFromURL(const fnd::URL& source,
                                                                     const fnd::URL& destination) {
    const std::filesystem::path from = source.path();
    const std::filesystem::path to = destination.path();
    if (!origin_->fileExists(from)) {
        return std::unexpected(fnd::FileError::fromErrno(ENOENT, from, false));
    }
    std::error_code ec;
    // With the error code overload a destination that does not exist yet yields false instead of
    // throwing, so a first copy goes on. Files are compared, not spellings, so a link to the
    // source is caught as well.
    if (std::filesystem::equivalent(from, to, ec)) {
        // Streaming a file into itself would empty it first.
        return std::unexpected(fnd::FileError::fromErrno(EINVAL, to, true));
    }
    // The copy is filled beside the destination and renamed over it only once it is whole and on disk, so a full
    // disk or a crash leaves the old destination as it was.
    const std::filesystem::path temporary =
        to.parent_path() / ("." + to.filename().string() + "." + fnd::UUID().uuidString() + ".partial");
    // For a.txt the name is .a.txt.<UUID>.partial, so two copies to one destination do not share a
    // temporary. A failure here returns directly, ahead of the cleanup below.
    if (auto created = destination_->createFile(temporary, {}, fnd::FileProtection::completeUnlessOpen); !created) {
        return created;
    }
    auto input = inputStreamForFileAtPath(*origin_, from);
    auto output = outputStreamForFileAtPath(*destination_, temporary, false);
    std::expected<void, fnd::Error> copied;
    if (!input || !output) {
        // A missing input is reported as a read error on the source, a missing output as a write
        // error on the destination the caller named, not on the temporary.
        copied = std::unexpected(fnd::FileError::fromErrno(EIO, input ? to : from, input != nullptr));
    } else {
        input->open();
        output->open();
        copied = pump(*input, *output, from, to);
        input->close();
        output->close();
    }
    // Through the destination's own manager, which may keep its files apart from where the plain path points.
    if (copied) {
        copied = destination_->replaceItem(to, temporary);
    }
    // The result of the removal is dropped so that the copy's own error reaches the caller.
    if (!copied) {
        (void)destination_->removeItem(temporary);
        return copied;
    }
    return {};
}

std::optional<fnd::URL> BVFileStreamManager::createEphemeralURLForFileURL(const std::optional<fnd::URL>& url) {
    if (!url) {
        return std::nullopt;
    }
    return renamed(*url, std::string(ephemeralPrefix) + url->lastPathComponent());
}

std::optional<fnd::URL>
BVFileStreamManager::extractOriginalFileURLFromEphemeralURL(const std::optional<fnd::URL>& url) {
    if (!url) {
        return std::nullopt;
    }
    std::string name = url->lastPathComponent();
    // Searching goes on from the place of the removal, so a doubled prefix goes too:
    // .ephemeral_.ephemeral_a.txt becomes a.txt. A match in the middle of the name is removed as
    // well.
    for (auto at = name.find(ephemeralPrefix); at != std::string::npos; at = name.find(ephemeralPrefix, at)) {
        name.erase(at, ephemeralPrefix.size());
    }
    return renamed(*url, name);
}

} // namespace brivant
