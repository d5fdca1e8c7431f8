#pragma once

#include "Configuration/StepContext.h"
#include "Steps/Email/EmailStep.h"
#include "Workflow/BVStep.h"
#include "foundation/Data.h"
#include "foundation/Error.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace brivant {

// One attachment of a mail: a file by its path, or data with its MIME type and the name it is sent under.
struct Attachment {
    struct FilePath {
        std::string path;
        bool operator==(const FilePath&) const = default;
    };
    struct Data {
        fnd::Data data;
        std::string mimeType;
        std::string fileName;
        bool operator==(const Data&) const = default;
    };
    std::variant<FilePath, Data> value;

    static Attachment filePath(std::string path) { return {FilePath{std::move(path)}}; }
    static Attachment data(fnd::Data data, std::string mimeType, std::string fileName) {
        return {Data{std::move(data), std::move(mimeType), std::move(fileName)}};
    }
    bool operator==(const Attachment&) const = default;
};

// The "email" step: an instruction screen whose button opens the mail composer. Stores nothing.
class BVEmailStep : public BVStep, public EmailStep {
public:
    BVEmailStep(std::string identifier, std::optional<std::string> body, std::string subject,
                std::optional<std::string> sendTo, std::vector<std::string> requestPropertyIdentifiers,
                std::shared_ptr<Session> session, std::shared_ptr<StepServices> services, std::shared_ptr<Theme> theme);

    // "text" translated, "sendTo" as written, "requestPropertyIdentifiers" when it is a list of texts; the subject
    // from the app's and the workflow's names. Never fails.
    static std::expected<std::shared_ptr<Step>, fnd::Error> build(const StepInfo& stepInfo,
                                                                  const std::shared_ptr<StepServices>& services);
    // The app's name and the workflow's, those present, joined by " - ".
    static std::string subjectFor(const StepContext& context);

    std::optional<std::string> body() const override { return body_; }
    std::string subject() const override { return subject_; }
    std::optional<std::string> sendTo() const override { return sendTo_; }
    std::vector<std::string> requestPropertyIdentifiers() const override { return requestPropertyIdentifiers_; }
    std::optional<std::string> imageURL() const override { return std::nullopt; }
    std::shared_ptr<ui::Image> image() const override { return nullptr; }
    std::shared_ptr<Session> session() const override { return session_; }
    std::shared_ptr<StepServices> services() const override { return services_; }

    std::shared_ptr<StepViewController> instantiateViewController() override;

private:
    std::optional<std::string> body_;
    std::string subject_;
    std::optional<std::string> sendTo_;
    std::vector<std::string> requestPropertyIdentifiers_;
    std::shared_ptr<Session> session_;
    std::shared_ptr<StepServices> services_;
};

} // namespace brivant
