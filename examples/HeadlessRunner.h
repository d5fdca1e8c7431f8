#pragma once

#include "Shell/BVSceneDelegate.h"
#include "dispatch/Clock.h"
#include "foundation/Error.h"
#include "foundation/URL.h"
#include "ui/Window.h"
#include "ui/WindowScene.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace example {

// The text with its control characters written as \xNN, so that a definition's texts cannot steer the terminal.
std::string escapeControls(const std::string& text);

// What a run is asked to do, from the command line.
struct RunOptions {
    std::optional<std::filesystem::path> screensDirectory;
    std::optional<std::filesystem::path> script;
    double width = 390;
    double height = 844;
    double scale = 2;
    // A tablet or a phone; when not given, a tablet from 768 points wide.
    std::optional<bool> tablet;
    bool dark = false;
    // The longest the runner waits, on the clock on the wall, for the app to finish its work after a command.
    std::chrono::seconds idleLimit{60};
    // The link the app is launched with, as a phone hands it over when a link starts the app.
    std::optional<fnd::URL> launchLink;

    bool isTablet() const { return tablet.value_or(width >= 768); }
};

// A command of the script that found nothing to act on, or an expectation that failed.
struct ScriptFailure {
    std::size_t line = 0;
    std::string message;
};

// Runs the app the scene delegate builds in a window of its own, on a clock that moves only when the app is idle,
// follows a script of user actions, and writes a transcript line per event (and a picture per screen) as it goes.
class HeadlessRunner {
public:
    HeadlessRunner(RunOptions options, std::FILE* transcript);
    ~HeadlessRunner();

    // Connects a window scene with the delegate and lets the first screen come up; what kept the app busy past the
    // limit, if anything did.
    std::optional<std::string> start(const std::shared_ptr<brivant::BVSceneDelegate>& delegate);
    // Why the scene did not connect, when it did not: then no app runs.
    const std::optional<fnd::Error>& connectionError() const { return connectionError_; }
    // Each line of the script in turn; the first failure ends the run.
    std::optional<ScriptFailure> runScript(const std::vector<std::string>& lines);
    // The root session's values with their secrets masked.
    std::string sessionJSON() const;
    // Takes the app down and waits, running the main queue, until none of its work is left on other threads: those
    // threads outlive the host's statics, so the host may end only then. What was still pending after the idle limit,
    // if anything was. The destructor ends a run not ended before.
    std::optional<std::string> end();
    // The titles and texts the window shows now, each once, in the order the screen's views hold them.
    std::vector<std::string> visibleTexts() const;
    // What the error screen says when the app shows it in place of an app: the definition could not be loaded.
    std::optional<std::string> shownLoadError() const;
    // The workflow ends the app's analytics reported, as transcript lines.
    void noteDiagnostic(const std::string& line);
    // Where the app's definition was loaded from ("cache", "file", "download <path>"), as a transcript line.
    void noteDefinitionSource(const std::string& source);
    // A line of the host's own for the transcript.
    void noteLine(const std::string& line);

private:
    // Until no main-queue work, transition or load is pending; then the new screen, if any, is announced. What was
    // still pending when the idle limit passed, if it did.
    std::optional<std::string> settle();
    std::string pendingWork() const;
    std::string stillBusy() const;
    void announceScreen();
    std::optional<std::string> run(const std::string& command, const std::string& argument);
    std::shared_ptr<ui::ViewController> topmost() const;
    std::string screenName(std::string* title) const;
    bool writePicture(const std::filesystem::path& file) const;
    // A file named in the script: a relative name is found beside the script.
    std::filesystem::path scriptRelative(const std::string& file) const;

    RunOptions options_;
    std::FILE* transcript_;
    dispatch::ManualClock clock_;
    dispatch::ClockOverride useClock_{clock_};
    std::shared_ptr<brivant::BVSceneDelegate> delegate_;
    std::shared_ptr<ui::WindowScene> scene_;
    // Held weakly and compared by owner: a new screen made where a closed one lay is still a new screen.
    std::weak_ptr<ui::ViewController> lastScreen_;
    std::string lastName_;
    int screenCount_ = 0;
    bool ended_ = false;
    std::optional<fnd::Error> connectionError_;
};

} // namespace example
