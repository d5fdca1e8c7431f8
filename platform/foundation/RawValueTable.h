#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace fnd {

// The raw texts of an enumeration coded by raw value, looked up both ways. Matching is exact and case-sensitive.
template <class E, std::size_t N> class RawValueTable {
public:
    using Entry = std::pair<E, std::string_view>;

    constexpr explicit RawValueTable(const Entry (&entries)[N]) {
        for (std::size_t i = 0; i < N; ++i) {
            entries_[i] = entries[i];
        }
    }

    // Empty for a value the table lacks.
    constexpr std::string_view rawValue(E value) const {
        for (const auto& [candidate, raw] : entries_) {
            if (candidate == value) {
                return raw;
            }
        }
        return {};
    }

    constexpr std::optional<E> value(std::string_view raw) const {
        for (const auto& [candidate, text] : entries_) {
            if (text == raw) {
                return candidate;
            }
        }
        return std::nullopt;
    }

private:
    std::array<Entry, N> entries_{};
};

template <class E, std::size_t N>
constexpr RawValueTable<E, N> rawValueTable(const std::pair<E, std::string_view> (&entries)[N]) {
    return RawValueTable<E, N>(entries);
}

} // namespace fnd
