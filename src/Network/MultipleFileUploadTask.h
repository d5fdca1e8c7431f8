#pragma once

#include "Network/AsyncTask.h"
#include "Network/NetworkStepResponse.h"
#include "Network/QueueableTask.h"
#include "foundation/Error.h"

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
    MultipleFileUploadTask(Input input, bool queueNetworkUploads)
        : input_(std::move(input)), queueNetworkUploads_(queueNetworkUploads) {}

    // The files to send, in order.
    const Input& input() const { return input_; }
    // Whether the upload queue may keep the task while the device is offline.
    bool queueNetworkUploads() const { return queueNetworkUploads_; }

    std::string type() const override { return "MultipleFileUploadTask"; }
    // {"input": [{"identifier", "url", "method"}...], "queueNetworkUploads"}; both required when read.
    std::expected<fnd::Data, fnd::Error> encode(const fnd::JSONEncoder& encoder) const override;
    static std::expected<MultipleFileUploadTask, fnd::Error> decode(const fnd::JSONDecoder& decoder,
                                                                    const fnd::Data& data);

    static constexpr auto codingKeys() {
        return std::tuple{fnd::field("input", &MultipleFileUploadTask::input_),
                          fnd::field("queueNetworkUploads", &MultipleFileUploadTask::queueNetworkUploads_)};
    }

private:
    Input input_;
    bool queueNetworkUploads_ = false;
};

} // namespace brivant
