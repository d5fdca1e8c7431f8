#pragma once

#include "Network/AsyncTask.h"
#include "Network/Credential.h"
#include "Network/URLAsyncTaskConvertible.h"
#include "foundation/Data.h"
#include "foundation/Error.h"
#include "foundation/URL.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace pollaris {
class PLQAnswerFormat;
}

namespace brivant {

// A question as a server asks it: the text above the input and the answer format of the input.
struct NetworkQuestion {
    std::string question;
    std::shared_ptr<pollaris::PLQAnswerFormat> answerFormat;

    // The body: an object with "question" (a string) and "answerFormat" (an object in the Pollaris serializer's
    // form, decoded without translation); a top level that is no object counts as an empty object. A body that is not
    // JSON gives the JSON reader's error, a format the serializer refuses its error, the rest an invalid step data
    // error naming what is missing.
    static std::expected<NetworkQuestion, fnd::Error> parse(const fnd::Data& data);
};

// Asks a server for a question: a GET of the resolved URL, authorised by the session token when there is one.
class NetworkQuestionTask final : public CredentializedAsyncTask, public URLAsyncTaskConvertible {
public:
    using Response = NetworkQuestion;
    using Input = fnd::URL;

    NetworkQuestionTask(fnd::URL input, std::optional<Credential> credential)
        : input_(std::move(input)), credential_(std::move(credential)) {}

    const fnd::URL& input() const { return input_; }
    const std::optional<Credential>& credential() const override { return credential_; }

    // With "Content-Accept: application/json", no body, no response interception, and NetworkQuestion::parse.
    std::shared_ptr<const AnyURLAsyncTask>
    convertToURLAsyncTask(const std::shared_ptr<Session>& session) const override;

private:
    fnd::URL input_;
    std::optional<Credential> credential_;
};

} // namespace brivant
