/*
 * Stands in for a photo picker: simulated picks and cancels go to the delegate, whose default
 * answers dismiss the picker, or dismiss it directly when there is no delegate.
 */
#include "ui/ImagePickerController.h"

namespace ui {

namespace {
// Indexed by SourceType, so the order must match the enum. Shared by all pickers, and a change
// lasts until it is set back.
bool available[3] = {true, false, true};
}

void ImagePickerControllerDelegate::imagePickerControllerDidFinishPicking(ImagePickerController& picker,
                                                                          const ImagePickerInfo& info) {
    (void)info;
    picker.dismiss(true);
}

void ImagePickerControllerDelegate::imagePickerControllerDidCancel(ImagePickerController& picker) {
    picker.dismiss(true);
}

bool ImagePickerController::isSourceTypeAvailable(SourceType type) {
    return available[static_cast<int>(type)];
}

void ImagePickerController::setSourceTypeAvailable(SourceType type, bool isAvailable) {
    available[static_cast<int>(type)] = isAvailable;
}

void ImagePickerController::simulatePick(std::shared_ptr<Image> image) {
    ImagePickerInfo info;
    info.originalImage = image;
    if (allowsEditing_ && image) {
        info.editedImage = image;
        // The crop covers the full image in points. A null image leaves both editing fields unset.
        info.cropRect = Rect({0, 0}, image->size());
    }
    if (auto delegate = pickerDelegate_.lock()) {
        delegate->imagePickerControllerDidFinishPicking(*this, info);
    } else {
        dismiss(true);
    }
}

void ImagePickerController::simulateCancel() {
    if (auto delegate = pickerDelegate_.lock()) {
        delegate->imagePickerControllerDidCancel(*this);
    } else {
        dismiss(true);
    }
}

} // namespace ui
