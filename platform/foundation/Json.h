#pragma once

#include "foundation/JsonFwd.h"
#include "foundation/OrderedHashMap.h"

#include <nlohmann/json.hpp>
