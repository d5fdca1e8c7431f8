// Storing and loading a 5 MB app definition through the encrypted cache, and each part of that work on its own
// (the keychain query, the key agreement with its derivation, the JSON coding, the sealing and the atomic write),
// so that the part that dominates shows.
#include "Network/CacheStorage.h"
#include "Network/CryptoManager.h"
#include "foundation/FileManager.h"
#include "foundation/Json.h"
#include "security/ChaChaPoly.h"
#include "security/FileKeychain.h"
#include "security/HKDF.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Names the key item both for the CryptoManager and for the direct readKey calls, so that they
// reach the same key.
const std::string label = "com.example.bench";

// About 5 MB of JSON text: workflows of steps with the texts and answer options a real definition carries.
fnd::Json definition() {
    fnd::Json app = {{"id", 7}, {"name", "Harbour inspections"}, {"workflows", fnd::Json::array()}};
    std::size_t size = 0;
    // The size is checked before each workflow, so the last one may pass the limit, by less than
    // its own length. Separators and the outer object are not counted.
    for (int workflow = 0; size < 5'000'000; ++workflow) {
        fnd::Json steps = fnd::Json::array();
        for (int index = 0; index < 25; ++index) {
            std::string id = "w" + std::to_string(workflow) + "-s" + std::to_string(index);
            // Even indexes give instructions and odd ones questions: 13 and 12 of the 25 steps.
            steps.push_back({{"type", index % 2 ? "question" : "instructions"},
                             {"identifier", id},
                             {"title", "Point " + std::to_string(index) + " of round " + std::to_string(workflow)},
                             {"text", "Check the bollard, the fenders and the ladder at this mooring point, and note "
                                      "anything the harbour master must see before the next tide."},
                             {"choices", {"Good " + id, "Worn " + id, "Damaged " + id, "Missing " + id}},
                             {"url", "/rounds/{session.round}/points/" + id}});
        }
        fnd::Json round = {{"id", workflow}, {"name", "Round " + std::to_string(workflow)}, {"steps", steps}};
        // Measured before the move below, which takes the content out of round.
        size += round.dump().size();
        app["workflows"].push_back(std::move(round));
    }
    return app;
}

// A container of its own with the keychain in it, as on a device; removed at exit.
struct Fixture {
    // The order of the members matters, as they are initialised in it: files needs root, keychain
    // needs files, cryptor needs keychain, and cache needs files and cryptor. value and encoded
    // follow, all before the constructor body stores the value.
    std::filesystem::path root;
    std::shared_ptr<fnd::FileManager> files;
    std::shared_ptr<sec::FileKeychain> keychain;
    brivant::CryptoManager cryptor;
    brivant::CacheStorage cache;
    fnd::Json value = definition();
    // The plain JSON bytes, shared as input by the decoding, sealing and opening benchmarks and
    // used as the size behind all the byte rates.
    fnd::Data encoded = fnd::JSONEncoder().encode(value).value();

    // The store in the body also writes the .env file that BM_CacheLoad and BM_PartRead open, so
    // these two work when run alone.
    explicit Fixture(std::filesystem::path directory)
        : root(std::move(directory)), files(fnd::FileManager::create(root)),
          keychain(sec::FileKeychain::inContainer(files)), cryptor(label, keychain),
          cache(files->documentsDirectory(), files, cryptor) {
        (void)cache.storeCachedValue(value, ".env", true); // creates the key item
    }
    ~Fixture() { std::filesystem::remove_all(root); }
};

// Built on the first call and shared by all benchmarks here, which call it before their loops so
// that generating the definition is not timed. Whatever one benchmark changes in the container,
// the next one sees.
Fixture& fixture() {
    static Fixture shared([] {
        // mkdtemp replaces the X characters in the buffer it is given, so the pattern must be a
        // writable string. Each run gets a new directory and shares no key or cache file with
        // another.
        std::string pattern = (std::filesystem::temp_directory_path() / "cache-bench-XXXXXX").string();
        return std::filesystem::path(::mkdtemp(pattern.data()));
    }());
    return shared;
}

// Call it after the loop, when iterations() is complete. It counts the encoded JSON size, even
// where the bytes on disk are sealed, so the rates of all parts share one base.
void setBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture().encoded.size()));
    state.counters["MB"] = static_cast<double>(fixture().encoded.size()) / 1e6;
}

// Overwrites the same file with the same value in each pass, which leaves a cache that the loading
// benchmark can still read.
void BM_CacheStore(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        auto stored = f.cache.storeCachedValue(f.value, ".env", true);
        benchmark::DoNotOptimize(stored);
    }
    setBytes(state);
}

void BM_CacheLoad(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        auto loaded = f.cache.load<fnd::Json>(".env");
        if (!loaded) {
            state.SkipWithError("the cache file did not load");
        }
        benchmark::DoNotOptimize(loaded);
    }
    setBytes(state);
}

// The key item exists already, since the fixture's first store created it; this times finding it,
// not making it.
void BM_PartKeychainQuery(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        auto key = f.cryptor.readKey(label);
        benchmark::DoNotOptimize(key);
    }
}

void BM_PartAgreementAndDerivation(benchmark::State& state) {
    // Read once, outside the loop, to keep the keychain out of this time. The first value()
    // unwraps the outcome of the query, the second the key found.
    auto key = fixture().cryptor.readKey(label).value().value();
    for (auto _ : state) {
        // The key agrees with its own public half, so no second party is needed and the same
        // secret comes out each time. The derivation then stretches it to 32 bytes, the key length
        // of ChaCha20-Poly1305.
        auto secret = key.sharedSecret(key.publicKey()).value();
        auto derived = sec::hkdfSHA256(secret, {}, {}, 32);
        benchmark::DoNotOptimize(derived);
    }
}

// Gets the key in one call, to be set beside the two benchmarks above, which time the query and
// the derivation apart.
void BM_PartWholeKey(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        auto key = f.cryptor.symmetricKey();
        benchmark::DoNotOptimize(key);
    }
}

void BM_PartEncode(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        auto encoded = fnd::JSONEncoder().encode(f.value);
        benchmark::DoNotOptimize(encoded);
    }
    setBytes(state);
}

void BM_PartDecode(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        auto decoded = fnd::JSONDecoder().decode<fnd::Json>(f.encoded);
        benchmark::DoNotOptimize(decoded);
    }
    setBytes(state);
}

void BM_PartSeal(benchmark::State& state) {
    auto& f = fixture();
    // Fetched before the loop, so that the time holds the sealing alone.
    auto key = f.cryptor.symmetricKey().value();
    for (auto _ : state) {
        auto sealed = sec::ChaChaPoly::seal(f.encoded, key);
        benchmark::DoNotOptimize(sealed);
    }
    setBytes(state);
}

void BM_PartOpen(benchmark::State& state) {
    auto& f = fixture();
    auto key = f.cryptor.symmetricKey().value();
    // Sealed once with the same key that opens it; any other key would fail the authentication.
    // Opening leaves the sealed bytes as they are, so each pass does equal work.
    auto sealed = sec::ChaChaPoly::seal(f.encoded, key).value();
    for (auto _ : state) {
        auto opened = sec::ChaChaPoly::open(sealed, key);
        benchmark::DoNotOptimize(opened);
    }
    setBytes(state);
}

void BM_PartAtomicWrite(benchmark::State& state) {
    auto& f = fixture();
    // Real sealed bytes, prepared beforehand, so the write has the size of a cache file without
    // the cost of encrypting.
    auto sealed = sec::ChaChaPoly::seal(f.encoded, f.cryptor.symmetricKey().value()).value();
    // A file of its own: writing to .env would replace the cache that BM_CacheLoad and BM_PartRead
    // depend on.
    auto path = f.files->documentsDirectory() / "written";
    for (auto _ : state) {
        auto written = f.files->createFile(path, sealed, fnd::FileProtection::complete);
        benchmark::DoNotOptimize(written);
    }
    setBytes(state);
}

// Reads the raw file without opening or decoding it, which leaves the share of the disk in
// BM_CacheLoad.
void BM_PartRead(benchmark::State& state) {
    auto& f = fixture();
    auto path = f.files->documentsDirectory() / ".env";
    for (auto _ : state) {
        auto bytes = f.files->contents(path);
        benchmark::DoNotOptimize(bytes);
    }
    setBytes(state);
}

} // namespace

BENCHMARK(BM_CacheStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartKeychainQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartAgreementAndDerivation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartWholeKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartSeal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartAtomicWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartRead)->Unit(benchmark::kMillisecond);
