/*
 * Looks up an interface file by name in a bundle and reports why a type cannot be made from it.
 * failToLoad() uses path() to choose between two messages, then raises an exception.
 */
#include "Components/NibLoadable.h"

#include "foundation/Exception.h"

namespace brivant {

Nib::Nib(std::string name, std::shared_ptr<fnd::Bundle> bundle)
    : name_(std::move(name)), bundle_(bundle ? std::move(bundle) : fnd::Bundle::main()) {}

std::optional<std::filesystem::path> Nib::path() const {
    return bundle_ ? bundle_->pathForResource(name_, "nib") : std::nullopt;
}

void Nib::failToLoad(const std::string& typeName) const {
    // A null bundle is tolerated here so that the message can still be built.
    std::string where = bundle_ ? bundle_->bundlePath().string() : std::string("no bundle");
    // raise() does not return, so the second message is reached only when the file exists.
    if (!path()) {
        fnd::Exception::raise(fnd::ExceptionName::internalInconsistency, "Could not load " + typeName +
                                                                             ": no interface file named \"" + name_ +
                                                                             ".nib\" in " + where);
    }
    fnd::Exception::raise(fnd::ExceptionName::internalInconsistency,
                          "Could not load " + typeName + " from \"" + name_ + ".nib\" in " + where +
                              ": interface files are not decoded on this platform, so it has no top-level object");
}

} // namespace brivant
