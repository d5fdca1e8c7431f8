/*
 * Raises the internal-inconsistency exception behind the header's failed dequeues.
 */
#include "Components/ReusableView.h"

namespace brivant::detail {

void failToDequeue(const std::string& message) {
    fnd::Exception::raise(fnd::ExceptionName::internalInconsistency, message);
}

} // namespace brivant::detail
