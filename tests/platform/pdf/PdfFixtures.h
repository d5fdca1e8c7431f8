#pragma once

#include "foundation/Data.h"
#include "ui/PdfContext.h"
#include "ui/TextMeasurement.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <string>
#include <vector>

namespace pdffixtures {

// A document with one page per text, each 600 x 800 points, its text in large type near the top left.
inline fnd::Data documentWithPages(const std::vector<std::string>& texts, ui::Size pageSize = {600, 800}) {
    ui::PdfRenderer renderer(ui::Rect({0, 0}, pageSize));
    auto data = renderer.pdfData([&](ui::PdfContext& pdf) {
        for (const auto& text : texts) {
            pdf.beginPage();
            ui::TextAttributes attributes;
            attributes.font = ui::Font::systemFont(24);
            ui::AttributedString string(text, attributes);
            ui::drawText(pdf.graphicsContext(), string, {40, 40}, pageSize.width - 80);
        }
    });
    return data.value_or(fnd::Data{});
}

inline fnd::Data threePages() {
    return documentWithPages({"First page with a Needle", "Second page", "Third page: needle and NEEDLE"});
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

} // namespace pdffixtures
