/*
 * Turns a server's answer into a question with a decoded answer format, and builds the GET request
 * whose response goes through that parser. Parsing stops at the first problem, so a body lacking
 * both properties reports the missing question.
 */
#include "Steps/NetworkQuestion/NetworkQuestion.h"

#include "Configuration/ParseError.h"
#include "Network/HTTPMethod.h"
#include "Network/URLAsyncTask.h"
#include "Pollaris/Common/Model/PLQAnswerFormat.h"
#include "Pollaris/Common/Model/PLQESerializationContext.h"
#include "Pollaris/Common/Model/PLQESerializer.h"
#include "foundation/Json.h"

#include <utility>

namespace brivant {

std::expected<NetworkQuestion, fnd::Error> NetworkQuestion::parse(const fnd::Data& data) {
    auto json = fnd::jsonRead(data);
    if (!json) {
        return std::unexpected(std::move(json.error()));
    }
    // A body such as [] becomes {} here, so it is reported as lacking 'question' and needs no
    // error of its own.
    if (!json->is_object()) {
        *json = fnd::Json::object();
    }
    auto question = fnd::jsonString(*json, "question");
    if (!question) {
        return std::unexpected(ParseError::invalidStepData("Expected property 'question' not found").toError());
    }
    const fnd::Json* format = fnd::jsonObject(*json, "answerFormat");
    if (!format) {
        return std::unexpected(
            ParseError::invalidStepData("Expected property 'answerFormat' not found or malformed").toError());
    }
    auto decoded =
        pollaris::PLQESerializer::objectFromJSONObject(*format, std::make_shared<pollaris::PLQESerializationContext>());
    if (!decoded) {
        return std::unexpected(std::move(decoded.error()));
    }
    // The serializer can succeed with an object of another class, so the type is checked
    // separately from the decoding. Without this a null format would reach the question screen.
    auto answerFormat = std::dynamic_pointer_cast<pollaris::PLQAnswerFormat>(*decoded);
    if (!answerFormat) {
        return std::unexpected(ParseError::invalidStepData("Failed to parse answer format").toError());
    }
    return NetworkQuestion{std::move(*question), std::move(answerFormat)};
}

std::shared_ptr<const AnyURLAsyncTask>
NetworkQuestionTask::convertToURLAsyncTask(const std::shared_ptr<Session>& session) const {
    // The parser is passed along with the request, so its errors come out as the task's errors.
    return std::make_shared<const URLAsyncTask<NetworkQuestion>>(
        URLAsyncTask<NetworkQuestion>::build(input_, HTTPMethod::GET, std::nullopt, session, credential_,
                                             {{"Content-Accept", "application/json"}}, false, &NetworkQuestion::parse));
}

} // namespace brivant
