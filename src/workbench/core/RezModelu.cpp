/*
 * Turns the scene's model list into the plain solids the slicing core takes, estimates the memory
 * that copy needs, and words the shortage message. It also copies the slicing fields of the print
 * parameters. TelesaProRez and PametTelesProRez walk the same list with the same Stavet test, so
 * the estimate mirrors what the copy allocates.
 */
#include "workbench/core/RezModelu.h"

#include "platform/Format.h"
#include "workbench/core/Pamet.h"

namespace core {

std::vector<TRezTeleso> TelesaProRez(const TMeshList& MeshList)
{
    std::vector<TRezTeleso> telesa;
    telesa.reserve(MeshList.size());
    for (const auto& m : MeshList) {
        TRezTeleso t;
        t.Stavet = m->Stavet;
        t.Start = m->Start;
        TVector4f mn, mx;
        // Every model gets its box, built or not.
        MeshMinMax(*m, mn, mx, true, false, false);
        t.Min = {mn.X, mn.Y, mn.Z};
        t.Max = {mx.X, mx.Y, mx.Z};
        if (m->Stavet) {
            // Only models to be built are ever cut; the others need no vertices.
            const scene::TMatrix4f M = m->Mesh->AbsoluteMatrix();
            const scene::TMeshObjectList& objs = m->Mesh->MeshObjects;
            // One entry per mesh object, empty ones included, so indices match objs.
            t.MeshObjects.resize(static_cast<size_t>(objs.Count()));
            for (int i = 0; i < objs.Count(); ++i) {
                const auto& src = objs[i]->Vertices.Items();
                auto& dst = t.MeshObjects[static_cast<size_t>(i)].Vertices;
                dst.reserve(src.size());
                for (const TVector3f& v : src) {
                    const TVector3f a = scene::VectorTransform(v, M);
                    dst.push_back({a.X, a.Y, a.Z});
                }
            }
        }
        telesa.push_back(std::move(t));
    }
    return telesa;
}

// A field-by-field copy: a field added to TRezPar must be added here too.
TRezPar ParametryRezu(const TTiskPar& P)
{
    TRezPar r;
    r.TlVrstvy = P.TlVrstvy;
    r.TolSTL = P.TolSTL;
    r.TolNC = P.TolNC;
    r.Optimal = P.Optimal;
    r.ZdvihZ = P.ZdvihZ;
    r.KratkyXY = P.KratkyXY;
    r.NevypEvXY = P.NevypEvXY;
    r.NevypEvZ = P.NevypEvZ;
    r.Spirala = P.Spirala;
    return r;
}

std::uint64_t PametTelesProRez(const TMeshList& MeshList)
{
    // One record per model, built or not, because TelesaProRez pushes one for each.
    std::uint64_t b = MeshList.size() * sizeof(TRezTeleso);
    for (const auto& m : MeshList) {
        if (!m->Stavet) continue;
        const scene::TMeshObjectList& objs = m->Mesh->MeshObjects;
        // Per built model this adds one TRezObjekt per mesh object plus one TBod3f per vertex. For
        // example, objects of 300 and 600 vertices add 2*sizeof(TRezObjekt) + 900*sizeof(TBod3f).
        b = Soucet(b, static_cast<std::uint64_t>(objs.Count()) * sizeof(TRezObjekt));
        for (int i = 0; i < objs.Count(); ++i)
            b = Soucet(b, static_cast<std::uint64_t>(objs[i]->Vertices.Items().size()) * sizeof(TBod3f));
    }
    return b;
}

std::string ZpravaPametiTeles(std::uint64_t potreba, std::uint64_t mista)
{
    return platform::Format("Nedostatek paměti: modely pro řezání by zabraly nejméně %d MB, k dispozici je %d MB.",
                            MBNahoru(potreba), MBDolu(mista));
}

}  // namespace core
