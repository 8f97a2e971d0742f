// The fuzz targets' bodies. Each is built as a libFuzzer program and also
// linked into a test that replays the committed corpora and regressions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

int Stl(const uint8_t* data, size_t size);
int Ini(const uint8_t* data, size_t size);
int Cisla(const uint8_t* data, size_t size);
int Davka(const uint8_t* data, size_t size);
int Simulace(const uint8_t* data, size_t size);
int Projekt(const uint8_t* data, size_t size);

// A private folder for the files a target writes, made once per process.
const std::string& WorkDir();
void WriteFile(const std::string& path, const uint8_t* data, size_t size);
std::string ReadFile(const std::string& path);

// A broken property: report it and stop, so the fuzzer keeps the input.
[[noreturn]] void Fail(const std::string& what);

}  // namespace fuzz

#define FUZZ_CHECK(cond, what) \
    do {                       \
        if (!(cond)) ::fuzz::Fail(what); \
    } while (0)

#ifdef MORVELAN_FUZZ_ENTRY
#define MORVELAN_FUZZ_TARGET(fn) \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return ::fuzz::fn(data, size); }
#else
#define MORVELAN_FUZZ_TARGET(fn)
#endif
