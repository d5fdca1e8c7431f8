#include "FuzzTarget.h"
#include "ui/Image.h"

// Image bytes as downloaded: PNG, JPEG or HEIF by their signature.
BRIVANT_FUZZ_TARGET(image_decoding) {
    if (auto image = ui::Image::fromData(fnd::Data(data, data + size))) {
        (void)image->size();
    }
    return 0;
}
