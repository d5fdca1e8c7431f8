/*
 * Turns a drawn image and its strokes into a step result backed by a JPEG file, and archives,
 * compares and copies that result. create() checks the strokes, flattens the image onto white,
 * stores it through storeTemporaryImage and only then fills a blank result. Decoding starts from
 * the same kind of blank, made by the registered factory, and fills it in initWithCoder. Both ways
 * pass their array through strokes(), so a result takes in a full list of bezier paths or nothing.
 */
#include "Session/SignatureResult.h"

#include "Session/TemporaryImage.h"
#include "foundation/ValueObjects.h"
#include "ui/BezierPathValue.h"
#include "ui/GraphicsImageRenderer.h"

#include <algorithm>

namespace brivant {

namespace {

constexpr std::string_view signaturePathKey = "signaturePath";
constexpr std::string_view fileURLKey = "fileURL";

// The strokes of an array that holds bezier paths only.
std::optional<std::vector<std::shared_ptr<ui::BezierPath>>> strokes(const std::vector<fnd::Id>& elements) {
    std::vector<std::shared_ptr<ui::BezierPath>> paths;
    for (const fnd::Id& element : elements) {
        // A null element fails the cast as well, and one bad element rejects the whole list. An
        // empty array passes and gives an empty list, which is different from nothing.
        auto* path = dynamic_cast<const ui::BezierPathObject*>(element.get());
        if (!path || !path->value()) {
            return std::nullopt;
        }
        paths.push_back(path->value());
    }
    return paths;
}

// Strokes drawn on a transparent canvas would turn black on black in a JPEG.
std::shared_ptr<ui::Image> onWhiteBackground(const ui::Image& image) {
    ui::GraphicsImageRendererFormat format;
    format.scale = image.scale();
    format.opaque = true;
    ui::GraphicsImageRenderer renderer(image.size(), format);
    return renderer.image([&](ui::GraphicsContext& context) {
        // The fill has to come before the image, which would otherwise be painted over.
        context.setFillColor(ui::Color::whiteAlpha(1.0));
        context.fill(ui::Rect({0, 0}, image.size()));
        image.draw(context, ui::Point{0, 0});
    });
}

} // namespace

// A blank result points at the root directory until create() or initWithCoder sets fileURL_, so
// files() is of use only after that.
SignatureResult::SignatureResult(Blank) : fileURL_(fnd::URL::fileURLWithPath("/")) {}

void SignatureResult::describe(fnd::ClassBuilder<SignatureResult>& c) {
    c.name("SignatureResult").factory([] { return std::make_shared<SignatureResult>(Blank{}); });
}

std::shared_ptr<SignatureResult> SignatureResult::create(const ui::Image& signatureImage,
                                                         const fnd::Array& signaturePath,
                                                         fnd::FileManager& fileManager) {
    auto paths = strokes(signaturePath.elements());
    if (!paths) {
        return nullptr;
    }
    auto flattened = onWhiteBackground(signatureImage);
    auto fileURL = flattened ? storeTemporaryImage(fileManager, *flattened) : std::nullopt;
    if (!fileURL) {
        return nullptr;
    }
    auto result = std::make_shared<SignatureResult>(Blank{});
    result->signaturePath_ = std::move(*paths);
    result->fileURL_ = std::move(*fileURL);
    return result;
}

std::vector<FileInformation> SignatureResult::files() const {
    return {FileInformation{fileURL_, "image/jpeg", "jpg"}};
}

void SignatureResult::encodeWithCoder(fnd::KeyedArchiver& coder) const {
    std::vector<fnd::Id> paths;
    for (const auto& path : signaturePath_) {
        paths.push_back(fnd::box(path));
    }
    coder.encodeObject(signaturePathKey, fnd::Array::make(std::move(paths)));
    coder.encodeObject(fileURLKey, fnd::box(fileURL_));
}

void SignatureResult::initWithCoder(fnd::KeyedUnarchiver& coder) {
    auto url = coder.decodeObjectOfClass<fnd::Boxed<fnd::URL>>(fileURLKey);
    if (!url) {
        // A failure the coder has already recorded keeps its own reason; the general one is given
        // only when none is recorded.
        if (!coder.hasFailed()) {
            coder.failWithReason("a signature result needs its file URL");
        }
        return;
    }
    auto array = coder.decodeArrayOfObjects(signaturePathKey, ui::BezierPathObject::staticClass());
    auto paths = array ? strokes(array->elements()) : std::nullopt;
    if (!paths) {
        if (!coder.hasFailed()) {
            coder.failWithReason("a signature result needs its strokes as a list of bezier paths");
        }
        return;
    }
    // The members change only after both values have decoded, so a failed decode leaves them as
    // they were.
    fileURL_ = url->value();
    signaturePath_ = std::move(*paths);
    PollarisBinaryResult::initWithCoder(coder);
}

bool SignatureResult::isEqual(const fnd::Object& other) const {
    auto* signature = dynamic_cast<const SignatureResult*>(&other);
    return signature && PollarisBinaryResult::isEqual(other) && fileURL_ == signature->fileURL_ &&
           std::ranges::equal(signaturePath_, signature->signaturePath_, ui::BezierPathObject::valuesEqual);
}

std::size_t SignatureResult::hash() const {
    std::size_t strokes = signaturePath_.size();
    for (const auto& path : signaturePath_) {
        // Order counts: two strokes hashing to 5 and 7 start from 2, then give 2 * 31 + 5 = 67 and
        // 67 * 31 + 7 = 2084. isEqual compares the same three parts, so a member added to this
        // hash has to be compared there too.
        strokes = strokes * 31 + ui::BezierPathObject::Traits::hash(path);
    }
    return PollarisBinaryResult::hash() ^ fileURL_.hash() ^ strokes;
}

fnd::Id SignatureResult::copy() const {
    auto result = std::make_shared<SignatureResult>(Blank{});
    result->fileURL_ = fnd::URL::fileURLWithPath(fileURL_.path());
    for (const auto& path : signaturePath_) {
        result->signaturePath_.push_back(path->copy());
    }
    return result;
}

} // namespace brivant
