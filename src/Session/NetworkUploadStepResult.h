#pragma once

#include "Session/JSONRepresentable.h"
#include "Session/StepResult.h"
#include "Session/ValueProvider.h"
#include "foundation/Coding.h"

#include <optional>
#include <string>
#include <vector>

namespace brivant {

// What a network upload step keeps of the server's answer: its "response" object, and the keys of it that later
// steps may read by name.
class NetworkUploadStepResult final : public StepResult, public ValueProvider, public JSONRepresentable {
public:
    NetworkUploadStepResult() = default;
    NetworkUploadStepResult(std::string identifier, fnd::Any::Map response, std::vector<std::string> outputKeys)
        : identifier_(std::move(identifier)), response_(std::move(response)), outputKeys_(std::move(outputKeys)) {}

    std::string identifier() const override { return identifier_; }
    void setIdentifier(std::string identifier) override { identifier_ = std::move(identifier); }
    const fnd::Any::Map& response() const { return response_; }
    const std::vector<std::string>& outputKeys() const { return outputKeys_; }
    // The JSON of the response; nothing when something in it cannot be written as JSON.
    std::optional<fnd::Data> responseData() const;

    // The whole response as text, not only the output keys.
    std::optional<std::string> jsonContent() const override;
    fnd::Any value() const override { return response_; }
    // The whole response when every value in it can be encoded and decoded; otherwise empty.
    Content content() const override;
    // A listed output key gives the response's member; "response" gives the whole response; nothing else.
    fnd::Any fetchValue(std::string_view key) const override;
    // A listed output key whose member is itself a provider (a text or a nested map).
    std::shared_ptr<ValueProvider> fetchProvider(std::string_view key) const override;

    // {"identifier", "response": the response's JSON as Base64 data (null when absent), "outputKeys"}. A "response"
    // that is missing, null, not JSON or not an object reads as an empty response.
    void encode(fnd::KeyedEncodingContainer& container) const;
    static NetworkUploadStepResult decode(fnd::KeyedDecodingContainer& container);

private:
    bool isOutputKey(std::string_view key) const;

    std::string identifier_;
    fnd::Any::Map response_;
    std::vector<std::string> outputKeys_;
};

// The result of a network upload step whose upload the queue took for later: only which files were pending.
class NetworkUploadStepEnqueuedResult final : public StepResult {
public:
    NetworkUploadStepEnqueuedResult() = default;
    NetworkUploadStepEnqueuedResult(std::string identifier, std::vector<std::string> fileIdentifiers)
        : identifier_(std::move(identifier)), fileIdentifiers_(std::move(fileIdentifiers)) {}

    std::string identifier() const override { return identifier_; }
    void setIdentifier(std::string identifier) override { identifier_ = std::move(identifier); }
    // In the session's file order when the upload was queued.
    const std::vector<std::string>& fileIdentifiers() const { return fileIdentifiers_; }
    fnd::Any value() const override { return {}; }

    // {"identifier", "fileIdentifiers"}, both required.
    static constexpr auto codingKeys() {
        return std::tuple{fnd::field("identifier", &NetworkUploadStepEnqueuedResult::identifier_),
                          fnd::field("fileIdentifiers", &NetworkUploadStepEnqueuedResult::fileIdentifiers_)};
    }

private:
    std::string identifier_;
    std::vector<std::string> fileIdentifiers_;
};

} // namespace brivant
