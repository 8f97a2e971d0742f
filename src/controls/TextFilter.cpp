#include "controls/TextFilter.h"

namespace controls {

std::string FilterBoxText(const std::string& text, TTypeEdit, bool, char)
{
    return text;  // filled in with the edit box
}

}  // namespace controls
