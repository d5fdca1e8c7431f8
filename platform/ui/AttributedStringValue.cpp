/*
 * Turns an attributed text into archive entries and back. The text goes under one key and its
 * runs, as a JSON array dumped to a string, under another; attachment images are archived as
 * objects of their own. Decoding starts from the plain text and lays each run's attributes over
 * its range with addAttributes, which clamps the range to the text. Malformed JSON or an enum
 * number out of range makes the whole decode answer nothing.
 */
#include "ui/AttributedStringValue.h"

#include "ui/ImageValue.h"

#include <fmt/format.h>

#include <functional>

namespace fnd {

namespace {
using ImageBox = Boxed<std::shared_ptr<ui::Image>>;

// Alignment and weight are stored as the numbers of their enums, so reordering either enum would
// change what existing archives mean.
Json runJson(const ui::AttributedString::Run& run, std::size_t runIndex, KeyedArchiver& coder) {
    Json json = {{"location", run.location}, {"length", run.length}};
    const auto& attributes = run.attributes;
    if (attributes.font) {
        json["font"] = {{"family", attributes.font->familyName()},
                        {"size", attributes.font->pointSize()},
                        {"weight", static_cast<int>(attributes.font->weight())}};
    }
    if (attributes.foregroundColor) {
        // A colour that yields no components is left out, and the run decodes without one.
        if (auto rgba = attributes.foregroundColor->getRGBA()) {
            json["color"] = {rgba->red, rgba->green, rgba->blue, rgba->alpha};
        }
    }
    if (attributes.paragraphStyle) {
        json["paragraph"] = {{"alignment", static_cast<int>(attributes.paragraphStyle->alignment)},
                             {"spacingBefore", attributes.paragraphStyle->paragraphSpacingBefore},
                             {"hyphenation", attributes.paragraphStyle->hyphenationFactor}};
    }
    if (attributes.attachment) {
        const auto& bounds = attributes.attachment->bounds;
        json["attachment"] = {bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height};
        if (attributes.attachment->image) {
            // The JSON holds only the bounds. The key carries the run's index in the array, so the
            // third run's image is under "attachment2", and runFromJson must get the same index to
            // find it.
            coder.encodeObject(fmt::format("attachment{}", runIndex), ImageBox::make(attributes.attachment->image));
        }
    }
    return json;
}

std::optional<ui::AttributedString::Run> runFromJson(const Json& json, std::size_t runIndex, KeyedUnarchiver& coder) {
    ui::AttributedString::Run run;
    run.location = json.value("location", std::size_t(0));
    run.length = json.value("length", std::size_t(0));
    auto& attributes = run.attributes;
    if (auto font = json.find("font"); font != json.end() && font->is_object()) {
        int weight = font->value("weight", 3);
        // A number outside the enum rejects the whole text, whereas a font entry that is not an
        // object is merely skipped.
        if (weight < 0 || weight > static_cast<int>(ui::FontWeight::black)) {
            return std::nullopt;
        }
        ui::FontDescriptor descriptor(font->value("family", std::string(ui::Font::systemFamily)),
                                      font->value("size", 12.0), static_cast<ui::FontWeight>(weight));
        attributes.font = ui::Font::fromDescriptor(descriptor, 0);
    }
    // An array of another size is ignored, but an element that is not a number makes get throw,
    // which decode catches.
    if (auto color = json.find("color"); color != json.end() && color->is_array() && color->size() == 4) {
        attributes.foregroundColor = ui::Color::rgba((*color)[0].get<double>(), (*color)[1].get<double>(),
                                                     (*color)[2].get<double>(), (*color)[3].get<double>());
    }
    if (auto paragraph = json.find("paragraph"); paragraph != json.end() && paragraph->is_object()) {
        // 4 is TextAlignment::natural, the default of ParagraphStyle as well.
        int alignment = paragraph->value("alignment", 4);
        if (alignment < 0 || alignment > static_cast<int>(ui::TextAlignment::natural)) {
            return std::nullopt;
        }
        attributes.paragraphStyle =
            ui::ParagraphStyle{static_cast<ui::TextAlignment>(alignment), paragraph->value("spacingBefore", 0.0),
                               paragraph->value("hyphenation", 0.0)};
    }
    if (auto bounds = json.find("attachment"); bounds != json.end() && bounds->is_array() && bounds->size() == 4) {
        ui::TextAttachment attachment;
        attachment.bounds = ui::Rect((*bounds)[0].get<double>(), (*bounds)[1].get<double>(), (*bounds)[2].get<double>(),
                                     (*bounds)[3].get<double>());
        // Without an archived image the attachment keeps its bounds and a null image, matching
        // runJson, which writes the bounds either way.
        if (auto image = coder.decodeObjectOfClass<ImageBox>(fmt::format("attachment{}", runIndex))) {
            attachment.image = image->value();
        }
        attributes.attachment = attachment;
    }
    return run;
}
} // namespace

// Equal values have equal texts, so hashing the text alone agrees with equality; texts that differ
// only in attributes collide.
std::size_t ValueTraits<ui::AttributedString>::hash(const ui::AttributedString& value) {
    return std::hash<std::string>()(value.string());
}

void ValueTraits<ui::AttributedString>::encode(const ui::AttributedString& value, KeyedArchiver& coder) {
    coder.encodeString("string", value.string());
    Json runs = Json::array();
    for (std::size_t index = 0; index < value.runs().size(); ++index) {
        runs.push_back(runJson(value.runs()[index], index, coder));
    }
    coder.encodeString("runs", runs.dump());
}

std::optional<ui::AttributedString> ValueTraits<ui::AttributedString>::decode(KeyedUnarchiver& coder) {
    auto text = coder.decodeString("string");
    auto runsText = coder.decodeString("runs");
    if (!text || !runsText) {
        return std::nullopt;
    }
    // Covers the parsing and also the typed reads in runFromJson, which throw when a field has the
    // wrong type.
    try {
        Json runs = Json::parse(*runsText);
        if (!runs.is_array()) {
            return std::nullopt;
        }
        // Starts as one run without attributes, which the addAttributes calls below split where
        // needed.
        ui::AttributedString result(*text);
        for (std::size_t index = 0; index < runs.size(); ++index) {
            auto run = runFromJson(runs[index], index, coder);
            if (!run) {
                return std::nullopt;
            }
            result.addAttributes(run->attributes, run->location, run->length);
        }
        return result;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

} // namespace fnd
