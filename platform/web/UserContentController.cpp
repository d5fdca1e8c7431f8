/*
 * Keeps the scripts and named message handlers of web pages, and passes each delivered message to
 * the handler its name leads to. Names outlive handlers: removal or a handler's own end leaves the
 * map entry with an empty weak pointer. So observers hear of a name once, at its first add, and a
 * message for an empty entry is dropped.
 */
#include "web/UserContentController.h"

namespace web {

void UserContentController::addUserScript(UserScript script) {
    scripts_.push_back(std::move(script));
}

void UserContentController::add(const std::shared_ptr<ScriptMessageHandler>& handler, const std::string& name) {
    // Looked up before the assignment below, which creates the entry. Adding "log", removing it
    // and adding it again tells the observers once.
    bool isNew = handlers_.find(name) == handlers_.end();
    handlers_[name] = handler;
    if (isNew) {
        for (const auto& observer : observers_) {
            observer(name);
        }
    }
}

void UserContentController::removeScriptMessageHandler(const std::string& name) {
    // The name stays known to the pages, which then post to nobody.
    if (auto found = handlers_.find(name); found != handlers_.end()) {
        found->second.reset();
    }
}

std::shared_ptr<ScriptMessageHandler> UserContentController::handler(const std::string& name) const {
    auto found = handlers_.find(name);
    return found == handlers_.end() ? nullptr : found->second.lock();
}

std::vector<std::string> UserContentController::handlerNames() const {
    std::vector<std::string> names;
    for (const auto& [name, handler] : handlers_) {
        names.push_back(name);
    }
    return names;
}

void UserContentController::observeHandlerNames(std::function<void(const std::string&)> observer) {
    observers_.push_back(std::move(observer));
}

void UserContentController::deliver(const ScriptMessage& message) {
    // The shared pointer keeps the handler alive through the call, even if its owner lets it go
    // meanwhile.
    if (auto target = handler(message.name)) {
        target->didReceiveScriptMessage(*this, message);
    }
}

} // namespace web
