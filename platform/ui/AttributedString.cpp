/*
 * Keeps a text and its runs of attributes in step while either is edited. The edits leave the runs
 * sorted and adjacent, covering the text from byte 0 to its end, and an empty text has no runs.
 * insert and addAttributes share one scheme: splitAt puts run edges at the places touched, whole
 * runs are then shifted or changed, and coalesce joins equal neighbours again.
 */
#include "ui/AttributedString.h"

#include <algorithm>

namespace ui {

// An unset attribute in `other` means keep, so merging can replace an attribute but not clear one.
TextAttributes TextAttributes::merged(const TextAttributes& other) const {
    TextAttributes out = *this;
    if (other.font) {
        out.font = other.font;
    }
    if (other.foregroundColor) {
        out.foregroundColor = other.foregroundColor;
    }
    if (other.paragraphStyle) {
        out.paragraphStyle = other.paragraphStyle;
    }
    if (other.attachment) {
        out.attachment = other.attachment;
    }
    if (other.kern) {
        out.kern = other.kern;
    }
    return out;
}

AttributedString::AttributedString(std::string text, TextAttributes attributes) : text_(std::move(text)) {
    if (!text_.empty()) {
        runs_.push_back({0, text_.size(), std::move(attributes)});
    }
}

AttributedString AttributedString::withAttachment(TextAttachment attachment) {
    TextAttributes attributes;
    attributes.attachment = std::move(attachment);
    return AttributedString(attachmentCharacter, std::move(attributes));
}

TextAttributes AttributedString::attributesAt(std::size_t position) const {
    for (const Run& run : runs_) {
        if (position >= run.location && position < run.location + run.length) {
            return run.attributes;
        }
    }
    return {};
}

void AttributedString::append(const AttributedString& other) {
    insert(other, text_.size());
}

void AttributedString::insert(const AttributedString& other, std::size_t position) {
    position = std::min(position, text_.size());
    // Lets the new runs fall between two old ones: 2 bytes inserted at 2 into a run {0, 4} give
    // {0, 2}, the added {2, 2} and the old tail moved to {4, 2}.
    splitAt(position);
    std::vector<Run> added = other.runs_; // other may be this string
    std::size_t shift = other.text_.size();
    text_.insert(position, other.text_);
    auto at = std::find_if(runs_.begin(), runs_.end(), [&](const Run& run) { return run.location >= position; });
    for (auto it = at; it != runs_.end(); ++it) {
        it->location += shift;
    }
    for (Run& run : added) {
        run.location += position;
    }
    runs_.insert(at, added.begin(), added.end());
    coalesce();
}

void AttributedString::addAttributes(const TextAttributes& attributes, std::size_t location, std::size_t length) {
    location = std::min(location, text_.size());
    // Limiting the length to what is left keeps a huge one from overflowing the sum: in 10 bytes,
    // location 8 and length 5 end at 10.
    std::size_t end = location + std::min(length, text_.size() - location);
    splitAt(location);
    splitAt(end);
    for (Run& run : runs_) {
        if (run.location >= location && run.location < end) {
            run.attributes = run.attributes.merged(attributes);
        }
    }
    coalesce();
}

void AttributedString::splitAt(std::size_t position) {
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        Run& run = runs_[i];
        // Strict on both sides: a position on a run's edge needs no split, which would only make
        // an empty run.
        if (position > run.location && position < run.location + run.length) {
            Run tail{position, run.location + run.length - position, run.attributes};
            run.length = position - run.location;
            runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
            return;
        }
    }
}

// Equality of strings compares their runs, so pieces left split would make equal texts differ.
// Adding lengths is right only because the runs are adjacent.
void AttributedString::coalesce() {
    std::vector<Run> out;
    for (Run& run : runs_) {
        // Attachments stay one run each: one character stands for one image.
        if (!out.empty() && out.back().attributes == run.attributes && !run.attributes.attachment) {
            out.back().length += run.length;
        } else if (run.length > 0) {
            out.push_back(std::move(run));
        }
    }
    runs_ = std::move(out);
}

} // namespace ui
