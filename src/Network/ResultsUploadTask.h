#pragma once

#include "Network/AsyncTask.h"
#include "Network/Credential.h"
#include "Network/QueueableTask.h"
#include "Network/URLAsyncTask.h"
#include "Session/FileInformation.h"
#include "foundation/Data.h"
#include "foundation/FileManager.h"

#include <expected>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace brivant {

class ContentProvider;

// The upload of the session values a step names, with a manifest of the files they carry, as one JSON POST. It holds
// none of the data: what is sent is read from the session the service is given when it runs.
class ResultsUploadTask final : public CredentializedAsyncTask, public QueueableTask {
public:
    using Response = fnd::Data;
    // The URL template of the upload.
    using Input = std::string;

    ResultsUploadTask() = default;
    ResultsUploadTask(std::string input, std::vector<std::string> requestPropertyIdentifiers,
                      std::optional<Credential> credential, bool queueNetworkUploads)
        : input_(std::move(input)), requestPropertyIdentifiers_(std::move(requestPropertyIdentifiers)),
          credential_(std::move(credential)), queueNetworkUploads_(queueNetworkUploads) {}

    const Input& input() const { return input_; }
    // In order; a dotted path selects its first component's value, result.file names one file.
    const std::vector<std::string>& requestPropertyIdentifiers() const { return requestPropertyIdentifiers_; }
    const std::optional<Credential>& credential() const override { return credential_; }
    // Whether the upload queue may keep the task while the device is offline.
    bool queueNetworkUploads() const { return queueNetworkUploads_; }

    std::string type() const override { return "ResultsUploadTask"; }
    // {"input", "requestPropertyIdentifiers", "credential" (only when present), "queueNetworkUploads"}.
    std::expected<fnd::Data, fnd::Error> encode(const fnd::JSONEncoder& encoder) const override;
    static std::expected<ResultsUploadTask, fnd::Error> decode(const fnd::JSONDecoder& decoder, const fnd::Data& data);

    static constexpr auto codingKeys() {
        return std::tuple{fnd::field("input", &ResultsUploadTask::input_),
                          fnd::field("requestPropertyIdentifiers", &ResultsUploadTask::requestPropertyIdentifiers_),
                          fnd::field("credential", &ResultsUploadTask::credential_),
                          fnd::field("queueNetworkUploads", &ResultsUploadTask::queueNetworkUploads_)};
    }

private:
    std::string input_;
    std::vector<std::string> requestPropertyIdentifiers_;
    std::optional<Credential> credential_;
    bool queueNetworkUploads_ = false;
};

// The body of a results upload: {"payload": <payload>} or {"payload": <payload>, "binaries": [<entries>]}, the
// payload inserted as it is. Identifier and MIME type are written as JSON strings; "md5" only for readable files.
std::string resultsUploadBody(const std::string& payload, const std::vector<FileInformation>& files,
                              const fnd::FileManager& fileManager);

// The POST of a results upload: the URL template resolved against the session, the selected values with a manifest
// of their files as the body, "Content-Type", "Content-Length" and "Content-Accept" (as given) when there is a body,
// "Authorization" with a credential; the parser hands the answer's bytes on as they are. A template that resolves to
// no URL fails with the URL error badURL.
std::expected<URLAsyncTask<fnd::Data>, fnd::Error>
buildResultsUploadTask(const std::string& urlString, const std::vector<std::string>& requestPropertyIdentifiers,
                       const ContentProvider& session, const std::string& accept,
                       const std::optional<Credential>& credential, bool shouldInterceptResponse,
                       const fnd::FileManager& fileManager);

} // namespace brivant
