#pragma once

#include "foundation/Bundle.h"
#include "ui/TypeName.h"

#include <concepts>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>

namespace brivant {

// An interface file: "<name>.nib" looked up in a bundle.
class Nib {
public:
    // In the main bundle when none is given.
    Nib(std::string name, std::shared_ptr<fnd::Bundle> bundle);

    const std::string& name() const { return name_; }
    const std::shared_ptr<fnd::Bundle>& bundle() const { return bundle_; }
    // None when the bundle has no such file.
    std::optional<std::filesystem::path> path() const;

    // Raises for a type that cannot be loaded from the file: the file is missing, or (always, on this platform,
    // which decodes no interface files) it gives no first top-level object.
    [[noreturn]] void failToLoad(const std::string& typeName) const;

private:
    std::string name_;
    std::shared_ptr<fnd::Bundle> bundle_;
};

// Adopted by a host app's view or screen types (as NibLoadable<TheType>) that come from interface files named after
// them. A type may hide nibName() or nibBundle() with its own.
template <class T> class NibLoadable {
public:
    static std::string nibName() { return ui::unqualifiedTypeName(typeid(T)); }
    // The bundle that holds the type's code: the main bundle unless the type says otherwise.
    static std::shared_ptr<fnd::Bundle> nibBundle() { return fnd::Bundle::main(); }

    static Nib nib() { return nib(T::nibBundle()); }
    static Nib nib(const std::shared_ptr<fnd::Bundle>& bundle) { return Nib(T::nibName(), bundle); }

    // The first top-level object of the file, owned by the type; a failed precondition when there is none.
    static std::shared_ptr<T> loadFromNib() { return load(T::nib()); }
    static std::shared_ptr<T> loadFromNib(const std::shared_ptr<fnd::Bundle>& bundle) { return load(T::nib(bundle)); }

private:
    static std::shared_ptr<T> load(const Nib& nib) { nib.failToLoad(ui::unqualifiedTypeName(typeid(T))); }
};

template <class T>
concept NibLoadableType = std::derived_from<T, NibLoadable<T>>;

} // namespace brivant
