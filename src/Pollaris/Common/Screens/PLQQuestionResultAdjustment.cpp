/*
 * Completes a question result with the calendar, time zone or unit that the answer value itself
 * doesn't carry, changing the result in place.
 */
#include "Pollaris/Common/Screens/PLQQuestionResultAdjustment.h"

#include "Pollaris/Common/Model/PLQDateAnswerFormat.h"
#include "Pollaris/Common/Model/PLQNumericAnswerFormat.h"
#include "foundation/Boxed.h"

namespace pollaris {

void PLQAdjustQuestionResultForImpliedFormat(PLQQuestionResult& result,
                                             const std::shared_ptr<const PLQAnswerFormat>& impliedFormat,
                                             const std::optional<fnd::Calendar>& savedCalendar,
                                             const std::optional<fnd::TimeZone>& savedTimeZone) {
    if (auto dateFormat = std::dynamic_pointer_cast<const PLQDateAnswerFormat>(impliedFormat)) {
        auto* dated = dynamic_cast<PLQDateQuestionResult*>(&result);
        // A result of another class, or one without a date, is left untouched.
        if (dated && dated->dateAnswer) {
            auto identifier = dateFormat->calendar() ? dateFormat->calendar()->identifier()
                              : savedCalendar        ? savedCalendar->identifier()
                                                     : fnd::Calendar::current().identifier();
            // Only the identifier is carried over, into a newly made calendar. If none can be made
            // from it, the result keeps the calendar it had.
            if (auto made = fnd::Calendar::withIdentifier(identifier)) {
                dated->calendar = fnd::box(*made);
            }
            // Without a saved zone this clears the zone, even one already set.
            dated->timeZone = savedTimeZone ? fnd::Id(fnd::box(*savedTimeZone)) : nullptr;
        }
    }
    if (auto numericFormat = std::dynamic_pointer_cast<const PLQNumericAnswerFormat>(impliedFormat)) {
        auto* numeric = dynamic_cast<PLQNumericQuestionResult*>(&result);
        // A unit already in the result wins over the format's.
        if (numeric && !numeric->unit) {
            numeric->unit = numericFormat->unit();
        }
    }
}

} // namespace pollaris
