#pragma once

#include "Steps/Display/StackStepItem.h"

#include <optional>
#include <string>
#include <variant>

namespace brivant {

// How an item shows as a row: which cell and with what.
struct StackStepItemRepresentation {
    struct Text {
        std::optional<std::string> label;
        std::optional<std::string> text;
        bool operator==(const Text&) const = default;
    };
    struct Image {
        std::optional<std::string> label;
        std::optional<std::string> previewURL;
        std::optional<std::string> url;
        std::optional<ContentMode> contentMode;
        std::optional<ImageStyle> imageStyle;
        bool operator==(const Image&) const = default;
    };
    struct Video {
        std::optional<std::string> previewURL;
        std::optional<std::string> url;
        bool pictureInPictureEnabled = false;
        bool operator==(const Video&) const = default;
    };
    struct Audio {
        std::optional<std::string> previewURL;
        std::optional<std::string> url;
        bool playAudioInBackgroundEnabled = false;
        bool operator==(const Audio&) const = default;
    };
    struct Button {
        std::string label;
        ButtonStyle style = ButtonStyle::primary;
        StackStepItemButtonAction action;
        std::optional<std::string> sfSymbolName;
        bool operator==(const Button&) const = default;
    };
    struct DateTime {
        std::optional<std::string> label;
        std::optional<std::string> dateTimeText;
        bool operator==(const DateTime&) const = default;
    };

    // The cell kinds, each registered under "<kind>ReuseIdentifier". Date-time rows have a kind of their own so
    // that they get the subtitle cell their configuration fills.
    enum class Cell { text, image, video, audio, button, dateTime };
    static constexpr Cell allCells[] = {Cell::text,  Cell::image,  Cell::video,
                                        Cell::audio, Cell::button, Cell::dateTime};
    static std::string reuseIdentifier(Cell cell);

    std::variant<Text, Image, Video, Audio, Button, DateTime> value;

    Cell cell() const { return static_cast<Cell>(value.index()); }

    bool operator==(const StackStepItemRepresentation&) const = default;
};

// Built afresh at each call. A button's action: a modal workflow, else a PUT or DELETE remote action, else a system
// URL, else a simple tap.
StackStepItemRepresentation representation(const StackStepItem& item);

} // namespace brivant
