#include "editor/Material.h"
#include "editor/PictureMaterial.h"

namespace lum::editor {

Material* CreateMaterial(int32_t kindTag)
{
    switch (kindTag) {
    case PictureMaterial::kKind:
        return new PictureMaterial;
    case FilePartMaterial::kKind:
        return new FilePartMaterial;
    case StampMaterial::kKind:
        return new StampMaterial;
    default:
        return nullptr;
    }
}

} // namespace lum::editor
