// The STL reader through the loading path of the window and the batch:
// any bytes give a model or a refusal, never a crash.
#include "FuzzTargets.h"

#include "stl/FileSTL.h"
#include "scene/Mesh.h"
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
    // The window's models come with the form its view draws, the batch's not.
    for (const bool view : {true, false}) {
        scene::TScene scena;
        auto* modelCube = new scene::TDummyCube(&scena.Objects());
        core::TMeshList modely;
        core::TMesh* m = core::NovyMesh(modely, modelCube);
        m->Mesh->IndexForView = view;
        try {
            core::NactiSit(*m, path, 1);
            core::VychoziUmisteni(*m, path, core::JeStartovni(path));
            FUZZ_CHECK(m->PocTroj > 0, "a loaded model has triangles");
            const scene::TMeshObject& mo = *m->Mesh->MeshObjects[0];
            const scene::TIndexedTriangles* t = mo.Indexed();
            FUZZ_CHECK((t != nullptr) == view, "the indexed form only for a view");
            if (t) {
                FUZZ_CHECK(t->Indices.size() == std::size_t(mo.Vertices.Count()), "an index per vertex");
                for (const std::uint32_t i : t->Indices) FUZZ_CHECK(i < t->Corners.size(), "indices within the corners");
            }
        } catch (const std::exception&) {
            core::SmazMesh(modely, 0);
        }
    }
    return 0;
}

}  // namespace fuzz

MORVELAN_FUZZ_TARGET(Stl)
