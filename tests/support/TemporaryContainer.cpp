/*
 * Saves, replaces and finally restores FileManager's process-wide state.
 */
#include "support/TemporaryContainer.h"

namespace testsupport {

TemporaryContainer::TemporaryContainer()
    : previousRoot_(fnd::FileManager::containerRoot()), previousShared_(fnd::FileManager::shared()) {
    fnd::FileManager::setContainerRoot(directory_.path());
    fnd::FileManager::setShared(nullptr);
}

TemporaryContainer::~TemporaryContainer() {
    // Members are destroyed after this body, so the root moves back before directory_ deletes its
    // folder.
    fnd::FileManager::setContainerRoot(previousRoot_);
    fnd::FileManager::setShared(previousShared_);
}

} // namespace testsupport
