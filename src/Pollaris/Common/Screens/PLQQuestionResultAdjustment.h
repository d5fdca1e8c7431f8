#pragma once

#include "Pollaris/Common/Model/PLQAnswerFormat.h"
#include "Pollaris/Common/Model/PLQQuestionResult.h"
#include "foundation/Calendar.h"
#include "foundation/TimeZone.h"

#include <memory>
#include <optional>

namespace pollaris {

// What a screen adds to a question result from the implied format: a dated result gets the format's calendar (else
// the one saved with the answer, else the current one) and the zone saved with the answer; a numeric result without
// unit gets the format's.
void PLQAdjustQuestionResultForImpliedFormat(PLQQuestionResult& result,
                                             const std::shared_ptr<const PLQAnswerFormat>& impliedFormat,
                                             const std::optional<fnd::Calendar>& savedCalendar,
                                             const std::optional<fnd::TimeZone>& savedTimeZone);

} // namespace pollaris
