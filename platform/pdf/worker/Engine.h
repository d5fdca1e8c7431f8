#pragma once

// The PDF worker's side: one document at a time, read with qpdf and poppler. Runs in the worker process only (and
// in the fuzz target that drives it), under the limits that process sets.

#include "pdf/worker/Protocol.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pdf::worker {

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The reply to one request: its kind is a Status. Takes the request's descriptor.
    Message handle(Message request);

    // The pixels of the last page drawn are kept for the next one up to this size (a whole page on a large screen).
    static constexpr std::size_t keptPixelBytes = std::size_t(2048) * 2048 * 4;

private:
    struct Loaded;
    Message open(Reader& in);
    Message render(Reader& in, int descriptor);
    Message text(Reader& in);
    Message find(Reader& in);

    std::unique_ptr<Loaded> loaded_;
    std::vector<unsigned char> pixels_;
};

// Readies the readers for a first document while the worker waits for one: the font configuration read and a font
// found, the readers' tables made. A document's opening would otherwise pay for it.
void warmUp();

// Readies a drawing buffer of this many bytes (at most the one a worker keeps) for the first page this process
// draws, its memory allocated; a page larger than it draws into one of its own.
void readyPixels(std::size_t bytes);

// Answers requests on `socket` until the other end closes it; `busy` hears when each request begins (true) and ends.
// A message to ready itself calls `ready` and is answered nothing.
void serve(int socket, const std::function<void(bool busy)>& busy = {}, const std::function<void()>& ready = {});

} // namespace pdf::worker
