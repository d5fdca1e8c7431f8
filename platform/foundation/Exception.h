#pragma once

#include <exception>
#include <map>
#include <string>
#include <string_view>

namespace fnd {

// The platform's exception names; raised for programming errors, never for bad input.
namespace ExceptionName {
inline constexpr std::string_view invalidArgument = "NSInvalidArgumentException";
inline constexpr std::string_view internalInconsistency = "NSInternalInconsistencyException";
inline constexpr std::string_view generic = "NSGenericException";
inline constexpr std::string_view range = "NSRangeException";
inline constexpr std::string_view unknownKey = "NSUnknownKeyException";
} // namespace ExceptionName

// A named exception with a literal reason and a user-info map. Callers that must not crash catch it at their
// boundary and turn it into an error value.
class Exception : public std::exception {
public:
    Exception(std::string name, std::string reason, std::map<std::string, std::string> userInfo = {});

    [[noreturn]] static void raise(std::string_view name, std::string reason);

    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }
    const std::map<std::string, std::string>& userInfo() const { return userInfo_; }
    const char* what() const noexcept override { return reason_.c_str(); }

private:
    std::string name_;
    std::string reason_;
    std::map<std::string, std::string> userInfo_;
};

} // namespace fnd
