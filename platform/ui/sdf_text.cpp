/*
 * Holds the label's two setters; each returns early unless SetStruct reports a change, so equal
 * values mark nothing dirty.
 */
#include "platform/ui/sdf_text.h"

#include "platform/ui/set_property_utility.h"

namespace Engine::UI {

void SdfText::text(const std::string& value)
{
    if (!SetPropertyUtility::SetStruct(m_Text, value)) return;
    SetVerticesDirty();
    SetLayoutDirty();
}

void SdfText::fontSize(float value)
{
    if (!SetPropertyUtility::SetStruct(m_FontSize, value)) return;
    SetVerticesDirty();
    SetLayoutDirty();
}

}  // namespace Engine::UI
