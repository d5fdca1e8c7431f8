// Opening a large PDF as the app does: the file read once, its bytes shared with the document and sent to its
// worker, the first page drawn. The app should hold no more than three copies of the bytes at its peak; the peak is
// the kernel's high-water mark of resident memory, reset before the opening.

#include "foundation/URL.h"
#include "pdf/Document.h"
#include "pdf/View.h"
#include "ui/ViewRenderer.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <unistd.h>

namespace {

// A field of /proc/<pid>/status in kilobytes; 0 when it cannot be read.
double statusKilobytes(const std::string& process, const std::string& field) {
    std::ifstream status("/proc/" + process + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            std::istringstream in(line.substr(field.size() + 1));
            double kilobytes = 0;
            in >> kilobytes;
            return kilobytes;
        }
    }
    return 0;
}

// Pages of uncompressed 1024 x 1024 RGB photographs, written to a file: a scanned plan set of about `megabytes`.
std::filesystem::path writeScannedPlans(int megabytes) {
    constexpr int side = 1024;
    const int pages = megabytes / 3;
    std::string pdf = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    auto object = [&](const std::string& body) {
        offsets.push_back(pdf.size());
        pdf += fmt::format("{} 0 obj\n{}\nendobj\n", offsets.size(), body);
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < pages; ++i) {
        kids += fmt::format("{} 0 R ", 4 + 2 * i);
    }
    object(fmt::format("<< /Type /Pages /Count {} /MediaBox [0 0 612 792] /Kids [{}] >>", pages, kids));
    const std::string content = "q 512 0 0 512 50 140 cm /Im Do Q";
    object(fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content));
    std::string pixels(std::size_t(side) * side * 3, '\0');
    for (int i = 0; i < pages; ++i) {
        object(fmt::format("<< /Type /Page /Parent 2 0 R /Contents 3 0 R /Resources << /XObject << /Im {} 0 R >> >> >>",
                           5 + 2 * i));
        for (std::size_t p = 0; p < pixels.size(); ++p) {
            pixels[p] = char((p * 7 + std::size_t(i) * 31 + p / 3072) & 0xff);
        }
        offsets.push_back(pdf.size());
        pdf += fmt::format("{} 0 obj\n<< /Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace /DeviceRGB "
                           "/BitsPerComponent 8 /Length {} >>\nstream\n",
                           offsets.size(), side, side, pixels.size());
        pdf += pixels;
        pdf += "\nendstream\nendobj\n";
    }
    auto xref = pdf.size();
    pdf += fmt::format("xref\n0 {}\n0000000000 65535 f \n", offsets.size() + 1);
    for (auto offset : offsets) {
        pdf += fmt::format("{:010} 00000 n \n", offset);
    }
    pdf += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", offsets.size() + 1, xref);
    auto path = std::filesystem::temp_directory_path() / fmt::format("brivant-bench-plans-{}.pdf", ::getpid());
    std::ofstream(path, std::ios::binary).write(pdf.data(), std::streamsize(pdf.size()));
    return path;
}

void BM_PdfOpenASixtyMegabyteDocument(benchmark::State& state) {
    auto path = writeScannedPlans(60);
    const double fileMegabytes = double(std::filesystem::file_size(path)) / (1 << 20);
    double growth = 0, workerPeak = 0;
    bool opened = false;
    for (auto _ : state) {
        // The high-water mark starts again from what is resident now.
        std::ofstream("/proc/self/clear_refs") << "5";
        const double before = statusKilobytes("self", "VmRSS");
        auto document = pdf::Document::create(fnd::URL::fileURLWithPath(path.string()));
        opened = document != nullptr;
        if (document) {
            auto view = pdf::View::create(ui::Rect(0, 0, 390, 700));
            view->setAutoScales(true);
            view->setDocument(document);
            view->layoutIfNeeded();
            benchmark::DoNotOptimize(ui::renderToImage(*view, 2));
            workerPeak = statusKilobytes(std::to_string(document->workerProcessIdentifier()), "VmHWM") / 1024;
        }
        growth = (statusKilobytes("self", "VmHWM") - before) / 1024;
    }
    std::filesystem::remove(path);
    if (!opened) {
        state.SkipWithError("the document did not open");
        return;
    }
    state.counters["file_MB"] = fileMegabytes;
    state.counters["app_peak_growth_MB"] = growth;
    state.counters["app_copies_at_peak"] = growth / fileMegabytes;
    state.counters["worker_peak_MB"] = workerPeak;
}
BENCHMARK(BM_PdfOpenASixtyMegabyteDocument)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
