/*
 * Demangles a type's name through the C++ ABI, keeps the raw name if that fails, and cuts
 * everything up to the last "::".
 */
#include "ui/TypeName.h"

#include <cstdlib>
#include <cxxabi.h>

namespace ui {

std::string unqualifiedTypeName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    if (auto colons = name.rfind("::"); colons != std::string::npos) {
        name = name.substr(colons + 2);
    }
    return name;
}

} // namespace ui
