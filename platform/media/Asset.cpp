/*
 * Reads a movie's properties once and answers questions from the stored result. The getters, apart
 * from isLoaded, go through loaded(), where the first caller does the work and others wait for it.
 * A file on an HTTP(S) server is first copied by libcurl into the temporary directory; the Asset
 * owns that copy and removes it when destroyed. A failure is stored like any other result and is
 * not tried again.
 */
#include "media/Asset.h"

#include "dispatch/Queue.h"
#include "foundation/FileManager.h"
#include "foundation/UUID.h"
#include "media/MovieReader.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace media {

namespace {

bool isRemote(const fnd::URL& url) {
    auto scheme = url.scheme();
    return scheme && (*scheme == "http" || *scheme == "https");
}

// What writeFetched gets through curl's user pointer; fetchRemote opens and closes the file.
struct Fetch {
    std::FILE* file = nullptr;
    std::size_t written = 0;
};

std::size_t writeFetched(char* data, std::size_t size, std::size_t count, void* user) {
    auto& fetch = *static_cast<Fetch*>(user);
    const std::size_t bytes = size * count;
    // Taking fewer bytes than were offered makes curl stop with a write error, so this ends the
    // transfer, as does a short fwrite on a full disk. The count is needed because a server need
    // not announce the length that CURLOPT_MAXFILESIZE_LARGE checks.
    if (fetch.written + bytes > Asset::maximumRemoteBytes) {
        return 0;
    }
    fetch.written += bytes;
    return std::fwrite(data, 1, bytes, fetch.file);
}

// The remote file whole into a private file of the temporary directory; an HTTP error, a redirect to another scheme
// or a file past the limit is a failure.
std::expected<std::filesystem::path, fnd::Error> fetchRemote(const fnd::URL& url) {
    auto failed = [](const std::string& reason) {
        return std::unexpected(AVError::make(AVError::fileFormatNotRecognized, reason));
    };
    auto directory = fnd::FileManager::defaultManager()->temporaryDirectory();
    std::error_code ignored;
    std::filesystem::create_directories(directory, ignored);
    auto path = directory / ("movie-" + fnd::UUID().uuidString() + ".download");
    Fetch fetch;
    // The "x" makes opening fail if the path exists, so no other file is overwritten. A directory
    // that could not be created shows up here too.
    fetch.file = std::fopen(path.c_str(), "wbx");
    if (!fetch.file) {
        return failed("The movie could not be stored.");
    }
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 ignored);
    CURL* curl = curl_easy_init();
    // Stays a failure if curl_easy_init gives no handle, so that case takes the cleanup path
    // below.
    CURLcode result = CURLE_FAILED_INIT;
    long status = 0;
    if (curl) {
        const std::string address = url.absoluteString();
        curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
        // Fetches run on whichever thread asks first, and curl's timeouts must not use signals in
        // a program with several threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(Asset::maximumRemoteBytes));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeFetched);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &fetch);
        result = curl_easy_perform(curl);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(curl);
    }
    // Closing writes out what is still buffered, so a full disk may show only now. The status
    // needs its own check: for curl, a 404 with its error page is a successful transfer.
    const bool closed = std::fclose(fetch.file) == 0;
    if (result != CURLE_OK || status < 200 || status >= 300 || !closed) {
        std::filesystem::remove(path, ignored);
        return failed(result != CURLE_OK ? std::string("The movie could not be fetched: ") + curl_easy_strerror(result)
                                         : "The movie could not be fetched (HTTP " + std::to_string(status) + ").");
    }
    return path;
}

} // namespace

Asset::Asset(Private, fnd::URL url) : url_(std::move(url)) {}

// Removes fetched copies only, never the user's own file, and also a copy that did not open as a
// movie. A path from localPath() to a fetched copy is therefore good only while the Asset lives.
Asset::~Asset() {
    if (loaded_.fetched) {
        std::error_code ignored;
        std::filesystem::remove(loaded_.path, ignored);
    }
}

std::filesystem::path Asset::localPath() const {
    return loaded().path;
}

// Ownership by a shared_ptr is required: loadValuesAsynchronously calls shared_from_this.
std::shared_ptr<Asset> Asset::create(const fnd::URL& url) {
    return std::make_shared<Asset>(Private{}, url);
}

const Asset::Loaded& Asset::loaded() const {
    // loaded_ is written only in here, which is why it can be read without a lock afterwards. For
    // a remote file the calling thread waits for the whole download.
    std::call_once(once_, [this] {
        if (url_.isFileURL()) {
            loaded_.path = url_.path();
        } else if (!isRemote(url_)) {
            loaded_.error =
                AVError::make(AVError::fileFormatNotRecognized, "Only local files and HTTP(S) movies can be read.");
        } else if (auto fetched = fetchRemote(url_); !fetched) {
            loaded_.error = fetched.error();
        } else {
            loaded_.path = *fetched;
            loaded_.fetched = true;
        }
        if (loaded_.error) {
            loaded_.path.clear();
        } else if (auto reader = MovieReader::open(loaded_.path); !reader) {
            loaded_.error = reader.error();
        } else {
            for (const auto& track : (*reader)->tracks()) {
                loaded_.tracks.push_back(AssetTrack{track.trackID, track.mediaType, track.dimensions, track.frameRate,
                                                    track.duration, track.decodable});
            }
            loaded_.duration = (*reader)->duration();
        }
        // Set last, so that whoever sees true finds the result complete. It is set after a failure
        // as well: loaded does not mean readable.
        isLoaded_ = true;
    });
    return loaded_;
}

void Asset::loadValuesAsynchronously(std::function<void()> completion) {
    // Holding self keeps the Asset alive until the handler has run. The handler is called after a
    // failure too, so it has to ask error() or isReadable().
    dispatch::Queue::global().async([self = shared_from_this(), completion = std::move(completion)] {
        self->loaded();
        if (completion) {
            completion();
        }
    });
}

bool Asset::isLoaded() const {
    return isLoaded_;
}

std::vector<AssetTrack> Asset::tracks() const {
    return loaded().tracks;
}

std::vector<AssetTrack> Asset::tracksWithMediaType(MediaType type) const {
    // Filters a copy; the stored list stays whole and the order is kept.
    auto tracks = loaded().tracks;
    std::erase_if(tracks, [type](const AssetTrack& track) { return track.mediaType != type; });
    return tracks;
}

Time Asset::duration() const {
    return loaded().duration;
}

bool Asset::isReadable() const {
    return !loaded().error;
}

bool Asset::isPlayable() const {
    const auto& tracks = loaded().tracks;
    // An asset that failed to load has no tracks, so it is not playable either.
    return std::any_of(tracks.begin(), tracks.end(), [](const AssetTrack& track) { return track.isPlayable; });
}

std::optional<fnd::Error> Asset::error() const {
    return loaded().error;
}

} // namespace media
