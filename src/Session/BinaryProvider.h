#pragma once

#include "Session/FileInformation.h"
#include "Session/ValueProvider.h"

#include <string>
#include <vector>

namespace brivant {

// A stored result that carries files. Outside it, a file is named by the result's key, ".", and its identifier:
// "photo.jpg" is the file named "jpg" of the result stored under "photo".
class BinaryProvider : public virtual SessionProvider {
public:
    virtual std::string identifier() const = 0;
    // In the result's own order.
    virtual std::vector<FileInformation> files() const = 0;
};

} // namespace brivant
