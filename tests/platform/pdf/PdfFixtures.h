#pragma once

// qpdf's pointer setting, as the pdf area builds with it: included by tests of other areas and by benchmarks too.
#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif

#include "foundation/Data.h"
#include "ui/PdfContext.h"
#include "ui/TextMeasurement.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace pdffixtures {

// A document with one page per text, each 600 x 800 points, its text in large type near the top left.
inline fnd::Data documentWithPages(const std::vector<std::string>& texts, ui::Size pageSize = {600, 800},
                                   double fontSize = 24) {
    ui::PdfRenderer renderer(ui::Rect({0, 0}, pageSize));
    auto data = renderer.pdfData([&](ui::PdfContext& pdf) {
        for (const auto& text : texts) {
            pdf.beginPage();
            ui::TextAttributes attributes;
            attributes.font = ui::Font::systemFont(fontSize);
            ui::AttributedString string(text, attributes);
            ui::drawText(pdf.graphicsContext(), string, {40, 40}, pageSize.width - 80);
        }
    });
    return data.value_or(fnd::Data{});
}

// `count` pages of terms, each with its number in larger type still: "Terms, page <n>".
inline fnd::Data numberedTermsPages(int count) {
    std::vector<std::string> texts;
    for (int page = 1; page <= count; ++page) {
        texts.push_back("Terms, page " + std::to_string(page));
    }
    return documentWithPages(texts, {600, 800}, 48);
}

inline fnd::Data threePages() {
    return documentWithPages({"First page with a Needle", "Second page", "Third page: needle and NEEDLE"});
}

// The document as `change` leaves it, read and written again with qpdf.
inline fnd::Data edited(const fnd::Data& data, const std::function<void(QPDF&)>& change) {
    QPDF pdf;
    pdf.processMemoryFile("fixture", reinterpret_cast<const char*>(data.data()), data.size());
    change(pdf);
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return fnd::Data(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
}

// Encrypted with the passwords; `allowChanges` is the modify permission.
inline fnd::Data encrypted(const fnd::Data& data, const char* userPassword, const char* ownerPassword,
                           bool allowChanges) {
    QPDF pdf;
    pdf.processMemoryFile("fixture", reinterpret_cast<const char*>(data.data()), data.size());
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setR6EncryptionParameters(userPassword, ownerPassword, true, true, allowChanges, allowChanges, allowChanges,
                                     allowChanges, qpdf_r3p_full, true);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return fnd::Data(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
}

// `pages` pages of one size that all draw one content stream, written as text: fast for any number of pages. The
// resources, when given, are the pages' resource dictionary.
inline fnd::Data sharedContentPages(int pages, ui::Size size, const std::string& content,
                                    const std::string& resources = {}) {
    std::string pdf = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    auto object = [&](const std::string& body) {
        offsets.push_back(pdf.size());
        pdf += fmt::format("{} 0 obj\n{}\nendobj\n", offsets.size(), body);
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < pages; ++i) {
        kids += fmt::format("{} 0 R ", i + 4);
    }
    object(fmt::format("<< /Type /Pages /Count {} /MediaBox [0 0 {} {}] /Kids [{}] >>", pages, size.width, size.height,
                       kids));
    object(fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size() + 1, content));
    for (int i = 0; i < pages; ++i) {
        object(resources.empty() ? std::string("<< /Type /Page /Parent 2 0 R /Contents 3 0 R >>")
                                 : "<< /Type /Page /Parent 2 0 R /Contents 3 0 R /Resources " + resources + " >>");
    }
    auto xref = pdf.size();
    pdf += fmt::format("xref\n0 {}\n0000000000 65535 f \n", offsets.size() + 1);
    for (auto offset : offsets) {
        pdf += fmt::format("{:010} 00000 n \n", offset);
    }
    pdf += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", offsets.size() + 1, xref);
    return fnd::Data(pdf.begin(), pdf.end());
}

} // namespace pdffixtures
