#include "FuzzTarget.h"
#include "media/CodeReader.h"
#include "ui/Image.h"

// A picture as the camera stand-in or an imported photo hands it to the code reader, asked for every kind of code.
BRIVANT_FUZZ_TARGET(code_reader) {
    auto image = ui::Image::fromData(fnd::Data(data, data + size));
    // Camera frames are at most this large; a larger picture only spends the fuzzer's time on decoding.
    if (!image || image->bitmap().width() > 1024 || image->bitmap().height() > 1024) {
        return 0;
    }
    std::vector<media::MetadataObjectType> types;
    for (int type = int(media::MetadataObjectType::qrCode);
         type <= int(media::MetadataObjectType::gs1DataBarExpandedCode); ++type) {
        types.push_back(media::MetadataObjectType(type));
    }
    (void)media::detail::readCodes(image->bitmap(), types, {});
    return 0;
}
