#pragma once

#include "foundation/Error.h"

#include <optional>
#include <string>

namespace brivant {

// Why a recorded video could not be made ready for sending. Equal and hashable as an enumeration.
enum class BinaryConversionError {
    invalidFileType,
    fileURLNotProvided,
    unableToRemovePreviousConversion,
    incompatibleConversion,
    conversionFailed,
    unableToReplaceOriginalFile
};

// The case's "binaryConversion.…" text.
std::string errorDescription(BinaryConversionError error);
// Domain "BrivantCore.BinaryConversionError", the case's position as code, the description as localised description.
fnd::Error toError(BinaryConversionError error);
// The case an error of that domain carries; none for any other error.
std::optional<BinaryConversionError> binaryConversionError(const fnd::Error& error);

} // namespace brivant
