/*
 * Answers credential state queries from a scripted table. One mutex guards the table, the error
 * and the list of asked users, so a test may script answers on one thread while another asks.
 */
#include "security/ScriptedCredentialStateProvider.h"

namespace sec {

ScriptedCredentialStateProvider::ScriptedCredentialStateProvider(CredentialState fallback) : fallback_(fallback) {}

void ScriptedCredentialStateProvider::setState(const std::string& userID, CredentialState state) {
    std::lock_guard lock(mutex_);
    states_[userID] = state;
}

void ScriptedCredentialStateProvider::setError(std::optional<fnd::Error> error) {
    std::lock_guard lock(mutex_);
    error_ = std::move(error);
}

std::vector<std::string> ScriptedCredentialStateProvider::askedUserIDs() const {
    std::lock_guard lock(mutex_);
    return asked_;
}

void ScriptedCredentialStateProvider::credentialState(const std::string& userID, Completion completion) {
    CredentialState state;
    std::optional<fnd::Error> error;
    {
        std::lock_guard lock(mutex_);
        asked_.push_back(userID);
        auto it = states_.find(userID);
        state = it == states_.end() ? fallback_ : it->second;
        error = error_;
    }
    // Called after the lock is released, so the completion may call back into this object;
    // std::mutex is not recursive.
    completion(state, std::move(error));
}

} // namespace sec
