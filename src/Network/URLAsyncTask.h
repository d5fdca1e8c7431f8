#pragma once

#include "Network/AsyncTask.h"
#include "Network/Credential.h"
#include "Network/JSONParsingError.h"
#include "Network/URLTaskInput.h"

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace brivant {

class Session;

// What a network service sees of any URL task: the request, and the parser with its value boxed as the task's
// Response. A copy keeps both, so the task's response type survives every change made through this face.
class AnyURLAsyncTask : public AsyncTask {
public:
    using AnyParser = std::function<AnyTaskResult(const fnd::Data&)>;

    const URLTaskInput& input() const { return input_; }
    AnyTaskResult parseAny(const fnd::Data& body) const { return anyParser_(body); }

    // A task of the same kind and parser with the fields written over the current ones; the interception flag stays.
    std::shared_ptr<const AnyURLAsyncTask> addingHeaders(const TaskHeaders& headers) const {
        return withInput(input_.adding(headers));
    }

protected:
    AnyURLAsyncTask(URLTaskInput input, AnyParser anyParser)
        : input_(std::move(input)), anyParser_(std::move(anyParser)) {}

    virtual std::shared_ptr<const AnyURLAsyncTask> withInput(URLTaskInput input) const = 0;

private:
    URLTaskInput input_;
    AnyParser anyParser_;
};

// Sets "Authorization" to the bearer form of the credential's value, replacing any such field; the credential's type
// and expiry are not looked at.
TaskHeaders addingBearerCredential(TaskHeaders headers, const std::optional<Credential>& credential);

// An HTTP request and the parser that turns the body of a successful answer into the value the caller wants.
// It carries no credential of its own: a credential given to a builder becomes a header field.
template <class R> class URLAsyncTask : public AnyURLAsyncTask {
public:
    using Response = R;
    using Input = URLTaskInput;
    // Its failure is the task's failure.
    using Parser = std::function<TaskResult<R>(const fnd::Data&)>;

    URLAsyncTask(URLTaskInput input, Parser parser)
        : AnyURLAsyncTask(std::move(input), boxing(parser)), parser_(std::move(parser)) {}

    const Parser& parser() const { return parser_; }

    // The changes of URLTaskInput; the parser stays.
    URLAsyncTask setting(fnd::URL url) const { return URLAsyncTask(input().setting(std::move(url)), parser_); }
    URLAsyncTask replacing(std::optional<fnd::Data> body) const {
        return URLAsyncTask(input().replacing(std::move(body)), parser_);
    }
    URLAsyncTask adding(const TaskHeaders& headers) const { return URLAsyncTask(input().adding(headers), parser_); }

    // The session is not consulted: the URL arrives resolved.
    static URLAsyncTask build(fnd::URL url, HTTPMethod method, std::optional<fnd::Data> body,
                              const std::shared_ptr<Session>& session, const std::optional<Credential>& credential,
                              TaskHeaders headers, bool shouldInterceptResponse, Parser parser) {
        (void)session;
        return URLAsyncTask(URLTaskInput(std::move(url), method, std::move(body),
                                         addingBearerCredential(std::move(headers), credential),
                                         shouldInterceptResponse),
                            std::move(parser));
    }

    // Decodes the answer with `decoder`; a decoding failure is a JSONParsingError, reported when the task runs.
    static URLAsyncTask build(fnd::URL url, HTTPMethod method, std::optional<fnd::Data> body,
                              const std::shared_ptr<Session>& session, const std::optional<Credential>& credential,
                              TaskHeaders headers, fnd::JSONDecoder decoder) {
        return build(std::move(url), method, std::move(body), session, credential, std::move(headers), false,
                     decodingParser(std::move(decoder)));
    }

    // Encodes the body value as JSON and sets "Content-Type" to "application/json" over the caller's, also without a
    // body. A value the encoder refuses makes no task.
    template <class Body>
    static std::expected<URLAsyncTask, JSONParsingError>
    build(fnd::URL url, HTTPMethod method, const std::optional<Body>& body, const std::shared_ptr<Session>& session,
          const std::optional<Credential>& credential, TaskHeaders headers, const fnd::JSONEncoder& encoder,
          fnd::JSONDecoder decoder) {
        std::optional<fnd::Data> encoded;
        if (body) {
            auto data = encodeParsingException(encoder, *body);
            if (!data) {
                return std::unexpected(std::move(data.error()));
            }
            encoded = std::move(*data);
        }
        return build(std::move(url), method, std::move(encoded), session, credential,
                     mergingHeaders(std::move(headers), {{"Content-Type", "application/json"}}), false,
                     decodingParser(std::move(decoder)));
    }

protected:
    std::shared_ptr<const AnyURLAsyncTask> withInput(URLTaskInput input) const override {
        return std::make_shared<const URLAsyncTask>(std::move(input), parser_);
    }

private:
    static AnyParser boxing(const Parser& parser) {
        return [parser](const fnd::Data& body) -> AnyTaskResult {
            auto value = parser(body);
            if (!value) {
                return std::unexpected(std::move(value.error()));
            }
            return std::any(std::move(*value));
        };
    }

    static Parser decodingParser(fnd::JSONDecoder decoder) {
        return [decoder = std::move(decoder)](const fnd::Data& body) -> TaskResult<R> {
            auto value = decodeParsingException<R>(decoder, body);
            if (!value) {
                return std::unexpected(value.error().toError());
            }
            return std::move(*value);
        };
    }

    Parser parser_;
};

} // namespace brivant
