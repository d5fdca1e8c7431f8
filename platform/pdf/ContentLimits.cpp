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
            // The data ends at white space, "EI", then white space or a delimiter.
            imageTail_ = imageTail_ << 8 | c;
            if (isSpace((imageTail_ >> 24) & 0xFF) && ((imageTail_ >> 16) & 0xFF) == 'E' &&
                ((imageTail_ >> 8) & 0xFF) == 'I' && (isSpace(c) || isDelimiter(c))) {
                state_ = State::normal;
            }
            return;
        case State::normal:
            break;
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
        } else if (tokenLength_ == 2 && token_[0] == 'I' && token_[1] == 'D') {
            state_ = State::inlineImage;
            imageTail_ = ' ';
        }
        tokenLength_ = 0;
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
    std::uint32_t imageTail_ = 0;
};

// False when the stream's content passes a limit, or is not content poppler would read as qpdf does: data that
// breaks off with an error (poppler's decoder reads on past it and can make any amount of content from it, which no
// limit here would have seen), and data qpdf cannot decode at all (a filter or predictor it does not know, which
// poppler may well decode), whose compressed bytes say nothing of what poppler would run.
bool scan(QPDFObjectHandle stream, ContentScanner& scanner) {
    bool decoded = false;
    bool attempted = false;
    try {
        decoded = stream.pipeStreamData(&scanner, &attempted, 0, qpdf_dl_specialized, true, false);
    } catch (const std::exception&) {
        return false;
    }
    return decoded && attempted && !scanner.exceeded();
}

struct Refused {};

// Every stream poppler may run as content, found from where poppler starts drawing: pages, their annotations and the
// form fields it draws on them, and from there every form, tiling pattern, Type 3 glyph and soft mask that resources
// name. Each is decoded and scanned once, wherever it is reached from; what cannot be read refuses the document.
class ContentWalk {
public:
    explicit ContentWalk(const ContentLimits& limits) : limits_(limits) {}

    void page(QPDFObjectHandle page) {
        if (!page.isDictionary() || (page.isIndirect() && !pages_.insert(page.getObjGen()).second)) {
            return;
        }
        auto annotations = page.getKey("/Annots");
        if (annotations.isArray()) {
            if (std::size_t(annotations.getArrayNItems()) > limits_.maxAnnotations) {
                throw Refused();
            }
            for (auto& annotation : annotations.getArrayAsVector()) {
                appearances(annotation);
            }
        }
        // The streams of one page are one content; a stream that is a page's whole content reads the same on every
        // page that shares it.
        auto contents = page.getKey("/Contents");
        if (!contents.isStream() || scanned_.insert(contents.getObjGen()).second) {
            ContentScanner scanner(limits_, documentBytes_);
            for (auto& stream : contents.isArray() ? contents.getArrayAsVector() : std::vector{contents}) {
                if (stream.isStream()) {
                    if (!scan(stream, scanner)) {
                        throw Refused();
                    }
                    scanned_.insert(stream.getObjGen());
                }
            }
        }
        resources(inherited(page, "/Resources"));
        drain();
    }

    // A widget drawn from the form's fields whether or not a page lists it, and the resources its appearance is
    // made with.
    void form(QPDFObjectHandle acroForm) {
        if (!acroForm.isDictionary()) {
            return;
        }
        resources(acroForm.getKey("/DR"));
        std::vector<QPDFObjectHandle> fields{acroForm.getKey("/Fields")};
        std::set<QPDFObjGen> seen;
        while (!fields.empty()) {
            auto field = std::move(fields.back());
            fields.pop_back();
            if (field.isIndirect() && !seen.insert(field.getObjGen()).second) {
                continue;
            }
            if (field.isArray()) {
                for (auto& item : field.getArrayAsVector()) {
                    fields.push_back(item);
                }
            } else if (field.isDictionary()) {
                appearances(field);
                resources(field.getKey("/DR"));
                fields.push_back(field.getKey("/Kids"));
            }
        }
        drain();
    }

private:
    // An attribute a page inherits from its parents in the page tree.
    static QPDFObjectHandle inherited(QPDFObjectHandle node, const std::string& key) {
        std::set<QPDFObjGen> seen;
        while (node.isDictionary() && (!node.isIndirect() || seen.insert(node.getObjGen()).second)) {
            if (node.hasKey(key)) {
                return node.getKey(key);
            }
            node = node.getKey("/Parent");
        }
        return QPDFObjectHandle::newNull();
    }

    // Every appearance an annotation has (normal, rollover, down), in each of its states: which one poppler draws
    // depends on state that can change.
    void appearances(QPDFObjectHandle annotation, bool popup = true) {
        if (!annotation.isDictionary()) {
            return;
        }
        if (popup) {
            appearances(annotation.getKey("/Popup"), false);
        }
        auto ap = annotation.getKey("/AP");
        if (!ap.isDictionary()) {
            return;
        }
        for (auto& [kind, appearance] : ap.getDictAsMap()) {
            if (appearance.isStream()) {
                content(appearance);
            } else if (appearance.isDictionary()) {
                for (auto& [state, stream] : appearance.getDictAsMap()) {
                    content(stream);
                }
            }
        }
    }

    void content(QPDFObjectHandle stream) {
        if (stream.isStream() && scanned_.insert(stream.getObjGen()).second) {
            pending_.push_back(stream);
        }
    }

    void resources(QPDFObjectHandle resources) {
        if (!resources.isDictionary() ||
            (resources.isIndirect() && !resourceSets_.insert(resources.getObjGen()).second)) {
            return;
        }
        // poppler draws a form only when its dictionary says it is one.
        for (auto& [name, xobject] : entries(resources, "/XObject")) {
            if (xobject.isStream() && xobject.getDict().getKey("/Subtype").isNameAndEquals("/Form")) {
                content(xobject);
            }
        }
        for (auto& [name, pattern] : entries(resources, "/Pattern")) {
            content(pattern);
        }
        for (auto& [name, font] : entries(resources, "/Font")) {
            glyphs(font);
        }
        for (auto& [name, state] : entries(resources, "/ExtGState")) {
            if (!state.isDictionary()) {
                continue;
            }
            auto mask = state.getKey("/SMask");
            if (mask.isDictionary()) {
                content(mask.getKey("/G"));
            }
            auto font = state.getKey("/Font");
            if (font.isArray() && font.getArrayNItems() > 0) {
                glyphs(font.getArrayItem(0));
            }
        }
    }

    static std::map<std::string, QPDFObjectHandle> entries(QPDFObjectHandle resources, const std::string& kind) {
        auto dictionary = resources.getKey(kind);
        return dictionary.isDictionary() ? dictionary.getDictAsMap() : std::map<std::string, QPDFObjectHandle>{};
    }

    // A Type 3 font's glyphs are content, drawn with the font's resources.
    void glyphs(QPDFObjectHandle font) {
        if (!font.isDictionary() || (font.isIndirect() && !fonts_.insert(font.getObjGen()).second)) {
            return;
        }
        auto procedures = font.getKey("/CharProcs");
        if (procedures.isDictionary()) {
            for (auto& [name, procedure] : procedures.getDictAsMap()) {
                content(procedure);
            }
        }
        resources(font.getKey("/Resources"));
    }

    // Each form, pattern, glyph and appearance is a content of its own, then the resources it draws with; without
    // recursion, as forms may nest deeply.
    void drain() {
        while (!pending_.empty()) {
            auto stream = std::move(pending_.back());
            pending_.pop_back();
            ContentScanner scanner(limits_, documentBytes_);
            if (!scan(stream, scanner)) {
                throw Refused();
            }
            resources(stream.getDict().getKey("/Resources"));
        }
    }

    const ContentLimits& limits_;
    std::size_t documentBytes_ = 0;
    std::set<QPDFObjGen> pages_;
    std::set<QPDFObjGen> scanned_;
    std::set<QPDFObjGen> resourceSets_;
    std::set<QPDFObjGen> fonts_;
    std::vector<QPDFObjectHandle> pending_;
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
