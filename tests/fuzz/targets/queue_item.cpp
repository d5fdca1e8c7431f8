#include "FuzzTarget.h"
#include "Network/UploadQueue/QueueControllerNetworkAsyncTaskService.h"
#include "Network/UploadQueue/QueueRepository.h"
#include "foundation/FileManager.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

// An upload-queue item file as a crash or another version may have left it, read back with the service's own
// mapping of task kinds.
BRIVANT_FUZZ_TARGET(queue_item) {
    static const auto container = [] {
        auto root = std::filesystem::temp_directory_path() / ("brivant-fuzz-queue-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        return root;
    }();
    static const auto files = fnd::FileManager::create(container);
    brivant::QueueRepository repository(files);
    auto directory = repository.queueDirectory();
    if (!directory) {
        return 0;
    }
    auto item = *directory / "item.backup";
    {
        std::ofstream out(item, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto loaded = repository.loadQueueItem(item, brivant::QueueControllerNetworkAsyncTaskService::taskMapper());
    if (loaded) {
        (void)loaded->session.fetchFiles();
        (void)loaded->session.jsonContent();
    }
    return 0;
}
