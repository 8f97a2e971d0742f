// Small helpers the tests share: whole files as bytes, head-path entries.
#pragma once

#include "workbench/core/Drahy.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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
