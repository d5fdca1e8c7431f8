#pragma once

#include "Configuration/ColorHelpers.h"

namespace pollaris {

// The colour category's entry points: the framework's own operations, so both always answer alike.
using brivant::isDarkBackgroundForText;
using brivant::StatusBarStyle;
using brivant::statusBarStyleForBestContrast;

} // namespace pollaris
