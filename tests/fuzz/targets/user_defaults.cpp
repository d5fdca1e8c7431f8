#include "FuzzTarget.h"
#include "foundation/FileManager.h"
#include "foundation/UserDefaults.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

// A defaults file as a crash, another version or a damaged disk may have left it, read at start.
BRIVANT_FUZZ_TARGET(user_defaults) {
    // One scratch file per process, removed when it exits.
    static const struct Scratch {
        std::filesystem::path root =
            std::filesystem::temp_directory_path() / ("brivant-fuzz-defaults-" + std::to_string(::getpid()));
        Scratch() { std::filesystem::create_directories(root); }
        ~Scratch() {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        }
    } scratch;
    static const auto files = fnd::FileManager::create(scratch.root);
    auto file = scratch.root / "defaults.json";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    fnd::UserDefaults defaults(file, files);
    auto values = defaults.dictionaryRepresentation();
    for (const auto& [key, value] : values.items()) {
        (void)defaults.dataForKey(key);
        (void)defaults.doubleForKey(key);
    }
    return 0;
}
