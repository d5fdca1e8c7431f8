#include "pdf/ContentLimits.h"

#include <Catalog.h>
#include <Object.h>
#include <PDFDoc.h>
#include <Page.h>
#include <Stream.h>
#include <XRef.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pdf::detail {

namespace {

struct OverLimit : std::runtime_error {
    OverLimit() : std::runtime_error("content over its limits") {}
};

// Reads decoded content as a tokenizer does, far enough to follow the `q`/`Q` nesting: strings, comments, hex
// strings and inline image data can hold any bytes and are skipped. The streams of one page are one content.
class ContentScanner {
public:
    ContentScanner(const ContentLimits& limits, std::size_t& documentBytes)
        : limits_(limits), documentBytes_(documentBytes) {}

    void write(unsigned char const* data, std::size_t length) {
        bytes_ += length;
        documentBytes_ += length;
        if (bytes_ > limits_.maxStreamBytes || documentBytes_ > limits_.maxDocumentBytes) {
            fail();
        }
        for (std::size_t i = 0; i < length; ++i) {
            take(data[i]);
        }
    }

    // The end of one stream separates tokens, as the next stream of the page starts.
    void finish() {
        if (state_ == State::normal || state_ == State::comment) {
            endToken();
            state_ = state_ == State::comment ? State::normal : state_;
        }
    }

private:
    enum class State { normal, comment, string, hexStart, hex, inlineImage };

    static bool isSpace(unsigned char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
    static bool isDelimiter(unsigned char c) {
        return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
               c == '/' || c == '%';
    }

    [[noreturn]] static void fail() { throw OverLimit(); }

    void take(unsigned char c) {
        switch (state_) {
        case State::comment:
            if (c == '\n' || c == '\r') {
                state_ = State::normal;
            }
            return;
        case State::string:
            if (escaped_) {
                escaped_ = false;
            } else if (c == '\\') {
                escaped_ = true;
            } else if (c == '(') {
                ++stringDepth_;
            } else if (c == ')' && --stringDepth_ == 0) {
                state_ = State::normal;
            }
            return;
        case State::hexStart:
            // "<<" opens a dictionary, anything else a hex string.
            state_ = c == '<' || c == '>' ? State::normal : State::hex;
            return;
        case State::hex:
            if (c == '>') {
                state_ = State::normal;
            }
            return;
        case State::inlineImage:
            // As the renderer reads it: the image's own bytes when their number is known, then up to the first "EI"
            // whatever stands around it.
            if (imageBytes_ > 0) {
                --imageBytes_;
                return;
            }
            if (c == 'I' && imageTail_ == 'E') {
                state_ = State::normal;
            }
            imageTail_ = c;
            return;
        case State::normal:
            break;
        }
        if (inlineDictionary_) {
            if (dictionary_.size() == maxInlineDictionary) {
                fail();
            }
            dictionary_ += char(c);
        }
        if (isSpace(c) || isDelimiter(c)) {
            endToken();
            switch (c) {
            case '%':
                state_ = State::comment;
                break;
            case '(':
                state_ = State::string;
                stringDepth_ = 1;
                break;
            case '<':
                state_ = State::hexStart;
                break;
            case '/':
                // A name: never an operator.
                tokenLength_ = 3;
                break;
            default:
                break;
            }
            return;
        }
        if (tokenLength_ < 2) {
            token_[tokenLength_] = char(c);
        }
        ++tokenLength_;
    }

    void endToken() {
        if (tokenLength_ == 1 && token_[0] == 'q') {
            if (++depth_ > limits_.maxNesting) {
                fail();
            }
        } else if (tokenLength_ == 1 && token_[0] == 'Q') {
            depth_ -= depth_ > 0 ? 1 : 0;
        } else if (tokenLength_ == 2 && token_[0] == 'B' && token_[1] == 'I') {
            inlineDictionary_ = true;
            dictionary_.clear();
        } else if (tokenLength_ == 2 && token_[0] == 'I' && token_[1] == 'D') {
            // The white space that ended "ID" is the one the renderer skips before the data.
            state_ = State::inlineImage;
            imageBytes_ = inlineDictionary_ ? inlineImageBytes(dictionary_) : 0;
            inlineDictionary_ = false;
            imageTail_ = 0;
        }
        tokenLength_ = 0;
    }

    // The bytes of unfiltered inline image data its dictionary gives; 0 when it does not say (a filter, a colour
    // space of the resources), and the renderer reads the data only as far as the first "EI".
    static std::size_t inlineImageBytes(const std::string& dictionary) {
        std::vector<std::string> tokens;
        std::string token;
        for (char c : dictionary) {
            auto u = static_cast<unsigned char>(c);
            if (isSpace(u) || isDelimiter(u)) {
                if (!token.empty()) {
                    tokens.push_back(std::move(token));
                }
                token = c == '/' ? "/" : "";
                if (c == '[' || c == ']') {
                    tokens.emplace_back(1, c);
                }
            } else {
                token += c;
            }
        }
        std::map<std::string, std::string> values;
        for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
            if (tokens[i].starts_with('/')) {
                auto value = tokens[i + 1] == "[" && i + 2 < tokens.size() ? tokens[i + 2] : tokens[i + 1];
                values.emplace(tokens[i].substr(1), value);
            }
        }
        auto value = [&](const char* shortKey, const char* key) {
            auto found = values.find(shortKey);
            return found != values.end() ? found->second : values.contains(key) ? values[key] : std::string();
        };
        if (!value("F", "Filter").empty()) {
            return 0;
        }
        auto number = [](const std::string& text) {
            char* end = nullptr;
            auto n = std::strtoll(text.c_str(), &end, 10);
            return end != nullptr && *end == '\0' && n > 0 && n < (1LL << 31) ? std::size_t(n) : std::size_t(0);
        };
        std::size_t width = number(value("W", "Width")), height = number(value("H", "Height"));
        std::size_t bits = number(value("BPC", "BitsPerComponent")), components = 0;
        if (value("IM", "ImageMask") == "true") {
            bits = 1;
            components = 1;
        } else {
            auto space = value("CS", "ColorSpace");
            if (space == "/G" || space == "/DeviceGray" || space == "/CalGray" || space == "/I" ||
                space == "/Indexed") {
                components = 1;
            } else if (space == "/RGB" || space == "/DeviceRGB" || space == "/CalRGB") {
                components = 3;
            } else if (space == "/CMYK" || space == "/DeviceCMYK") {
                components = 4;
            }
        }
        if (width == 0 || height == 0 || bits == 0 || components == 0) {
            return 0;
        }
        return height * ((width * components * bits + 7) / 8);
    }

    const ContentLimits& limits_;
    std::size_t& documentBytes_;
    std::size_t bytes_ = 0;
    State state_ = State::normal;
    char token_[2] = {};
    std::size_t tokenLength_ = 0;
    std::size_t depth_ = 0;
    int stringDepth_ = 0;
    bool escaped_ = false;
    unsigned char imageTail_ = 0;
    std::size_t imageBytes_ = 0;
    static constexpr std::size_t maxInlineDictionary = 4096;
    bool inlineDictionary_ = false;
    std::string dictionary_;
};

struct Refused {};

// A predictor's row is allocated before a byte is decoded: its parameters are checked first, as the renderer checks
// them (at most 32 colours, the usual bit depths), and its row held to a size no page content needs.
bool predictorWithinLimits(Dict* dictionary) {
    constexpr long long maxRowBytes = 1 << 20;
    if (dictionary == nullptr) {
        return true;
    }
    auto parameters = dictionary->lookup("DecodeParms");
    if (parameters.isNull()) {
        parameters = dictionary->lookup("DP");
    }
    std::vector<Object> list;
    if (parameters.isArray()) {
        for (int i = 0; i < parameters.arrayGetLength(); ++i) {
            list.push_back(parameters.arrayGet(i));
        }
    } else {
        list.push_back(std::move(parameters));
    }
    for (auto& each : list) {
        if (!each.isDict()) {
            continue;
        }
        auto integer = [&](const char* key, long long fallback) {
            auto value = each.dictLookup(key);
            return value.isInt() ? (long long)value.getInt() : fallback;
        };
        if (integer("Predictor", 1) < 2) {
            continue;
        }
        auto columns = integer("Columns", 1), colors = integer("Colors", 1), bits = integer("BitsPerComponent", 8);
        if (columns < 1 || colors < 1 || colors > 32 ||
            (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) || columns > maxRowBytes ||
            (columns * colors * bits + 7) / 8 > maxRowBytes) {
            return false;
        }
    }
    return true;
}

// Whether the stream's content, decoded by poppler's own decoders as it decodes it to draw, stays within the limits.
bool scan(const Object& stream, ContentScanner& scanner) {
    if (!predictorWithinLimits(stream.streamGetDict())) {
        return false;
    }
    Stream* data = stream.getStream();
    data->reset();
    unsigned char buffer[4096];
    bool within = true;
    try {
        for (int read; (read = data->doGetChars(sizeof buffer, buffer)) > 0;) {
            scanner.write(buffer, std::size_t(read));
        }
        scanner.finish();
    } catch (const OverLimit&) {
        within = false;
    }
    data->close();
    return within;
}

// Every stream poppler may run as content, found from where poppler starts drawing: its pages, their annotations and
// the form fields it draws on them, and from there every form, tiling pattern, Type 3 glyph and soft mask that
// resources name. Read through poppler's own objects, they are the objects poppler draws. Everything to visit waits
// on one work list, however deeply it nests; each object is visited once wherever it is reached from, and every step
// counts against a total budget.
} // namespace

class ContentCheck::Walk {
public:
    Walk(XRef* xref, const ContentLimits& limits) : xref_(xref), limits_(limits) {}

    // One page poppler counts, made or not.
    void step() { work(); }

    // A page with the dictionary poppler made it from.
    void page(Page& page, const Object& dictionary) {
        if (!dictionary.isDict() || !visited_.insert(page.getRef()).second) {
            return;
        }
        const auto& annotations = dictionary.dictLookupNF("Annots");
        if (!annotations.isRef() || visited_.insert(annotations.getRef()).second) {
            auto list = annotations.fetch(xref_);
            if (list.isArray()) {
                if (std::size_t(list.arrayGetLength()) > limits_.maxAnnotations) {
                    throw Refused();
                }
                for (int i = 0; i < list.arrayGetLength(); ++i) {
                    push(Kind::annotation, list.arrayGetNF(i));
                }
            }
        }
        // The streams of one page are one content; a stream that is a page's whole content reads the same on every
        // page that shares it.
        const auto& contents = dictionary.dictLookupNF("Contents");
        if (!contents.isRef() || !visited_.contains(contents.getRef())) {
            auto content = contents.fetch(xref_);
            ContentScanner scanner(limits_, documentBytes_);
            if (content.isStream()) {
                scanIn(content, scanner);
                if (contents.isRef()) {
                    visited_.insert(contents.getRef());
                }
            } else if (content.isArray()) {
                for (int i = 0; i < content.arrayGetLength(); ++i) {
                    work();
                    const auto& item = content.arrayGetNF(i);
                    auto stream = item.fetch(xref_);
                    if (stream.isStream()) {
                        scanIn(stream, scanner);
                        if (item.isRef()) {
                            visited_.insert(item.getRef());
                        }
                    }
                }
            }
        }
        // The resources poppler draws the page with, its own or inherited: those inherited from one node of the page
        // tree are one object for every page below it.
        const auto& own = dictionary.dictLookupNF("Resources");
        if (own.isRef()) {
            push(Kind::resources, own);
        } else if (auto* resources = page.getResourceDictObject();
                   resources->isDict() && (own.isDict() || inheritedFrom_.insert(resources->getDict()).second)) {
            pending_.emplace_back(Kind::resources, resources->copy());
        }
        drain();
    }

    // A widget drawn from the form's fields whether or not a page lists it, and the resources its appearance is
    // made with.
    void form(const Object& acroForm) {
        if (!acroForm.isDict()) {
            return;
        }
        push(Kind::resources, acroForm.dictLookupNF("DR"));
        push(Kind::field, acroForm.dictLookupNF("Fields"));
        drain();
    }

private:
    enum class Kind { annotation, popup, field, content, resources, font };

    void work(std::size_t amount = 1) {
        work_ += amount;
        if (work_ > limits_.maxWork || (limits_.abandoned != nullptr && limits_.abandoned->load())) {
            throw Refused();
        }
    }

    void scanIn(const Object& stream, ContentScanner& scanner) {
        if (!scan(stream, scanner)) {
            throw Refused();
        }
    }

    // Counts the step; false when `reference` names an object visited before.
    bool firstVisit(const Object& reference) {
        work();
        return !reference.isRef() || visited_.insert(reference.getRef()).second;
    }

    void push(Kind kind, const Object& object) {
        if (firstVisit(object)) {
            pending_.emplace_back(kind, object.fetch(xref_));
        }
    }

    // An object already read, reached through `reference`.
    void push(Kind kind, const Object& reference, Object&& object) {
        if (firstVisit(reference)) {
            pending_.emplace_back(kind, std::move(object));
        }
    }

    void drain() {
        while (!pending_.empty()) {
            auto [kind, object] = std::move(pending_.back());
            pending_.pop_back();
            switch (kind) {
            case Kind::annotation:
            case Kind::popup:
                appearances(object, kind == Kind::annotation);
                break;
            case Kind::field:
                if (object.isArray()) {
                    for (int i = 0; i < object.arrayGetLength(); ++i) {
                        push(Kind::field, object.arrayGetNF(i));
                    }
                } else if (object.isDict()) {
                    appearances(object, true);
                    push(Kind::resources, object.dictLookupNF("DR"));
                    push(Kind::field, object.dictLookupNF("Kids"));
                }
                break;
            case Kind::content:
                if (object.isStream()) {
                    ContentScanner scanner(limits_, documentBytes_);
                    scanIn(object, scanner);
                    if (auto* dictionary = object.streamGetDict()) {
                        push(Kind::resources, dictionary->lookupNF("Resources"));
                    }
                }
                break;
            case Kind::resources:
                resources(object);
                break;
            case Kind::font:
                glyphs(object);
                break;
            }
        }
    }

    // Every appearance an annotation has (normal, rollover, down), in each of its states: which one poppler draws
    // depends on state that can change.
    void appearances(const Object& annotation, bool withPopup) {
        if (!annotation.isDict()) {
            return;
        }
        if (withPopup) {
            push(Kind::popup, annotation.dictLookupNF("Popup"));
        }
        auto ap = annotation.dictLookup("AP");
        if (!ap.isDict()) {
            return;
        }
        for (int i = 0; i < ap.dictGetLength(); ++i) {
            work();
            const auto& reference = ap.dictGetValNF(i);
            auto appearance = reference.fetch(xref_);
            if (appearance.isStream()) {
                push(Kind::content, reference, std::move(appearance));
            } else if (appearance.isDict()) {
                for (int state = 0; state < appearance.dictGetLength(); ++state) {
                    push(Kind::content, appearance.dictGetValNF(state));
                }
            }
        }
    }

    void resources(const Object& resources) {
        if (!resources.isDict()) {
            return;
        }
        // poppler draws a form only when its dictionary says it is one.
        each(resources, "XObject", [&](const Object& reference) {
            if (reference.isRef() && visited_.contains(reference.getRef())) {
                return;
            }
            auto xobject = reference.fetch(xref_);
            if (xobject.isStream() && xobject.streamGetDict()->lookup("Subtype").isName("Form")) {
                push(Kind::content, reference, std::move(xobject));
            }
        });
        each(resources, "Pattern", [&](const Object& pattern) { push(Kind::content, pattern); });
        each(resources, "Font", [&](const Object& font) { push(Kind::font, font); });
        each(resources, "ExtGState", [&](const Object& reference) {
            auto state = reference.fetch(xref_);
            if (!state.isDict()) {
                return;
            }
            auto mask = state.dictLookup("SMask");
            if (mask.isDict()) {
                push(Kind::content, mask.dictLookupNF("G"));
            }
            auto font = state.dictLookup("Font");
            if (font.isArray() && font.arrayGetLength() > 0) {
                push(Kind::font, font.arrayGetNF(0));
            }
        });
    }

    // Each entry of one kind of resource, unread.
    template <typename Visit>
    void each(const Object& resources, const char* kind, Visit&& visit) {
        auto dictionary = resources.dictLookup(kind);
        if (!dictionary.isDict()) {
            return;
        }
        work(std::size_t(dictionary.dictGetLength()));
        for (int i = 0; i < dictionary.dictGetLength(); ++i) {
            visit(dictionary.dictGetValNF(i));
        }
    }

    // A Type 3 font's glyphs are content, drawn with the font's resources. A glyph table that is not whole (an entry
    // that is no stream) is refused rather than read around.
    void glyphs(const Object& font) {
        if (!font.isDict()) {
            return;
        }
        auto procedures = font.dictLookup("CharProcs");
        if (font.dictLookup("Subtype").isName("Type3") || !procedures.isNull()) {
            if (!procedures.isDict()) {
                throw Refused();
            }
            work(std::size_t(procedures.dictGetLength()));
            for (int i = 0; i < procedures.dictGetLength(); ++i) {
                const auto& reference = procedures.dictGetValNF(i);
                auto procedure = reference.fetch(xref_);
                if (!procedure.isStream()) {
                    throw Refused();
                }
                push(Kind::content, reference, std::move(procedure));
            }
        }
        push(Kind::resources, font.dictLookupNF("Resources"));
    }

    XRef* xref_;
    const ContentLimits& limits_;
    std::size_t documentBytes_ = 0;
    std::size_t work_ = 0;
    std::unordered_set<Ref> visited_;
    std::unordered_set<const Dict*> inheritedFrom_;
    std::vector<std::pair<Kind, Object>> pending_;
};

ContentCheck::ContentCheck(PDFDoc& document, const ContentLimits& limits) : document_(document), limits_(limits) {
    tableRebuilt();
}

ContentCheck::~ContentCheck() = default;

void ContentCheck::tableRebuilt() {
    walk_ = std::make_unique<Walk>(document_.getXRef(), limits_);
    checked_.assign(std::size_t(document_.isOk() ? std::max(document_.getNumPages(), 0) : 0), false);
    formChecked_ = false;
}

bool ContentCheck::page(int index) {
    if (refused_ || !document_.isOk()) {
        return false;
    }
    if (index < 0 || std::size_t(index) >= checked_.size() || checked_[std::size_t(index)]) {
        return true;
    }
    refused_ = !run(index);
    return !refused_;
}

bool ContentCheck::form() {
    if (refused_ || !document_.isOk()) {
        return false;
    }
    if (!formChecked_) {
        refused_ = !run(-1);
    }
    return !refused_;
}

bool ContentCheck::all() {
    for (int index = 0; index < int(checked_.size()); ++index) {
        if (!page(index)) {
            return false;
        }
    }
    return form();
}

// The page, or the form for -1.
bool ContentCheck::run(int index) {
    try {
        walk_->step();
        if (index < 0) {
            walk_->form(*document_.getCatalog()->getAcroForm());
            formChecked_ = true;
            return true;
        }
        checked_[std::size_t(index)] = true;
        // A page poppler cannot make is one it does not draw. Its dictionary is read again for the references in
        // it, by which what pages share is visited once; poppler's page keeps only what it read through them.
        if (auto* page = document_.getPage(index + 1)) {
            walk_->page(*page, document_.getXRef()->fetch(page->getRef()));
        }
    } catch (const Refused&) {
        return false;
    }
    return true;
}

bool contentWithinLimits(PDFDoc& document, const ContentLimits& limits) {
    return ContentCheck(document, limits).all();
}

} // namespace pdf::detail
