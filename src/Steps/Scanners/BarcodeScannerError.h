#pragma once

#include "foundation/Error.h"

#include <string>

namespace brivant {

// Why a code scanner cannot scan. Equal and hashable as an enumeration.
enum class BarcodeScannerError { videoRecordingUnsupported, requiredBarcodesUnsupported, cameraPermissionDenied };

// The case's "barcodeScanner.…Error" text.
std::string errorDescription(BarcodeScannerError error);
// Domain "BrivantCore.BarcodeScannerError", the case's position as code, the description as localised description.
fnd::Error toError(BarcodeScannerError error);

} // namespace brivant
