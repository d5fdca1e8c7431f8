/*
 * Shows the mail instructions and, on the button, composes a mail from the session's answers and
 * files. The tap leads through composeMail and prepareAttachments to extractAttachements, whose
 * result comes back by completion and is moved to the main queue. There the recipient is resolved,
 * the answers become the body and the composer is presented. Its delegate call then ends the
 * round: only a sent mail moves the workflow forward. Callbacks hold the screen weakly, so they do
 * nothing once it is gone.
 */
#include "Steps/Email/BVEmailStepViewController.h"

#include "Components/StringHelpers.h"
#include "Components/ViewControllerHelpers.h"
#include "Configuration/Localizations.h"
#include "Session/BinaryProvider.h"
#include "Session/FileLoading.h"
#include "Session/StringConvertableValue.h"
#include "dispatch/Queue.h"
#include "foundation/UnicodeText.h"

#include <algorithm>
#include <utility>

namespace brivant {

std::string errorDescription(BVEmailStepViewControllerError error) {
    switch (error) {
    case BVEmailStepViewControllerError::notConfigured:
        return localizations::email::notConfiguredError();
    case BVEmailStepViewControllerError::invalidAttachment:
        return localizations::email::invalidAttachmentError();
    }
    return {};
}

fnd::Error toError(BVEmailStepViewControllerError error) {
    return fnd::errorFromEnumeration("BVEmailStepViewControllerError", long(error), errorDescription(error));
}

// Makes a readable label from a dotted identifier. "user.user_name.answer" becomes "user user
// name" after the replacements, and the second "user" is dropped because each word is kept once,
// at its first place.
std::string emailAnswerLabel(std::string_view identifier) {
    std::string text = fnd::replacingOccurrences(identifier, "_", " ");
    // This must come before dots turn into blanks, or "answer" would stay behind as a word of the
    // label.
    text = fnd::replacingOccurrences(text, ".answer", "");
    text = fnd::replacingOccurrences(text, ".", " ");
    text = qv_camelCaseToWords(text);
    std::vector<std::string> words;
    for (std::size_t start = 0;;) {
        // For the last word blank is npos, and npos minus start is still at least the length that
        // remains, so substr runs to the end of the text.
        auto blank = text.find(' ', start);
        auto word = qv_firstCapitalized(text.substr(start, blank - start));
        // Words are compared after capitalising, so two that differ only in their first letter's
        // case count as the same.
        if (std::ranges::find(words, word) == words.end()) {
            words.push_back(std::move(word));
        }
        if (blank == std::string::npos) {
            break;
        }
        start = blank + 1;
    }
    std::string label;
    for (std::size_t i = 0; i < words.size(); ++i) {
        label += (i == 0 ? "" : " ") + words[i];
    }
    return label;
}

BVEmailStepViewController::BVEmailStepViewController(std::shared_ptr<EmailStep> emailStep)
    : Subclass(std::move(emailStep)) {}

// The result is null if the step is not an EmailStep. The methods here use it unchecked, so this
// screen must only be made for such a step.
std::shared_ptr<EmailStep> BVEmailStepViewController::emailStep() const {
    return std::dynamic_pointer_cast<EmailStep>(bvStep());
}

void BVEmailStepViewController::viewDidLoad() {
    Subclass::viewDidLoad();
    auto step = emailStep();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    configureWithTitle(step->title().value_or(""), step->body().value_or(localizations::email::instructions()),
                       localizations::email::buttonTitle(), [weak] {
                           if (auto screen = std::static_pointer_cast<BVEmailStepViewController>(weak.lock())) {
                               screen->composeMail();
                           }
                       });
}

void BVEmailStepViewController::composeMail() {
    showLoading();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    prepareAttachments([weak](AttachmentsResult attachments) {
        // The preparation may complete on another thread; the alert and the composer have to be
        // handled on the main one.
        dispatch::Queue::main().async([weak, attachments = std::move(attachments)] {
            auto screen = std::static_pointer_cast<BVEmailStepViewController>(weak.lock());
            if (!screen) {
                return;
            }
            // The spinner is hidden before the error check, so a failure also leaves a usable
            // screen from which the user can tap again.
            screen->hideLoading();
            if (!attachments) {
                show(*screen, attachments.error());
                return;
            }
            auto step = screen->emailStep();
            // The recipient is resolved at each tap, so it follows the session's current values. A
            // missing address goes in as an empty string.
            auto recipient = step->session()->resolveValue(step->sendTo().value_or(""));
            screen->openEmailComposer(recipient, step->subject(), screen->extractAnswerContent(), *attachments);
        });
    });
}

void BVEmailStepViewController::prepareAttachments(AttachmentsCompletion completion) {
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The files are read only after the session has finished its binaries without an error; an
    // error ends the preparation at once.
    emailStep()->session()->checkAndConvertBinaries(
        [weak, completion = std::move(completion)](std::optional<fnd::Error> error) {
            if (error) {
                completion(std::unexpected(std::move(*error)));
                return;
            }
            // If the screen is gone the completion is not called at all. The one passed by
            // composeMail would have nothing to do in that case.
            if (auto screen = std::static_pointer_cast<BVEmailStepViewController>(weak.lock())) {
                screen->extractAttachements(completion);
            }
        });
}

// Calls the completion once, after all entries have been tried, with the attachments in the order
// of the requested identifiers.
void BVEmailStepViewController::extractAttachements(const AttachmentsCompletion& completion) {
    auto session = emailStep()->session();
    std::vector<Attachment> attachments;
    std::optional<fnd::Error> failure;
    for (const auto& entry : emailStep()->requestPropertyIdentifiers()) {
        // The provider's key is the part before the first dot and the file identifier the part
        // after the last: "photos.set.front" gives "photos" and "front". Without a dot both are
        // the whole entry.
        const auto key = entry.substr(0, entry.find('.'));
        const auto fileIdentifier = entry.substr(entry.rfind('.') == std::string::npos ? 0 : entry.rfind('.') + 1);
        const auto& providers = session->valueProviders();
        auto stored = providers.find(key);
        auto binary = stored == providers.end() ? nullptr : std::dynamic_pointer_cast<BinaryProvider>(stored->second);
        // Entries that are not binaries are ordinary answers; they are skipped here and reach the
        // mail through extractAnswerContent.
        if (!binary) {
            continue;
        }
        auto files = binary->files();
        auto file = std::ranges::find(files, fileIdentifier, &FileInformation::identifier);
        if (file == files.end()) {
            continue;
        }
        if (auto data = load(*session->fileManager(), *file)) {
            // The file is sent under the full entry and not under its short identifier, so equal
            // file identifiers of different providers stay distinct.
            attachments.push_back(Attachment::data(std::move(*data), file->contentType, entry));
        } else if (!failure) {
            // The loop goes on after a failed load, but one failure is enough to withhold every
            // attachment: the completion gets the error, and no mail is composed without the file.
            failure = fnd::Error(std::string(fnd::URLError::domain), fnd::URLError::cannotOpenFile);
        }
    }
    if (failure) {
        completion(std::unexpected(std::move(*failure)));
    } else {
        completion(std::move(attachments));
    }
}

// Writes one "label: text" line for each entry that has a text value, with line breaks only
// between lines. If no entry has one, the result is empty and the composer gets no body.
std::optional<std::string> BVEmailStepViewController::extractAnswerContent() {
    auto session = emailStep()->session();
    std::optional<std::string> content;
    for (const auto& entry : emailStep()->requestPropertyIdentifiers()) {
        auto text = brivant::stringValue(session->fetchValue(entry));
        if (!text) {
            continue;
        }
        content = (content ? *content + "\n" : std::string()) + emailAnswerLabel(entry) + ": " + *text;
    }
    return content;
}

void BVEmailStepViewController::openEmailComposer(const std::string& sendTo, const std::string& subject,
                                                  const std::optional<std::string>& body,
                                                  const std::vector<Attachment>& attachments) {
    // Checked before a composer is made, so a device that cannot send mail gets an alert instead.
    if (!mail::MailComposeViewController::canSendMail()) {
        show(*this, toError(BVEmailStepViewControllerError::notConfigured));
        return;
    }
    auto composer = std::make_shared<mail::MailComposeViewController>();
    composer->setMailComposeDelegate(
        std::dynamic_pointer_cast<mail::MailComposeViewControllerDelegate>(shared_from_this()));
    // An empty recipient leaves the field for the user to fill in, rather than adding a blank
    // address.
    if (!sendTo.empty()) {
        composer->setToRecipients({sendTo});
    }
    composer->setSubject(subject);
    if (body) {
        // The false marks the body as plain text and not HTML, which keeps the line breaks between
        // the answers.
        composer->setMessageBody(*body, false);
    }
    for (const auto& attachment : attachments) {
        // Only attachments that carry data are added, the one form that extractAttachements
        // produces.
        if (const auto* data = std::get_if<Attachment::Data>(&attachment.value)) {
            composer->addAttachmentData(data->data, data->mimeType, data->fileName);
        }
    }
    present(composer, true);
}

void BVEmailStepViewController::mailComposeControllerDidFinish(mail::MailComposeViewController& controller,
                                                               mail::MailComposeResult result,
                                                               const std::optional<fnd::Error>& error) {
    (void)controller;
    (void)error;
    // Any other outcome just closes the composer. The step stays on screen, and the button can
    // open a new mail.
    if (result != mail::MailComposeResult::sent) {
        dismiss(true);
        return;
    }
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Going forward waits for the end of the dismissal, so the navigation does not start while the
    // composer is still presented.
    dismiss(true, [weak] {
        if (auto screen = std::static_pointer_cast<BVEmailStepViewController>(weak.lock())) {
            screen->goForward();
        }
    });
}

} // namespace brivant
