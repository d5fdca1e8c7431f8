/*
 * Maps the conversion error cases to localised texts and to general errors and back, with the
 * case's position as the code.
 */
#include "Steps/Shared/BinaryConversionError.h"

#include "Configuration/Localizations.h"

namespace brivant {

namespace {
constexpr std::string_view binaryConversionErrorType = "BinaryConversionError";
}

std::string errorDescription(BinaryConversionError error) {
    switch (error) {
    case BinaryConversionError::invalidFileType:
        return localizations::binaryConversion::invalidFileTypeError();
    case BinaryConversionError::fileURLNotProvided:
        return localizations::binaryConversion::fileURLNotProvidedError();
    case BinaryConversionError::unableToRemovePreviousConversion:
        return localizations::binaryConversion::unableToRemovePreviousError();
    case BinaryConversionError::incompatibleConversion:
    case BinaryConversionError::conversionFailed:
        return localizations::binaryConversion::generalError();
    case BinaryConversionError::unableToReplaceOriginalFile:
        return localizations::binaryConversion::unableToReplaceOriginalError();
    }
    // Reached only by a value outside the enumeration, since each case returns above.
    return {};
}

fnd::Error toError(BinaryConversionError error) {
    return fnd::errorFromEnumeration(binaryConversionErrorType, long(error), errorDescription(error));
}

std::optional<BinaryConversionError> binaryConversionError(const fnd::Error& error) {
    const auto code = error.code();
    // The domain is taken from a sample error, so it matches what toError produces. Codes run from
    // 0 to 5: 5 gives unableToReplaceOriginalFile, 6 gives none. A case added at the end must
    // become the new upper bound.
    if (error.domain() != toError(BinaryConversionError::invalidFileType).domain() || code < 0 ||
        code > long(BinaryConversionError::unableToReplaceOriginalFile)) {
        return std::nullopt;
    }
    return BinaryConversionError(code);
}

} // namespace brivant
