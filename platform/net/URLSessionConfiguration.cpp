/*
 * Makes a configuration that keeps every default and differs only in carrying an identifier.
 */
#include "net/URLSessionConfiguration.h"

namespace net {

URLSessionConfiguration URLSessionConfiguration::background(std::string identifier) {
    URLSessionConfiguration configuration;
    configuration.identifier = std::move(identifier);
    return configuration;
}

} // namespace net
