/*
 * Measures ChaCha20-Poly1305 on one mebibyte: sealing and opening through the ChaChaPoly wrapper,
 * and sealing through OpenSSL's EVP calls as the yardstick. The random plaintext and the key are
 * made on first use and then shared, so the three benchmarks work on the same input and their byte
 * rates compare directly.
 */
#include "security/ChaChaPoly.h"
#include "security/SecureRandom.h"

#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>

namespace {
constexpr std::size_t megabyte = 1024 * 1024;

const fnd::Data& plaintext() {
    static const fnd::Data bytes = sec::randomBytes(megabyte).value();
    return bytes;
}

const sec::SymmetricKey& key() {
    static const sec::SymmetricKey k = sec::SymmetricKey::generate().value();
    return k;
}

void BM_SealOneMebibyte(benchmark::State& state) {
    for (auto _ : state) {
        auto sealed = sec::ChaChaPoly::seal(plaintext(), key());
        benchmark::DoNotOptimize(sealed);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * megabyte));
}
BENCHMARK(BM_SealOneMebibyte);

// The same work written against EVP directly: fresh nonce, a new output buffer of the combined size, tag appended.
void BM_SealOneMebibyteRawEVP(benchmark::State& state) {
    const fnd::Data& input = plaintext();
    for (auto _ : state) {
        // Nonce, ciphertext and tag in one buffer: 12 + 1,048,576 + 16 = 1,048,604 bytes.
        std::vector<unsigned char> out(12 + input.size() + 16);
        RAND_bytes(out.data(), 12);
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex2(context, EVP_chacha20_poly1305(), key().bytes().data(), out.data(), nullptr);
        int written = 0;
        int finalWritten = 0;
        EVP_EncryptUpdate(context, out.data() + 12, &written, input.data(), static_cast<int>(input.size()));
        // A stream cipher has no bytes left to write here, but this call completes the tag, which
        // cannot be fetched before it.
        EVP_EncryptFinal_ex(context, out.data() + 12 + written, &finalWritten);
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_AEAD_GET_TAG, 16, out.data() + 12 + input.size());
        EVP_CIPHER_CTX_free(context);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * megabyte));
}
BENCHMARK(BM_SealOneMebibyteRawEVP);

void BM_OpenOneMebibyte(benchmark::State& state) {
    // Sealed once outside the loop, so only opening is timed.
    const fnd::Data sealed = sec::ChaChaPoly::seal(plaintext(), key()).value();
    for (auto _ : state) {
        auto opened = sec::ChaChaPoly::open(sealed, key());
        benchmark::DoNotOptimize(opened);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * megabyte));
}
BENCHMARK(BM_OpenOneMebibyte);
} // namespace
