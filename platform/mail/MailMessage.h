#pragma once

#include "foundation/Data.h"
#include "foundation/Date.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mail {

struct MailAttachment {
    fnd::Data data;
    std::string mimeType;
    std::string fileName;
};

// What the composer holds.
struct MailMessage {
    std::string from;
    std::vector<std::string> toRecipients;
    std::string subject;
    std::string body;
    bool isBodyHTML = false;
    std::vector<MailAttachment> attachments;
};

// The message as one RFC 5322 text with CRLF line ends: a multipart/mixed MIME body whose first part is the body
// text and the others the attachments, all base-64 encoded. Header texts outside printable ASCII become encoded
// words, control characters never reach a header (so no text can add a header or a part), and a MIME type that is
// not of the form type/subtype is sent as application/octet-stream. `identifier` makes the message id and the part
// boundary.
std::string messageText(const MailMessage& message, fnd::Date date, const std::string& identifier);

// An HTML body as a reader sees it in plain text: no tags, scripts or styles, runs of white space as one space,
// line and paragraph ends as line breaks, character references decoded.
std::string plainTextOfHTML(std::string_view html);

// A file size as a file list shows it: "512 bytes", "14 KB", "2.3 MB" (1000 bytes a kilobyte).
std::string fileSizeText(std::size_t bytes);

} // namespace mail
