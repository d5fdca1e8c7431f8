#include "PdfFixtures.h"

#include "dispatch/MainLoop.h"
#include "pdf/Document.h"
#include "pdf/DocumentState.h"
#include "pdf/Worker.h"
#include "ui/GraphicsContext.h"
#include "ui/Image.h"

#include <gtest/gtest.h>

#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_String.hh>

#include <cairo.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Deflates what is written to it, so that a shape of gigabytes is made in a few kilobytes without holding it.
class Flater {
public:
    Flater() : sink_("flated", nullptr, out_), flate_("flate", &sink_, Pl_Flate::a_deflate) {}
    Flater& write(const std::string& data, std::size_t times = 1) {
        for (std::size_t i = 0; i < times; ++i) {
            flate_.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
        }
        return *this;
    }
    // Writes `unit` `count` times, a block at a time.
    Flater& repeat(const std::string& unit, std::size_t count) {
        std::string block;
        for (std::size_t i = 0; i < 4096 && i < count; ++i) {
            block += unit;
        }
        std::size_t perBlock = std::min<std::size_t>(4096, count);
        write(block, count / perBlock);
        for (std::size_t i = 0; i < count % perBlock; ++i) {
            write(unit);
        }
        return *this;
    }
    std::string finish() {
        flate_.finish();
        return out_;
    }

private:
    std::string out_;
    Pl_String sink_;
    Pl_Flate flate_;
};

std::string deflated(const std::string& unit, std::size_t count = 1) {
    return Flater().repeat(unit, count).finish();
}

// A file written by hand, with a cross-reference stream, so that objects can lie in object streams and the file can
// be as broken as a shape needs. Object 1 is the catalogue and 2 the page tree unless a shape says otherwise.
class RawPdf {
public:
    int add(std::string body) {
        objects_.push_back({std::move(body), 0, 0});
        return int(objects_.size());
    }
    void set(int number, std::string body) { objects_[std::size_t(number - 1)].body = std::move(body); }
    int next() const { return int(objects_.size()) + 1; }
    int stream(const std::string& dictionary, const std::string& data) {
        return add("<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                   "\nendstream");
    }
    // An object stream holding `body` (deflated as it is produced) as its only object; returns that object's number.
    int inObjectStream(const std::function<void(Flater&)>& body) {
        int held = add("");
        Flater flater;
        std::string header = std::to_string(held) + " 0 ";
        flater.write(header);
        body(flater);
        int container = stream("/Type /ObjStm /N 1 /First " + std::to_string(header.size()) + " /Filter /FlateDecode",
                               flater.finish());
        objects_[std::size_t(held - 1)].container = container;
        return held;
    }
    // The page tree with these pages, its catalogue as object `root`.
    fnd::Data written(int root = 1, const std::string& extraTrailer = "") const {
        std::string out = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
        std::vector<std::size_t> offsets(objects_.size() + 2, 0);
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            if (objects_[i].container != 0) {
                continue;
            }
            offsets[i + 1] = out.size();
            out += std::to_string(i + 1) + " 0 obj\n" + objects_[i].body + "\nendobj\n";
        }
        int xref = int(objects_.size()) + 1;
        offsets[std::size_t(xref)] = out.size();
        std::string entries;
        auto entry = [&](int type, std::size_t field2, int field3) {
            entries += char(type);
            for (int shift = 24; shift >= 0; shift -= 8) {
                entries += char((field2 >> shift) & 0xFF);
            }
            entries += char((field3 >> 8) & 0xFF);
            entries += char(field3 & 0xFF);
        };
        entry(0, 0, 65535);
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            if (objects_[i].container != 0) {
                entry(2, std::size_t(objects_[i].container), 0);
            } else {
                entry(1, offsets[i + 1], 0);
            }
        }
        entry(1, offsets[std::size_t(xref)], 0);
        out += std::to_string(xref) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(xref + 1) +
               " /W [1 4 2] /Root " + std::to_string(root) + " 0 R " + extraTrailer + " /Length " +
               std::to_string(entries.size()) + " >>\nstream\n" + entries + "\nendstream\nendobj\nstartxref\n" +
               std::to_string(offsets[std::size_t(xref)]) + "\n%%EOF\n";
        return fnd::Data(out.begin(), out.end());
    }

private:
    struct Object {
        std::string body;
        std::size_t offset;
        int container;
    };
    std::vector<Object> objects_;
};

std::string ref(int number) {
    return std::to_string(number) + " 0 R";
}

// A catalogue (1), a page tree (2) of one page (3), whose content and resources are set with `page`; with
// `second`, a plain page (4) comes before it, so that the shape is on page 2 of a good document.
RawPdf onePage(bool second = false) {
    RawPdf pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add(second ? "<< /Type /Pages /Kids [4 0 R 3 0 R] /Count 2 >>" : "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.add("");
    if (second) {
        pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R >>");
        pdf.stream("", "0 0 1 rg 0 0 200 200 re f");
    }
    return pdf;
}

fnd::Data page(RawPdf& pdf, const std::string& content, const std::string& resources = "<< >>",
               const std::string& more = "") {
    int stream = pdf.stream("/Filter /FlateDecode", deflated(content));
    pdf.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + ref(stream) + " /Resources " +
                   resources + " " + more + " >>");
    return pdf.written();
}

std::string repeated(const std::string& unit, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += unit;
    }
    return out;
}

// Forms that each draw the next `times` times, `depth` deep.
fnd::Data nestedForms(int times, int depth, bool second) {
    auto pdf = onePage(second);
    int first = pdf.next();
    for (int level = 0; level < depth; ++level) {
        std::string content = level + 1 < depth ? repeated("/X Do ", std::size_t(times)) : "0 0 100 100 re f";
        std::string resources = level + 1 < depth ? "<< /XObject << /X " + ref(first + level + 1) + " >> >>" : "<< >>";
        pdf.stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources " + resources, content);
    }
    return page(pdf, "/X Do", "<< /XObject << /X " + ref(first) + " >> >>");
}

fnd::Data largeImage(int side, const std::string& drawn, bool second) {
    auto pdf = onePage(second);
    int image =
        pdf.stream("/Type /XObject /Subtype /Image /Width " + std::to_string(side) + " /Height " +
                       std::to_string(side) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
                   deflated(std::string(64, '\x7f'), 64));
    return page(pdf, drawn, "<< /XObject << /I0 " + ref(image) + " >> >>");
}

// Each hostile shape, as a file of a few kilobytes to a few megabytes made here; with `second`, on page 2 of a
// good document (empty for a shape of the whole file).
const std::vector<std::pair<const char*, std::function<fnd::Data(bool)>>>& hostileShapes() {
    static const std::vector<std::pair<const char*, std::function<fnd::Data(bool)>>> shapes{
        {"a calculator function 50 000 braces deep",
         [](bool second) {
             auto pdf = onePage(second);
             int function = pdf.stream("/FunctionType 4 /Domain [0 1] /Range [0 1] /Filter /FlateDecode",
                                       deflated("{" + std::string(50000, '{') + std::string(50000, '}') + "}"));
             int shading = pdf.add("<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 200 0] /Function " +
                                   ref(function) + " >>");
             return page(pdf, "/Sh0 sh", "<< /Shading << /Sh0 " + ref(shading) + " >> >>");
         }},
        {"a chain of 25 000 Type 3 fonts",
         [](bool second) {
             auto pdf = onePage(second);
             int glyph = pdf.stream("", "10 0 d0 BT /F 12 Tf (a) Tj ET");
             int first = pdf.next();
             constexpr int fonts = 25000;
             for (int i = 0; i < fonts; ++i) {
                 pdf.add("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 10 10] /FontMatrix [0.1 0 0 0.1 0 0] "
                         "/CharProcs << /a " +
                         ref(glyph) +
                         " >> /FirstChar 97 /LastChar 97 /Widths [10] /Encoding << /Differences [97 /a] >>" +
                         (i + 1 < fonts ? " /Resources << /Font << /F " + ref(first + i + 1) + " >> >>" : "") + " >>");
             }
             return page(pdf, "BT /F 12 Tf 10 10 Td (a) Tj ET", "<< /Font << /F " + ref(first) + " >> >>");
         }},
        {"a 30 000 × 30 000 image",
         [](bool second) { return largeImage(30000, "q 200 0 0 200 0 0 cm /I0 Do Q", second); }},
        {"an inline image of 30 000 × 30 000",
         [](bool second) {
             auto pdf = onePage(second);
             return page(pdf, "q 200 0 0 200 0 0 cm BI /W 30000 /H 30000 /BPC 8 /CS /RGB ID " + std::string(64, 'x') +
                                  " EI Q");
         }},
        {"a sampled function of 12 000 × 11 000",
         [](bool second) {
             auto pdf = onePage(second);
             int function = pdf.stream("/FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [12000 11000] "
                                       "/BitsPerSample 8 /Filter /FlateDecode",
                                       deflated(std::string(1024, '\x40')));
             int shading = pdf.add("<< /ShadingType 1 /ColorSpace /DeviceGray /Function " + ref(function) + " >>");
             return page(pdf, "/Sh0 sh", "<< /Shading << /Sh0 " + ref(shading) + " >> >>");
         }},
        {"a stitching function of large sampled functions",
         [](bool second) {
             auto pdf = onePage(second);
             int sampled = pdf.stream("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [100000000] /BitsPerSample 8 "
                                      "/Filter /FlateDecode",
                                      deflated(std::string(1024, '\x40')));
             int stitching = pdf.add("<< /FunctionType 3 /Domain [0 1] /Functions [" + repeated(ref(sampled) + " ", 4) +
                                     "] /Bounds [0.25 0.5 0.75] /Encode [0 1 0 1 0 1 0 1] >>");
             int shading = pdf.add("<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 200 0] /Function " +
                                   ref(stitching) + " >>");
             return page(pdf, "/Sh0 sh", "<< /Shading << /Sh0 " + ref(shading) + " >> >>");
         }},
        {"inline image data ending in XEI before 30 million q",
         [](bool second) {
             auto pdf = onePage(second);
             int stream =
                 pdf.stream("/Filter /FlateDecode",
                            Flater().write("BI /W 1 /H 1 /BPC 8 /CS /G ID \x01XEI ").repeat("q ", 30'000'000).finish());
             pdf.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + ref(stream) + " >>");
             return pdf.written();
         }},
        // Read by nobody: no page, form or catalogue refers to it. It opens and draws.
        {"an unreferenced object stream of 50 million numbers",
         [](bool second) {
             if (second) {
                 return fnd::Data{};
             }
             auto pdf = onePage(second);
             pdf.inObjectStream([](Flater& out) { out.write("[").repeat("0 ", 50'000'000).write("]"); });
             return page(pdf, "0 0 10 10 re f");
         }},
        {"an ink annotation of 20 million numbers",
         [](bool second) {
             auto pdf = onePage(second);
             int annotation = pdf.inObjectStream([](Flater& out) {
                 out.write("<< /Type /Annot /Subtype /Ink /Rect [0 0 100 100] /InkList [[")
                     .repeat("1 ", 20'000'000)
                     .write("]] >>");
             });
             return page(pdf, "0 0 10 10 re f", "<< >>", "/Annots [" + ref(annotation) + "]");
         }},
        {"a page listed a million times",
         [](bool second) {
             auto pdf = onePage(second);
             pdf.set(2, std::string("<< /Type /Pages /Kids [") + (second ? "4 0 R " : "") +
                            repeated("3 0 R ", 1'000'000) + "] /Count " + (second ? "1000001" : "1000000") + " >>");
             return page(pdf, "0 0 10 10 re f");
         }},
        {"two trailers naming two catalogues",
         [](bool second) {
             if (second) {
                 return fnd::Data{};
             }
             auto deep = deflated("q ", 30'000'000);
             std::string out =
                 "%PDF-1.7\n"
                 "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                 "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                 "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >> endobj\n"
                 "trailer << /Root 1 0 R /Size 8 >>\n"
                 "4 0 obj << /Type /Catalog /Pages 5 0 R >> endobj\n"
                 "5 0 obj << /Type /Pages /Kids [6 0 R] /Count 1 >> endobj\n"
                 "6 0 obj << /Type /Page /Parent 5 0 R /MediaBox [0 0 200 200] /Contents 7 0 R >> endobj\n"
                 "7 0 obj << /Filter /FlateDecode /Length " +
                 std::to_string(deep.size()) + " >>\nstream\n" + deep +
                 "\nendstream\nendobj\n"
                 "xref\n0 8\nbroken\n"
                 "trailer << /Root 4 0 R /Size 8 >>\nstartxref\n999999\n%%EOF\n";
             return fnd::Data(out.begin(), out.end());
         }},
        {"a predictor row of a billion columns",
         [](bool second) {
             auto pdf = onePage(second);
             int stream = pdf.stream("/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 1000000000 >>",
                                     deflated("q Q"));
             pdf.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + ref(stream) + " >>");
             return pdf.written();
         }},
        {"forms that each draw the next 10 times, 12 deep", [](bool second) { return nestedForms(10, 12, second); }},
        {"forms that each draw the next 1 000 times, 3 deep", [](bool second) { return nestedForms(1000, 3, second); }},
        {"a 20 000² image drawn 50 times",
         [](bool second) { return largeImage(20000, repeated("q 200 0 0 200 0 0 cm /I0 Do Q ", 50), second); }},
        {"20 000 pages that share one list of 4 096 annotations",
         [](bool second) {
             if (second) {
                 return fnd::Data{};
             }
             RawPdf pdf;
             pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
             pdf.add("");
             int annotation = pdf.add("<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] >>");
             int list = pdf.add("[" + repeated(ref(annotation) + " ", 4096) + "]");
             std::string kids;
             for (int i = 0; i < 20000; ++i) {
                 kids +=
                     ref(pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots " + ref(list) + " >>")) +
                     " ";
             }
             pdf.set(2, "<< /Type /Pages /Kids [" + kids + "] /Count 20000 >>");
             return pdf.written();
         }},
        {"1.7 million full-page strokes",
         [](bool second) {
             auto pdf = onePage(second);
             int stream = pdf.stream("/Filter /FlateDecode", deflated("0 0 m 200 200 l S\n", 1'700'000));
             pdf.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + ref(stream) + " >>");
             return pdf.written();
         }},
    };
    return shapes;
}

double statusMiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::atof(line.c_str() + field.size() + 1) / 1024;
        }
    }
    return 0;
}

// How far this process grew above what it held when made, at its largest since: the kernel's high-water mark starts
// again from what is resident now, so that what earlier tests of the program took does not count.
class MemoryGrowth {
public:
    MemoryGrowth() {
        std::ofstream("/proc/self/clear_refs") << "5";
        start_ = statusMiB("VmRSS");
    }
    double peakMiB() const { return statusMiB("VmHWM") - start_; }

private:
    double start_ = 0;
};

// Processor time of the whole process (every thread), in seconds: what a busy machine does not stretch.
double processorSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

namespace {

class PdfWorker : public ::testing::Test {
protected:
    void SetUp() override { pdf::detail::setRequestDeadline(std::chrono::seconds(2)); }
    void TearDown() override { pdf::detail::setRequestDeadline(previous_); }

private:
    std::chrono::milliseconds previous_ = pdf::detail::requestDeadline();
};

// Each file that once crashed the app, took gigabytes or kept the main thread drawing for minutes ends in the
// document's error within a few seconds, this process staying small; a good document still opens after each.
TEST_F(PdfWorker, EveryHostileShapeEndsInTheDocumentsError) {
    const auto good = pdffixtures::threePages();
    const double deadline = std::chrono::duration<double>(pdf::detail::requestDeadline()).count();
    MemoryGrowth growth;
    for (const auto& [name, shape] : hostileShapes()) {
        SCOPED_TRACE(name);
        auto data = shape(false);
        auto started = std::chrono::steady_clock::now();
        auto processorStarted = processorSeconds();
        auto document = pdf::Document::create(data);
        bool unread = std::string(name).starts_with("an unreferenced");
        if (document && document->pageCount() > 0 && !std::string(name).starts_with("20 000 pages")) {
            // A shape that only a page's drawing shows fails that drawing; one nothing reads does not.
            EXPECT_EQ(document->page(0)->thumbnail({100, 100}, pdf::DisplayBox::cropBox) != nullptr, unread);
        }
        auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        auto processor = processorSeconds() - processorStarted;
        // Each annotation and list visited once, the scan no longer takes minutes over the shared list: the document
        // opens, or ends at the deadline while poppler draws the 4 096 annotations of its first page.
        if (unread) {
            EXPECT_TRUE(document);
        } else if (!std::string(name).starts_with("20 000 pages")) {
            EXPECT_FALSE(document) << "opened in " << seconds << " s";
        }
        // The worker's part (the opening, then at most one drawing) ends at the deadline the app enforces, however
        // busy the machine; the app's own part is counted in processor time, which a busy machine does not stretch
        // (it may stretch its wall time: a worker's start and the app's reading of the file get a share of a core).
        // The bound leaves room for the sanitizers; the fault it catches took minutes.
        EXPECT_LT(processor, 6.0) << "the app's own work, in " << seconds << " s";
        EXPECT_LT(seconds, 2 * deadline + 4 * processor + 2) << processor << " s of the app's own work";
        auto fine = pdf::Document::create(good);
        ASSERT_TRUE(fine);
        EXPECT_EQ(fine->pageCount(), 3);
    }
    EXPECT_LT(growth.peakMiB(), 512.0);
}

} // namespace

namespace {

struct Pixel {
    int red, green, blue;
};

class FailureRecorder : public pdf::DocumentDelegate {
public:
    std::vector<const pdf::Document*> failed;
    void documentDidFail(pdf::Document& document) override { failed.push_back(&document); }
};

// Draws the page at the origin of a white `side` × `side` image and reads the pixel at (x, y).
Pixel drawnPixel(const pdf::Page& page, int side, int x, int y, const std::function<void()>& whenLate) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cairo = cairo_create(surface);
    cairo_set_source_rgb(cairo, 1, 1, 1);
    cairo_paint(cairo);
    {
        ui::GraphicsContext context(cairo);
        page.draw(pdf::DisplayBox::cropBox, context, whenLate);
    }
    cairo_surface_flush(surface);
    auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    std::uint32_t argb;
    std::memcpy(&argb, row + x * 4, sizeof argb);
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
    return {int(argb >> 16 & 0xFF), int(argb >> 8 & 0xFF), int(argb & 0xFF)};
}

// A page the worker has not drawn within the wait shows as loading; the main queue hears when it is ready, and the
// same draw then shows it. A worker that has gone fails the document's pages, and the next document gets its own.
TEST_F(PdfWorker, ALatePageShowsAsLoadingUntilItArrivesAndAFailedWorkerFailsOnlyItsDocument) {
    auto previousWait = pdf::detail::pageWait();
    pdf::detail::setPageWait(std::chrono::milliseconds(0));
    // Strokes enough that the page takes the worker a while, then the red the test looks for.
    auto document = pdf::Document::create(
        pdffixtures::sharedContentPages(1, {40, 40}, repeated("0 0 m 40 40 l S ", 10000) + "1 0 0 rg 0 0 40 40 re f"));
    ASSERT_TRUE(document);
    auto page = document->page(0);
    bool ready = false;
    auto first = drawnPixel(*page, 40, 20, 20, [&] { ready = true; });
    EXPECT_EQ(first.red, first.green) << "grey while loading";
    EXPECT_LT(first.red, 255);
    ASSERT_TRUE(dispatch::runMainUntil([&] { return ready; }, dispatch::Seconds(10)));
    auto drawn = drawnPixel(*page, 40, 20, 20, [] {});
    EXPECT_EQ(drawn.red, 255);
    EXPECT_EQ(drawn.green, 0);
    pdf::detail::setPageWait(previousWait);

    auto other = pdf::Document::create(pdffixtures::threePages());
    ASSERT_TRUE(other);
    auto recorder = std::make_shared<FailureRecorder>();
    document->setDelegate(recorder);
    other->setDelegate(recorder);
    // The first document's worker ends as a crash or a limit would end it.
    ::kill(document->state()->currentWorker()->process(), SIGKILL);
    EXPECT_EQ(page->string(), "");
    // What was drawn before stays as it was kept; nothing new is drawn.
    EXPECT_EQ(drawnPixel(*page, 30, 10, 10, {}).green, 0);
    auto thumbnail = page->thumbnail({20, 20}, pdf::DisplayBox::cropBox);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->bitmap().pixel(10, 10).green, 255) << "nothing drawn";
    EXPECT_NE(other->page(0)->string().find("page"), std::string::npos);
    // Its owner hears it once, on the main queue; the other document goes on.
    ASSERT_TRUE(dispatch::runMainUntil([&] { return !recorder->failed.empty(); }, dispatch::Seconds(10)));
    dispatch::runMainUntil([] { return false; }, dispatch::Seconds(0.05));
    EXPECT_EQ(recorder->failed, std::vector<const pdf::Document*>{document.get()});
    EXPECT_TRUE(document->hasFailed());
    EXPECT_FALSE(other->hasFailed());
}

// A page's content is checked when the page is first asked for: the document opens on its good first page, and
// reading the text of a second page past the limits fails the document, which its owner hears.
TEST_F(PdfWorker, APagePastTheLimitsFailsTheDocumentWhenItIsFirstRead) {
    auto pdf = onePage(true);
    auto document = pdf::Document::create(page(pdf, repeated("q ", 1000)));
    ASSERT_TRUE(document);
    ASSERT_EQ(document->pageCount(), 2);
    auto recorder = std::make_shared<FailureRecorder>();
    document->setDelegate(recorder);
    EXPECT_EQ(document->page(1)->string(), "");
    EXPECT_TRUE(dispatch::runMainUntil([&] { return !recorder->failed.empty(); }, dispatch::Seconds(10)));
    EXPECT_TRUE(document->hasFailed());
}

// Each shape that fits on a page, on page 2 of a good document: the document does not open, or its first page
// draws and drawing the second fails the document, which its owner hears. The app stays small.
TEST_F(PdfWorker, EveryHostileShapeOnTheSecondPageOfAGoodDocumentFailsItAndItsOwnerHears) {
    MemoryGrowth growth;
    for (const auto& [name, shape] : hostileShapes()) {
        auto data = shape(true);
        if (data.empty()) {
            continue;
        }
        SCOPED_TRACE(name);
        auto document = pdf::Document::create(data);
        if (!document) {
            continue;
        }
        ASSERT_EQ(document->pageCount(), 2);
        auto recorder = std::make_shared<FailureRecorder>();
        document->setDelegate(recorder);
        auto first = drawnPixel(*document->page(0), 40, 20, 20, {});
        EXPECT_EQ(first.blue, 255);
        EXPECT_EQ(first.red, 0);
        EXPECT_EQ(drawnPixel(*document->page(1), 40, 20, 20, {}).green, 255) << "nothing drawn";
        EXPECT_TRUE(dispatch::runMainUntil([&] { return !recorder->failed.empty(); }, dispatch::Seconds(10)));
        EXPECT_TRUE(document->hasFailed());
        EXPECT_EQ(document->page(0)->string(), "");
    }
    EXPECT_LT(growth.peakMiB(), 512.0);
}

} // namespace
