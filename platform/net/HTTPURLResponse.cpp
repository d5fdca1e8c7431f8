/*
 * Takes the answer's parts by value and moves them into its members.
 */
#include "net/HTTPURLResponse.h"

namespace net {

HTTPURLResponse::HTTPURLResponse(fnd::URL url, int statusCode, HTTPHeaderFields headerFields)
    : url_(std::move(url)), statusCode_(statusCode), headerFields_(std::move(headerFields)) {}

} // namespace net
