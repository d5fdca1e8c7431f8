#pragma once

#include "ui/AttributedString.h"
#include "ui/Font.h"
#include "ui/Geometry.h"

#include <string>

namespace ui {

struct TextMetrics {
    Size size;
    int lineCount = 0;
    // Distances from the top of the text to the baselines of its first and last shown lines.
    double firstBaseline = 0;
    double lastBaseline = 0;
};

// Lays the text out with pango. A width that is not positive and finite means one line per paragraph; a line limit
// of 0 means no limit. Each line is as high as its tallest run plus its font's leading.
TextMetrics measureText(const AttributedString& text, double width = 0, int maximumLines = 0);
TextMetrics measureText(const std::string& text, const Font& font, double width = 0, int maximumLines = 0);

class GraphicsContext;

// Draws the text laid out exactly as measureText lays it out, its top left at `origin`, in its runs' colours (black
// where a run has none); with a line limit the last line shown ends in an ellipsis when text is cut.
void drawText(GraphicsContext& context, const AttributedString& text, Point origin, double width = 0,
              int maximumLines = 0);

} // namespace ui
