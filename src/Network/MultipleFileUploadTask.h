#pragma once

#include "Network/AsyncTask.h"
#include "Network/NetworkStepResponse.h"
#include "Network/QueueableTask.h"
#include "foundation/Error.h"

#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

namespace brivant {

// The answers of a multiple-file upload, each inside a successful result: one `Uploaded` per file in the order the
// files finish, then `Completed`; or one `Failed`, after which nothing more comes.
struct FileUploadFailed {
    fnd::Error error;
};
struct FileUploadUploaded {
    std::string identifier;
    bool operator==(const FileUploadUploaded&) const = default;
};
struct FileUploadCompleted {
    bool operator==(const FileUploadCompleted&) const = default;
};
using FileUploadUpdate = std::variant<FileUploadFailed, FileUploadUploaded, FileUploadCompleted>;

// Sends the files a server asked for after a results upload. It carries no credential.
class MultipleFileUploadTask final : public AsyncTask, public QueueableTask {
public:
    using Response = FileUploadUpdate;
    using Input = std::vector<NetworkStepBinaryResponse>;

    MultipleFileUploadTask() = default;
    MultipleFileUploadTask(Input input, bool queueNetworkUploads,
                           std::optional<std::string> idempotencyKey = std::nullopt)
        : input_(std::move(input)), queueNetworkUploads_(queueNetworkUploads),
          idempotencyKey_(std::move(idempotencyKey)) {}

    // The files to send, in order. Their URLs come from a server's answer and are used as they are, never as
    // templates; a relative one is taken under the session's server.
    const Input& input() const { return input_; }
    // Whether the upload queue may keep the task while the device is offline.
    bool queueNetworkUploads() const { return queueNetworkUploads_; }
    // Set for the uploads of a queued item: each file request then carries "Idempotency-Key" with this text, "/"
    // and the file's identifier, so that a server can tell a repeat after a crash from a new upload.
    const std::optional<std::string>& idempotencyKey() const { return idempotencyKey_; }
    static std::string idempotencyKey(const std::string& key, const std::string& identifier) {
        return key + "/" + identifier;
    }

    std::string type() const override { return "MultipleFileUploadTask"; }
    // {"input": [{"identifier", "url", "method"}...], "queueNetworkUploads", "idempotencyKey"}; the first two
    // required when read, the key written and read only when present.
    std::expected<fnd::Data, fnd::Error> encode(const fnd::JSONEncoder& encoder) const override;
    static std::expected<MultipleFileUploadTask, fnd::Error> decode(const fnd::JSONDecoder& decoder,
                                                                    const fnd::Data& data);

    static constexpr auto codingKeys() {
        return std::tuple{fnd::field("input", &MultipleFileUploadTask::input_),
                          fnd::field("queueNetworkUploads", &MultipleFileUploadTask::queueNetworkUploads_),
                          fnd::field("idempotencyKey", &MultipleFileUploadTask::idempotencyKey_)};
    }

private:
    Input input_;
    bool queueNetworkUploads_ = false;
    std::optional<std::string> idempotencyKey_;
};

} // namespace brivant
