#pragma once

#include "Session/FileInformation.h"
#include "Session/PollarisBinaryResult.h"
#include "foundation/Array.h"
#include "foundation/FileManager.h"
#include "ui/BezierPath.h"
#include "ui/Image.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brivant {

// A drawn signature: its strokes, and its image as a JPEG file in the temporary directory, which the result
// provides as the file "jpg". Archived as "signaturePath" and "fileURL" only. Registered as "SignatureResult".
class SignatureResult : public PollarisBinaryResult<SignatureResult> {
public:
    using PollarisBinaryResult::create;

    // A blank result for decoding.
    struct Blank {};
    explicit SignatureResult(Blank);

    // The image goes onto a white background (a JPEG has no transparency) and is written as a best-quality JPEG.
    // Nothing, and no file, when an element of the strokes is no bezier path; nothing when the file cannot be
    // written. No identifier until the workflow engine gives it the step's.
    static std::shared_ptr<SignatureResult> create(const ui::Image& signatureImage, const fnd::Array& signaturePath,
                                                   fnd::FileManager& fileManager);

    // In drawing order.
    const std::vector<std::shared_ptr<ui::BezierPath>>& signaturePath() const { return signaturePath_; }
    const fnd::URL& fileURL() const { return fileURL_; }

    // The image, as "image/jpeg" named "jpg".
    std::vector<FileInformation> files() const override;

    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    // Fails without "fileURL" or without a list of bezier paths under "signaturePath".
    void initWithCoder(fnd::KeyedUnarchiver& coder) override;
    bool isEqual(const fnd::Object& other) const override;
    std::size_t hash() const override;
    // Copies of the strokes and the same file; no identifier and the dates of the moment of copying.
    fnd::Id copy() const override;

    static void describe(fnd::ClassBuilder<SignatureResult>& c);

private:
    std::vector<std::shared_ptr<ui::BezierPath>> signaturePath_;
    fnd::URL fileURL_;
};

} // namespace brivant
