#pragma once

// Annotations to and from a file's page objects; for this area's sources only.

#include "pdf/Annotation.h"

#include <qpdf/QPDF.hh>

#include <memory>
#include <vector>

namespace pdf {

// Every dictionary in the page's /Annots, in order.
std::vector<std::shared_ptr<Annotation>> readAnnotations(QPDF& pdf, int pageIndex);
// Replaces the page's /Annots: annotations read from this file and unchanged stay the same objects, changed ones
// are updated in place, new ones are added.
void writeAnnotations(QPDF& pdf, int pageIndex, const std::vector<std::shared_ptr<Annotation>>& annotations);

} // namespace pdf
