#include "pdf/ContentLimits.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace pdf::detail {

namespace {

struct OverLimit : std::runtime_error {
    OverLimit() : std::runtime_error("content over its limits") {}
};

// Reads decoded content as a tokenizer does, far enough to follow the `q`/`Q` nesting: strings, comments, hex
// strings and inline image data can hold any bytes and are skipped. The streams of one page are one content.
class ContentScanner : public Pipeline {
public:
    ContentScanner(const ContentLimits& limits, std::size_t& documentBytes)
        : Pipeline("content limits", nullptr), limits_(limits), documentBytes_(documentBytes) {}

    bool exceeded() const { return exceeded_; }

    void write(unsigned char const* data, std::size_t length) override {
        // qpdf may go on with the raw bytes after a failure: they end here too.
        if (exceeded_) {
            throw OverLimit();
        }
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
    void finish() override {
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

    [[noreturn]] void fail() {
        exceeded_ = true;
        throw OverLimit();
    }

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
    bool exceeded_ = false;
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
bool predictorWithinLimits(QPDFObjectHandle stream) {
    constexpr long long maxRowBytes = 1 << 20;
    auto parameters = stream.getDict().getKey("/DecodeParms");
    std::vector<QPDFObjectHandle> list =
        parameters.isArray() ? parameters.getArrayAsVector() : std::vector<QPDFObjectHandle>{parameters};
    for (auto& each : list) {
        if (!each.isDictionary() || !each.getKey("/Predictor").isInteger() ||
            each.getKey("/Predictor").getIntValue() < 2) {
            continue;
        }
        auto integer = [&](const char* key, long long fallback) {
            auto value = each.getKey(key);
            return value.isInteger() ? value.getIntValue() : fallback;
        };
        auto columns = integer("/Columns", 1), colors = integer("/Colors", 1), bits = integer("/BitsPerComponent", 8);
        if (columns < 1 || colors < 1 || colors > 32 ||
            (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) || columns > maxRowBytes ||
            (columns * colors * bits + 7) / 8 > maxRowBytes) {
            return false;
        }
    }
    return true;
}

// False when the stream's content passes a limit, or is not content poppler would read as qpdf does: data that
// breaks off with an error (poppler's decoder reads on past it and can make any amount of content from it, which no
// limit here would have seen), and data qpdf cannot decode at all (a filter or predictor it does not know, which
// poppler may well decode), whose compressed bytes say nothing of what poppler would run.
bool scan(QPDFObjectHandle stream, ContentScanner& scanner) {
    bool decoded = false;
    bool attempted = false;
    try {
        if (!predictorWithinLimits(stream)) {
            return false;
        }
        decoded = stream.pipeStreamData(&scanner, &attempted, 0, qpdf_dl_specialized, true, false);
    } catch (const std::exception&) {
        return false;
    }
    return decoded && attempted && !scanner.exceeded();
}

// Every stream poppler may run as content, found from where poppler starts drawing: pages, their annotations and the
// form fields it draws on them, and from there every form, tiling pattern, Type 3 glyph and soft mask that resources
// name. Everything to visit waits on one work list, however deeply it nests; each object is visited once wherever it
// is reached from, and every step counts against a total budget. What cannot be read refuses the document.
class ContentWalk {
public:
    explicit ContentWalk(const ContentLimits& limits) : limits_(limits) {}

    void page(QPDFObjectHandle page) {
        work();
        if (!page.isDictionary() || (page.isIndirect() && !visited_.insert(page.getObjGen()).second)) {
            return;
        }
        auto annotations = page.getKey("/Annots");
        if (annotations.isArray() && (!annotations.isIndirect() || visited_.insert(annotations.getObjGen()).second)) {
            if (std::size_t(annotations.getArrayNItems()) > limits_.maxAnnotations) {
                throw Refused();
            }
            for (auto& annotation : annotations.getArrayAsVector()) {
                push(Kind::annotation, annotation);
            }
        }
        // The streams of one page are one content; a stream that is a page's whole content reads the same on every
        // page that shares it.
        auto contents = page.getKey("/Contents");
        if (!contents.isStream() || visited_.insert(contents.getObjGen()).second) {
            ContentScanner scanner(limits_, documentBytes_);
            for (auto& stream : contents.isArray() ? contents.getArrayAsVector() : std::vector{contents}) {
                work();
                if (stream.isStream()) {
                    if (!scan(stream, scanner)) {
                        throw Refused();
                    }
                    visited_.insert(stream.getObjGen());
                }
            }
        }
        // Resources inherited from the page tree are visited once for every page below the node that holds them.
        auto [resources, holder] = inherited(page, "/Resources");
        if (!holder.isIndirect() || holder.getObjGen() == page.getObjGen() ||
            inheritedFrom_.insert(holder.getObjGen()).second) {
            push(Kind::resources, resources);
        }
        drain();
    }

    // A widget drawn from the form's fields whether or not a page lists it, and the resources its appearance is
    // made with.
    void form(QPDFObjectHandle acroForm) {
        if (!acroForm.isDictionary()) {
            return;
        }
        push(Kind::resources, acroForm.getKey("/DR"));
        push(Kind::field, acroForm.getKey("/Fields"));
        drain();
    }

private:
    enum class Kind { annotation, popup, field, content, resources, font };

    void work(std::size_t amount = 1) {
        work_ += amount;
        if (work_ > limits_.maxWork) {
            throw Refused();
        }
    }

    void push(Kind kind, QPDFObjectHandle object) {
        work();
        if (object.isIndirect() && !visited_.insert(object.getObjGen()).second) {
            return;
        }
        pending_.emplace_back(kind, std::move(object));
    }

    // An attribute a page inherits from its parents in the page tree, and the node that holds it.
    std::pair<QPDFObjectHandle, QPDFObjectHandle> inherited(QPDFObjectHandle node, const std::string& key) {
        std::set<QPDFObjGen> seen;
        while (node.isDictionary() && (!node.isIndirect() || seen.insert(node.getObjGen()).second)) {
            work();
            if (node.hasKey(key)) {
                return {node.getKey(key), node};
            }
            node = node.getKey("/Parent");
        }
        return {QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull()};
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
                    for (auto& item : object.getArrayAsVector()) {
                        push(Kind::field, item);
                    }
                } else if (object.isDictionary()) {
                    appearances(object, true);
                    push(Kind::resources, object.getKey("/DR"));
                    push(Kind::field, object.getKey("/Kids"));
                }
                break;
            case Kind::content:
                if (object.isStream()) {
                    ContentScanner scanner(limits_, documentBytes_);
                    if (!scan(object, scanner)) {
                        throw Refused();
                    }
                    push(Kind::resources, object.getDict().getKey("/Resources"));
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
    void appearances(QPDFObjectHandle annotation, bool withPopup) {
        if (!annotation.isDictionary()) {
            return;
        }
        if (withPopup) {
            push(Kind::popup, annotation.getKey("/Popup"));
        }
        auto ap = annotation.getKey("/AP");
        if (!ap.isDictionary()) {
            return;
        }
        for (auto& [kind, appearance] : ap.getDictAsMap()) {
            work();
            if (appearance.isStream()) {
                push(Kind::content, appearance);
            } else if (appearance.isDictionary()) {
                for (auto& [state, stream] : appearance.getDictAsMap()) {
                    push(Kind::content, stream);
                }
            }
        }
    }

    void resources(QPDFObjectHandle resources) {
        if (!resources.isDictionary()) {
            return;
        }
        // poppler draws a form only when its dictionary says it is one.
        for (auto& [name, xobject] : entries(resources, "/XObject")) {
            if (xobject.isStream() && xobject.getDict().getKey("/Subtype").isNameAndEquals("/Form")) {
                push(Kind::content, xobject);
            }
        }
        for (auto& [name, pattern] : entries(resources, "/Pattern")) {
            push(Kind::content, pattern);
        }
        for (auto& [name, font] : entries(resources, "/Font")) {
            push(Kind::font, font);
        }
        for (auto& [name, state] : entries(resources, "/ExtGState")) {
            if (!state.isDictionary()) {
                continue;
            }
            auto mask = state.getKey("/SMask");
            if (mask.isDictionary()) {
                push(Kind::content, mask.getKey("/G"));
            }
            auto font = state.getKey("/Font");
            if (font.isArray() && font.getArrayNItems() > 0) {
                push(Kind::font, font.getArrayItem(0));
            }
        }
    }

    std::map<std::string, QPDFObjectHandle> entries(QPDFObjectHandle resources, const std::string& kind) {
        auto dictionary = resources.getKey(kind);
        if (!dictionary.isDictionary()) {
            return {};
        }
        auto out = dictionary.getDictAsMap();
        work(out.size());
        return out;
    }

    // A Type 3 font's glyphs are content, drawn with the font's resources. Glyphs qpdf cannot read as streams may
    // still be found by poppler, which mends a damaged dictionary its own way (one changed byte under /CharProcs hid
    // a glyph of 2000 `q`s from this walk): such a font is refused.
    void glyphs(QPDFObjectHandle font) {
        if (!font.isDictionary()) {
            return;
        }
        auto procedures = font.getKey("/CharProcs");
        if (font.getKey("/Subtype").isNameAndEquals("/Type3") || font.hasKey("/CharProcs")) {
            if (!procedures.isDictionary()) {
                throw Refused();
            }
            auto all = procedures.getDictAsMap();
            work(all.size());
            for (auto& [name, procedure] : all) {
                if (!procedure.isStream()) {
                    throw Refused();
                }
                push(Kind::content, procedure);
            }
        }
        push(Kind::resources, font.getKey("/Resources"));
    }

    const ContentLimits& limits_;
    std::size_t documentBytes_ = 0;
    std::size_t work_ = 0;
    std::set<QPDFObjGen> visited_;
    std::set<QPDFObjGen> inheritedFrom_;
    std::vector<std::pair<Kind, QPDFObjectHandle>> pending_;
};

} // namespace

bool contentWithinLimits(QPDF& pdf, const ContentLimits& limits) {
    std::vector<QPDFObjectHandle> pages;
    try {
        pages = pdf.getAllPages();
    } catch (const std::exception&) {
        // A page tree qpdf cannot follow: the pages below are found all the same.
    }
    // poppler mends a damaged page tree its own way and can find pages where qpdf's tree has none (a 79 KB file whose
    // pages object was renumbered reached poppler with 50 million `q`s): every object that is a page, or has content
    // as one, is one.
    try {
        for (auto& object : pdf.getAllObjects()) {
            if (object.isDictionary() &&
                (object.getKey("/Type").isNameAndEquals("/Page") || object.getKey("/Contents").isStream() ||
                 object.getKey("/Contents").isArray())) {
                pages.push_back(object);
            }
        }
    } catch (const std::exception&) {
        // What qpdf cannot list, the readers that come next decide on.
    }
    ContentWalk walk(limits);
    try {
        for (auto& page : pages) {
            walk.page(page);
        }
        walk.form(pdf.getRoot().getKey("/AcroForm"));
    } catch (const Refused&) {
        return false;
    } catch (const std::exception&) {
        // Content qpdf cannot follow: what poppler would run there cannot be known.
        return false;
    }
    return true;
}

} // namespace pdf::detail
