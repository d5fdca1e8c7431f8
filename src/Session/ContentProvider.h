#pragma once

#include "Session/FileInformation.h"
#include "Session/JSONRepresentable.h"
#include "Session/ValueFormatter.h"
#include "foundation/Any.h"
#include "foundation/FileManager.h"
#include "foundation/URL.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivant {

// What sessions and session snapshots answer to templates, tasks and uploads.
class ContentProvider : public JSONRepresentable {
public:
    using JSONRepresentable::jsonContent;

    virtual std::optional<std::string> preferredLanguage() const = 0;
    virtual std::shared_ptr<fnd::FileManager> fileManager() const = 0;
    // Only the values whose key is the first component of one of the dotted paths; every value for an empty list.
    virtual std::optional<std::string> jsonContent(const std::vector<std::string>& filteredBy) const = 0;
    virtual std::vector<FileInformation> fetchFiles() const = 0;
    // A file named by result key, ".", file identifier.
    virtual std::optional<FileInformation> fetchFilesWithKey(std::string_view key) const = 0;
    virtual std::vector<FileInformation> fetchFilesForResult(std::string_view identifier) const = 0;
    // The template text with its value placeholders filled.
    virtual std::string resolveValue(std::string_view text) const = 0;
    virtual std::optional<fnd::URL> resolveURL(std::string_view text) const = 0;
    // The value at a dotted path.
    virtual fnd::Any fetchValue(std::string_view resource) const = 0;
};

// A provider that knows the pattern of its value placeholders.
class FileKeyResolver {
public:
    virtual ~FileKeyResolver() = default;

    virtual const ValueFormatter& valueFormatter() const = 0;
};

// A content provider that is also a file key resolver gets these two operations unless it provides its own.
class FileKeyResolvingContentProvider : public ContentProvider, public FileKeyResolver {
public:
    // The first component names the result, the last one the file ("photo" alone names both); components in
    // between are ignored.
    std::optional<FileInformation> fetchFilesWithKey(std::string_view key) const override;
    // Fills the placeholders with this provider's values; the text as it is when its pattern does not compile.
    std::string resolveValue(std::string_view text) const override;
};

} // namespace brivant
