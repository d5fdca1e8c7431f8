#pragma once

#include <fstream>
#include <string>

namespace testsupport {

// The process's own figures of its resident memory, in megabytes, for tests that bound what an operation takes.
class PeakMemory {
public:
    // The sanitizers' shadow memory, redzones and quarantine of freed blocks make every allocation cost more: a bound
    // set for the plain build is multiplied by this, so that it fails on a fault, not on the sanitizer.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr double sanitizerAllowance = 2;
#else
    static constexpr double sanitizerAllowance = 1;
#endif

    // Starts the peak anew at the present resident size; false where the system cannot.
    static bool reset() {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
        clear.flush();
        return clear.good();
    }
    // The most resident since the last reset (or the start).
    static double peakMegabytes() {
        return statusFigure("VmHWM:");
    }
    static double residentMegabytes() {
        return statusFigure("VmRSS:");
    }

private:
    static double statusFigure(const std::string& name) {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with(name)) {
                return std::stod(line.substr(name.size())) / 1024;
            }
        }
        return 0;
    }
};

} // namespace testsupport
