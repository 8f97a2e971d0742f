// The program's file version, taken from the project version at build time.
#pragma once

namespace platform {

struct TFileVersion {
    int Major, Minor, Release, Build;
};

inline constexpr TFileVersion ProgramVersion{MORVELAN_VERSION_MAJOR, MORVELAN_VERSION_MINOR,
                                             MORVELAN_VERSION_PATCH, MORVELAN_VERSION_TWEAK};

}  // namespace platform
