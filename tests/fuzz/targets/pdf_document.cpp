#include "FuzzTarget.h"
#include "pdf/Document.h"

#include <algorithm>

// A PDF as the viewer step downloads it: opened, drawn small, read as text, signed with ink and written back.
BRIVANT_FUZZ_TARGET(pdf_document) {
    auto document = pdf::Document::create(fnd::Data(data, data + size));
    if (!document) {
        return 0;
    }
    for (int index = 0; index < std::min(document->pageCount(), 3); ++index) {
        auto page = document->page(index);
        (void)page->thumbnail({48, 48}, pdf::DisplayBox::cropBox);
        (void)page->string();
        (void)page->annotations();
    }
    if (auto page = document->page(0)) {
        auto ink = pdf::Annotation::create(page->bounds(pdf::DisplayBox::cropBox), pdf::AnnotationSubtype::ink);
        auto stroke = ui::BezierPath::create();
        stroke->moveTo({10, 10});
        stroke->addLineTo({40, 30});
        ink->add(*stroke);
        page->addAnnotation(ink);
        (void)document->dataRepresentation();
        // Drawn again from what was written.
        (void)page->thumbnail({48, 48}, pdf::DisplayBox::cropBox);
    }
    return 0;
}
