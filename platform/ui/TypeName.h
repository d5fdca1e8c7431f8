#pragma once

#include <string>
#include <typeinfo>

namespace ui {

// A type's name as the compiler spells it, without its namespaces ("TableViewCell" for ui::TableViewCell).
std::string unqualifiedTypeName(const std::type_info& type);

} // namespace ui
