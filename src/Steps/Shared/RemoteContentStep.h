#pragma once

#include "Configuration/StepContext.h"
#include "Network/Credential.h"
#include "Network/HTTPMethod.h"
#include "Network/URLAsyncTask.h"
#include "Session/Session.h"
#include "Workflow/StepServices.h"
#include "foundation/Coding.h"
#include "foundation/Error.h"
#include "reactive/Future.h"
#include "reactive/Publisher.h"

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace brivant {

// Where a step's request goes and with what: the URL template resolved against the session (nothing but an http or
// https URL; anything else is the URL error badURL) and the stored session token, when there is one.
struct RemoteRequestTarget {
    fnd::URL url;
    std::optional<Credential> credential;
};
inline std::expected<RemoteRequestTarget, fnd::Error> remoteRequestTarget(const std::shared_ptr<Session>& session,
                                                                          const std::shared_ptr<StepServices>& services,
                                                                          const std::string& url) {
    auto resolved = session->resolveURL(url);
    const auto& scheme = resolved ? resolved->scheme() : std::nullopt;
    if (!resolved || !scheme || (*scheme != "http" && *scheme != "https")) {
        return std::unexpected(fnd::URLError::make(fnd::URLError::badURL));
    }
    std::optional<Credential> credential;
    if (const auto& store = services->credentialStore()) {
        auto token = store->retrieveCredential(CredentialType::token, false);
        if (!token) {
            return std::unexpected(toError(token.error()));
        }
        credential = *token;
    }
    return RemoteRequestTarget{std::move(*resolved), std::move(credential)};
}

// One request of a step to a URL template (see remoteRequestTarget), the body of a successful answer turned into T by
// the parser. Early failures answer at once on the calling thread, the rest on the main queue.
template <class T>
void performRemoteRequest(const std::shared_ptr<Session>& session, const std::shared_ptr<StepServices>& services,
                          const std::string& url, HTTPMethod method, typename URLAsyncTask<T>::Parser parser,
                          std::function<void(std::expected<T, fnd::Error>)> completion) {
    auto target = remoteRequestTarget(session, services, url);
    if (!target) {
        completion(std::unexpected(std::move(target.error())));
        return;
    }
    auto task = URLAsyncTask<T>::build(std::move(target->url), method, std::nullopt, session, target->credential, {},
                                       false, std::move(parser));
    services->perform(task, session, std::move(completion));
}

// The same, the answer decoded as T by a default JSON decoder; the decoder's error reaches the completion unchanged.
template <class T>
void performRemoteRequest(const std::shared_ptr<Session>& session, const std::shared_ptr<StepServices>& services,
                          const std::string& url, HTTPMethod method,
                          std::function<void(std::expected<T, fnd::Error>)> completion) {
    performRemoteRequest<T>(
        session, services, url, method,
        [](const fnd::Data& body) -> TaskResult<T> {
            auto value = fnd::JSONDecoder().decode<T>(body);
            if (!value) {
                return std::unexpected(value.error().toError());
            }
            return std::move(*value);
        },
        std::move(completion));
}

// A step whose content comes from a server: what a load needs, and one load of the content. The screens of
// RemoteContentStepViewController drive the loads.
template <class Response> class RemoteContentStep {
public:
    using ResponseType = Response;
    using LoadCompletion = std::function<void(std::expected<Response, fnd::Error>)>;

    virtual ~RemoteContentStep() = default;

    // The builder's context; the screens read its authentication workflow.
    virtual const StepContext& stepContext() const = 0;
    // Resolves the URL template and supplies the values.
    virtual std::shared_ptr<Session> session() const = 0;
    virtual std::shared_ptr<StepServices> services() const = 0;
    // As written in the step's definition.
    virtual std::optional<std::string> contentURL() const = 0;
    // Answers once: at once for failures found before a request is made, otherwise later on the main queue.
    virtual void loadContent(LoadCompletion completion) = 0;

    // One request to a URL template of the step; see performRemoteRequest.
    template <class T>
    void perform(const std::string& url, HTTPMethod method,
                 std::function<void(std::expected<T, fnd::Error>)> completion) const {
        performRemoteRequest<T>(session(), services(), url, method, std::move(completion));
    }

    // The same request, sent now whether or not anyone subscribes; every subscriber gets its one outcome.
    template <class T> rx::AnyPublisher<T, fnd::Error> perform(const std::string& url, HTTPMethod method) const {
        return rx::Future<T, fnd::Error>([&](typename rx::Future<T, fnd::Error>::Promise promise) {
                   perform<T>(url, method, std::move(promise));
               })
            .eraseToAnyPublisher();
    }
};

} // namespace brivant
