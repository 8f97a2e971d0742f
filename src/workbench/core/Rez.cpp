/*
 * Cuts one layer of the model list into loose two-point polylines in a TDataRezu. RezVrstvy
 * empties the target, keeps the models of the requested pass whose box reaches the cut height, and
 * passes each triangle that SeradTrojuhelnik accepts to RezTrojuhelnik. Output goes through a
 * writer that either appends directly or goes through PridejUsecku's duplicate scan. VypoctiRez
 * runs the same cut but returns failures as a message instead of throwing.
 */
#include "workbench/core/Rez.h"

#include "workbench/core/RezTrojuhelnik.h"

namespace core {

namespace {

// Appends to the cross-section itself, with the linear duplicate scan.
struct TPrimyZapis {
    TDataRezu& R;
    // Primo appends with no duplicate check. PridejUsecku compares against every segment already
    // in R, so its cost grows with the layer.
    void Primo(const TBodXY& P, const TBodXY& Q) { R.push_back(TPolyline{0, 0, {P, Q}}); }
    void PridejUsecku(const TBodXY& A, const TBodXY& B) { core::PridejUsecku(A, B, R); }
};

}  // namespace

void RezVrstvy(const std::vector<TRezTeleso>& modely, double TlVrstvy, int vrstva, TDataRezu& R,
               bool start)
{
    UvolniRez(R);
    TPrimyZapis zapis{R};
    for (const TRezTeleso& m : modely) {
        if (!m.Stavet || m.Start != start) continue;
        // Each model's layers start at its own box bottom, e.g. vrstva 3, TlVrstvy 0.2, Min.Z 1.0
        // gives z = 1.6.
        const double z = VyskaRezu(vrstva, TlVrstvy, m.Min.Z);
        if (m.Max.Z < z) continue;
        for (const TRezObjekt& o : m.MeshObjects) {
            const std::vector<TBod3f>& v = o.Vertices;
            // The check is made per object just before cutting it, so segments from earlier
            // objects and models stay in R when this throws.
            if (v.size() % 3 != 0) throw ESpatnyFormatSTL(ZpravaPocetBodu);
            for (size_t i = 0; i + 2 < v.size(); i += 3) {
                TTrojLSV t;
                if (SeradTrojuhelnik(v[i], v[i + 1], v[i + 2], t)) RezTrojuhelnik(t, z, zapis);
            }
        }
    }
}

bool VypoctiRez(const std::vector<TRezTeleso>& modely, double TlVrstvy, int vrstva, TDataRezu& R,
                bool start, std::string& zprava)
{
    try {
        RezVrstvy(modely, TlVrstvy, vrstva, R, start);
        return true;
    } catch (const std::exception& e) {
        zprava = e.what();
        return false;
    }
}

void PridejUsecku(const TBodXY& A, const TBodXY& B, TDataRezu& R)
{
    for (const TPolyline& p : R) {
        const TBodXYarray& b = p.Body;
        // Stepping by two reads each polyline as consecutive point pairs; an odd trailing point is
        // never compared.
        for (size_t j = 1; j < b.size(); j += 2) {
            if ((StejnyBod(A, b[j - 1]) && StejnyBod(B, b[j])) ||
                (StejnyBod(B, b[j - 1]) && StejnyBod(A, b[j])))
                return;
        }
    }
    R.push_back(TPolyline{0, 0, {A, B}});
}

void UvolniRez(TDataRezu& R)
{
    // Swapping with empty vectors releases their capacity, which clear() would keep.
    for (TPolyline& p : R) TBodXYarray().swap(p.Body);
    TDataRezu().swap(R);
}

}  // namespace core
