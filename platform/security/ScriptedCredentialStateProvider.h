#pragma once

#include "security/CredentialStateProvider.h"

#include <map>
#include <mutex>
#include <vector>

namespace sec {

// A provider for tests: answers at once with the state set for the user (or the fallback) and an optional error,
// and records every user it was asked about.
class ScriptedCredentialStateProvider : public CredentialStateProvider {
public:
    explicit ScriptedCredentialStateProvider(CredentialState fallback = CredentialState::notFound);

    void setState(const std::string& userID, CredentialState state);
    void setError(std::optional<fnd::Error> error);
    std::vector<std::string> askedUserIDs() const;

    void credentialState(const std::string& userID, Completion completion) override;

private:
    mutable std::mutex mutex_;
    CredentialState fallback_;
    std::map<std::string, CredentialState> states_;
    std::optional<fnd::Error> error_;
    std::vector<std::string> asked_;
};

} // namespace sec
