// Small helpers the tests share: whole files as bytes, head-path entries.
#pragma once

#include "workbench/core/Drahy.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>

inline std::string ReadAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Creates the folders on the way.
inline void WriteAll(const std::filesystem::path& p, const std::string& bytes)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A head-path entry with the figures the statistics read.
inline core::TDraha TestDraha(int vrstva, int g, double delka, size_t uzly)
{
    core::TDraha d;
    d.Vrstva = vrstva;
    d.G = g;
    d.Delka = delka;
    d.Uzly.resize(uzly);
    return d;
}

// Writes past Bytes fail (with EFBIG) while this lives: a full disk that
// stops root too.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t Bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old_;
        small.rlim_cur = Bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, handler_);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
    bool Active() const { return active_; }

private:
    struct rlimit old_ {};
    void (*handler_)(int) = nullptr;
    bool active_ = false;
};
