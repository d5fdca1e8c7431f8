/*
 * Presents a mail message on a single read-only screen inside a navigation controller, and sends
 * it by writing an .eml file into a configured outbox directory. The setters change message_ and
 * have refreshScreen rebuild the screen from it, so message_ is the source and the views are a
 * copy. The Cancel and Send buttons call the same simulate methods that other code can call, and
 * each of these ends in finish, which tells the delegate or, without one, dismisses the composer.
 * The outbox is shared by the whole process behind a mutex; until one is set, canSendMail is false
 * and sending fails.
 */
#include "mail/MailComposeViewController.h"

#include "foundation/FileManager.h"
#include "foundation/UUID.h"
#include "ui/BarButtonItem.h"
#include "ui/BezierPath.h"
#include "ui/GraphicsContext.h"
#include "ui/Label.h"
#include "ui/LayoutConstraint.h"
#include "ui/ScrollView.h"
#include "ui/StackView.h"

#include <mutex>

namespace mail {

namespace {

// Shared by every composer in the process. The mutex guards the outbox, which is empty until
// setOutbox gives one.
struct Settings {
    std::mutex mutex;
    std::optional<MailOutbox> outbox;
};

// Never deleted, so it stays usable while other statics are being destroyed.
Settings& settings() {
    static auto* instance = new Settings();
    return *instance;
}

// Returns the file manager's own error when the directory or the file cannot be made; simulateSend
// wraps it for the delegate.
std::expected<void, fnd::Error> write(const MailOutbox& outbox, const MailMessage& message) {
    auto files = fnd::FileManager::defaultManager();
    // The directory is created on the first send, so an outbox may name one that does not exist
    // yet.
    if (!files->fileExists(outbox.directory)) {
        if (auto created = files->createDirectory(outbox.directory, true, fnd::FileProtection::complete); !created) {
            return created;
        }
    }
    // One fresh identifier both names the file and goes into the message text, so the two can be
    // matched, and sending the same message twice leaves two files.
    const std::string identifier = fnd::UUID().uuidString();
    // The sender is filled in on a copy, so message_ stays as the caller composed it and a later
    // send takes the address of the outbox set by then.
    auto sent = message;
    sent.from = outbox.senderAddress;
    return files->createFile(outbox.directory / (identifier + ".eml"),
                             fnd::dataFromString(messageText(sent, fnd::Date::now(), identifier)),
                             fnd::FileProtection::complete);
}

// A page with a folded corner, in the secondary label colour: what stands for an attached file.
class AttachmentIcon : public fnd::Subclass<AttachmentIcon, ui::View> {
public:
    static void describe(fnd::ClassBuilder<AttachmentIcon>& builder) { builder.name("AttachmentIcon"); }

    void draw(ui::GraphicsContext& context, const ui::Rect& rect) override {
        ui::View::draw(context, rect);
        const ui::Rect page = bounds().insetBy(1, 1);
        // At the 28 points attachmentRow gives the icon, the page is 26 wide and the fold 9.1, so
        // the top edge stops at x = 17.9 and the cut runs from there to the right edge.
        const double fold = page.width() * 0.35;
        auto outline = ui::BezierPath::create();
        outline->moveTo({page.minX(), page.minY()});
        outline->addLineTo({page.maxX() - fold, page.minY()});
        outline->addLineTo({page.maxX(), page.minY() + fold});
        outline->addLineTo({page.maxX(), page.maxY()});
        outline->addLineTo({page.minX(), page.maxY()});
        outline->close();
        // A second subpath, begun after the outline is closed: down and then right from the cut's
        // start to its end, which draws the folded flap.
        outline->moveTo({page.maxX() - fold, page.minY()});
        outline->addLineTo({page.maxX() - fold, page.minY() + fold});
        outline->addLineTo({page.maxX(), page.minY() + fold});
        outline->lineWidth = 1.5;
        outline->lineJoinStyle = ui::LineJoin::round;
        // The dynamic colour is resolved against this view's own traits, so the icon follows the
        // view's light or dark appearance.
        context.setStrokeColor(ui::Color::secondaryLabel().resolved(traitCollection()));
        context.stroke(*outline);
    }
};

std::shared_ptr<ui::Label> label(const std::string& text, ui::TextStyle style, ui::Color color) {
    auto made = ui::Label::create(text);
    made->setFont(ui::Font::preferredFont(style));
    made->setTextColor(color);
    // Zero means no limit, so long subjects, addresses and bodies wrap instead of being cut off.
    made->setNumberOfLines(0);
    return made;
}

std::shared_ptr<ui::View> separator() {
    auto line = std::make_shared<ui::View>();
    line->setBackgroundColor(ui::Color::separator());
    // Without this the view's autoresizing mask would become constraints that conflict with the
    // fixed height. The width comes from the stack the line is put in.
    line->setTranslatesAutoresizingMaskIntoConstraints(false);
    line->heightAnchor().constraintEqualToConstant(0.5)->setActive(true);
    return line;
}

// "To:" or "Subject:" before the field's text, over a separator.
std::shared_ptr<ui::View> fieldRow(const std::string& name, const std::string& value) {
    auto title = label(name, ui::TextStyle::body, ui::Color::secondaryLabel());
    title->setNumberOfLines(1);
    // Both priorities are required so that the title keeps exactly its natural width: it neither
    // stretches when the value is short nor shrinks when it is long. The value takes the rest of
    // the row and wraps there.
    title->setContentHuggingPriority(ui::LayoutPriority::required, ui::LayoutAxis::horizontal);
    title->setContentCompressionResistancePriority(ui::LayoutPriority::required, ui::LayoutAxis::horizontal);
    auto row = ui::StackView::create({title, label(value, ui::TextStyle::body, ui::Color::label())});
    row->setSpacing(6);
    // Keeps the title level with the first line of a value that wraps over several.
    row->setAlignment(ui::StackView::Alignment::firstBaseline);
    row->setLayoutMargins(ui::EdgeInsets(11, 16, 11, 16));
    // The stack ignores its layout margins when arranging unless this is on.
    row->setLayoutMarginsRelativeArrangement(true);
    return row;
}

std::shared_ptr<ui::View> attachmentRow(const MailAttachment& attachment) {
    auto icon = std::make_shared<AttachmentIcon>();
    icon->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The icon only draws and reports no natural size, so the stack needs these constraints to
    // give it any room.
    ui::LayoutConstraint::activate(
        {icon->widthAnchor().constraintEqualToConstant(28), icon->heightAnchor().constraintEqualToConstant(36)});
    auto name = label(attachment.fileName, ui::TextStyle::subheadline, ui::Color::label());
    // The size is counted from the attached bytes themselves. The MIME type is not shown in the
    // row.
    auto size = label(fileSizeText(attachment.data.size()), ui::TextStyle::footnote, ui::Color::secondaryLabel());
    auto texts = ui::StackView::create({name, size});
    texts->setAxis(ui::LayoutAxis::vertical);
    texts->setSpacing(2);
    auto row = ui::StackView::create({icon, texts});
    row->setSpacing(12);
    row->setAlignment(ui::StackView::Alignment::center);
    row->setLayoutMargins(ui::EdgeInsets(8, 16, 8, 16));
    row->setLayoutMarginsRelativeArrangement(true);
    return row;
}

// The composer's one screen: the message's fields, body and attachments down a scroll view.
class ComposeScreen : public fnd::Subclass<ComposeScreen, ui::ViewController> {
public:
    static void describe(fnd::ClassBuilder<ComposeScreen>& builder) { builder.name("MailComposeScreen"); }

    void loadView() override {
        ui::ViewController::loadView();
        auto& root = view();
        root->setBackgroundColor(ui::Color::systemBackground());
        scroll_ = ui::ScrollView::create();
        scroll_->setTranslatesAutoresizingMaskIntoConstraints(false);
        // Lets a message shorter than the screen still give under the finger.
        scroll_->setAlwaysBounceVertical(true);
        root->addSubview(scroll_);
        content_ = ui::StackView::create();
        content_->setAxis(ui::LayoutAxis::vertical);
        content_->setTranslatesAutoresizingMaskIntoConstraints(false);
        scroll_->addSubview(content_);
        // Pinning the stack to all four sides of the content guide makes its height the scrollable
        // height. The extra width constraint ties it to the visible frame; without it long lines
        // would widen the content and scroll sideways instead of wrapping.
        const auto& guide = scroll_->contentLayoutGuide();
        ui::LayoutConstraint::activate({
            scroll_->topAnchor().constraintEqualTo(root->safeAreaLayoutGuide()->topAnchor()),
            scroll_->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
            scroll_->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
            scroll_->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
            content_->topAnchor().constraintEqualTo(guide->topAnchor()),
            content_->bottomAnchor().constraintEqualTo(guide->bottomAnchor()),
            content_->leadingAnchor().constraintEqualTo(guide->leadingAnchor()),
            content_->trailingAnchor().constraintEqualTo(guide->trailingAnchor()),
            content_->widthAnchor().constraintEqualTo(scroll_->frameLayoutGuide()->widthAnchor()),
        });
    }

    // Rebuilds all rows from the message. The view must be loaded first, since content_ is null
    // until loadView has run; refreshScreen sees to that.
    void show(const MailMessage& message) {
        setTitle(message.subject.empty() ? "New Message" : message.subject);
        // Iterates over a copy, because removing a row takes it out of the stack's own list during
        // the loop.
        for (const auto& row : std::vector(content_->arrangedSubviews())) {
            row->removeFromSuperview();
        }
        std::string recipients;
        for (const auto& recipient : message.toRecipients) {
            // The separator goes before each recipient but the first: a and b become "a, b", and
            // an empty list leaves the field blank.
            recipients += (recipients.empty() ? "" : ", ") + recipient;
        }
        content_->addArrangedSubview(fieldRow("To:", recipients));
        content_->addArrangedSubview(separator());
        content_->addArrangedSubview(fieldRow("Subject:", message.subject));
        content_->addArrangedSubview(separator());
        // A label shows plain text, so HTML is reduced for display; message_ keeps its markup.
        auto body = label(message.isBodyHTML ? plainTextOfHTML(message.body) : message.body, ui::TextStyle::body,
                          ui::Color::label());
        auto bodyRow = ui::StackView::create({body});
        bodyRow->setLayoutMargins(ui::EdgeInsets(12, 16, 12, 16));
        bodyRow->setLayoutMarginsRelativeArrangement(true);
        content_->addArrangedSubview(bodyRow);
        for (const auto& attachment : message.attachments) {
            content_->addArrangedSubview(attachmentRow(attachment));
        }
    }

private:
    std::shared_ptr<ui::ScrollView> scroll_;
    std::shared_ptr<ui::StackView> content_;
};

} // namespace

fnd::Error MailComposeError::make(long code, std::string description) {
    return fnd::Error::described(domain, code, std::move(description));
}

bool MailComposeViewController::canSendMail() {
    return outbox().has_value();
}

// Returns a copy made under the lock, so callers can go on using it while another thread sets a
// different outbox.
std::optional<MailOutbox> MailComposeViewController::outbox() {
    std::lock_guard lock(settings().mutex);
    return settings().outbox;
}

// Passing nullopt takes the outbox away, after which canSendMail is false again.
void MailComposeViewController::setOutbox(std::optional<MailOutbox> outbox) {
    std::lock_guard lock(settings().mutex);
    settings().outbox = std::move(outbox);
}

void MailComposeViewController::loadView() {
    ui::NavigationController::loadView();
    // Controllers that are already in place are kept, so the compose screen is not put over them.
    if (!viewControllers().empty()) {
        return;
    }
    auto screen = std::make_shared<ComposeScreen>();
    // The buttons' actions belong to the screen, which this controller owns; a strong pointer in
    // them would form a cycle and neither would be freed.
    std::weak_ptr<MailComposeViewController> weak =
        std::static_pointer_cast<MailComposeViewController>(std::static_pointer_cast<fnd::Object>(shared_from_this()));
    // Turns a member function into a button action. The pointer locked inside keeps the controller
    // alive until the call returns, even if finish leads to its dismissal and release.
    auto pressed = [weak](void (MailComposeViewController::*choice)()) {
        return ui::Action("mailCompose", [weak, choice] {
            if (auto self = weak.lock()) {
                ((*self).*choice)();
            }
        });
    };
    screen->navigationItem().setLeftBarButtonItem(ui::BarButtonItem::system(
        ui::BarButtonItem::SystemItem::cancel, pressed(&MailComposeViewController::simulateCancel)));
    screen->navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(
        "Send", ui::BarButtonItem::Style::done, pressed(&MailComposeViewController::simulateSend)));
    setViewControllers({screen});
    // Setters called before this point found no screen and only stored their values, so the new
    // screen is filled from message_ now.
    refreshScreen();
}

// Does nothing until loadView has installed the screen, or if some other controller is at the
// bottom of the stack.
void MailComposeViewController::refreshScreen() {
    if (auto screen =
            viewControllers().empty() ? nullptr : std::dynamic_pointer_cast<ComposeScreen>(viewControllers().front())) {
        // show() needs the stack view that the screen's loadView creates.
        screen->loadViewIfNeeded();
        screen->show(message_);
    }
}

void MailComposeViewController::setToRecipients(std::vector<std::string> recipients) {
    message_.toRecipients = std::move(recipients);
    refreshScreen();
}

void MailComposeViewController::setSubject(std::string subject) {
    message_.subject = std::move(subject);
    refreshScreen();
}

void MailComposeViewController::setMessageBody(std::string body, bool isHTML) {
    message_.body = std::move(body);
    message_.isBodyHTML = isHTML;
    refreshScreen();
}

// Each call adds another attachment, even under a file name already used. Once the screen exists,
// each call also rebuilds all its rows.
void MailComposeViewController::addAttachmentData(fnd::Data data, std::string mimeType, std::string fileName) {
    message_.attachments.push_back({std::move(data), std::move(mimeType), std::move(fileName)});
    refreshScreen();
}

void MailComposeViewController::simulateSend() {
    // Asked again here rather than relying on an earlier canSendMail, since the outbox can change
    // in between. The copy also keeps the lock free during the file writing.
    auto box = outbox();
    if (!box) {
        finish(MailComposeResult::failed, MailComposeError::make(MailComposeError::sendFailed));
        return;
    }
    // The file is written before finish is called, so a delegate told of sent can already find it
    // in the outbox.
    if (auto written = write(*box, message_); !written) {
        finish(MailComposeResult::failed,
               MailComposeError::make(MailComposeError::sendFailed).withUnderlying(written.error()));
        return;
    }
    finish(MailComposeResult::sent, std::nullopt);
}

// Reports the result without storing the message anywhere.
void MailComposeViewController::simulateSave() {
    finish(MailComposeResult::saved, std::nullopt);
}

void MailComposeViewController::simulateCancel() {
    finish(MailComposeResult::cancelled, std::nullopt);
}

// Hands the caller's error to the delegate unchanged, without touching the outbox.
void MailComposeViewController::simulateFailure(const fnd::Error& error) {
    finish(MailComposeResult::failed, error);
}

// With a delegate, dismissing the composer is left to it; the composer dismisses itself only when
// there is none. The delegate is held weakly, so one that has been destroyed counts as none.
void MailComposeViewController::finish(MailComposeResult result, const std::optional<fnd::Error>& error) {
    if (auto delegate = delegate_.lock()) {
        delegate->mailComposeControllerDidFinish(*this, result, error);
    } else {
        dismiss(true);
    }
}

} // namespace mail
