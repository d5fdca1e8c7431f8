#pragma once

// One reader of outside input driven by arbitrary bytes. Each target file is built twice: as a libFuzzer binary in
// the fuzz preset (BRIVANT_FUZZ_ENTRY defined), and into the replay test of the normal builds, which runs every file
// of tests/fuzz/corpus/<name>/ through it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzing {

using Entry = int (*)(const std::uint8_t* data, std::size_t size);

struct Target {
    std::string name;
    Entry entry;
};

const std::vector<Target>& targets();

struct Registration {
    Registration(std::string_view name, Entry entry);
};

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace fuzzing

#ifdef BRIVANT_FUZZ_ENTRY
#define BRIVANT_FUZZ_TARGET(name)                                                                                      \
    static int brivantFuzz_##name(const std::uint8_t*, std::size_t);                                                   \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {                                \
        return brivantFuzz_##name(data, size);                                                                         \
    }                                                                                                                  \
    static int brivantFuzz_##name(const std::uint8_t* data, std::size_t size)
#else
#define BRIVANT_FUZZ_TARGET(name)                                                                                      \
    static int brivantFuzz_##name(const std::uint8_t*, std::size_t);                                                   \
    static const fuzzing::Registration brivantFuzzRegistration_##name(#name, brivantFuzz_##name);                      \
    static int brivantFuzz_##name(const std::uint8_t* data, std::size_t size)
#endif
