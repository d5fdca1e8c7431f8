#pragma once

#include "ui/Color.h"
#include "ui/Geometry.h"
#include "ui/GraphicsImageRenderer.h"
#include "ui/Image.h"

#include <cstddef>
#include <memory>
#include <string>

namespace brivant {

// A symbol of the catalogue at the large-title text size, as the media rows and image screens show it; none for an
// unknown name.
std::shared_ptr<ui::Image> largeTitleSymbol(const std::string& name);

// A plain image of one colour, drawn with the renderer's default format.
std::shared_ptr<ui::Image> coloredImage(ui::Size size, const ui::Color& color);

// The image itself when its PNG fits the budget, else the first of ever smaller copies (each side 0.75 of the one
// before) whose PNG fits. None when a copy cannot be encoded, or when the next copy would be less than a pixel on a
// side: such a budget cannot be reached.
std::shared_ptr<ui::Image> resizedToNumberOfBytes(const std::shared_ptr<ui::Image>& image, std::size_t bytes,
                                                  const ui::GraphicsImageRendererFormat& format);

// The shorter side scaled to `length`, then the centre cut to a square of `length` pixels (length / scale points)
// at the image's scale and orientation; the scaled image uncropped when it cannot be cut.
std::shared_ptr<ui::Image> scaledAndCroppedToSquare(const std::shared_ptr<ui::Image>& image, double length);

// Fitted inside the size when preserving the aspect ratio, else stretched to it.
std::shared_ptr<ui::Image> resized(const std::shared_ptr<ui::Image>& image, ui::Size size, bool preservingAspectRatio,
                                   const ui::GraphicsImageRendererFormat& format);

std::shared_ptr<ui::Image> resizedWithRatio(const std::shared_ptr<ui::Image>& image, double ratio,
                                            const ui::GraphicsImageRendererFormat& format);

} // namespace brivant
