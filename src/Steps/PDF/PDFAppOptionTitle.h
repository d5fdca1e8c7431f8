#pragma once

#include "Network/PDFTasks.h"

#include <string>

namespace brivant {

// What the user is shown for the option: the app's name, or the "pdfStep.inAppName" text.
std::string title(const PDFAppOption& option);

} // namespace brivant
