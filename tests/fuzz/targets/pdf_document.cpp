#include "FuzzTarget.h"
#include "pdf/worker/Engine.h"

#include <algorithm>
#include <sys/mman.h>
#include <unistd.h>

// A PDF as the worker reads it for the viewer step: opened, its first pages drawn small, read as text and searched.
// Requests and replies go through the worker's own entry point, in this process.
BRIVANT_FUZZ_TARGET(pdf_document) {
    using namespace pdf::worker;
    Engine engine;
    auto opened =
        engine.handle({std::uint32_t(Request::open), Writer().bytes("").bytes(fuzzing::text(data, size)).take()});
    if (Status(opened.kind) != Status::ok) {
        return 0;
    }
    Reader reply(opened.payload);
    int pages = reply.i32();
    constexpr int side = 48;
    for (int index = 0; index < std::min(pages, 3); ++index) {
        int pixels = ::memfd_create("page", MFD_CLOEXEC);
        if (pixels < 0 || ::ftruncate(pixels, side * side * 4) != 0) {
            return 0;
        }
        auto request = Writer().i32(index).i32(side).i32(side).i32(side * 4);
        request.f64(0.1).f64(0).f64(0).f64(0.1).f64(0).f64(0).u32(0).f64(0).f64(0).f64(0).f64(0);
        (void)engine.handle({std::uint32_t(Request::render), request.take(), pixels});
        (void)engine.handle({std::uint32_t(Request::text), Writer().i32(index).take()});
        (void)engine.handle({std::uint32_t(Request::find), Writer().i32(index).bytes("the").u32(0).take()});
    }
    return 0;
}
