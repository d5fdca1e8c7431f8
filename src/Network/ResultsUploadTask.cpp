/*
 * Builds the POST that sends chosen session values along with a manifest of their files.
 * buildResultsUploadTask resolves the URL, takes the payload text from the session, collects the
 * files for the same keys and has resultsUploadBody join both into one JSON text. The manifest
 * describes the files by identifier, type and digest; their bytes are not part of the body.
 */
#include "Network/ResultsUploadTask.h"

#include "Network/HexDigest.h"
#include "Session/ContentProvider.h"
#include "Session/FileLoading.h"
#include "foundation/Json.h"

namespace brivant {

namespace {

// A JSON string, so that a quote or a control character in a name cannot break out of it.
std::string quoted(const std::string& text) {
    // Compact output that keeps non-ASCII characters; the replace handler substitutes invalid
    // UTF-8, where the default one would throw.
    return fnd::Json(text).dump(-1, ' ', false, fnd::Json::error_handler_t::replace);
}

// The name goes in unescaped, so pass only plain literals: "md5" with the value ab gives "md5":
// "ab".
std::string member(std::string_view name, const std::string& value) {
    std::string text = "\"";
    text.append(name).append("\": ").append(quoted(value));
    return text;
}

// The files of the upload: every file under its own identifier for an empty selection, otherwise the file each key
// names, sent under the key.
std::vector<FileInformation> uploadedFiles(const std::vector<std::string>& keys, const ContentProvider& session) {
    if (keys.empty()) {
        return session.fetchFiles();
    }
    std::vector<FileInformation> files;
    for (const auto& key : keys) {
        // A key that names no file is skipped, so the list can be shorter than the keys. If none
        // names a file it is empty, and the body then has no "binaries".
        if (auto file = session.fetchFilesWithKey(key)) {
            file->identifier = key;
            files.push_back(std::move(*file));
        }
    }
    return files;
}

} // namespace

std::expected<fnd::Data, fnd::Error> ResultsUploadTask::encode(const fnd::JSONEncoder& encoder) const {
    return encodeQueueable(encoder, *this);
}

std::expected<ResultsUploadTask, fnd::Error> ResultsUploadTask::decode(const fnd::JSONDecoder& decoder,
                                                                       const fnd::Data& data) {
    return decodeQueueable<ResultsUploadTask>(decoder, data);
}

std::string resultsUploadBody(const std::string& payload, const std::vector<FileInformation>& files,
                              const fnd::FileManager& fileManager) {
    std::string body = "{\"payload\": ";
    // Inserted as text without a parse, so the payload must already be complete JSON.
    body += payload;
    if (!files.empty()) {
        body += ", \"binaries\": [";
        for (std::size_t i = 0; i < files.size(); ++i) {
            const auto& file = files[i];
            if (i > 0) {
                body += ',';
            }
            body += '{';
            body += member("identifier", file.identifier);
            body += ',';
            body += member("mimetype", file.contentType);
            // A file that cannot be loaded keeps its entry, without the digest.
            if (auto bytes = load(fileManager, file)) {
                body += ',';
                body += member("md5", md5HexDigest(*bytes));
            }
            body += '}';
        }
        body += ']';
    }
    body += '}';
    return body;
}

std::expected<URLAsyncTask<fnd::Data>, fnd::Error>
buildResultsUploadTask(const std::string& urlString, const std::vector<std::string>& requestPropertyIdentifiers,
                       const ContentProvider& session, const std::string& accept,
                       const std::optional<Credential>& credential, bool shouldInterceptResponse,
                       const fnd::FileManager& fileManager) {
    // Resolved first, so that a bad URL returns before any file is read for its digest.
    auto url = session.resolveURL(urlString);
    if (!url) {
        return std::unexpected(fnd::URLError::make(fnd::URLError::badURL));
    }
    TaskHeaders headers;
    std::optional<fnd::Data> body;
    // With no payload the POST still goes out, without a body and without these three fields.
    if (auto payload = session.jsonContent(requestPropertyIdentifiers)) {
        body = fnd::dataFromString(
            resultsUploadBody(*payload, uploadedFiles(requestPropertyIdentifiers, session), fileManager));
        headers["Content-Type"] = "application/json";
        // Counts the bytes of the finished body, so it has to come after the body is built.
        headers["Content-Length"] = std::to_string(body->size());
        headers["Content-Accept"] = accept;
    }
    // The session argument may be null because build does not consult it; the credential becomes a
    // header field there.
    return URLAsyncTask<fnd::Data>::build(std::move(*url), HTTPMethod::POST, std::move(body), nullptr, credential,
                                          std::move(headers), shouldInterceptResponse,
                                          [](const fnd::Data& bytes) -> TaskResult<fnd::Data> { return bytes; });
}

} // namespace brivant
