#pragma once

#include "foundation/Json.h"

#include <filesystem>
#include <memory>
#include <string>

namespace example {

// The app's server for a machine that has none: an HTTP server on a free loopback port, in this process. A GET is
// answered with the file of the files directory at the request's path (or that path with ".json" added); a list of
// rows asked with "q" holds only the rows whose text holds it, and one asked with "sort" comes ordered by its rows'
// text ("order" "desc" from the last). A DELETE of "<list>/<name>" takes the row of that "name" out of the list's
// answers for the rest of the run. Whatever
// is sent to it is kept, one file per request, in the uploads directory (secret-named values and secure-entry answers
// masked; analytics events in an "events" directory beside it), and answered as the upload steps expect: a results
// upload that lists files gets an address for each of them. The app definitions it serves for download (under
// "api/<version>/apps/") are pointed here too, and are given only to a request that carries an "authorization" value.
class ExampleServer {
public:
    // On the preferred port when it is free (so that a definition cached by an earlier run still reaches the
    // server), else on any free one.
    ExampleServer(std::filesystem::path files, std::filesystem::path uploads, int preferredPort = 0);
    ~ExampleServer();
    ExampleServer(const ExampleServer&) = delete;
    ExampleServer& operator=(const ExampleServer&) = delete;

    // "http://127.0.0.1:<port>".
    std::string origin() const;
    int port() const;
    // The definition's servers, analytics address and background location address, pointed here. The paths of the
    // requests then name the files directly: a step's "/documents" is the file "documents.json". A step's "videoURL"
    // path becomes the file URL of that file.
    void redirect(fnd::Json& definition) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace example
