#pragma once

#include "foundation/Json.h"

namespace example {

// Every text value under a key named like a secret ("password", "token", "key", "authorization"), at any depth,
// replaced by "***", and whatever was typed into a secure field masked wherever it stands: what the host prints or
// keeps never holds one in the clear.
void maskSecrets(fnd::Json& value);

} // namespace example
