/*
 * Tests mail composing from the outside: a controller is filled in, its ending is simulated or its
 * Send button tapped, and the delegate's records and the message files in the outbox are checked.
 * The files are read back by a small strict MIME reader, whose own expectations also fail the test
 * on bare line feeds, repeated headers or a missing closing boundary. The outbox is static state
 * of the controller class, so the fixture sets it before each test and clears it afterwards.
 * Further tests cover the HTML to text conversion, the file size texts and the composer's screen.
 */
#include "foundation/Data.h"
#include "mail/MailComposeViewController.h"
#include "support/DeviceScreens.h"
#include "support/ReferenceImage.h"
#include "support/SourceTree.h"
#include "support/TempDirectory.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A message file read back: its headers and its MIME parts (headers and decoded bytes).
struct Part {
    std::map<std::string, std::string> headers;
    fnd::Data bytes;
};
struct Parsed {
    std::map<std::string, std::string> headers;
    std::vector<Part> parts;
};

// Headers up to the blank line; folded lines join their header.
std::map<std::string, std::string> readHeaders(std::istringstream& in) {
    std::map<std::string, std::string> headers;
    std::string line, last;
    while (std::getline(in, line)) {
        // Header lines must end in CRLF; getline has removed the LF, so the CR is still there to
        // check and drop.
        EXPECT_TRUE(line.ends_with('\r')) << "bare LF in: " << line;
        line.pop_back();
        if (line.empty()) {
            break;
        }
        if (line.front() == ' ') {
            // The leading blank is kept, so a folded value stays separated by blanks, which
            // decodedWords relies on to tell its words apart.
            headers[last] += line;
        } else {
            auto colon = line.find(": ");
            last = line.substr(0, colon);
            // A repeated header is reported here because the map could hold only its last value
            // and would hide the first.
            EXPECT_FALSE(headers.contains(last)) << "repeated header " << last;
            headers[last] = line.substr(colon + 2);
        }
    }
    return headers;
}

// Reads the headers, takes the boundary from Content-Type, then collects parts until the closing
// boundary. The expectations inside do not stop the parse, so a malformed file can report several
// failures.
Parsed parse(const std::string& text) {
    Parsed parsed;
    std::istringstream in(text);
    parsed.headers = readHeaders(in);
    const auto& type = parsed.headers["Content-Type"];
    const auto quote = type.find("boundary=\"");
    // The marker boundary=" is 10 characters long, and the 11th one subtracted is the closing
    // quote, so the boundary must be the last parameter. For multipart/mixed; boundary="abc" the
    // marker is at 17 of 31 characters: substr(27, 3) gives abc.
    const std::string boundary = "--" + type.substr(quote + 10, type.size() - quote - 11);
    std::string line;
    // The first boundary must follow the headers directly; a preamble would fail here.
    std::getline(in, line);
    EXPECT_EQ(line, boundary + "\r");
    while (line == boundary + "\r") {
        Part part;
        part.headers = readHeaders(in);
        std::string base64;
        // Stops on the next boundary or on the closing one, as both start with the same text. The
        // line is left in place for the outer loop, which goes on only for an ordinary boundary.
        while (std::getline(in, line) && !line.starts_with(boundary)) {
            // Drops the CR and joins the wrapped base64 lines, since a part is decoded as one
            // text.
            base64 += line.substr(0, line.size() - 1);
        }
        // Bytes that do not decode become empty data, so the caller's comparison of the content
        // fails.
        part.bytes = fnd::dataFromBase64(base64).value_or(fnd::Data{});
        parsed.parts.push_back(std::move(part));
    }
    EXPECT_EQ(line, boundary + "--\r");
    return parsed;
}

// Encoded words ("=?UTF-8?B?...?=", blank separated) back to their text.
std::string decodedWords(const std::string& header) {
    std::string text;
    std::istringstream words(header);
    std::string word;
    while (words >> word) {
        EXPECT_TRUE(word.starts_with("=?UTF-8?B?") && word.ends_with("?=")) << word;
        // The prefix =?UTF-8?B? takes 10 characters and the suffix ?= takes 2, hence size minus
        // 12. Blanks between words are not part of the text, so the decoded pieces are joined
        // without any.
        text += fnd::stringFromData(fnd::dataFromBase64(word.substr(10, word.size() - 12)).value_or(fnd::Data{}));
    }
    return text;
}

std::string readFile(const fs::path& path) {
    // Binary mode keeps CRLF as written, which the header reader checks.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::vector<fs::path> filesIn(const fs::path& directory) {
    std::vector<fs::path> files;
    // A directory that does not exist counts as empty; directory_iterator would throw. The order
    // of the files is unspecified, so tests index the list only when it holds one file.
    if (fs::exists(directory)) {
        for (const auto& entry : fs::directory_iterator(directory)) {
            files.push_back(entry.path());
        }
    }
    return files;
}

class Recorder : public mail::MailComposeViewControllerDelegate {
public:
    void mailComposeControllerDidFinish(mail::MailComposeViewController&, mail::MailComposeResult result,
                                        const std::optional<fnd::Error>& error) override {
        // Both lists grow together: the same index in results and errors belongs to the same
        // report.
        results.push_back(result);
        errors.push_back(error);
    }
    std::vector<mail::MailComposeResult> results;
    std::vector<std::optional<fnd::Error>> errors;
};

struct MailComposeTest : ::testing::Test {
    testsupport::TempDirectory temp;
    // Built from temp, so it must be declared after it.
    fs::path outbox = temp.path() / "Outbox";
    std::shared_ptr<Recorder> delegate = std::make_shared<Recorder>();

    MailComposeTest() { mail::MailComposeViewController::setOutbox(mail::MailOutbox{outbox, "me@example.com"}); }
    ~MailComposeTest() override { mail::MailComposeViewController::setOutbox(std::nullopt); }

    std::shared_ptr<mail::MailComposeViewController> composer() {
        // The outbox is not handed to the controller here: a later setOutbox still affects a
        // composer already made, as the failing sends below show.
        auto made = std::make_shared<mail::MailComposeViewController>();
        made->setMailComposeDelegate(delegate);
        return made;
    }
};

TEST_F(MailComposeTest, SentMessageIsWrittenToOutbox) {
    ASSERT_TRUE(mail::MailComposeViewController::canSendMail());
    // Includes zero, 255 and a reversed line ending, bytes that any treatment as text would
    // damage.
    const fnd::Data pdf{'%', 'P', 'D', 'F', 0, 1, 2, 255, '\n', '\r'};
    auto mail = composer();
    mail->setToRecipients({"clinic@example.com"});
    mail->setSubject("Clinic - Intake");
    mail->setMessageBody("First Name: Ada\nLast Name: Lovelace", false);
    mail->addAttachmentData(pdf, "application/pdf", "scan.pdf");
    mail->simulateSend();

    EXPECT_EQ(delegate->results, std::vector{mail::MailComposeResult::sent});
    EXPECT_FALSE(delegate->errors.at(0));
    auto files = filesIn(outbox);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".eml");
    // Only the owner may read and write the message. Masking with perms::all leaves out the
    // special mode bits.
    EXPECT_EQ(fs::status(files[0]).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    auto message = parse(readFile(files[0]));
    EXPECT_EQ(message.headers["To"], "clinic@example.com");
    EXPECT_EQ(message.headers["From"], "me@example.com");
    EXPECT_EQ(message.headers["Subject"], "Clinic - Intake");
    EXPECT_EQ(message.headers["MIME-Version"], "1.0");
    EXPECT_TRUE(message.headers["Date"].ends_with(" +0000"));
    ASSERT_EQ(message.parts.size(), 2u);
    EXPECT_EQ(message.parts[0].headers["Content-Type"], "text/plain; charset=utf-8");
    EXPECT_EQ(fnd::stringFromData(message.parts[0].bytes), "First Name: Ada\nLast Name: Lovelace");
    EXPECT_EQ(message.parts[1].headers["Content-Type"], "application/pdf; name=\"scan.pdf\"");
    EXPECT_EQ(message.parts[1].headers["Content-Disposition"], "attachment; filename=\"scan.pdf\"");
    EXPECT_EQ(message.parts[1].bytes, pdf);
}

TEST_F(MailComposeTest, OnlySendingWritesAndOnlyWithAnOutbox) {
    auto mail = composer();
    mail->setToRecipients({"a@example.com"});
    mail->simulateCancel();
    mail->simulateSave();
    mail->simulateFailure();
    // One composer may report several endings in a row, and each adds an entry; index 2 below is
    // the failure.
    EXPECT_EQ(delegate->results, (std::vector{mail::MailComposeResult::cancelled, mail::MailComposeResult::saved,
                                              mail::MailComposeResult::failed}));
    EXPECT_EQ(delegate->errors[2]->domain(), "MFMailComposeErrorDomain");
    EXPECT_TRUE(filesIn(outbox).empty());

    // The outbox path taken by a file: the send fails and says why.
    std::ofstream(temp.path() / "Blocked") << "x";
    mail::MailComposeViewController::setOutbox(mail::MailOutbox{temp.path() / "Blocked"});
    mail->simulateSend();
    EXPECT_EQ(delegate->results.back(), mail::MailComposeResult::failed);
    EXPECT_EQ(delegate->errors.back()->code(), mail::MailComposeError::sendFailed);
    // The file system's reason must be carried along as the cause of the general send error.
    EXPECT_NE(delegate->errors.back()->underlyingError(), nullptr);

    mail::MailComposeViewController::setOutbox(std::nullopt);
    EXPECT_FALSE(mail::MailComposeViewController::canSendMail());
    mail->simulateSend();
    EXPECT_EQ(delegate->results.back(), mail::MailComposeResult::failed);
    EXPECT_EQ(delegate->errors.back()->code(), mail::MailComposeError::sendFailed);
}

TEST_F(MailComposeTest, OutsideTextsCannotAddHeadersOrParts) {
    auto mail = composer();
    // Line breaks in a recipient must be removed so that the rest stays inside the To value
    // instead of starting a header of its own.
    mail->setToRecipients({"a@example.com\r\nBcc: spy@example.com"});
    mail->setSubject("Grüße\r\nBcc: spy@example.com");
    mail->setMessageBody("<p>Hi</p>", true);
    // A type with a line break is replaced by application/octet-stream. The name is not ASCII, so
    // it appears percent-encoded as UTF-8: é becomes %C3%A9, the blank %20 and the quote %22.
    mail->addAttachmentData({1, 2, 3}, "text/plain\r\nX-Evil: 1", "r\u00e9sum\u00e9 \"1\".txt");
    // An ASCII name stays a quoted string, with its inner quotes escaped by backslashes.
    mail->addAttachmentData({4}, "image/jpeg", "a \"quoted\" name.jpg");
    // Brings the cleaned subject to 87 bytes. An encoded word may be 75 characters long, which
    // leaves room for 45 bytes, so the subject needs more than one word.
    mail->setSubject(mail->subject() + std::string(60, 'x'));
    mail->simulateSend();
    auto files = filesIn(outbox);
    ASSERT_EQ(files.size(), 1u);

    auto message = parse(readFile(files[0]));
    EXPECT_FALSE(message.headers.contains("Bcc"));
    EXPECT_EQ(message.headers["To"], "a@example.comBcc: spy@example.com");
    EXPECT_EQ(decodedWords(message.headers["Subject"]), "Grüße"
                                                        "Bcc: spy@example.com" +
                                                            std::string(60, 'x'));
    ASSERT_EQ(message.parts.size(), 3u);
    EXPECT_EQ(message.parts[0].headers["Content-Type"], "text/html; charset=utf-8");
    EXPECT_EQ(message.parts[1].headers["Content-Type"],
              "application/octet-stream; name*=UTF-8''r%C3%A9sum%C3%A9%20%221%22.txt");
    EXPECT_FALSE(message.parts[1].headers.contains("X-Evil"));
    EXPECT_EQ(message.parts[2].headers["Content-Disposition"], R"(attachment; filename="a \"quoted\" name.jpg")");
    EXPECT_EQ(message.parts[2].bytes, fnd::Data{4});
}

// Bytes that are no UTF-8 (a run of continuation bytes longer than one encoded word) still end in encoded words,
// read as replacement characters.
TEST_F(MailComposeTest, IllFormedTextEndsAsEncodedWords) {
    mail::MailComposeViewController::setOutbox(mail::MailOutbox{outbox, "in\xffspector@example.com"});
    auto mail = composer();
    mail->setToRecipients({"a@example.com"});
    // The 60 continuation bytes contain no character start at which a word could be split, and the
    // last two bytes begin a three-byte character that never ends.
    mail->setSubject("Report " + std::string(60, '\x80') + "\xe2\x82");
    mail->simulateSend();
    auto files = filesIn(outbox);
    ASSERT_EQ(files.size(), 1u);

    auto message = parse(readFile(files[0]));
    std::string replacements;
    for (int i = 0; i < 61; ++i) {
        replacements += "\uFFFD";
    }
    const std::string subject = decodedWords(message.headers["Subject"]);
    // Each stray byte reads as one replacement character, and the cut-off character may add one
    // more. U+FFFD is 3 bytes in UTF-8, so substr(3) drops one: 61 or 60 are accepted.
    EXPECT_TRUE(subject == "Report " + replacements || subject == "Report " + replacements.substr(3)) << subject;
    EXPECT_EQ(decodedWords(message.headers["From"]), "in\uFFFDspector@example.com");
}

TEST(MailPlainText, HTMLBodiesReadAsTheirText) {
    // Runs of blanks and source line breaks collapse to one blank, while blocks and br give one
    // line break, with none left at the end. Style and script content vanishes, even with a "<"
    // inside. Unknown entities stay as written, character number 0 becomes U+FFFD, and an unclosed
    // tag is dropped.
    const std::pair<std::string, std::string> cases[] = {
        {"<p>Fender  broken</p><p>at <b>North</b>\n quay</p>", "Fender broken\nat North quay"},
        {"Line one<br>Line two<br/>", "Line one\nLine two"},
        {"<style>p { color: red }</style><script>if (a < b) x();</script>Kept", "Kept"},
        {"Fish &amp; chips &lt;3 &#233;t&#xE9; &bogus; &#0;", "Fish & chips <3 \u00e9t\u00e9 &bogus; \uFFFD"},
        {"<ul><li>One</li><li>Two</li></ul>", "One\nTwo"},
        {"Unclosed <b", "Unclosed"},
    };
    for (const auto& [html, text] : cases) {
        EXPECT_EQ(mail::plainTextOfHTML(html), text) << html;
    }
}

TEST(MailPlainText, FileSizesReadAsAFileListShowsThem) {
    // Units are decimal, so 1000 bytes is already 1 KB. Kilobytes show no decimals (14.499 gives
    // 14) and megabytes show one (2.345678 gives 2.3).
    const std::pair<std::size_t, std::string> cases[] = {{0, "0 bytes"}, {1, "1 byte"},     {999, "999 bytes"},
                                                         {1000, "1 KB"}, {14'499, "14 KB"}, {2'345'678, "2.3 MB"}};
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(mail::fileSizeText(bytes), text) << bytes;
    }
}

// Every label's text in the view's tree.
void collectTexts(const ui::View& view, std::vector<std::string>& texts) {
    // The cast gives null for views that are not labels. Labels without text are skipped, but
    // their subviews are still visited.
    if (const auto* label = dynamic_cast<const ui::Label*>(&view); label && label->text()) {
        texts.push_back(*label->text());
    }
    for (const auto& subview : view.subviews()) {
        collectTexts(*subview, texts);
    }
}

TEST_F(MailComposeTest, ItsScreenShowsTheMessageOnPhoneAndTablet) {
    for (const auto& device : testsupport::deviceShapes) {
        for (const auto& look : testsupport::appearances) {
            SCOPED_TRACE(testsupport::referenceName("mail", device, look));
            testsupport::DeviceWindow shown(device, look.style);
            auto mail = composer();
            mail->setToRecipients({"master@harbourside.example", "quay@harbourside.example"});
            mail->setSubject("Damage at the north quay");
            mail->setMessageBody("<p>Kind of damage: <b>Mooring line</b></p><p>Vessel: Northern Light</p>", true);
            // 48,200 bytes must show as "48 KB", and the 2,450,000 of the next attachment as "2.5
            // MB".
            mail->addAttachmentData(fnd::Data(48'200, 1), "application/pdf", "damage-form.pdf");
            mail->addAttachmentData(fnd::Data(2'450'000, 2), "image/jpeg", "quay.jpg");
            shown.present(mail);

            std::vector<std::string> texts;
            collectTexts(*mail->view(), texts);
            for (const std::string expected : {"To:", "master@harbourside.example, quay@harbourside.example",
                                               "Subject:", "Kind of damage: Mooring line\nVessel: Northern Light",
                                               "damage-form.pdf", "48 KB", "quay.jpg", "2.5 MB", "Cancel", "Send"}) {
                // Compares whole labels, so the recipients must share one label, joined by ", ",
                // and the HTML body must appear as plain text.
                EXPECT_NE(std::ranges::find(texts, expected), texts.end()) << expected;
            }
            testsupport::expectMatchesReference(*shown.window, testsupport::sourcePath("tests/platform/mail/reference"),
                                                testsupport::referenceName("mail", device, look));

            // The bar's Send writes the message, as the user's tap would.
            auto& bar = mail->navigationBar();
            auto send = bar.viewForItem(mail->topViewController()->navigationItem().rightBarButtonItems().at(0));
            ASSERT_TRUE(send);
            // The cast is unchecked and relies on the bar making a ui::Control for this item.
            ASSERT_TRUE(ui::simulateTap(*std::static_pointer_cast<ui::Control>(send)));
            EXPECT_EQ(delegate->results.back(), mail::MailComposeResult::sent);
        }
    }
    // The outbox is not emptied between rounds: one message for each pairing of device and
    // appearance, four in total.
    EXPECT_EQ(filesIn(outbox).size(), 4u);
}

} // namespace
