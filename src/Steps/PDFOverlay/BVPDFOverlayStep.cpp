/*
 * Turns a step's JSON content into a PDF overlay step and creates the screen for it. The build
 * reads the content's texts through the parsing helpers, then hands the typed values to the
 * constructor, which stores them unchecked. A missing document URL or a malformed rectangle ends
 * the build with an error, while a bad page text falls back to the last page.
 */
#include "Steps/PDFOverlay/BVPDFOverlayStep.h"

#include "Configuration/ParseError.h"
#include "Steps/PDFOverlay/BVPDFOverlayStepViewController.h"
#include "foundation/Json.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

namespace brivant {

namespace {

// An optional sign, then what from_chars reads completely; no blanks anywhere.
template <class Number> std::optional<Number> readWhole(std::string_view text) {
    // std::from_chars takes a minus but no plus, so the plus is dropped here; "+-5" must be
    // refused by hand, or it would read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing characters: "12a" parses as 12 but stops before the "a".
    // Numbers out of range arrive as an error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Pages count from 1: "3" gives page 3, while "0", "-2", "x" or no text give the last page.
PDFOverlayPage overlayPageFrom(const std::optional<std::string>& text) {
    auto number = text ? readWhole<std::int64_t>(*text) : std::nullopt;
    return number && *number >= 1 ? PDFOverlayPage::specific(*number) : PDFOverlayPage::lastPage();
}

// The rectangle of "x,y,width,height"; the zero rectangle for none or an empty text, and no rectangle for a text
// that does not hold exactly four finite numbers (a blank, "nan" and "inf" spoil it).
std::optional<ui::Rect> overlayRectFrom(const std::optional<std::string>& text) {
    if (!text || text->empty()) {
        return ui::Rect();
    }
    std::vector<double> numbers;
    std::string_view rest(*text);
    while (true) {
        auto comma = rest.find(',');
        // Without a comma, substr takes the whole remainder. An empty piece fails to parse, so
        // "1,2,3,4," is refused.
        auto number = readWhole<float>(rest.substr(0, comma));
        if (!number || !std::isfinite(*number)) {
            return std::nullopt;
        }
        numbers.push_back(double(*number));
        // Must come before the removal below: npos + 1 wraps to 0, which would remove nothing and
        // repeat the last piece endlessly.
        if (comma == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(comma + 1);
    }
    if (numbers.size() != 4) {
        return std::nullopt;
    }
    return ui::Rect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

} // namespace

BVPDFOverlayStep::BVPDFOverlayStep(std::string identifier, std::string pdfURL,
                                   std::optional<std::string> overlayIdentifier, PDFOverlayPage overlayPage,
                                   ui::Rect overlayRelativeRect, std::shared_ptr<Session> session,
                                   std::shared_ptr<StepServices> services, std::shared_ptr<Theme> theme)
    : BVStep(std::move(identifier), std::nullopt, std::nullopt, std::nullopt, std::move(theme)),
      pdfURL_(std::move(pdfURL)), overlayIdentifier_(std::move(overlayIdentifier)), overlayPage_(overlayPage),
      overlayRelativeRect_(overlayRelativeRect), session_(std::move(session)), services_(std::move(services)) {}

// Only the URL's presence is checked here, not its form, and it is checked before the rectangle,
// so its error wins when both are bad.
std::expected<std::shared_ptr<Step>, fnd::Error>
BVPDFOverlayStep::build(const StepInfo& stepInfo, const std::shared_ptr<StepServices>& services) {
    const auto& content = stepInfo.data.content;
    auto pdfURL = fnd::jsonString(content, "pdfURL");
    if (!pdfURL) {
        return std::unexpected(ParseError::invalidStepData("Invalid PDF URL").toError());
    }
    auto rect = overlayRectFrom(fnd::jsonString(content, "overlayCoordinates"));
    if (!rect) {
        return std::unexpected(ParseError::invalidStepData("Invalid overlayCoordinates").toError());
    }
    return std::make_shared<BVPDFOverlayStep>(stepInfo.data.identifier, std::move(*pdfURL),
                                              fnd::jsonString(content, "overlay"),
                                              overlayPageFrom(fnd::jsonString(content, "overlayPage")), *rect,
                                              stepInfo.session, services, stepInfo.context.theme);
}

// shared_from_this needs a step already owned by a shared_ptr, as build creates it.
std::shared_ptr<StepViewController> BVPDFOverlayStep::instantiateViewController() {
    return std::make_shared<BVPDFOverlayStepViewController>(shared_from_this());
}

} // namespace brivant
