// The STL reader through the loading path of the window and the batch:
// any bytes give a model or a refusal, never a crash.
#include "FuzzTargets.h"

#include "stl/FileSTL.h"
#include "scene/SceneObjects.h"
#include "workbench/core/Modely.h"

#include <cmath>
#include <exception>

namespace fuzz {

int Stl(const uint8_t* data, size_t size)
{
    stl::RegisterSTLFormat();
    const std::string path = WorkDir() + "/model.stl";
    WriteFile(path, data, size);
    scene::TScene scena;
    auto* modelCube = new scene::TDummyCube(&scena.Objects());
    core::TMeshList modely;
    core::TMesh* m = core::NovyMesh(modely, modelCube);
    try {
        core::NactiSit(*m, path, 1);
        core::VychoziUmisteni(*m, path, core::JeStartovni(path));
        FUZZ_CHECK(m->PocTroj > 0, "a loaded model has triangles");
    } catch (const std::exception&) {
        core::SmazMesh(modely, 0);
    }
    return 0;
}

}  // namespace fuzz

MORVELAN_FUZZ_TARGET(Stl)
