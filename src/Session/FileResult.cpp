/*
 * Builds, archives, compares and copies a step result that holds a single file record. The create
 * overloads end in the one taking a FileInformation, which starts from a blank object and fills it
 * in. Unarchiving also starts from a blank object, made by the registered factory, and
 * initWithCoder then fills it from the same three keys that encodeWithCoder wrote.
 */
#include "Session/FileResult.h"

#include "Session/BinaryContentType.h"
#include "foundation/ValueObjects.h"

namespace brivant {

namespace {

// These texts are stored in archives: if one changes, initWithCoder no longer finds the value in
// an archive written before and fails.
constexpr std::string_view identifierKey = "FileResult.FileInformation.Identifier";
constexpr std::string_view urlKey = "FileResult.FileInformation.URL";
constexpr std::string_view contentTypeKey = "FileResult.FileInformation.ContentType";

} // namespace

// The root URL and empty texts are placeholders until create, copy or initWithCoder replaces them.
FileResult::FileResult(Blank) : fileInformation_{fnd::URL::fileURLWithPath("/"), "", ""} {}

void FileResult::describe(fnd::ClassBuilder<FileResult>& c) {
    // The factory lets an object be made from the registered name before its contents are known.
    c.name("FileResult").factory([] { return std::make_shared<FileResult>(Blank{}); });
}

std::shared_ptr<FileResult> FileResult::create(std::string identifier, std::string fileIdentifier, fnd::URL fileURL,
                                               std::string contentType) {
    return create(std::move(identifier),
                  FileInformation{std::move(fileURL), std::move(contentType), std::move(fileIdentifier)});
}

std::shared_ptr<FileResult> FileResult::create(std::string identifier, fnd::URL fileURL, std::string contentType) {
    // The extension is a string of its own, so contentType can still be moved into the result
    // below.
    auto extension = BinaryContentType::getExtension(contentType);
    // The extension is the file's identifier, and an empty one would name no file.
    if (!extension || extension->empty()) {
        return nullptr;
    }
    return create(std::move(identifier), std::move(*extension), std::move(fileURL), std::move(contentType));
}

std::shared_ptr<FileResult> FileResult::create(std::string identifier, FileInformation fileInformation) {
    auto result = std::make_shared<FileResult>(Blank{});
    // The qualified name picks the base's data member, since identifier is also the name of a
    // method in BinaryProvider.
    result->PLQResult::identifier = std::move(identifier);
    result->fileInformation_ = std::move(fileInformation);
    return result;
}

void FileResult::encodeWithCoder(fnd::KeyedArchiver& coder) const {
    PollarisBinaryResult::encodeWithCoder(coder);
    coder.encodeString(identifierKey, fileInformation_.identifier);
    // The URL is boxed because the coder stores objects; initWithCoder asks for the same boxed
    // class.
    coder.encodeObject(urlKey, fnd::box(fileInformation_.fileURL));
    coder.encodeString(contentTypeKey, fileInformation_.contentType);
}

void FileResult::initWithCoder(fnd::KeyedUnarchiver& coder) {
    auto fileIdentifier = coder.decodeString(identifierKey);
    auto url = coder.decodeObjectOfClass<fnd::Boxed<fnd::URL>>(urlKey);
    auto contentType = coder.decodeString(contentTypeKey);
    // All three values are read and checked before anything is assigned, so on failure this object
    // keeps its placeholders and the base is not decoded.
    if (!fileIdentifier || !url || !contentType) {
        // A failure the coder has already recorded is kept, as it may say more than this general
        // reason.
        if (!coder.hasFailed()) {
            coder.failWithReason("a file result needs its file identifier, URL and content type");
        }
        return;
    }
    fileInformation_ = FileInformation{url->value(), std::move(*contentType), std::move(*fileIdentifier)};
    PollarisBinaryResult::initWithCoder(coder);
}

bool FileResult::isEqual(const fnd::Object& other) const {
    auto* file = dynamic_cast<const FileResult*>(&other);
    // The cast comes first, so another kind of result is unequal even with the same identifier.
    return file && PollarisBinaryResult::isEqual(other) && fileInformation_ == file->fileInformation_;
}

std::size_t FileResult::hash() const {
    // Mixes in the same file record that isEqual compares; a field added to one must be considered
    // in the other.
    return PollarisBinaryResult::hash() ^ fileInformation_.hash();
}

fnd::Id FileResult::copy() const {
    auto result = std::make_shared<FileResult>(Blank{});
    // Just the identifier and the file are carried over; other base members stay as the
    // constructor set them.
    result->PLQResult::identifier = PLQResult::identifier;
    result->fileInformation_ = fileInformation_;
    return result;
}

} // namespace brivant
