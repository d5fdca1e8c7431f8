#include "pdf/ContentLimits.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cstdint>
#include <set>
#include <stdexcept>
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

// False when the stream's content passes a limit, or breaks off with corrupt data: poppler's own decoder reads on
// past such an error and can make any amount of content from it, which no limit here would have seen.
bool scan(QPDFObjectHandle stream, ContentScanner& scanner) {
    if (!stream.isStream()) {
        return true;
    }
    bool decoded = false;
    try {
        bool attempted = false;
        decoded = stream.pipeStreamData(&scanner, &attempted, 0, qpdf_dl_specialized, true, false);
    } catch (const std::exception&) {
        return false;
    }
    return decoded && !scanner.exceeded();
}

std::vector<QPDFObjectHandle> formsOf(QPDFObjectHandle resources) {
    std::vector<QPDFObjectHandle> forms;
    if (!resources.isDictionary()) {
        return forms;
    }
    auto xobjects = resources.getKey("/XObject");
    if (!xobjects.isDictionary()) {
        return forms;
    }
    for (auto& [name, object] : xobjects.getDictAsMap()) {
        if (object.isStream() && object.getDict().getKey("/Subtype").isNameAndEquals("/Form")) {
            forms.push_back(object);
        }
    }
    return forms;
}

} // namespace

bool contentWithinLimits(QPDF& pdf, const ContentLimits& limits) {
    std::size_t documentBytes = 0;
    // Forms are shared between pages and between each other, and whole contents between pages: each is read once,
    // forms without recursion.
    std::set<QPDFObjGen> seen;
    std::vector<QPDFObjectHandle> forms;
    auto queue = [&](QPDFObjectHandle resources) {
        for (auto& form : formsOf(resources)) {
            if (seen.insert(form.getObjGen()).second) {
                forms.push_back(form);
            }
        }
    };
    try {
        for (auto object : pdf.getAllPages()) {
            QPDFPageObjectHelper page(object);
            auto annotations = object.getKey("/Annots");
            if (annotations.isArray() && std::size_t(annotations.getArrayNItems()) > limits.maxAnnotations) {
                return false;
            }
            ContentScanner scanner(limits, documentBytes);
            auto contents = object.getKey("/Contents");
            // A stream that is a whole page's content reads the same on every page that shares it.
            bool read = contents.isStream() && contents.isIndirect() && !seen.insert(contents.getObjGen()).second;
            for (auto& stream : read                 ? std::vector<QPDFObjectHandle>{}
                                : contents.isArray() ? contents.getArrayAsVector()
                                                     : std::vector<QPDFObjectHandle>{contents}) {
                if (!scan(stream, scanner)) {
                    return false;
                }
                if (stream.isIndirect()) {
                    seen.insert(stream.getObjGen());
                }
            }
            queue(page.getAttribute("/Resources", false));
            while (!forms.empty()) {
                auto form = std::move(forms.back());
                forms.pop_back();
                ContentScanner formScanner(limits, documentBytes);
                if (!scan(form, formScanner)) {
                    return false;
                }
                queue(form.getDict().getKey("/Resources"));
            }
        }
    } catch (const std::exception&) {
        // A page tree qpdf cannot follow: the streams below are read all the same.
    }
    // poppler mends a damaged file its own way and can find pages, and content, where qpdf's page tree has none (a
    // 79 KB file whose pages object was renumbered reached poppler with 50 million `q`s). Every other stream that can
    // be content, one whose dictionary marks it as nothing else, is held to the same limits, each on its own.
    try {
        for (auto& object : pdf.getAllObjects()) {
            if (!object.isStream() || seen.count(object.getObjGen()) != 0) {
                continue;
            }
            auto dictionary = object.getDict();
            if (dictionary.hasKey("/Type") || dictionary.hasKey("/Subtype") || dictionary.hasKey("/Length1") ||
                dictionary.hasKey("/N")) {
                continue;
            }
            ContentScanner scanner(limits, documentBytes);
            if (!scan(object, scanner)) {
                return false;
            }
        }
    } catch (const std::exception&) {
        // What qpdf cannot list, the readers that come next decide on.
    }
    return true;
}

} // namespace pdf::detail
