#include "ui/form01.h"

namespace memmerge::ui {

// The merge run is written with the merge engine; until then the button does nothing.
void Form01::Command4_Click() {}

}  // namespace memmerge::ui
