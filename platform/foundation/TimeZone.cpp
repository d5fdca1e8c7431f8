/*
 * Wraps ICU time zones in immutable values and answers their offset from GMT. Each factory puts an
 * ICU zone in a shared Impl, and the constructor reads the identifier back from that zone. The
 * system zone is the override, guarded by a mutex, or else the host's zone, with GMT as the
 * fallback.
 */
#include "foundation/TimeZone.h"

#include "foundation/IcuSupport.h"

#include <unicode/simpletz.h>

#include <cmath>
#include <cstdlib>
#include <fmt/format.h>
#include <mutex>

namespace fnd {
namespace {

std::mutex systemMutex;
std::optional<TimeZone> systemOverride;

constexpr double maximumOffset = 18 * 3600;

} // namespace

TimeZone::TimeZone(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {
    icu::UnicodeString id;
    impl_->zone->getID(id);
    identifier_ = icusupport::fromIcu(id);
}

std::optional<TimeZone> TimeZone::withIdentifier(std::string_view identifier) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icusupport::toIcu(identifier)));
    if (zone == nullptr || *zone == icu::TimeZone::getUnknown()) {
        return std::nullopt;
    }
    return TimeZone(std::make_shared<const Impl>(Impl{std::move(zone)}));
}

std::optional<TimeZone> TimeZone::withSecondsFromGMT(double seconds) {
    // The negated test also refuses NaN, which fails every comparison and must not reach the
    // integer cast.
    if (!(std::fabs(seconds) <= maximumOffset)) {
        return std::nullopt;
    }
    const auto whole = static_cast<int>(std::trunc(seconds));
    std::string name = "GMT";
    if (whole != 0) {
        // Leftover seconds count in the offset but not in the name: -12630 gives 210 minutes and
        // "GMT-0330".
        const int minutes = std::abs(whole) / 60;
        name += fmt::format("{}{:02}{:02}", whole < 0 ? '-' : '+', minutes / 60, minutes % 60);
    }
    // ICU takes milliseconds; the 18 hour limit keeps the product within int.
    auto zone = std::make_unique<icu::SimpleTimeZone>(whole * 1000, icusupport::toIcu(name));
    return TimeZone(std::make_shared<const Impl>(Impl{std::move(zone)}));
}

TimeZone TimeZone::gmt() {
    return *withSecondsFromGMT(0);
}

TimeZone TimeZone::system() {
    {
        std::lock_guard lock(systemMutex);
        if (systemOverride) {
            return *systemOverride;
        }
    }
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    if (zone == nullptr || *zone == icu::TimeZone::getUnknown()) {
        return gmt();
    }
    return TimeZone(std::make_shared<const Impl>(Impl{std::move(zone)}));
}

void TimeZone::setSystemOverride(std::optional<TimeZone> zone) {
    std::lock_guard lock(systemMutex);
    systemOverride = std::move(zone);
}

bool TimeZone::operator==(const TimeZone& other) const {
    return *impl_->zone == *other.impl_->zone;
}

int TimeZone::secondsFromGMT(Date date) const {
    int32_t raw = 0;
    int32_t dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The false says the date is a GMT instant, not local wall time. Both results are
    // milliseconds.
    impl_->zone->getOffset(icusupport::toUDate(date), false, raw, dst, status);
    return U_SUCCESS(status) ? (raw + dst) / 1000 : 0;
}

} // namespace fnd
