#pragma once

#include "Configuration/StepContext.h"
#include "Network/Credential.h"
#include "Network/HTTPMethod.h"
#include "Network/URLAsyncTask.h"
#include "Session/Session.h"
#include "Workflow/StepServices.h"
#include "foundation/Coding.h"
#include "foundation/Error.h"
#include "foundation/URL.h"
#include "reactive/Future.h"
#include "reactive/Publisher.h"

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace brivant {

// A step's URL template resolved against the session. Nothing but an http or https URL is sent: anything else
// fails with the URL error badURL.
inline std::expected<fnd::URL, fnd::Error> resolveRemoteURL(const Session& session, const std::string& url) {
    auto resolved = session.resolveURL(url);
    const auto& scheme = resolved ? resolved->scheme() : std::nullopt;
    if (!resolved || !scheme || (*scheme != "http" && *scheme != "https")) {
        return std::unexpected(fnd::URLError::make(fnd::URLError::badURL));
    }
    return std::move(*resolved);
}

// The stored session token; none when no store or no token is there (no error), the store's error when it fails.
inline std::expected<std::optional<Credential>, fnd::Error> storedSessionToken(const StepServices& services) {
    const auto& store = services.credentialStore();
    if (!store) {
        return std::nullopt;
    }
    auto token = store->retrieveCredential(CredentialType::token, false);
    if (!token) {
        return std::unexpected(toError(token.error()));
    }
    return *token;
}

// One request of a step to a URL template: resolved as resolveRemoteURL does, authorised by the stored session token
// when there is one, the body of a successful answer turned into T by the parser. Early failures answer at once on
// the calling thread, the rest on the main queue.
template <class T>
void performRemoteRequest(const std::shared_ptr<Session>& session, const std::shared_ptr<StepServices>& services,
                          const std::string& url, HTTPMethod method, typename URLAsyncTask<T>::Parser parser,
                          std::function<void(std::expected<T, fnd::Error>)> completion) {
    auto resolved = resolveRemoteURL(*session, url);
    if (!resolved) {
        completion(std::unexpected(std::move(resolved.error())));
        return;
    }
    auto credential = storedSessionToken(*services);
    if (!credential) {
        completion(std::unexpected(std::move(credential.error())));
        return;
    }
    auto task = URLAsyncTask<T>::build(std::move(*resolved), method, std::nullopt, session, *credential, {}, false,
                                       std::move(parser));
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

    // One load by a typed task made from the resolved content URL and the stored session token. No URL, one that does
    // not resolve (see resolveRemoteURL) or a failing token store answer at once with their error.
    template <class Task> void loadContentWith(LoadCompletion completion) const {
        auto url = contentURL();
        if (!url) {
            completion(std::unexpected(fnd::URLError::make(fnd::URLError::badURL)));
            return;
        }
        auto resolved = resolveRemoteURL(*session(), *url);
        if (!resolved) {
            completion(std::unexpected(std::move(resolved.error())));
            return;
        }
        auto credential = storedSessionToken(*services());
        if (!credential) {
            completion(std::unexpected(std::move(credential.error())));
            return;
        }
        services()->perform(Task(std::move(*resolved), std::move(*credential)), session(), std::move(completion));
    }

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
