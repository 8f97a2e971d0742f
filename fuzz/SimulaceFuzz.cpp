// The simulation's G-code interpreter over any listing text: it ends and
// records only finite coordinates.
#include "FuzzTargets.h"

#include "workbench/core/Simulace.h"

#include <cmath>
#include <string_view>

namespace fuzz {

int Simulace(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const core::TSimulace sim = core::SimulujText(text, "M10", "M11");
    for (const core::TLSim& line : sim.L_Sim)
        for (const auto& node : line.Uzly)
            FUZZ_CHECK(std::isfinite(node.X) && std::isfinite(node.Y) && std::isfinite(node.Z),
                       "a simulation node is finite");
    core::ZapisSimulace(sim);
    return 0;
}

}  // namespace fuzz

MORVELAN_FUZZ_TARGET(Simulace)
