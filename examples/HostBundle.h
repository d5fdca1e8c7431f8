#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace example {

// The host's bundle for one run: a private folder (0700) in the temporary directory, its files readable by the
// owner only, removed when the run ends. A run that was killed leaves its folder behind: the next run removes every
// such folder whose run has ended (each run holds a lock on its folder while it lives).
class HostBundle {
public:
    // A folder in that temporary directory; nothing when none can be made.
    static std::optional<HostBundle> create(const std::filesystem::path& temporary, std::string& problem);
    ~HostBundle();
    HostBundle(HostBundle&& other) noexcept;
    HostBundle& operator=(HostBundle&&) = delete;
    HostBundle(const HostBundle&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes the file of that name (mode 0600); false when it cannot.
    bool write(std::string_view name, std::string_view contents) const;

private:
    HostBundle(std::filesystem::path path, int lock) : path_(std::move(path)), lock_(lock) {}

    std::filesystem::path path_;
    int lock_ = -1;
};

} // namespace example
