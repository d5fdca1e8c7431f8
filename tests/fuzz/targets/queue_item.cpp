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
    // One scratch container per process, removed when it exits.
    static const struct Container {
        std::filesystem::path root =
            std::filesystem::temp_directory_path() / ("brivant-fuzz-queue-" + std::to_string(::getpid()));
        Container() { std::filesystem::create_directories(root); }
        ~Container() {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        }
    } container;
    static const auto files = fnd::FileManager::create(container.root);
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
