/*
 * Builds small PDFs in memory with qpdf and checks that content which nests too deep, runs too
 * long or carries too many annotations is refused, while modest content passes. The tests take two
 * routes. In the first, a document is written to bytes, reopened through poppler and handed to the
 * checks in pdf::detail with tiny limits the test sets itself. In the second, the bytes go to
 * pdf::Document::create, where a null result means refusal. For that route a table of shapes puts
 * the same content in different places of a page, and files from the fuzz corpus follow at the
 * end.
 */
#include "PdfFixtures.h"

#include "foundation/FileManager.h"
#include "pdf/ContentLimits.h"
#include "pdf/Document.h"
#include "support/SourceTree.h"

#include <gtest/gtest.h>

#include <GlobalParams.h>
#include <PDFDoc.h>
#include <Stream.h>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <functional>
#include <string>
#include <vector>

namespace {

using Handle = QPDFObjectHandle;

// One page whose content is the streams given (a stream or an array of them), its forms drawing theirs.
struct OnePage {
    // Owns the objects behind the page handle and its streams, so it has to live as long as they
    // are used.
    QPDF pdf;
    Handle page;

    // Forms are named by their index, so content that says "/F0 Do" draws forms[0] and "/F1 Do"
    // would draw forms[1].
    explicit OnePage(const std::vector<std::string>& streams, const std::vector<std::string>& forms = {}) {
        pdf.emptyPDF();
        page = pdf.makeIndirectObject(Handle::parse("<< /Type /Page /MediaBox [0 0 100 100] >>"));
        if (streams.size() == 1) {
            page.replaceKey("/Contents", Handle::newStream(&pdf, streams.front()));
        } else {
            // A reader runs the streams of an array as one content, so the graphics state carries
            // over from one to the next: "q q" followed by "q q" is four levels deep, not two. An
            // empty list also comes here and gives an empty array.
            auto array = Handle::newArray();
            for (const auto& stream : streams) {
                array.appendItem(Handle::newStream(&pdf, stream));
            }
            page.replaceKey("/Contents", array);
        }
        auto xobjects = Handle::newDictionary();
        for (std::size_t i = 0; i < forms.size(); ++i) {
            auto form = Handle::newStream(&pdf, forms[i]);
            form.getDict().replaceKey("/Type", Handle::newName("/XObject"));
            form.getDict().replaceKey("/Subtype", Handle::newName("/Form"));
            form.getDict().replaceKey("/BBox", Handle::parse("[0 0 100 100]"));
            xobjects.replaceKey("/F" + std::to_string(i), form);
        }
        // The resources hang on the page alone; the forms get none of their own.
        auto resources = Handle::newDictionary();
        resources.replaceKey("/XObject", xobjects);
        page.replaceKey("/Resources", resources);
        pdf.addPage(page, false);
    }
};

// Gives the data zlib-compressed. The compressor writes into the sink and the sink into the
// string, and finish() has to come before the string is returned, since deflate holds output back
// until it is told the input has ended.
std::string flated(const std::string& data) {
    std::string out;
    Pl_String sink("flated", nullptr, out);
    Pl_Flate flate("flate", &sink, Pl_Flate::a_deflate);
    flate.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    flate.finish();
    return out;
}
// The document written out with its streams as they are.
std::string written(QPDF& pdf) {
    // Compression and decoding are both off so that the reader meets exactly the bytes the test
    // put in. With qpdf's defaults plain content would be compressed, and the truncated and
    // corrupt streams below depend on arriving untouched.
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setCompressStreams(false);
    writer.setDecodeLevel(qpdf_dl_none);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

// Checked as poppler reads it.
bool withinLimits(QPDF& pdf, const pdf::detail::ContentLimits& limits) {
    // The order of these three matters: MemStream reads from the string's buffer without copying
    // it, and PDFDoc needs poppler's global parameters, so both must exist before the document and
    // outlast it. The empty callback swallows the messages poppler would print about broken input.
    // PDFDoc takes over the stream and frees it.
    auto bytes = written(pdf);
    GlobalParamsIniter tables([](ErrorCategory, Goffset, const char*) {});
    PDFDoc document(new MemStream(bytes.data(), 0, Goffset(bytes.size()), Object(objNull)));
    return pdf::detail::contentWithinLimits(document, limits);
}

// Each limit is small enough to be crossed by a hand-written string, and the cases sit on both
// sides of it. Nesting is the number of `q` not yet closed by a `Q`: three open at once is the
// most allowed, four is refused.
TEST(PdfContentLimits, FollowsGraphicsStateNestingAsAReaderWould) {
    pdf::detail::ContentLimits limits;
    limits.maxNesting = 3;
    limits.maxStreamBytes = 200;
    limits.maxAnnotations = 2;
    struct Case {
        const char* name;
        std::vector<std::string> streams;
        std::vector<std::string> forms;
        bool within;
    };
    // Several cases hold four or more letters `q` that are not operators: inside strings, names,
    // comments, hex strings, inline image data or longer words. Counting letters would refuse them
    // wrongly. Others check the reverse, that operators split by newline, carriage return or tab,
    // or following an inline image, still count. The size cases use 201 spaces against a limit of
    // 200 bytes, so nesting plays no part in them.
    const std::vector<Case> cases = {
        {"at the limit", {"q q q 0 0 1 1 re f Q Q Q"}, {}, true},
        {"past the limit", {"q q q q"}, {}, false},
        {"without white space", {"q\nq\rq\tq"}, {}, false},
        {"saved and restored in turn", {"q Q q Q q Q q Q q Q q Q"}, {}, true},
        {"one stream after another", {"q q", "q q"}, {}, false},
        {"in strings, names, comments and hex strings",
         {"(q q (q) \\) q) Tj /q /q /q %q q q q\n<71 71> q Q"},
         {},
         true},
        {"in inline image data", {"BI /W 4 /H 1 /BPC 8 /CS /G ID q q q q EI q Q"}, {}, true},
        {"after inline image data", {"BI /W 4 /H 1 ID \x01\x02 EI q q q q"}, {}, false},
        {"operators that only start with q", {"qq qqq q1"}, {}, true},
        {"in a form the page draws", {"/F0 Do"}, {"q q q q"}, false},
        {"past the size", {std::string(201, ' ')}, {}, false},
        {"a form past the size", {"/F0 Do"}, {std::string(201, ' ')}, false},
    };
    for (const auto& c : cases) {
        OnePage document(c.streams, c.forms);
        EXPECT_EQ(withinLimits(document.pdf, limits), c.within) << c.name;
    }

    // Compressed content is read as far as poppler's decoder reads it: data that breaks off after four `q`s is past
    // the limit, corrupt data gives nothing to run.
    const std::string truncated = flated("q q q q q Q").substr(0, 12);
    const std::string corrupt("\x78\x9c\xff\xff", 4);
    for (const auto& [data, within] : {std::pair{truncated, false}, std::pair{corrupt, true}}) {
        OnePage compressed({data});
        // The stream was made from bytes that are already encoded, so the filter is added
        // afterwards as a label only; nothing is compressed here.
        compressed.page.getKey("/Contents").getDict().replaceKey("/Filter", Handle::newName("/FlateDecode"));
        EXPECT_EQ(withinLimits(compressed.pdf, limits), within) << data.size() << " bytes";
    }

    // Two annotations stand exactly at the limit and pass; the third tips it.
    OnePage annotated({"q Q"});
    annotated.page.replaceKey("/Annots", Handle::parse("[<< /Subtype /Text /Rect [0 0 1 1] >> "
                                                       "<< /Subtype /Text /Rect [0 0 1 1] >>]"));
    EXPECT_TRUE(withinLimits(annotated.pdf, limits));
    // getKey gives a handle to the page's own array, so appending changes the document itself,
    // which is then written out a second time.
    annotated.page.getKey("/Annots").appendItem(Handle::parse("<< /Subtype /Text /Rect [0 0 1 1] >>"));
    EXPECT_FALSE(withinLimits(annotated.pdf, limits)) << "three annotations";
}

// Pages are read as they are asked for, each once, within limits for the whole document; once one is past a limit,
// every answer is no.
TEST(PdfContentLimits, PagesAreCheckedAsTheyAreAskedForAndARefusalStays) {
    // The streams are 7, 7, 15 and 15 bytes long, and the page numbers below count from 0. Page 1
    // alone nests too deep; pages 2 and 3 never go deeper than one level, so they can only fail on
    // the total of 30 bytes.
    pdf::detail::ContentLimits limits;
    limits.maxNesting = 3;
    limits.maxDocumentBytes = 30;
    QPDF pdf;
    pdf.emptyPDF();
    for (const char* content : {"q q Q Q", "q q q q", "q Q q Q q Q q Q", "q Q q Q q Q q Q"}) {
        auto page = pdf.makeIndirectObject(Handle::parse("<< /Type /Page /MediaBox [0 0 100 100] >>"));
        page.replaceKey("/Contents", Handle::newStream(&pdf, content));
        pdf.addPage(page, false);
    }
    auto bytes = written(pdf);
    GlobalParamsIniter tables([](ErrorCategory, Goffset, const char*) {});
    PDFDoc document(new MemStream(bytes.data(), 0, Goffset(bytes.size()), Object(objNull)));
    {
        // Pages 0 and 2 come to 22 bytes and page 1 brings that to 29, still under 30, so its
        // refusal is due to nesting and not to size. Page 0 passed earlier and is refused
        // afterwards, because the refusal belongs to the whole check and not to one page.
        pdf::detail::ContentCheck check(document, limits);
        EXPECT_TRUE(check.page(0));
        EXPECT_TRUE(check.page(0)) << "read once";
        EXPECT_TRUE(check.page(2));
        EXPECT_TRUE(check.page(7)) << "no such page: nothing drawn";
        EXPECT_FALSE(check.page(1)) << "nesting past the limit";
        EXPECT_FALSE(check.page(0)) << "a refusal stays";
    }
    // A new check is needed, as the one above would go on refusing. Here 15 and 7 bytes make 22,
    // and the 15 of page 3 make 37, past 30.
    pdf::detail::ContentCheck check(document, limits);
    EXPECT_TRUE(check.page(2));
    EXPECT_TRUE(check.page(0));
    EXPECT_FALSE(check.page(3)) << "the bytes of the whole document past the limit";
    // This looks at the whole document afresh, which fails on either count: page 1 is four deep
    // and the streams add up to 44 bytes.
    EXPECT_FALSE(pdf::detail::contentWithinLimits(document, limits));
}

// One page that runs a content by one of the ways poppler runs content, written out as a file.
class ShapedDocument {
public:
    // The page gets an empty /Resources at once, because resource() adds to it without checking
    // that it is there.
    ShapedDocument() {
        pdf_.emptyPDF();
        page_ = pdf_.makeIndirectObject(Handle::parse("<< /Type /Page /MediaBox [0 0 100 100] >>"));
        page_.replaceKey("/Resources", Handle::newDictionary());
    }

    // Copies the entries of a dictionary given as text into the stream's own. The data is stored
    // as it is, so a caller that names a /Filter must pass data already encoded for it.
    Handle stream(const std::string& dictionary, const std::string& data) {
        auto stream = Handle::newStream(&pdf_, data);
        for (const auto& [key, value] : Handle::parse(dictionary).getDictAsMap()) {
            stream.getDict().replaceKey(key, value);
        }
        return stream;
    }
    Handle form(const std::string& content) {
        return stream("<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] >>", content);
    }
    Handle page() { return page_; }
    // A square annotation whose normal appearance is the one given.
    void annotate(Handle appearance) {
        // The appearance is a stream, which cannot be written inside parsed text, so /AP starts
        // empty and is filled in after. /Annots is replaced as a whole: a second call would drop
        // the first annotation.
        auto annotation = Handle::parse("<< /Type /Annot /Subtype /Square /Rect [10 10 50 50] /AP << >> >>");
        annotation.getKey("/AP").replaceKey("/N", appearance);
        page_.replaceKey("/Annots", Handle::newArray({annotation}));
    }
    // Returns the page's own dictionary of this kind, made on first use, so that entries added to
    // the result land in the page.
    Handle resource(const std::string& kind) {
        auto resources = page_.getKey("/Resources");
        if (!resources.hasKey(kind)) {
            resources.replaceKey(kind, Handle::newDictionary());
        }
        return resources.getKey(kind);
    }
    void draw(const std::string& content) { page_.replaceKey("/Contents", stream("<< >>", content)); }
    QPDF& pdf() { return pdf_; }

    // Adds the page to the document before writing, so call it once, after the shape is complete.
    // A shape that sets no page content gets a harmless "q Q", which leaves the content under test
    // as the one thing that can be refused.
    fnd::Data written() {
        if (!page_.hasKey("/Contents")) {
            draw("q Q");
        }
        pdf_.addPage(page_, false);
        // Unlike the free function above, this keeps qpdf's default settings, under which plain
        // streams are written compressed.
        QPDFWriter writer(pdf_);
        writer.setOutputMemory();
        writer.write();
        auto buffer = writer.getBufferSharedPointer();
        return fnd::Data(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
    }

private:
    QPDF pdf_;
    Handle page_;
};

// Where poppler finds content to run, each shape as a document that runs the content given.
const std::vector<std::pair<const char*, std::function<void(ShapedDocument&, const std::string&)>>>& contentShapes() {
    // Built on the first call and shared after that. The functions keep no state: each works on
    // the document it is handed, which has to be a new one every time.
    static const std::vector<std::pair<const char*, std::function<void(ShapedDocument&, const std::string&)>>> shapes{
        {"page content", [](ShapedDocument& d, const std::string& c) { d.draw(c); }},
        {"an annotation's appearance", [](ShapedDocument& d, const std::string& c) { d.annotate(d.form(c)); }},
        {"an appearance state not shown",
         [](ShapedDocument& d, const std::string& c) {
             auto annotation =
                 Handle::parse("<< /Type /Annot /Subtype /Square /Rect [10 10 50 50] /AS /Off /AP << /N << >> >> >>");
             // /AS selects /Off, which is harmless, while the content under test sits in /On. A
             // check that followed just the state being shown would miss it.
             annotation.getKey("/AP").getKey("/N").replaceKey("/Off", d.form("q Q"));
             annotation.getKey("/AP").getKey("/N").replaceKey("/On", d.form(c));
             d.page().replaceKey("/Annots", Handle::newArray({annotation}));
         }},
        {"a form an appearance draws",
         [](ShapedDocument& d, const std::string& c) {
             auto appearance = d.form("/F0 Do");
             // The name /F0 is looked up in the appearance's own resources, not the page's, so the
             // content is found only by following annotation, appearance and form in turn.
             appearance.getDict().replaceKey("/Resources", Handle::parse("<< /XObject << >> >>"));
             appearance.getDict().getKey("/Resources").getKey("/XObject").replaceKey("/F0", d.form(c));
             d.annotate(appearance);
         }},
        {"a form field's widget that no page lists",
         [](ShapedDocument& d, const std::string& c) {
             // The widget is an indirect object listed in the form's /Fields. It points to the
             // page through /P, but the page has no /Annots, so walking the pages' annotations
             // would not reach it.
             auto widget = d.pdf().makeIndirectObject(
                 Handle::parse("<< /Type /Annot /Subtype /Widget /FT /Btn /T (f) /Rect [10 10 50 50] /AP << >> >>"));
             widget.getKey("/AP").replaceKey("/N", d.form(c));
             widget.replaceKey("/P", d.page());
             d.pdf().getRoot().replaceKey("/AcroForm", Handle::parse("<< /Fields [] >>"));
             d.pdf().getRoot().getKey("/AcroForm").getKey("/Fields").appendItem(widget);
         }},
        {"a tiling pattern the page fills with",
         [](ShapedDocument& d, const std::string& c) {
             d.resource("/Pattern")
                 .replaceKey("/P0",
                             d.stream("<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] "
                                      "/XStep 10 /YStep 10 /Resources << >> >>",
                                      c));
             // The pattern's content runs because of the fill: `scn` picks /P0 as the colour and
             // `f` paints with it.
             d.draw("/Pattern cs /P0 scn 0 0 100 100 re f");
         }},
        {"a Type 3 glyph",
         [](ShapedDocument& d, const std::string& c) {
             // Showing the string "(a)" uses code 97, which /Differences maps to the glyph name
             // /a, and that name finds the stream in /CharProcs.
             auto font = Handle::parse("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 10 10] "
                                       "/FontMatrix [0.1 0 0 0.1 0 0] /CharProcs << >> /FirstChar 97 /LastChar 97 "
                                       "/Widths [10] /Encoding << /Differences [97 /a] >> >>");
             // A glyph description must begin with its width operator, so "10 0 d0" goes ahead of
             // the content under test.
             font.getKey("/CharProcs").replaceKey("/a", d.stream("<< >>", "10 0 d0 " + c));
             d.resource("/Font").replaceKey("/F0", font);
             d.draw("BT /F0 12 Tf 10 10 Td (a) Tj ET");
         }},
        {"a soft mask",
         [](ShapedDocument& d, const std::string& c) {
             auto group = d.form(c);
             // The form a soft mask draws has to be a transparency group, which this entry makes
             // it. `gs` then sets the mask, and the fill after it is painted through it.
             group.getDict().replaceKey("/Group", Handle::parse("<< /S /Transparency /CS /DeviceGray >>"));
             auto state = Handle::parse("<< /Type /ExtGState /SMask << /S /Luminosity >> >>");
             state.getKey("/SMask").replaceKey("/G", group);
             d.resource("/ExtGState").replaceKey("/GS0", state);
             d.draw("/GS0 gs 0 0 100 100 re f");
         }},
        {"compressed page content",
         [](ShapedDocument& d, const std::string& c) {
             d.page().replaceKey("/Contents", d.stream("<< /Filter /FlateDecode >>", flated(c)));
         }},
    };
    return shapes;
}

// Wherever poppler would run it, content past the limits is refused, and content within them opens.
TEST(PdfContentLimits, EveryWayToRunContentIsHeldToTheLimits) {
    // A thousand unclosed `q` take just 2000 bytes, so the content is deep without being long.
    std::string deep;
    for (int i = 0; i < 1000; ++i) {
        deep += "q ";
    }
    for (const auto& [name, shape] : contentShapes()) {
        SCOPED_TRACE(name);
        // Every shape is tried with both contents. The shallow one shows that the shape itself
        // makes a document that opens, so a refusal of the deep one must come from the content.
        for (const auto& [content, opens] :
             {std::pair{std::string("q 0 0 1 rg 0 0 10 10 re f Q"), true}, std::pair{deep, false}}) {
            ShapedDocument document;
            shape(document, content);
            auto opened = pdf::Document::create(document.written());
            EXPECT_EQ(opened != nullptr, opens) << content.size() << " bytes of content";
            if (opened) {
                EXPECT_EQ(opened->pageCount(), 1);
            }
        }
    }
}

// Content is read as poppler decodes it to draw it: deep content under a filter poppler decodes is refused, a filter
// it does not know gives it nothing to run, a predictor whose row no page content needs is refused before a byte is
// decoded; data that is not content (an image) is not read.
TEST(PdfContentLimits, ContentIsReadAsPopplerDecodesItAndImagesAreNotContent) {
    std::string deep;
    for (int i = 0; i < 1000; ++i) {
        deep += "q ";
    }
    std::string hex;
    // Each byte becomes two digits, high half first: `q` is 0x71 and gives "71", a space gives
    // "20". The unsigned type keeps the shifted value in the range of the digit table.
    for (unsigned char c : deep) {
        static const char digits[] = "0123456789abcdef";
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    struct Case {
        const char* name;
        std::function<void(ShapedDocument&)> shape;
        bool opens;
    };
    const std::vector<Case> cases{
        {"deep content in hexadecimal",
         [&](ShapedDocument& d) { d.page().replaceKey("/Contents", d.stream("<< /Filter /ASCIIHexDecode >>", hex)); },
         false},
        {"deep content under a filter poppler does not know",
         [&](ShapedDocument& d) { d.page().replaceKey("/Contents", d.stream("<< /Filter /NoSuchDecode >>", deep)); },
         true},
        {"a predictor row larger than content needs",
         [](ShapedDocument& d) {
             // With the default of 8 bits a component, 100000000 columns of 4 colours make a row
             // of 400 MB, though the content itself is three bytes.
             d.page().replaceKey("/Contents", d.stream("<< /Filter /FlateDecode /DecodeParms << /Predictor 12 "
                                                       "/Columns 100000000 /Colors 4 >> >>",
                                                       flated("q Q")));
         },
         false},
        {"a JPEG image the page draws",
         [](ShapedDocument& d) {
             // The image data begins with four `q` and is not a valid JPEG. The document still has
             // to open, since neither fact concerns its content, and the page's own stream nests
             // one level.
             d.resource("/XObject")
                 .replaceKey("/I0",
                             d.stream("<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                                      "/BitsPerComponent 8 /Filter /DCTDecode >>",
                                      "q q q q not a JPEG"));
             d.draw("q 10 0 0 10 0 0 cm /I0 Do Q");
         },
         true},
    };
    for (const auto& c : cases) {
        ShapedDocument document;
        c.shape(document);
        EXPECT_EQ(pdf::Document::create(document.written()) != nullptr, c.opens) << c.name;
    }
}

// 50 million `q` in 97 KB once took gigabytes in poppler: the document is refused before poppler sees it.
TEST(PdfContentLimits, ADocumentPastTheLimitsDoesNotOpen) {
    std::string deep;
    for (int i = 0; i < 100000; ++i) {
        deep += "q ";
    }
    // The second document comes from the same fixture with content two levels deep, so the two
    // differ in content alone.
    EXPECT_FALSE(pdf::Document::create(pdffixtures::sharedContentPages(2, {100, 100}, deep)));
    auto fine = pdf::Document::create(pdffixtures::sharedContentPages(2, {100, 100}, "q q 0 0 10 10 re f Q Q"));
    // Stops the test here on a null document, which the next line would otherwise dereference.
    ASSERT_TRUE(fine);
    EXPECT_EQ(fine->pageCount(), 2);
}

// The hostile files of the fuzz corpus, each content past the limits in one place poppler runs content from: the
// deep file with a few bytes of its compressed content changed, found by fuzzing (poppler read the broken stream on
// to 100 MB of garbage and spent minutes on it), one whose page tree qpdf cannot follow but poppler can, and one for
// each of the ways above; the Type 3 file with one byte under /CharProcs changed, which another reader would not read
// as the glyph that poppler draws.
TEST(PdfContentLimits, HostileCorpusFilesDoNotOpen) {
    for (const char* name :
         {"corrupt-deep-content.pdf", "deep-q-nesting.pdf", "renumbered-pages-deep-q.pdf", "appearance-deep-q.pdf",
          "appearance-state-deep-q.pdf", "appearance-form-deep-q.pdf", "widget-deep-q.pdf", "tiling-pattern-deep-q.pdf",
          "type3-glyph-deep-q.pdf", "type3-damaged-glyphs-deep-q.pdf", "soft-mask-deep-q.pdf",
          "predictor-deep-q.pdf"}) {
        auto bytes = fnd::FileManager::defaultManager()->contents(
            testsupport::sourcePath(std::string("tests/fuzz/corpus/pdf_document/") + name));
        // A file that cannot be read fails the test by name instead of being dereferenced or
        // passing for a refusal.
        ASSERT_TRUE(bytes) << name;
        EXPECT_FALSE(pdf::Document::create(*bytes)) << name;
    }
}

} // namespace
