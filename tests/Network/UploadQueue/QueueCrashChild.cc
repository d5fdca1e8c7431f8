// The crash test's child: stores uploads while offline, then goes online and sends them, with their files, over
// the app's real network stack, reporting each step to its parent, which kills it at a moment of its choosing.
// Built as its own small program so that it starts fast.
#include "Network/UploadQueue/QueueControllerNetworkAsyncTaskService.h"

#include "UploadQueueFixture.h"

#include <string>
#include <unistd.h>

namespace {

using Service = brivant::QueueControllerNetworkAsyncTaskService;

void report(const std::string& line) {
    std::string text = line + "\n";
    (void)::write(uploadqueue::crashChildReportFd, text.data(), text.size());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        return 64;
    }
    fnd::FileManager::setContainerRoot(argv[1]);
    std::string serverURL = argv[2];
    auto files = fnd::FileManager::shared();
    auto source = std::make_shared<net::ScriptedReachabilitySource>();
    source->setFlagsForAnyAddress(0);
    net::ReachabilitySource::setShared(source);

    auto tokens = std::make_shared<uploadqueue::TokenStore>();
    tokens->setToken(std::string(uploadqueue::crashAccountToken) + ".child");
    auto service = Service::create("crash.child", {}, tokens, uploadqueue::realNetwork(tokens),
                                   brivant::Reachability(uploadqueue::probeHost));
    for (int i = 0; i < uploadqueue::crashChildUploads; ++i) {
        std::string id = std::to_string(i);
        auto session = uploadqueue::uploadSession(files, serverURL, id);
        bool enqueued = false;
        service->perform(uploadqueue::QueueTest::upload(true), session, dispatch::Queue::main(),
                         [&](brivant::TaskResult<fnd::Data> result) {
                             enqueued =
                                 !result && Service::exception(result.error()) == Service::Exceptions::ItemEnqueued;
                         });
        if (!enqueued) {
            return 2;
        }
        report("E " + id);
    }
    report("S");
    source->report(uploadqueue::probeHost, net::ReachabilityFlag::reachable);
    if (!dispatch::runMainUntil([&] { return service->queueItems().empty(); }, dispatch::Seconds(60))) {
        return 3;
    }
    report("X");
    return 0;
}
