#pragma once

#include "foundation/Any.h"
#include "foundation/URL.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace web {

enum class UserScriptInjectionTime { atDocumentStart, atDocumentEnd };

struct UserScript {
    std::string source;
    UserScriptInjectionTime injectionTime = UserScriptInjectionTime::atDocumentEnd;
    bool forMainFrameOnly = true;
};

struct SecurityOrigin {
    std::string protocol;
    std::string host;
    int port = 0; // 0: the scheme's default
};

struct FrameInfo {
    bool isMainFrame = true;
    // The frame's document URL.
    std::optional<fnd::URL> url;
    SecurityOrigin securityOrigin;
};

// A value a page posted with window.webkit.messageHandlers.<name>.postMessage(body).
struct ScriptMessage {
    std::string name;
    fnd::Any body;
    FrameInfo frameInfo;
};

class UserContentController;

class ScriptMessageHandler {
public:
    virtual ~ScriptMessageHandler() = default;
    virtual void didReceiveScriptMessage(UserContentController& controller, const ScriptMessage& message) = 0;
};

// The scripts injected into a web view's pages and the message handlers the pages can post to. Handlers are held
// weakly. Only the main frame can post: sub-frames lose the message bridge before their own scripts run, and once a
// sub-frame of the top document's origin has a document, posting stops for good (that frame could act as the top
// window). Main thread only.
class UserContentController : public std::enable_shared_from_this<UserContentController> {
public:
    void addUserScript(UserScript script);
    void removeAllUserScripts() { scripts_.clear(); }
    const std::vector<UserScript>& userScripts() const { return scripts_; }

    // A second handler of the same name replaces the first.
    void add(const std::shared_ptr<ScriptMessageHandler>& handler, const std::string& name);
    void removeScriptMessageHandler(const std::string& name);
    std::shared_ptr<ScriptMessageHandler> handler(const std::string& name) const;
    std::vector<std::string> handlerNames() const;

    // --- For web views: told of each handler name added after they were made.
    void observeHandlerNames(std::function<void(const std::string&)> observer);
    // Hands the message to its handler, if it still exists.
    void deliver(const ScriptMessage& message);

private:
    std::vector<UserScript> scripts_;
    std::map<std::string, std::weak_ptr<ScriptMessageHandler>> handlers_;
    std::vector<std::function<void(const std::string&)>> observers_;
};

} // namespace web
