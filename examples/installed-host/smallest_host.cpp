// The smallest host: its definition in a bundle folder ("app.json", "Info.json"), its files in a container folder.
//     smallest_host <bundle folder> <container folder>
#include "Shell/BVSceneDelegate.h"
#include "dispatch/BackgroundWork.h"
#include "dispatch/MainLoop.h"
#include "foundation/Bundle.h"
#include "foundation/FileManager.h"
#include "net/URLSessionTask.h"
#include "ui/Window.h"
#include "ui/WindowScene.h"

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: smallest_host <bundle folder> <container folder>\n");
        return 64;
    }
    fnd::FileManager::setContainerRoot(argv[2]);        // the app's files: defaults, keychain, caches
    fnd::Bundle::setMain(fnd::Bundle::create(argv[1])); // its "app.json" and "Info.json"
    auto delegate = std::make_shared<brivant::BVSceneDelegate>();
    auto scene = ui::WindowScene::create(delegate);
    if (auto connected = scene->connect({}); !connected) { // else the app is loading into a window
        std::fprintf(stderr, "The app cannot start: %s\n", connected.error().localizedDescription().c_str());
        return 1;
    }
    auto idle = [] { return net::URLSessionTask::unfinishedCount() == 0 && dispatch::backgroundWorkCount() == 0; };
    // Until the app has nothing left to do; a host that stays up calls dispatch::runMainLoop() instead.
    dispatch::runMainUntil([&] { return dispatch::drainMain() == 0 && idle(); }, dispatch::Seconds(30));
    delegate->window()->setRootViewController(nullptr); // the app goes...
    scene.reset();
    delegate.reset();
    dispatch::runMainUntil(idle, dispatch::Seconds(30));
    dispatch::drainMain(); // ...and its work ends before the process does
}
