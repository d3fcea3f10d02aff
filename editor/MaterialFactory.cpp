/*
 * Maps a numeric kind tag to a newly allocated material of the matching class and hands the caller
 * the raw pointer. The stream variant accepts one kind more, the vector image, and passes other
 * tags on to the general function.
 */
#include "editor/Material.h"
#include "editor/MetafileMaterial.h"
#include "editor/PenPathMaterial.h"
#include "editor/PhotoMaterial.h"
#include "editor/PictureMaterial.h"
#include "editor/PostmarkMaterial.h"
#include "editor/ShapeMaterial.h"
#include "editor/VectorImageMaterial.h"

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
    case PhotoMaterial::kKind:
        return new PhotoMaterial;
    case MetafileMaterial::kKind:
        return new MetafileMaterial;
    case PenPathMaterial::kKind:
        return new PenPathMaterial;
    case ShapeMaterial::kKind:
        return new ShapeMaterial;
    case PostmarkMaterial::kKind:
        return new PostmarkMaterial;
    default:
        // An unknown tag gives null, not a default kind, so callers must check.
        return nullptr;
    }
}

Material* CreateStreamMaterial(int32_t kindTag)
{
    // Tested here because CreateMaterial has no case for this kind.
    if (kindTag == VectorImageMaterial::kKind)
        return new VectorImageMaterial;
    return CreateMaterial(kindTag);
}

} // namespace lum::editor
