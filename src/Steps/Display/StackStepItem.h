#pragma once

#include "Components/ButtonStyle.h"
#include "Components/ImageStyle.h"
#include "Configuration/ParseError.h"
#include "Network/HTTPMethod.h"
#include "Steps/Shared/SuccessAction.h"
#include "foundation/Coding.h"
#include "foundation/Date.h"
#include "foundation/DateFormatter.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace brivant {

// How an image fills its frame.
enum class ContentMode { scaleAspectFit, scaleAspectFill };

std::string rawValue(ContentMode mode);
std::optional<ContentMode> fromRawValue(std::type_identity<ContentMode>, std::string_view raw);

// A request that a button sends to the server: PUT or DELETE to a URL template.
struct RemoteAction {
    HTTPMethod httpMethod;
    std::string url;
    std::optional<SuccessAction> onSuccess;

    bool operator==(const RemoteAction&) const = default;
};

// What the user confirms before a remote action.
struct ConfirmationAlert {
    std::string title;
    std::string text;

    bool operator==(const ConfirmationAlert&) const = default;
};

// What a button row does when tapped.
struct StackStepItemButtonAction {
    struct SimpleTap {
        std::optional<SuccessAction> onSuccess;
        bool operator==(const SimpleTap&) const = default;
    };
    struct Remote {
        RemoteAction action;
        std::optional<ConfirmationAlert> confirmationAlert;
        bool operator==(const Remote&) const = default;
    };
    struct ModalWorkflow {
        std::string workflow;
        std::optional<SuccessAction> onSuccess;
        bool operator==(const ModalWorkflow&) const = default;
    };
    struct SystemAction {
        std::string url;
        bool operator==(const SystemAction&) const = default;
    };

    std::variant<SimpleTap, Remote, ModalWorkflow, SystemAction> value;

    bool operator==(const StackStepItemButtonAction&) const = default;
};

// One row of a display step. Read from the app definition by BVStackStep::makeItem, or from a server's answer by
// the strict coding reader; written back by the coding writer. Only `name` changes after construction.
class StackStepItem {
public:
    enum class ItemType { text, image, video, audio, button, dateTime };
    enum class DateType { date, time };

    // Every field, in order; the memberwise initialiser stores them as given.
    struct Fields {
        ItemType type = ItemType::text;
        std::optional<std::string> name;
        std::optional<std::string> label;
        std::optional<std::string> text;
        std::optional<std::string> previewURL;
        std::optional<std::string> url;
        std::optional<std::string> method;
        std::optional<SuccessAction> onSuccess;
        std::optional<std::string> modalWorkflow;
        std::optional<ButtonStyle> buttonStyle;
        std::optional<ContentMode> contentMode;
        bool fullScreenImageOnTap = false;
        std::optional<std::string> fullScreenImageURL;
        std::optional<std::string> systemURL;
        std::optional<std::string> confirmTitle;
        std::optional<std::string> confirmText;
        std::optional<std::string> sfSymbolName;
        std::optional<DateType> dateType;
        std::optional<fnd::Date> dateTime;
        bool playVideoPictureInPicture = false;
        bool playAudioInBackground = false;
        std::optional<ImageStyle> imageStyle;

        bool operator==(const Fields&) const = default;
    };

    // Fails only when a method is given that is not PUT or DELETE in any case; the method is kept as written.
    static std::expected<StackStepItem, ParseError> make(Fields fields);

    // The method check alone: the cause is the upper-cased method and " actions are not supported".
    static std::optional<ParseError> checkMethod(const std::optional<std::string>& method);

    // The coding reader: strict JSON types, null as absent except for "type", the method checked first.
    static StackStepItem decode(fnd::KeyedDecodingContainer& container);
    // "type", the three flags and the present fields; the date-time travels as its "text".
    void encode(fnd::KeyedEncodingContainer& container) const;

    const Fields& fields() const { return fields_; }
    ItemType type() const { return fields_.type; }
    const std::optional<std::string>& name() const { return fields_.name; }
    void setName(std::optional<std::string> name) { fields_.name = std::move(name); }
    const std::optional<std::string>& label() const { return fields_.label; }
    const std::optional<std::string>& text() const { return fields_.text; }
    const std::optional<std::string>& previewURL() const { return fields_.previewURL; }
    const std::optional<std::string>& url() const { return fields_.url; }
    const std::optional<std::string>& method() const { return fields_.method; }
    // The method upper-cased, when it names one.
    std::optional<HTTPMethod> httpMethod() const;
    const std::optional<SuccessAction>& onSuccess() const { return fields_.onSuccess; }
    const std::optional<std::string>& modalWorkflow() const { return fields_.modalWorkflow; }
    const std::optional<ButtonStyle>& buttonStyle() const { return fields_.buttonStyle; }
    const std::optional<ContentMode>& contentMode() const { return fields_.contentMode; }
    bool fullScreenImageOnTap() const { return fields_.fullScreenImageOnTap; }
    const std::optional<std::string>& fullScreenImageURL() const { return fields_.fullScreenImageURL; }
    const std::optional<std::string>& systemURL() const { return fields_.systemURL; }
    const std::optional<std::string>& confirmTitle() const { return fields_.confirmTitle; }
    const std::optional<std::string>& confirmText() const { return fields_.confirmText; }
    const std::optional<std::string>& sfSymbolName() const { return fields_.sfSymbolName; }
    const std::optional<DateType>& dateType() const { return fields_.dateType; }
    const std::optional<fnd::Date>& dateTime() const { return fields_.dateTime; }
    bool playVideoPictureInPicture() const { return fields_.playVideoPictureInPicture; }
    bool playAudioInBackground() const { return fields_.playAudioInBackground; }
    const std::optional<ImageStyle>& imageStyle() const { return fields_.imageStyle; }

    // Formats the date-time for display: the current locale and time zone, styles set by each use. Made when asked:
    // an answer may hold hundreds of thousands of rows, few of them dates, each shown as it is.
    fnd::DateFormatter dateTimeFormatter() const { return fnd::DateFormatter(); }

private:
    explicit StackStepItem(Fields fields) : fields_(std::move(fields)) {}

    Fields fields_;
};

std::string rawValue(StackStepItem::ItemType type);
std::optional<StackStepItem::ItemType> fromRawValue(std::type_identity<StackStepItem::ItemType>, std::string_view raw);
std::string rawValue(StackStepItem::DateType type);
std::optional<StackStepItem::DateType> fromRawValue(std::type_identity<StackStepItem::DateType>, std::string_view raw);

// The internet date-time with seconds and a zone designator ("Z" or ±hh:mm); no fractions, no date alone.
std::optional<fnd::Date> stackItemDateTime(std::string_view text);

} // namespace brivant
