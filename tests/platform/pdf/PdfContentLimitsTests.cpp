#include "PdfFixtures.h"

#include "pdf/ContentLimits.h"
#include "pdf/Document.h"

#include <gtest/gtest.h>

#include <qpdf/QPDFObjectHandle.hh>

namespace {

using Handle = QPDFObjectHandle;

// One page whose content is the streams given (a stream or an array of them), its forms drawing theirs.
struct OnePage {
    QPDF pdf;
    Handle page;

    explicit OnePage(const std::vector<std::string>& streams, const std::vector<std::string>& forms = {}) {
        pdf.emptyPDF();
        page = pdf.makeIndirectObject(Handle::parse("<< /Type /Page /MediaBox [0 0 100 100] >>"));
        if (streams.size() == 1) {
            page.replaceKey("/Contents", Handle::newStream(&pdf, streams.front()));
        } else {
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
        auto resources = Handle::newDictionary();
        resources.replaceKey("/XObject", xobjects);
        page.replaceKey("/Resources", resources);
        pdf.addPage(page, false);
    }
};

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
        EXPECT_EQ(pdf::detail::contentWithinLimits(document.pdf, limits), c.within) << c.name;
    }

    OnePage annotated({"q Q"});
    annotated.page.replaceKey("/Annots", Handle::parse("[<< /Subtype /Text /Rect [0 0 1 1] >> "
                                                       "<< /Subtype /Text /Rect [0 0 1 1] >>]"));
    EXPECT_TRUE(pdf::detail::contentWithinLimits(annotated.pdf, limits));
    annotated.page.getKey("/Annots").appendItem(Handle::parse("<< /Subtype /Text /Rect [0 0 1 1] >>"));
    EXPECT_FALSE(pdf::detail::contentWithinLimits(annotated.pdf, limits)) << "three annotations";
}

// 50 million `q` in 97 KB once took gigabytes in poppler: the document is refused before poppler sees it.
TEST(PdfContentLimits, ADocumentPastTheLimitsDoesNotOpen) {
    std::string deep;
    for (int i = 0; i < 100000; ++i) {
        deep += "q ";
    }
    EXPECT_FALSE(pdf::Document::create(pdffixtures::sharedContentPages(2, {100, 100}, deep)));
    auto fine = pdf::Document::create(pdffixtures::sharedContentPages(2, {100, 100}, "q q 0 0 10 10 re f Q Q"));
    ASSERT_TRUE(fine);
    EXPECT_EQ(fine->pageCount(), 2);
}

} // namespace
