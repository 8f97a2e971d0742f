// File formats for meshes and their registry. A format class derives from
// TVectorFile, is registered once under an extension, and is created for one
// load or save with the mesh as its owner.
#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace scene {

class TBaseMesh;

// Raised by the loading and saving of meshes (no file, no format, I/O).
class EVectorFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum TDataFileCapability { dfcRead = 1, dfcWrite = 2 };
using TDataFileCapabilities = unsigned;

class TDataFile {
public:
    virtual ~TDataFile() = default;
    virtual TDataFileCapabilities Capabilities() const { return 0; }
    // Reads from the stream's current position.
    virtual void LoadFromStream(std::istream& stream) = 0;
    virtual void SaveToStream(std::ostream& stream) = 0;
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);
};

class TVectorFile : public TDataFile {
public:
    explicit TVectorFile(TBaseMesh* owner) : m_Owner(owner) {}
    // The mesh that the format fills or reads.
    TBaseMesh* Owner() const { return m_Owner; }

private:
    TBaseMesh* m_Owner;
};

using TVectorFileFactory = std::function<std::unique_ptr<TVectorFile>(TBaseMesh* owner)>;

struct TVectorFileFormat {
    std::string Extension;   // lower case, without the dot
    std::string Description;
    TDataFileCapabilities Capabilities = 0;
    TVectorFileFactory Create;
};

class TVectorFileFormatsList {
public:
    // Stores the extension lower-cased (a leading dot is dropped).
    void Add(const std::string& extension, const std::string& description,
             TDataFileCapabilities capabilities, TVectorFileFactory create);
    // The most recent registration for the extension (any case, with or
    // without the dot), optionally one that has all of the capabilities.
    const TVectorFileFormat* FindExt(const std::string& extension, TDataFileCapabilities needed = 0) const;
    // The format for a file name's extension (the text after its last dot).
    const TVectorFileFormat* FindFromFileName(const std::string& fileName, TDataFileCapabilities needed = 0) const;
    int Count() const { return static_cast<int>(m_Items.size()); }
    const TVectorFileFormat& operator[](int i) const { return m_Items[i]; }

private:
    std::vector<TVectorFileFormat> m_Items;
};

// The process-wide registry.
TVectorFileFormatsList& GetVectorFileFormats();

// Registers the format class T (constructible from the owner mesh).
template <class T>
void RegisterVectorFileFormat(const std::string& extension, const std::string& description)
{
    GetVectorFileFormats().Add(extension, description, T::ClassCapabilities(),
                               [](TBaseMesh* owner) { return std::unique_ptr<TVectorFile>(new T(owner)); });
}

}  // namespace scene
