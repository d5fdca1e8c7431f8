#pragma once

#include "media/MetadataObject.h"
#include "ui/Image.h"

#include <memory>
#include <string>

namespace media {

// A picture of a code of the type holding the text: black on white, filling the size with a quiet zone around it.
// Nothing when the type cannot hold the text (a wrong check digit, say). Hosts and tests show it to a stand-in
// camera where a user would hold a real code in front of the lens.
std::shared_ptr<ui::Image> codePicture(MetadataObjectType type, const std::string& text, int width, int height);

} // namespace media
