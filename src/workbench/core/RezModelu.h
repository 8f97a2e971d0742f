// The model list and the parameters as the slicing core takes them.
#pragma once

#include "workbench/core/Drahy.h"
#include "workbench/core/Modely.h"
#include "workbench/core/TiskPar.h"

#include <cstdint>
#include <string>
#include <vector>

namespace core {

// One solid per model in list order: flags, quick box in scene coordinates,
// and every mesh object's vertices mapped through the mesh's local-to-absolute
// transform once, in single precision (what cutting each layer anew would use).
std::vector<TRezTeleso> TelesaProRez(const TMeshList& MeshList);
// What that copy takes: it is made before slicing's own estimate.
std::uint64_t PametTelesProRez(const TMeshList& MeshList);
// The copy does not fit in the room there is.
std::string ZpravaPametiTeles(std::uint64_t potreba, std::uint64_t mista);

// The slicing fields of the parameters in effect.
TRezPar ParametryRezu(const TTiskPar& P);

}  // namespace core
