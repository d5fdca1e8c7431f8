#include "mail/MailComposeViewController.h"

#include "foundation/FileManager.h"
#include "foundation/UUID.h"

#include <mutex>

namespace mail {

namespace {

struct Settings {
    std::mutex mutex;
    std::optional<MailOutbox> outbox;
};

Settings& settings() {
    static auto* instance = new Settings();
    return *instance;
}

std::expected<void, fnd::Error> write(const MailOutbox& outbox, const MailMessage& message) {
    auto files = fnd::FileManager::defaultManager();
    if (!files->fileExists(outbox.directory)) {
        if (auto created = files->createDirectory(outbox.directory, true, fnd::FileProtection::complete); !created) {
            return created;
        }
    }
    const std::string identifier = fnd::UUID().uuidString();
    auto sent = message;
    sent.from = outbox.senderAddress;
    return files->createFile(outbox.directory / (identifier + ".eml"),
                             fnd::dataFromString(messageText(sent, fnd::Date::now(), identifier)),
                             fnd::FileProtection::complete);
}

} // namespace

fnd::Error MailComposeError::make(long code, std::string description) {
    return fnd::Error::described(domain, code, std::move(description));
}

bool MailComposeViewController::canSendMail() {
    return outbox().has_value();
}

std::optional<MailOutbox> MailComposeViewController::outbox() {
    std::lock_guard lock(settings().mutex);
    return settings().outbox;
}

void MailComposeViewController::setOutbox(std::optional<MailOutbox> outbox) {
    std::lock_guard lock(settings().mutex);
    settings().outbox = std::move(outbox);
}

void MailComposeViewController::setMessageBody(std::string body, bool isHTML) {
    message_.body = std::move(body);
    message_.isBodyHTML = isHTML;
}

void MailComposeViewController::addAttachmentData(fnd::Data data, std::string mimeType, std::string fileName) {
    message_.attachments.push_back({std::move(data), std::move(mimeType), std::move(fileName)});
}

void MailComposeViewController::simulateSend() {
    auto box = outbox();
    if (!box) {
        finish(MailComposeResult::failed, MailComposeError::make(MailComposeError::sendFailed));
        return;
    }
    if (auto written = write(*box, message_); !written) {
        finish(MailComposeResult::failed,
               MailComposeError::make(MailComposeError::sendFailed).withUnderlying(written.error()));
        return;
    }
    finish(MailComposeResult::sent, std::nullopt);
}

void MailComposeViewController::simulateSave() {
    finish(MailComposeResult::saved, std::nullopt);
}

void MailComposeViewController::simulateCancel() {
    finish(MailComposeResult::cancelled, std::nullopt);
}

void MailComposeViewController::simulateFailure(const fnd::Error& error) {
    finish(MailComposeResult::failed, error);
}

void MailComposeViewController::finish(MailComposeResult result, const std::optional<fnd::Error>& error) {
    if (auto delegate = delegate_.lock()) {
        delegate->mailComposeControllerDidFinish(*this, result, error);
    } else {
        dismiss(true);
    }
}

} // namespace mail
