/*
 * Passes both directions to the shared queueable helpers; the stored form follows codingKeys, so
 * renaming a required key there makes tasks already stored unreadable.
 */
#include "Network/MultipleFileUploadTask.h"

namespace brivant {

std::expected<fnd::Data, fnd::Error> MultipleFileUploadTask::encode(const fnd::JSONEncoder& encoder) const {
    return encodeQueueable(encoder, *this);
}

std::expected<MultipleFileUploadTask, fnd::Error> MultipleFileUploadTask::decode(const fnd::JSONDecoder& decoder,
                                                                                 const fnd::Data& data) {
    return decodeQueueable<MultipleFileUploadTask>(decoder, data);
}

} // namespace brivant
