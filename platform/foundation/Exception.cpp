/*
 * Builds named exceptions and throws them by value, so a std::exception handler catches them too
 * and what() gives the reason.
 */
#include "foundation/Exception.h"

namespace fnd {

Exception::Exception(std::string name, std::string reason, std::map<std::string, std::string> userInfo)
    : name_(std::move(name)), reason_(std::move(reason)), userInfo_(std::move(userInfo)) {}

void Exception::raise(std::string_view name, std::string reason) {
    throw Exception(std::string(name), std::move(reason));
}

} // namespace fnd
