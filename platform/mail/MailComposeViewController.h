#pragma once

#include "foundation/Data.h"
#include "foundation/Error.h"
#include "mail/MailMessage.h"
#include "ui/NavigationController.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mail {

class MailComposeViewController;

enum class MailComposeResult { cancelled, saved, sent, failed };

// Errors of the mail composer, in the platform's domain.
namespace MailComposeError {
inline constexpr std::string_view domain = "MFMailComposeErrorDomain";
enum Code : long { saveFailed = 0, sendFailed = 1 };
fnd::Error make(long code, std::string description = {});
} // namespace MailComposeError

// Where "sent" messages go: one file per message in the directory, from the sender's address.
struct MailOutbox {
    std::filesystem::path directory;
    std::string senderAddress = "user@localhost";
};

// Told how the user left the composer; the composer is dismissed by the receiver (without one, by itself).
class MailComposeViewControllerDelegate {
public:
    virtual ~MailComposeViewControllerDelegate() = default;
    virtual void mailComposeControllerDidFinish(MailComposeViewController& controller, MailComposeResult result,
                                                const std::optional<fnd::Error>& error) = 0;
};

// The mail composer, standing in: the device can send mail once hosts or tests set an outbox, and sending writes
// the message there as a standard message file. Its screen shows the message it holds (Cancel and Send in the bar,
// the recipients, the subject, the body as plain text and a row per attachment); its buttons and the simulate…
// calls play the user.
class MailComposeViewController : public fnd::Subclass<MailComposeViewController, ui::NavigationController> {
public:
    static void describe(fnd::ClassBuilder<MailComposeViewController>& builder) {
        builder.name("MailComposeViewController");
    }

    static bool canSendMail();
    // None until set; setting none takes the ability to send away again.
    static std::optional<MailOutbox> outbox();
    static void setOutbox(std::optional<MailOutbox> outbox);

    MailComposeViewController() = default;

    // Puts the compose screen at the bottom of the stack.
    void loadView() override;

    std::shared_ptr<MailComposeViewControllerDelegate> mailComposeDelegate() const { return delegate_.lock(); }
    void setMailComposeDelegate(const std::shared_ptr<MailComposeViewControllerDelegate>& delegate) {
        delegate_ = delegate;
    }

    const std::vector<std::string>& toRecipients() const { return message_.toRecipients; }
    void setToRecipients(std::vector<std::string> recipients);
    const std::string& subject() const { return message_.subject; }
    void setSubject(std::string subject);
    const std::string& messageBody() const { return message_.body; }
    bool isBodyHTML() const { return message_.isBodyHTML; }
    void setMessageBody(std::string body, bool isHTML);
    const std::vector<MailAttachment>& attachments() const { return message_.attachments; }
    void addAttachmentData(fnd::Data data, std::string mimeType, std::string fileName);

    // The user sending: the message is written, atomically, into the outbox as "<id>.eml" (sent), or the composer
    // fails with sendFailed when there is no outbox or the file cannot be written.
    void simulateSend();
    // The user keeping a draft (nothing is written), giving up, or the composer failing with `error`.
    void simulateSave();
    void simulateCancel();
    void simulateFailure(const fnd::Error& error = MailComposeError::make(MailComposeError::sendFailed));

private:
    // Shows the message's current state on the compose screen, once it is there.
    void refreshScreen();
    void finish(MailComposeResult result, const std::optional<fnd::Error>& error);

    std::weak_ptr<MailComposeViewControllerDelegate> delegate_;
    MailMessage message_;
};

} // namespace mail
