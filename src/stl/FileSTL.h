// STL meshes, binary and text, as a mesh-file format of the scene layer.
#pragma once

#include "scene/Mesh.h"
#include "scene/VectorFile.h"

#include <istream>
#include <ostream>

namespace stl {

class TSTLVectorFile : public scene::TVectorFile {
public:
    using scene::TVectorFile::TVectorFile;

    static scene::TDataFileCapabilities ClassCapabilities() { return scene::dfcRead | scene::dfcWrite; }
    scene::TDataFileCapabilities Capabilities() const override { return ClassCapabilities(); }

    // Appends one triangle mesh object to the owner's MeshObjects. Malformed
    // content (format errors, a binary file shorter than its facet count, a
    // coordinate that is not a finite number) frees that object again and
    // reports nothing; a text file not starting with "solid" leaves it empty.
    void LoadFromStream(std::istream& stream) override;
    // Writes every triangle of the owner as binary STL; stream errors throw.
    void SaveToStream(std::ostream& stream) override;

    // Whether the content from the stream's position on is taken for binary.
    // The position is kept.
    static bool LooksBinary(std::istream& stream);
};

// Registers the format under "stl"; safe to call more than once.
void RegisterSTLFormat();

}  // namespace stl
