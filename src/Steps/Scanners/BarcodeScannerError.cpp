/*
 * Turns the reasons why a scanner cannot scan into localised text and into fnd::Error values that
 * a screen can show as an alert.
 */
#include "Steps/Scanners/BarcodeScannerError.h"

#include "Configuration/Localizations.h"

namespace brivant {

std::string errorDescription(BarcodeScannerError error) {
    switch (error) {
    case BarcodeScannerError::videoRecordingUnsupported:
        return localizations::barcodeScanner::videoRecordingUnsupportedError();
    case BarcodeScannerError::requiredBarcodesUnsupported:
        return localizations::barcodeScanner::requiredBarcodesUnsupportedError();
    case BarcodeScannerError::cameraPermissionDenied:
        return localizations::barcodeScanner::cameraPermissionDeniedError();
    }
    return {};
}

// Reordering the enumerators changes the codes, since cameraPermissionDenied is 2 only by its
// position.
fnd::Error toError(BarcodeScannerError error) {
    return fnd::errorFromEnumeration("BarcodeScannerError", long(error), errorDescription(error));
}

} // namespace brivant
