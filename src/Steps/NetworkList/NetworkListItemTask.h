#pragma once

#include "Network/AsyncTask.h"
#include "Network/URLAsyncTaskConvertible.h"
#include "Steps/List/ListStepItem.h"
#include "foundation/URL.h"

#include <optional>
#include <utility>
#include <vector>

namespace brivant {

// One load of a network list: a GET of the URL, authorised by the credential when there is one, answered by a JSON
// array of list items.
class NetworkListItemTask final : public CredentializedAsyncTask, public URLAsyncTaskConvertible {
public:
    using Input = fnd::URL;
    using Response = std::vector<ListStepItem>;

    NetworkListItemTask(fnd::URL input, std::optional<Credential> credential)
        : input_(std::move(input)), credential_(std::move(credential)) {}

    const fnd::URL& input() const { return input_; }
    const std::optional<Credential>& credential() const override { return credential_; }

    std::shared_ptr<const AnyURLAsyncTask>
    convertToURLAsyncTask(const std::shared_ptr<Session>& session) const override {
        return defaultURLAsyncTask(*this, session);
    }

private:
    fnd::URL input_;
    std::optional<Credential> credential_;
};

} // namespace brivant
