#pragma once

#include "foundation/Data.h"
#include "foundation/Error.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

namespace sec {

// Secret key bytes; wiped from memory when the key goes away and never printed.
class SymmetricKey {
public:
    static std::expected<SymmetricKey, fnd::Error> generate(std::size_t byteCount = 32);

    explicit SymmetricKey(std::span<const std::uint8_t> bytes);
    SymmetricKey(const SymmetricKey& other);
    SymmetricKey(SymmetricKey&& other) noexcept;
    SymmetricKey& operator=(SymmetricKey other) noexcept;
    ~SymmetricKey();

    std::span<const std::uint8_t> bytes() const { return bytes_; }
    std::size_t byteCount() const { return bytes_.size(); }

    // Constant-time comparison.
    bool operator==(const SymmetricKey& other) const;

private:
    fnd::Data bytes_;
};

} // namespace sec
