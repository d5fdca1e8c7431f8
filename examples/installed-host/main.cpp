// The smallest host: its container, its main bundle (a folder holding its definition, "app.json", and "Info.json"),
// the framework's scene delegate and a window scene, the main loop served until the app shows its first screen, then
// the app's work waited for before the program ends.
//
//     installed_host <bundle folder> <container folder>
//
// Prints the framework bundle's folder, a text of its localisation table, every text the first screen shows and the
// text of the bundle's "hello.pdf", read by the installation's PDF worker; exits 1 when the app does not start, does
// not show its step or the PDF does not open.

#include "Shell/BVSceneDelegate.h"
#include "dispatch/BackgroundWork.h"
#include "dispatch/MainLoop.h"
#include "foundation/Bundle.h"
#include "foundation/FileManager.h"
#include "foundation/URL.h"
#include "net/URLSessionTask.h"
#include "pdf/Document.h"
#include "pdf/Page.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Window.h"
#include "ui/WindowScene.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

void collectTexts(const std::shared_ptr<ui::View>& view, std::vector<std::string>& texts) {
    if (!view || view->isHidden()) {
        return;
    }
    if (auto label = std::dynamic_pointer_cast<ui::Label>(view); label && label->text()) {
        texts.push_back(*label->text());
    } else if (auto button = std::dynamic_pointer_cast<ui::Button>(view); button && button->currentTitle()) {
        texts.push_back(*button->currentTitle());
    }
    for (const auto& subview : view->subviews()) {
        collectTexts(subview, texts);
    }
}

std::vector<std::string> shownTexts(const brivant::BVSceneDelegate& delegate) {
    std::vector<std::string> texts;
    if (auto window = delegate.window()) {
        window->layoutIfNeeded();
        collectTexts(window, texts);
    }
    return texts;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: installed_host <bundle folder> <container folder>\n");
        return 64;
    }
    // Both before the delegate's scene connects: the app's files go to the container, its definition comes from the
    // bundle.
    fnd::FileManager::setContainerRoot(argv[2]);
    fnd::Bundle::setMain(fnd::Bundle::create(argv[1]));
    auto framework = fnd::Bundle::framework();
    std::printf("framework bundle: %s\n", framework->bundlePath().c_str());
    std::printf("framework text: %s\n",
                framework->localizedString("step.doneButtonTitle", std::nullopt, "Localizations").c_str());

    auto delegate = std::make_shared<brivant::BVSceneDelegate>();
    auto scene = ui::WindowScene::create(delegate);
    if (auto connected = scene->connect({}); !connected) {
        std::fprintf(stderr, "The app cannot start: %s\n", connected.error().localizedDescription().c_str());
        return 1;
    }
    const std::string stepText = "Hello from a host";
    auto showsStep = [&] {
        for (const auto& text : shownTexts(*delegate)) {
            if (text == stepText) {
                return true;
            }
        }
        return false;
    };
    auto idle = [] { return net::URLSessionTask::unfinishedCount() == 0 && dispatch::backgroundWorkCount() == 0; };
    const bool shown = dispatch::runMainUntil(showsStep, dispatch::Seconds(30)) &&
                       dispatch::runMainUntil([&] { return dispatch::drainMain() == 0 && idle(); },
                                              dispatch::Seconds(30));
    for (const auto& text : shownTexts(*delegate)) {
        std::printf("shown: %s\n", text.c_str());
    }

    auto document = pdf::Document::create(fnd::URL::fileURLWithPath(std::string(argv[1]) + "/hello.pdf"));
    const bool opened = document && document->pageCount() > 0;
    if (opened) {
        std::printf("pdf text: %s\n", document->page(0)->string().c_str());
    } else {
        std::printf("pdf: not opened\n");
    }
    document.reset();

    // The app's teardown, then its work on other threads (a cache written, a request answered), before the statics
    // it uses go with the process.
    if (auto window = delegate->window()) {
        window->setRootViewController(nullptr);
    }
    scene.reset();
    delegate.reset();
    dispatch::runMainUntil(idle, dispatch::Seconds(30));
    dispatch::drainMain();
    return shown && opened ? 0 : 1;
}
