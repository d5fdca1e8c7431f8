/*
 * Builds the error that unboxResult returns when a successful result's std::any holds something
 * other than the caller's Response.
 */
#include "Network/AsyncTask.h"

namespace brivant {

fnd::Error responseTypeMismatchError() {
    return fnd::Error(std::string(fnd::frameworkModuleName) + ".AsyncTaskError", 0,
                      {{std::string(fnd::Error::localizedDescriptionKey),
                        "The task service answered with a response of another type."}});
}

} // namespace brivant
