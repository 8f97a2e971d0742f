// The fast cutter: the same segments as RezVrstvy, in the same order, but a
// layer visits only the triangles whose Z range can reach its plane, and the
// duplicate test of in-plane edges uses a hash of segment ends.
#pragma once

#include "workbench/core/Rez.h"
#include "workbench/core/RezTrojuhelnik.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace core {

// One cut segment; piece i of a cross-section as Body = [A, B].
struct TUsecka {
    TBodXY A, B;
};

// Existence of an equal segment (either direction) among the segments cut so
// far; indexes lazily, so a layer without in-plane edges pays nothing.
class TDuplicityUsecek {
public:
    void Reset();
    bool Existuje(const TBodXY& A, const TBodXY& B, const std::vector<TUsecka>& u);

private:
    void Indexuj(const std::vector<TUsecka>& u);
    std::unordered_map<std::uint64_t, std::uint32_t> hlava_;
    std::vector<std::uint32_t> dalsi_;
    std::vector<std::uint32_t> mimo_;  // ends too large or not finite
    size_t indexovano_ = 0;
};

class TRychlyRezac {
public:
    // The models are referred to, not copied: they must stay alive and
    // unchanged while the cutter is used.
    // predIndexem is told the bytes a model's index of triangles per layer
    // takes before it is made, and may throw to stop.
    TRychlyRezac(const std::vector<TRezTeleso>& modely, double TlVrstvy,
                 const std::function<void(std::uint64_t)>& predIndexem = {});
    // Replaces `usecky` by the cut of layer `vrstva` of the pass; throws
    // ESpatnyFormatSTL like RezVrstvy, leaving what was cut before.
    void Rez(int vrstva, bool start, std::vector<TUsecka>& usecky);

private:
    struct TObjekt {
        std::uint32_t PrvniTroj;  // model-wide index of its first triangle
        const TBod3f* Vrcholy;
    };
    struct TModel {
        bool Start = false;
        float MinZ = 0, MaxZ = 0;
        std::vector<TObjekt> Objekty;  // the mesh objects before a bad one
        std::uint32_t PocetTroj = 0;
        bool Vadny = false;            // a mesh object with a bad vertex count follows
        bool Vsechny = false;          // no index: visit every triangle
        int Jm = 0;                    // last layer not above the box
        std::vector<std::uint32_t> Zacatek;  // per layer 0 .. Jm+1, into Ids
        std::vector<std::uint32_t> Ids;      // triangles per layer, in mesh order
    };
    void Indexuj(TModel& m, const std::function<void(std::uint64_t)>& predIndexem);

    double TlVrstvy_;
    std::vector<TModel> modely_;
    TDuplicityUsecek duplicity_;
};

}  // namespace core
