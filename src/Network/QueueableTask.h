#pragma once

#include "foundation/Coding.h"
#include "foundation/Data.h"
#include "foundation/Error.h"

#include <concepts>
#include <expected>
#include <string>

namespace brivant {

// A task that the upload queue can store on disk and read back. Besides these requirements, an adopter T offers
// `static std::expected<T, fnd::Error> decode(const fnd::JSONDecoder&, const fnd::Data&)`, the decoder's reading of
// the form that `encode` writes (see QueueableTaskType).
class QueueableTask {
public:
    virtual ~QueueableTask() = default;

    // The name of the task's kind, stored with the item and used to pick the type when the item is read back.
    virtual std::string type() const = 0;
    // The task's JSON with the given encoder; the encoder's error passes through.
    virtual std::expected<fnd::Data, fnd::Error> encode(const fnd::JSONEncoder& encoder) const = 0;
};

template <class T>
concept QueueableTaskType = std::derived_from<T, QueueableTask> &&
    requires(const fnd::JSONDecoder& decoder, const fnd::Data& data) {
    { T::decode(decoder, data) } -> std::same_as<std::expected<T, fnd::Error>>;
};

// The encoder's JSON of a coded value, its error as the platform error.
template <class T>
std::expected<fnd::Data, fnd::Error> encodeQueueable(const fnd::JSONEncoder& encoder, const T& value) {
    auto data = encoder.encode(value);
    if (!data) {
        return std::unexpected(data.error().toError());
    }
    return std::move(*data);
}

// The decoder's reading of a coded value, its error as the platform error.
template <class T>
std::expected<T, fnd::Error> decodeQueueable(const fnd::JSONDecoder& decoder, const fnd::Data& data) {
    auto value = decoder.decode<T>(data);
    if (!value) {
        return std::unexpected(value.error().toError());
    }
    return std::move(*value);
}

} // namespace brivant
