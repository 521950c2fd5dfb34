#pragma once
// Which implementation of Win32 the suites run on, and the behaviours of a platform's own
// that some expectation depends on. A test never loosens a check for every platform: it
// asks PlatformShows for the behaviour by name, and the table in Platform.cpp, one row a
// behaviour with one column a platform, holds each platform's actual answer.
#include <string>

namespace vtest {

enum class TPlatform { Windows, Wine8, Wine10, OtherWine };

// Told by wine_get_version when the process starts (Windows has no such export).
TPlatform CurrentPlatform();
std::string PlatformName(TPlatform Platform);

enum class TPlatformBehaviour {
    // A multi-line edit whose text is wider than the control keeps the formatting
    // rectangle it had: EM_SETRECT and EM_SETRECTNP are ignored.
    EditKeepsFormattingRectForWideText,
    // The edit control places the input method's composition window at its caret itself
    // when it is moved or resized.
    EditPlacesCompositionWindow,
    // The tree view's item-stage custom-draw rectangle ends one pixel row above the item's
    // own rectangle (TVM_GETITEMRECT).
    TreeItemStageRectLacksLastRow,
};

// Whether the platform in force shows the behaviour. Each answer that a test relies on is
// printed once ("[ PLATFORM ] Wine 10: ..."), so the run can list them and count the tests.
bool PlatformShows(TPlatformBehaviour Behaviour);

}  // namespace vtest
