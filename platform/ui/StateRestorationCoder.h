#pragma once

#include "foundation/Data.h"
#include "foundation/Error.h"
#include "foundation/Json.h"
#include "foundation/Object.h"

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

// What a screen saves of itself to be restored later (its answer, say): values under keys, each kept as a keyed
// archive of its own, so that reading one back checks its classes before anything is made. The whole state is
// one JSON document of those archives.
class StateRestorationCoder {
public:
    StateRestorationCoder() = default;
    // A coder's state read back; a coder-read-corrupt error for data that is not one.
    static std::expected<StateRestorationCoder, fnd::Error> fromData(const fnd::Data& data);
    // Fails only for a value the archiver cannot write as JSON (a non-finite number).
    std::expected<fnd::Data, fnd::Error> data() const;

    // An absent object removes the key.
    void encodeObject(std::string_view key, const fnd::Id& object);
    void encodeBool(std::string_view key, bool value);
    void encodeInteger(std::string_view key, std::int64_t value);
    void encodeString(std::string_view key, std::string_view value);

    bool containsValueForKey(std::string_view key) const;
    // Nothing for a missing key; an error when the value is not one of the allowed classes (or a subclass).
    std::expected<fnd::Id, fnd::Error> decodeObject(std::string_view key,
                                                    std::initializer_list<const fnd::Class*> allowed) const;
    // False, 0 and nothing for a missing key or a value of another kind.
    bool decodeBool(std::string_view key) const;
    std::int64_t decodeInteger(std::string_view key) const;
    std::optional<std::string> decodeString(std::string_view key) const;

private:
    explicit StateRestorationCoder(fnd::Json values) : values_(std::move(values)) {}
    fnd::Json values_ = fnd::Json::object();
};

} // namespace ui
