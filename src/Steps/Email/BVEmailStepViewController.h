#pragma once

#include "Steps/Email/BVEmailStep.h"
#include "Steps/Email/EmailStep.h"
#include "Steps/Shared/BVInstructionStepViewController.h"
#include "foundation/Error.h"
#include "mail/MailComposeViewController.h"

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivant {

// Why the e-mail screen cannot write the mail. Equal and hashable as an enumeration.
enum class BVEmailStepViewControllerError { notConfigured, invalidAttachment };

// The case's "email.…Error" text.
std::string errorDescription(BVEmailStepViewControllerError error);
// Domain "BrivantCore.BVEmailStepViewControllerError", the case's position as code, the description as localised
// description.
fnd::Error toError(BVEmailStepViewControllerError error);

// The label of a body line for a session path: "first_name.answer" gives "First Name", "name.name" gives "Name".
std::string emailAnswerLabel(std::string_view identifier);

// The instruction screen with one button that converts the session's videos, gathers the requested files and
// opens the mail composer with the recipient, subject, body lines and attachments. Sending the mail goes forward
// once the composer is gone; any other end of the composer stays. The footer always shows.
class BVEmailStepViewController : public fnd::Subclass<BVEmailStepViewController, BVInstructionStepViewController>,
                                  public mail::MailComposeViewControllerDelegate {
public:
    static void describe(fnd::ClassBuilder<BVEmailStepViewController>& builder) {
        builder.name("BVEmailStepViewController");
    }

    using AttachmentsResult = std::expected<std::vector<Attachment>, fnd::Error>;
    using AttachmentsCompletion = std::function<void(AttachmentsResult)>;

    explicit BVEmailStepViewController(std::shared_ptr<EmailStep> emailStep);

    std::shared_ptr<EmailStep> emailStep() const;

    // Converts the session's videos, then extracts the attachments; reports on a background queue. Nothing is
    // reported once the screen is gone.
    void prepareAttachments(AttachmentsCompletion completion);
    // The requested files of the session, in order, named by their whole entry; the first unreadable one fails
    // the whole list. Reports at once, on the calling thread.
    virtual void extractAttachements(const AttachmentsCompletion& completion);
    // "Label: text" lines of the requested paths that hold text, joined by line feeds; none without a line.
    virtual std::optional<std::string> extractAnswerContent();
    virtual void openEmailComposer(const std::string& sendTo, const std::string& subject,
                                   const std::optional<std::string>& body, const std::vector<Attachment>& attachments);

    void mailComposeControllerDidFinish(mail::MailComposeViewController& controller, mail::MailComposeResult result,
                                        const std::optional<fnd::Error>& error) override;

    void viewDidLoad() override;
    void hideNavigationFooterView() override {}

private:
    void composeMail();
};

} // namespace brivant
