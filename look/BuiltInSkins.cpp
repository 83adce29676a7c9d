/*
 * Fills one shared table that pairs each skin's id and menu name with embedded text looked up by
 * resource name; the list's order is the menu's order.
 */
#include "look/BuiltInSkins.h"

#include "engine/Resources.h"

namespace
{
// The lookup returns the text and writes its length into size, so both fields come from one call.
BuiltInSkin makeBuiltInSkin (const char* id, const char* name, const char* resourceName)
{
    BuiltInSkin skin;
    skin.id = id;
    skin.name = name;
    skin.data = Resources::getNamed (resourceName, skin.size);
    return skin;
}
} // namespace

const std::vector<BuiltInSkin>& builtInSkins()
{
    // A function-local static: its first construction is thread-safe.
    static const std::vector<BuiltInSkin> skins {
        makeBuiltInSkin ("light-mint", "Light Mint", "lightmint_quillskin"),
        makeBuiltInSkin ("fluo-green", "Fluo Green", "fluogreen_quillskin"),
        makeBuiltInSkin ("fluo-full", "Fluo Full", "fluofull_quillskin"),
    };
    return skins;
}
