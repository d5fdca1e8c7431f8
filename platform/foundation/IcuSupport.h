#pragma once

// Conversions shared by the ICU-backed foundation classes; not part of the public interface.

#include "foundation/Date.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include <memory>
#include <string>
#include <string_view>

namespace fnd::icusupport {

// An owned ICU object that copies by cloning, so that the classes holding one can be copied member-wise.
template <class T> class ClonePtr {
public:
    ClonePtr() = default;
    explicit ClonePtr(T* object) : object_(object) {}
    ClonePtr(const ClonePtr& other) : object_(other.object_ ? other.object_->clone() : nullptr) {}
    ClonePtr& operator=(const ClonePtr& other) {
        if (this != &other) {
            object_.reset(other.object_ ? other.object_->clone() : nullptr);
        }
        return *this;
    }
    ClonePtr(ClonePtr&&) noexcept = default;
    ClonePtr& operator=(ClonePtr&&) noexcept = default;

    void reset(T* object) { object_.reset(object); }
    T* get() const { return object_.get(); }
    T* operator->() const { return object_.get(); }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    std::unique_ptr<T> object_;
};

inline icu::UnicodeString toIcu(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

inline std::string fromIcu(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

inline UDate toUDate(Date date) {
    return date.timeIntervalSince1970() * 1000.0;
}
inline Date fromUDate(UDate millis) {
    return Date::fromTimeIntervalSince1970(millis / 1000.0);
}

// An identifier as the platform writes it ("en_US", "de-CH", "en_US@calendar=japanese") as an ICU locale.
inline icu::Locale icuLocale(const std::string& identifier) {
    return icu::Locale(identifier.c_str());
}

} // namespace fnd::icusupport

#include "foundation/TimeZone.h"

#include <unicode/timezone.h>

#include <memory>

namespace fnd {

struct TimeZone::Impl {
    std::unique_ptr<const icu::TimeZone> zone;
};

} // namespace fnd

#include "foundation/Calendar.h"

#include <unicode/calendar.h>

namespace fnd {

// The calendar system, already in the calendar's time zone; operations work on a clone.
struct Calendar::Impl {
    std::unique_ptr<const icu::Calendar> prototype;

    std::unique_ptr<icu::Calendar> clone() const { return std::unique_ptr<icu::Calendar>(prototype->clone()); }
};

} // namespace fnd
