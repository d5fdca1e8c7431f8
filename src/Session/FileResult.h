#pragma once

#include "Session/FileInformation.h"
#include "Session/PollarisBinaryResult.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brivant {

// The result of a step that produced one file: a photo, a video, a PDF. Archived with the base result's keys
// and "FileResult.FileInformation.Identifier", ".URL" and ".ContentType". Registered as "FileResult".
class FileResult : public PollarisBinaryResult<FileResult> {
public:
    using PollarisBinaryResult::create;

    // A blank result for decoding.
    struct Blank {};
    explicit FileResult(Blank);

    static std::shared_ptr<FileResult> create(std::string identifier, std::string fileIdentifier, fnd::URL fileURL,
                                              std::string contentType);
    // The file identifier is the content type's extension ("image/jpeg" gives "jpg"); nothing when it is empty.
    static std::shared_ptr<FileResult> create(std::string identifier, fnd::URL fileURL, std::string contentType);
    static std::shared_ptr<FileResult> create(std::string identifier, FileInformation fileInformation);

    const FileInformation& fileInformation() const { return fileInformation_; }
    const fnd::URL& getFileURL() const { return fileInformation_.fileURL; }

    bool isSaveable() const override { return true; }
    std::vector<FileInformation> files() const override { return {fileInformation_}; }

    // The base's keys, then the file's three.
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    // Fails unless all three file keys hold values of their kind.
    void initWithCoder(fnd::KeyedUnarchiver& coder) override;
    bool isEqual(const fnd::Object& other) const override;
    std::size_t hash() const override;
    // The same identifier and file; the dates of the moment of copying.
    fnd::Id copy() const override;

    static void describe(fnd::ClassBuilder<FileResult>& c);

private:
    FileInformation fileInformation_;
};

} // namespace brivant
